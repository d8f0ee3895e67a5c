#pragma once
// The last chance before the computer powers off: a box counting down from 30 seconds that the
// user can cancel. A run left unattended overnight still powers off; one the user is watching
// (or a shutdown box ticked by mistake) can be called back. The box says how the run ended, so
// nobody walks away from a stopped or failed batch believing it done.
#include "convert/RunSummary.h"

#include <QDialog>
#include <QTimer>
#include <optional>

class QLabel;

namespace sw::app {

class CountdownDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDefaultSeconds = 30;

    // Without a summary the box only counts down.
    explicit CountdownDialog(QWidget* parent = nullptr, int seconds = kDefaultSeconds,
                             std::optional<convert::RunSummary> summary = std::nullopt);

    int remainingSeconds() const { return m_remaining; }
    // One second passes (the timer calls it; tests call it directly). At zero the box accepts.
    void tick();
    // What the box says now.
    QString message() const;

    // The sentences that tell how the run ended, in the current language.
    static QString outcomeText(const convert::RunSummary& summary);

private:
    void updateText();

    QTimer m_timer;
    QLabel* m_label = nullptr;
    int m_remaining;
    std::optional<convert::RunSummary> m_summary;
};

} // namespace sw::app

#pragma once
// The last chance before the computer powers off: a box counting down from 30 seconds that the
// user can cancel. A run left unattended overnight still powers off; one the user is watching
// (or a shutdown box ticked by mistake) can be called back.
#include <QDialog>
#include <QTimer>

class QLabel;

namespace sw::convert {

class CountdownDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDefaultSeconds = 30;

    explicit CountdownDialog(QWidget* parent = nullptr, int seconds = kDefaultSeconds);

    int remainingSeconds() const { return m_remaining; }
    // One second passes (the timer calls it; tests call it directly). At zero the box accepts.
    void tick();

private:
    void updateText();

    QTimer m_timer;
    QLabel* m_label = nullptr;
    int m_remaining;
};

} // namespace sw::convert

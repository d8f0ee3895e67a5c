#pragma once
// The line under the grid: while a run converts, the batch's progress and the time left; while a
// row previews, what plays and where; otherwise why the current row failed, or how the last run
// ended with a button that opens its output folder. The window only places the line's two
// controls; this object keeps them up to date from the run, the player and the grid.
#include "convert/BatchProgress.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>

class QLabel;
class QPushButton;
class QWidget;

namespace sw::convert {
class ConversionRun;
class Notifier;
}
namespace sw::filelist {
class FileGrid;
}
namespace sw::playback {
class Player;
}

namespace sw::app {

// What the line shows, by priority: progress, then the preview, then the current row's failure
// (or, for a row complete from a damaged input, what was lost), then the last run's outcome. Only
// the outcome comes with the "Open output folder" button.
struct StatusLineModel {
    QString progress;
    QString preview;
    QString rowFailure;
    QString rowDamage;
    QString summary;

    QString text() const;
    bool showsSummary() const;
    bool showsFailure() const;
};

// Makes the line's label ("lblStatusLine") and button ("cmdOpenOutputFolder") under `frame`.
void makeStatusLineControls(QWidget* frame);

class StatusLine : public QObject {
    Q_OBJECT
public:
    struct Parts {
        QWidget* frame = nullptr;  // holds the two controls
        QWidget* window = nullptr; // notifications only when it is not the active window
        filelist::FileGrid* grid = nullptr;
        convert::ConversionRun* run = nullptr;
        playback::Player* player = nullptr;
        convert::Notifier* notifier = nullptr;  // may be null
        std::function<void(const QUrl&)> openUrl;
        convert::BatchProgress::Clock clock;    // empty: the steady clock
    };
    explicit StatusLine(Parts parts, QObject* parent = nullptr);

    const StatusLineModel& model() const { return m_model; }
    // The output folder the button opens; empty before a run has named an output.
    QString outputFolder() const { return m_outputFolder; }
    // The line is refreshed this often while something moves (a run, a preview).
    static constexpr int kRefreshMs = 500;

    // Re-reads everything now (after a click that changed the preview, say).
    void refresh();
    // Says everything again in the current language (after a language switch).
    void retranslate();

private:
    void onRunStarted(const QStringList& inputs);
    void onRunFinished(bool anyConverted);
    void refreshRowFailure();
    void onRowsGone();
    // The end of a run, told to assistive technology whether or not the window is active.
    void announceRunEnd();
    void announceCurrentRowStatus();
    void show();
    void ensureTicking();

    Parts m_parts;
    QLabel* m_label = nullptr;
    QWidget* m_notice = nullptr;  // the run's end, for screen readers
    QPushButton* m_button = nullptr;
    QTimer m_timer;
    convert::BatchProgress m_batch;
    StatusLineModel m_model;
    QString m_outputFolder;
    QString m_firstOutput;
    QStringList m_runInputs;  // the rows of the run under way or last finished
    int m_spokenRow = -1;     // the current row and its status as last told
    QString m_spokenStatus;
    qint64 m_lastRunMs = 0;  // how long the last run took, for its outcome in another language
    QHash<QString, QString> m_damage;  // input -> its damage note, until the row converts again
};

} // namespace sw::app

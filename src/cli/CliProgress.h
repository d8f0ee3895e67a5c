#pragma once
// The command line's progress bar: one line on standard error, redrawn in place with "\r",
// e.g. "[#########...........] 45% row 3/10 name.flac - about 4 min left - 3.2x realtime": the
// whole batch's share of audio done, the rows started, the row shown, the time left and the
// speed. Drawn only when standard error is a
// terminal; a log file or a pipe gets nothing. Converters report from their worker threads;
// the line is redrawn on the owning thread by a timer, a few times a second at most.
#include "convert/BatchProgress.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <map>
#include <mutex>

namespace sw::cli {

// The line for one moment of the run, cut to `width` columns. `percent` is the shown row's,
// `row` its 1-based place in the list, `othersRunning` the rows converting beside it.
// `extra` (the time left and the speed) comes last and gives way after the name.
QString formatProgressLine(float percent, int row, int rowCount, const QString& fileName,
                           int othersRunning, int width, const QString& extra = {});
// The batch's estimate for the line: "about 4 min left - 3.2x realtime"; parts not known yet are
// left out.
QString batchEstimateText(const convert::BatchProgress::Snapshot& s);

class CliProgress : public QObject {
public:
    // `enabled` false: every call does nothing (standard error is not a terminal).
    explicit CliProgress(bool enabled, QObject* parent = nullptr, convert::BatchProgress::Clock clock = {});
    ~CliProgress() override;

    static bool stderrIsTerminal();

    void setRowCount(int rows) { m_rowCount = rows; }
    // The run's rows with their audio seconds (0 or less when unknown), as it starts.
    void beginBatch(const std::vector<std::pair<QString, double>>& rows);
    // The line as it would be drawn now, `width` columns wide.
    QString currentLine(int width);
    // On the owning thread, from the run's signals.
    void rowStarted(int row, const QString& input);
    void rowFinished(const QString& input);
    // From any thread.
    void report(const QString& input, float percent);

    // Wipes the line so another message can be printed; the next tick draws it again.
    void clearLine();

private:
    void redraw();
    static int terminalWidth();

    struct Running {
        int row = 0;
        float percent = 0.0f;
    };

    const bool m_enabled;
    int m_rowCount = 0;
    int m_drawnWidth = 0;
    QTimer m_timer;
    std::mutex m_mutex;
    std::map<QString, Running> m_running;  // guarded by m_mutex
    convert::BatchProgress m_batch;        // guarded by m_mutex
};

} // namespace sw::cli

#pragma once
// How far a whole run has come, weighted by the rows' audio durations across the rows converting
// side by side, and how long it may still take. The window's status line and the command line's
// progress bar both show it. Not thread-safe: one owner feeds it (the command line under its lock).
#include "convert/RunSummary.h"

#include <QHash>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

namespace sw::convert {

class BatchProgress {
public:
    // Milliseconds on a monotonic clock. Empty: the process's own steady clock.
    using Clock = std::function<qint64()>;
    explicit BatchProgress(Clock clock = {});

    // A run starts with these rows (input, audio seconds; 0 or less when unknown). A row of
    // unknown length weighs as much as the known ones on average.
    void begin(const std::vector<std::pair<QString, double>>& rows);
    void rowStarted(const QString& input);
    void rowProgress(const QString& input, float percent);
    // The row is out of the remaining work, whatever its outcome.
    void rowFinished(const QString& input);

    struct Snapshot {
        int started = 0;        // rows handed to a converter so far ("Converting 12 of ...")
        int total = 0;          // rows the run set out to convert
        double fraction = 0.0;  // 0..1 of the batch's audio
        double secondsLeft = -1.0;  // -1 until an estimate makes sense
        double speed = 0.0;     // audio seconds per wall second; 0 when unknown
        qint64 elapsedMs = 0;
    };
    Snapshot snapshot() const;
    // Time since begin().
    qint64 elapsedMs() const;

    // No estimate before this much of the run has passed, nor before this share of the audio.
    static constexpr qint64 kMinElapsedMs = 3000;
    static constexpr double kMinFraction = 0.01;

private:
    struct Row {
        double weight = 1.0;
        double done = 0.0;  // 0..1
        bool started = false;
    };
    Clock m_clock;
    qint64 m_startMs = 0;
    QHash<QString, Row> m_rows;
    double m_totalWeight = 0.0;
    double m_knownSeconds = 0.0;  // total of the known durations
    bool m_allKnown = true;
    int m_started = 0;
};

// Seconds of audio in a duration cell ("03:25", "75:03"); -1 when it holds none.
double durationCellSeconds(const QString& text);

// "Converting 12 of 200 - 37% - about 4 min left" (without the time left until there is one).
QString batchProgressText(const BatchProgress::Snapshot& s);
// A time left, coarse: "4 min" (rounded up), "40 s", "1 h 05 min".
QString timeLeftText(double seconds);
// An elapsed time, exact to the second: "3 min 04 s", "12 s", "1 h 02 min 03 s".
QString elapsedText(qint64 ms);
// The end of a run: "12 converted, 1 failed, 2 cancelled in 3 min 04 s", with "1 with damaged
// input" before the time when some complete row's input lost audio.
QString outcomeText(const RunSummary& summary, qint64 elapsedMs);

} // namespace sw::convert

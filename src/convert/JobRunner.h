#pragma once
// Runs conversion jobs on worker threads, any number side by side. A job gets a JobContext whose
// stop flag is this runner's (Stop reaches every running job) and whose progress callback is
// coalesced to at most ~30 updates a second per job. Progress and the job's result come back to
// the runner's thread as queued signals; the owning thread never waits on a job, except in
// waitAll(), which is meant for shutdown.
#include "convert/ConverterApi.h"
#include "convert/InputDamage.h"
#include "tags/TagNotes.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

class QThread;

namespace sw::convert {

// How a row's job ended, handed back to the runner's thread as a value.
struct JobResult {
    RowOutcome outcome = RowOutcome::Error;
    QString reason;    // why it ended "Error", when the conversion or the input said
    QString logPath;   // the error log that got the failure's line, if any
    InputDamage damage;       // what decoding the input lost (its note)
    tags::TagNotes tagNotes;  // what copying the tags could not carry over
    quint64 samplesDelivered = 0;
    // When the output could not be made: what the disk or the folder says, and the system's words
    // for a failed flush or rename.
    OutputFailure outputFailure = OutputFailure::None;
    QString systemError;
    // The note of a row copied instead of converted (a message id); 0 for a conversion.
    int copyNoteId = 0;
    // The output's loudness when the options asked for loudness tags, and whether writing them
    // failed.
    std::shared_ptr<LoudnessMeasure> loudness;
    bool loudnessTagsFailed = false;
    // The output was only re-tagged (its audio kept), not converted again.
    bool retagged = false;
    // What the output holds, for the note when a ceiling was asked for.
    OutputShape shape;
    // What loudness normalisation did, when it was asked for.
    std::optional<LevelingReport> leveling;
    // The results of the row's other outputs (OutputOptions::alsoFormats), in that order.
    std::vector<JobResult> others;

    JobResult() = default;
    JobResult(RowOutcome o) : outcome(o) {}  // NOLINT: a bare outcome is a result
};

class JobRunner : public QObject {
    Q_OBJECT
public:
    using Job = std::function<JobResult(JobContext&)>;
    // Minimum time between two progress signals of one job.
    static constexpr int kProgressIntervalMs = 33;

    explicit JobRunner(QObject* parent = nullptr);
    ~JobRunner() override;  // stops and joins whatever still runs; signals nothing more

    // Starts the job on its own thread and returns its id (ids are never reused).
    int start(Job job);

    void requestStop() { m_stop.store(true); }
    void clearStop() { m_stop.store(false); }
    bool stopRequested() const { return m_stop.load(); }
    const std::atomic<bool>& stopFlag() const { return m_stop; }

    int runningCount() const { return static_cast<int>(m_jobs.size()); }

    // Blocks until every job has returned, then emits their finished signals at once (in start
    // order). For the shutdown path only.
    void waitAll();

signals:
    void progress(int jobId, float percent);
    void finished(int jobId, const sw::convert::JobResult& result);

private:
    struct Running;
    void deliver(int jobId);

    std::atomic<bool> m_stop{false};
    int m_nextId = 1;
    std::map<int, std::unique_ptr<Running>> m_jobs;
};

} // namespace sw::convert

#pragma once
// Runs converter jobs on worker threads, any number side by side. A job gets a JobContext whose
// stop flag is this runner's (Stop reaches every running job) and whose progress callback is
// coalesced to at most ~30 updates a second per job. Progress and the outcome come back to the
// runner's thread as queued signals; the owning thread never waits on a job, except in
// waitAll(), which is meant for shutdown.
#include "convert/ConverterApi.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

class QThread;

namespace sw::convert {

class JobRunner : public QObject {
    Q_OBJECT
public:
    using Job = std::function<RowOutcome(JobContext&)>;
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
    void finished(int jobId, sw::convert::RowOutcome outcome);

private:
    struct Running;
    void deliver(int jobId);

    std::atomic<bool> m_stop{false};
    int m_nextId = 1;
    std::map<int, std::unique_ptr<Running>> m_jobs;
};

} // namespace sw::convert

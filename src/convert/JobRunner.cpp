#include "convert/JobRunner.h"

#include <QThread>
#include <chrono>
#include <exception>

namespace sw::convert {

struct JobRunner::Running {
    std::unique_ptr<QThread> thread;
    // Written by the worker before it returns; read after QThread::finished (or wait()).
    JobResult result;
};

JobRunner::JobRunner(QObject* parent) : QObject(parent) {}

JobRunner::~JobRunner()
{
    requestStop();
    for (auto& [id, job] : m_jobs)
        job->thread->wait();
}

int JobRunner::start(Job job)
{
    const int id = m_nextId++;
    auto running = std::make_unique<Running>();
    Running* state = running.get();

    std::unique_ptr<QThread> thread(QThread::create([this, id, state, job = std::move(job)]() {
        using Clock = std::chrono::steady_clock;
        auto lastPost = Clock::time_point{};
        JobContext ctx;
        ctx.stopRequested = &m_stop;
        ctx.progress = [this, id, &lastPost](float percent) {
            // Coalesce: a fast decoder reports far more often than a grid can usefully repaint.
            const auto now = Clock::now();
            if (now - lastPost < std::chrono::milliseconds(kProgressIntervalMs))
                return;
            lastPost = now;
            QMetaObject::invokeMethod(
                this, [this, id, percent]() { emit progress(id, percent); }, Qt::QueuedConnection);
        };
        JobResult result;
        try {
            result = job(ctx);
        } catch (const std::exception&) {
            result = JobResult(RowOutcome::Error);  // a conversion must not take the run down with it
        }
        state->result = std::move(result);
    }));
    // Queued: the thread has returned from the job by the time this reaches us, so delivering
    // (which joins) never waits on work in progress.
    connect(thread.get(), &QThread::finished, this, [this, id]() { deliver(id); },
            Qt::QueuedConnection);
    running->thread = std::move(thread);
    QThread* raw = running->thread.get();
    m_jobs.emplace(id, std::move(running));
    raw->start();
    return id;
}

void JobRunner::deliver(int jobId)
{
    auto it = m_jobs.find(jobId);
    if (it == m_jobs.end())
        return;  // already delivered by waitAll()
    it->second->thread->wait();
    const JobResult result = std::move(it->second->result);
    m_jobs.erase(it);
    emit finished(jobId, result);
}

void JobRunner::waitAll()
{
    for (auto& [id, job] : m_jobs)
        job->thread->wait();
    while (!m_jobs.empty())
        deliver(m_jobs.begin()->first);
}

} // namespace sw::convert

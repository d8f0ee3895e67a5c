#include "filelist/AddJob.h"

#include "filelist/AddRules.h"
#include "filelist/FileList.h"
#include "engine/CueSheet.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace sw::filelist {
namespace {

// How long one slice of committing may hold the event loop before it lets other events in.
constexpr qint64 kSliceNs = 5'000'000;

// Workers run a little below the user-interface thread's priority: on a machine with as many
// busy workers as cores, the event loop still gets the processor when it has something to do.
constexpr int kWorkerNice = 5;

void lowerThisThread()
{
    static thread_local bool lowered = false;
    if (lowered)
        return;
    lowered = true;
    // On Linux the nice value is per thread; the pool's threads belong to this job alone.
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, tid, std::min(19, ::getpriority(PRIO_PROCESS, tid) + kWorkerNice));
}

ProbedFile failed(ProbedFile f, int error)
{
    f.outcome = ProbedFile::Outcome::Failed;
    f.error = error;
    f.errorText = QString::fromLocal8Bit(std::strerror(error));
    return f;
}

} // namespace

ProbedFile probeForAdding(const QString& path, const QSet<QString>* listed, bool measureLength)
{
    ProbedFile f;
    f.path = normalisePath(path);
    if (listed && listed->contains(f.path)) {
        f.outcome = ProbedFile::Outcome::Listed;
        return f;
    }
    if (!isSupportedExtension(extensionOf(f.path)))
        return f;

    // Any path the system accepts fits the row; one the system itself refuses (PATH_MAX bytes
    // or more with its NUL) is reported as the system would.
    const QByteArray native = QFile::encodeName(f.path);
    if (native.size() >= PATH_MAX || f.path.size() > FileList::kMaxFilePath)
        return failed(f, ENAMETOOLONG);

    if (engine::isCueSheetPath(native.toStdString())) {
        f.outcome = ProbedFile::Outcome::CueSheet;
        return f;
    }

    // A CD track is not measured. Any other file must be a readable regular file: its size is
    // needed, and probing a pipe or a device could block.
    f.cdTrack = isCdTrackPath(f.path);
    if (!f.cdTrack) {
        struct stat st {};
        if (::stat(native.constData(), &st) != 0)
            return failed(f, errno);
        if (S_ISDIR(st.st_mode))
            return failed(f, EISDIR);
        if (!S_ISREG(st.st_mode))
            return failed(f, ENODEV);
        f.size = static_cast<qint64>(st.st_size);
    }
    if (measureLength)
        f.length = probeLength(f.path);
    else
        f.lengthLater = true;
    f.outcome = ProbedFile::Outcome::Probed;
    return f;
}

AddJob::AddJob(Gather gather, Probe probe, Commit commit, QObject* parent)
    : QObject(parent), m_gather(std::move(gather)), m_probe(std::move(probe)), m_commit(std::move(commit))
{
}

AddJob::~AddJob()
{
    m_cancel.store(true);
    joinWorkers();
}

void AddJob::joinWorkers()
{
    m_pool.waitForDone();
    // The pool's wait orders the workers' writes before what follows, but through Qt's own locks,
    // which a race checker cannot see; these loads pair with the workers' release stores, so the
    // results a cancelled job never committed can be freed here without a reported race.
    if (!m_planReady.load(std::memory_order_acquire))
        return;
    for (std::size_t i = 0; i < m_results.size(); ++i)
        [[maybe_unused]] const bool ready = m_ready[i].load(std::memory_order_acquire);
}

void AddJob::start(int threads)
{
    m_threads = threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
    m_pool.setMaxThreadCount(m_threads);
    m_pool.start([this] { gatherTask(); });
}

void AddJob::gatherTask()
{
    lowerThisThread();
    m_plan = m_gather(m_cancel);
    const std::size_t n = m_plan.items.size();
    m_results.resize(n);
    m_ready = std::make_unique<std::atomic<bool>[]>(n);
    for (std::size_t i = 0; i < n; ++i)
        m_ready[i].store(false, std::memory_order_relaxed);
    const int workers = static_cast<int>(std::min<std::size_t>(n, static_cast<std::size_t>(m_threads)));
    m_planReady.store(true, std::memory_order_release);
    // Posted before the probes start, so the owning thread knows the total before any result.
    QMetaObject::invokeMethod(this, &AddJob::onGathered, Qt::QueuedConnection);
    for (int i = 0; i < workers && !m_cancel.load(); ++i)
        m_pool.start([this] { probeTask(); });
}

void AddJob::probeTask()
{
    lowerThisThread();
    [[maybe_unused]] const bool ready = m_planReady.load(std::memory_order_acquire);
    const std::size_t n = m_plan.items.size();
    while (!m_cancel.load(std::memory_order_relaxed)) {
        const std::size_t i = m_next.fetch_add(1);
        if (i >= n)
            return;
        m_results[i] = m_probe(m_plan.items[i]);
        m_ready[i].store(true, std::memory_order_release);
        postDrain();
    }
}

void AddJob::postDrain()
{
    // At most one drain waits in the event queue however fast the probes come back.
    if (!m_drainPosted.exchange(true))
        QMetaObject::invokeMethod(this, &AddJob::drain, Qt::QueuedConnection);
}

void AddJob::onGathered()
{
    [[maybe_unused]] const bool ready = m_planReady.load(std::memory_order_acquire);
    m_total = static_cast<int>(m_plan.items.size());
    emit gathered(m_total);
    if (m_cancel.load() || m_total == 0)
        finish();
    else
        drain();
}

void AddJob::drain()
{
    m_drainPosted.store(false);
    // A commit that shows a message box runs a nested event loop; a drain met there waits for
    // the outer one to go on.
    if (m_draining || m_total < 0 || m_finished)
        return;
    m_draining = true;
    QElapsedTimer slice;
    slice.start();
    const int before = m_committed;
    while (m_committed < m_total && !m_cancel.load()) {
        const auto i = static_cast<std::size_t>(m_committed);
        if (!m_ready[i].load(std::memory_order_acquire))
            break;
        if (slice.nsecsElapsed() > kSliceNs) {
            postDrain();
            break;
        }
        ProbedFile result = std::move(m_results[i]);
        m_results[i] = ProbedFile();
        ++m_committed;
        m_commit(m_plan.items[i], result);
    }
    m_draining = false;
    if (m_committed != before)
        emit progress(m_committed, m_total);
    if (m_cancel.load() || m_committed == m_total)
        finish();
}

void AddJob::cancel()
{
    m_cancel.store(true);
    // Queued: cancel() may be called from inside a commit or a progress slot.
    if (!m_finishPosted && !m_finished) {
        m_finishPosted = true;
        QMetaObject::invokeMethod(this, &AddJob::finish, Qt::QueuedConnection);
    }
}

void AddJob::cancelAndWait()
{
    cancel();
    joinWorkers();
}

void AddJob::finish()
{
    if (m_finished)
        return;
    // Cancelled while gathering: the total stays unknown until the walk returns.
    if (m_total < 0 && !m_cancel.load())
        return;
    m_finished = true;
    emit finished();
}

} // namespace sw::filelist

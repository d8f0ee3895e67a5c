#pragma once
// Adding a batch of files off the user-interface thread. A batch is gathered first (a folder walk
// can take a while on a large tree), then its files are probed in parallel on a pool of worker
// threads, one per core, and the probed files are handed back to the owning thread strictly in
// the batch's order, a short slice at a time between the event loop's other work. So the grid
// fills in order while the window stays live, and a cancel stops the batch after the row being
// listed: rows already listed stay.
#include "filelist/MediaProbe.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace sw::filelist {

// One path of a batch, in the order it is to be listed.
struct AddItem {
    QString path;       // as given; the probe normalises it
    QString treeRoot;   // the folder whose tree it came from (a recursive add), or empty
};

// What a batch is made of, found before anything is probed.
struct AddPlan {
    std::vector<AddItem> items;
    int emptyFolders = 0;       // folders of the batch with nothing to add (or unreadable)
    // For each of those, in order: its audio files are all in sub-folders (added without them).
    std::vector<bool> audioOnlyBelow;
    int unreadableFolders = 0;  // folders below them that could not be listed
};

// What adding one path finds out without touching the list or showing anything; made on any
// thread. The list itself is looked at again when the file is committed.
struct ProbedFile {
    enum class Outcome {
        Listed,    // already in the list when the batch started: not probed
        Refused,   // no supported extension
        Failed,    // the system refused it: `error`, `errorText`
        CueSheet,  // a cue sheet: its tracks are read when it is committed
        Probed,    // a file or a CD track, opened or not: `length`, and `size` unless a CD track
    };
    QString path;  // normalised
    Outcome outcome = Outcome::Refused;
    int error = 0;
    QString errorText;
    bool cdTrack = false;
    qint64 size = 0;
    LengthProbe length;
    bool lengthLater = false;  // not measured: asked for by the adder (FileAdder::setLengthsLater)
};

// The checks and measurements of the adding gate that need neither the list nor the window: the
// path normalised, its extension, its length, the file's kind and size, and the engine's probe.
// `listed`: paths in the list when the batch started, which are not probed again.
// `measureLength` false leaves the engine's probe out (the row's length is measured later).
ProbedFile probeForAdding(const QString& path, const QSet<QString>* listed = nullptr, bool measureLength = true);

class AddJob : public QObject {
    Q_OBJECT
public:
    // Runs on a worker thread; `cancel` is set when the batch is cancelled.
    using Gather = std::function<AddPlan(const std::atomic<bool>& cancel)>;
    // Runs on the worker threads, several at once.
    using Probe = std::function<ProbedFile(const AddItem&)>;
    // Runs on the thread that owns the job, once per item, in the plan's order.
    using Commit = std::function<void(const AddItem&, const ProbedFile&)>;

    AddJob(Gather gather, Probe probe, Commit commit, QObject* parent = nullptr);
    // Cancels, and waits for the probes in flight (each finishes its one file).
    ~AddJob() override;

    // Starts gathering on a worker thread; `threads` probes run at once (0: one per core).
    void start(int threads = 0);
    // No item is committed after this returns; finished() follows from the event loop.
    void cancel();
    // Cancels and returns once no probe runs any more (before the engine is shut down).
    void cancelAndWait();
    bool isCancelled() const { return m_cancel.load(); }
    bool isFinished() const { return m_finished; }

    // -1 until the batch has been gathered.
    int total() const { return m_total; }
    int committed() const { return m_committed; }
    // The gathered batch; empty until gathered() has been sent.
    const AddPlan& plan() const { return m_plan; }

signals:
    void gathered(int total);
    // After each slice of committed items.
    void progress(int committed, int total);
    // Once: every item committed, or cancelled.
    void finished();

private:
    void gatherTask();
    void probeTask();
    void onGathered();
    void postDrain();
    void drain();
    void finish();

    Gather m_gather;
    Probe m_probe;
    Commit m_commit;
    QThreadPool m_pool;
    std::atomic<bool> m_cancel{false};

    // Written by the gathering task before it starts the probes and tells the owning thread;
    // read-only afterwards.
    void joinWorkers();
    AddPlan m_plan;
    std::vector<ProbedFile> m_results;
    std::unique_ptr<std::atomic<bool>[]> m_ready;
    std::atomic<std::size_t> m_next{0};
    std::atomic<bool> m_drainPosted{false};
    // Set (release) once the gathering thread has filled the plan and the result slots; read
    // (acquire) by the owning thread before it touches them. The queued call that follows would
    // order this too, but through Qt's own locks, which a race checker cannot see.
    std::atomic<bool> m_planReady{false};
    int m_threads = 1;

    // Owning thread only.
    int m_total = -1;
    int m_committed = 0;
    bool m_draining = false;
    bool m_finished = false;
    bool m_finishPosted = false;
};

} // namespace sw::filelist

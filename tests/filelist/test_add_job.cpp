// Adding a large batch in the background: the files are probed on worker threads while the
// owning thread's event loop keeps running, they are listed strictly in the batch's order, and a
// cancel stops the batch after the row being listed, keeping the rows already listed.
#include "FilelistTestSupport.h"
#include "engine/EngineWrappers.h"
#include "filelist/AddJob.h"
#include "filelist/FileAdder.h"
#include "filelist/FileList.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace sw::filelist;

namespace {

constexpr int kFiles = 300;

// Tells the owning thread, through its event loop, that something happened on a worker.
class Beacon : public QObject {
    Q_OBJECT
public:
    void ring() { QMetaObject::invokeMethod(this, [this] { emit rang(); }, Qt::QueuedConnection); }
signals:
    void rang();
};

// Holds the worker that probes one file until it is opened.
class Gate {
public:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

class AddJobTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sw::engine::InitEngineForProbing();
        s_dir = new QTemporaryDir;
        const QString source = s_dir->filePath("source.wav");
        ASSERT_TRUE(fltest::makeWav(source, 0.25));
        // Names whose natural order differs from their plain order: "f 2" before "f 10".
        ASSERT_TRUE(QDir().mkpath(s_dir->filePath("tree")));
        for (int i = 1; i <= kFiles; ++i)
            ASSERT_TRUE(QFile::copy(source, s_dir->filePath(QString("tree/f %1.wav").arg(i))));
        ASSERT_TRUE(fltest::writeBytes(s_dir->filePath("tree/cover.jpg"), "not a picture"));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString tree() { return s_dir->filePath("tree"); }
    static AddPlan planOfFiles()
    {
        AddPlan plan;
        for (int i = 1; i <= kFiles; ++i)
            plan.items.push_back({tree() + QString("/f %1.wav").arg(i), {}});
        return plan;
    }
    static bool waitFor(QSignalSpy& spy, const std::function<bool()>& done)
    {
        while (!done()) {
            if (!spy.wait(20000))
                return false;
        }
        return true;
    }

    static QTemporaryDir* s_dir;
};

QTemporaryDir* AddJobTest::s_dir = nullptr;

TEST_F(AddJobTest, ProbesOnWorkersAndListsInOrderWhileTheEventLoopRuns)
{
    const AddPlan plan = planOfFiles();
    constexpr int kHeld = 150;
    Gate gate;
    Beacon othersProbed;
    std::atomic<int> probed{0};
    std::atomic<bool> probedOnOwner{false};
    QThread* const owner = QThread::currentThread();

    std::vector<std::pair<QString, ProbedFile>> committed;
    AddJob job([plan](const std::atomic<bool>&) { return plan; },
               [&](const AddItem& item) {
                   if (QThread::currentThread() == owner)
                       probedOnOwner = true;
                   if (item.path == plan.items[kHeld].path)
                       gate.wait();
                   ProbedFile f = probeForAdding(item.path);
                   if (++probed == kFiles - 1)
                       othersProbed.ring();
                   return f;
               },
               [&](const AddItem& item, const ProbedFile& f) { committed.emplace_back(item.path, f); });
    QSignalSpy progress(&job, &AddJob::progress);
    QSignalSpy rang(&othersProbed, &Beacon::rang);
    QSignalSpy finished(&job, &AddJob::finished);
    job.start(2);

    // Every other file is probed while one is held; waiting here runs the event loop, so the
    // owning thread is free, and nothing after the held file is listed before it.
    ASSERT_TRUE(waitFor(rang, [&] { return rang.count() > 0; }));
    ASSERT_TRUE(waitFor(progress, [&] { return job.committed() >= kHeld; }));
    EXPECT_EQ(job.total(), kFiles);
    EXPECT_EQ(job.committed(), kHeld);
    ASSERT_EQ(committed.size(), std::size_t(kHeld));
    EXPECT_FALSE(job.isFinished());

    gate.open();
    ASSERT_TRUE(waitFor(finished, [&] { return finished.count() > 0; }));
    EXPECT_FALSE(job.isCancelled());
    EXPECT_FALSE(probedOnOwner.load());
    EXPECT_GT(progress.count(), 1);
    ASSERT_EQ(committed.size(), std::size_t(kFiles));
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(committed[i].first, plan.items[i].path);
        EXPECT_EQ(committed[i].second.outcome, ProbedFile::Outcome::Probed);
        EXPECT_TRUE(committed[i].second.length.opened);
        EXPECT_NEAR(committed[i].second.length.seconds, 0.25, 0.01);
    }
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(AddJobTest, CancelKeepsTheRowsListedAndListsNoMore)
{
    const AddPlan plan = planOfFiles();
    constexpr int kCancelAt = 40;
    QStringList committed;
    AddJob* self = nullptr;
    AddJob job([plan](const std::atomic<bool>&) { return plan; },
               [](const AddItem& item) { return probeForAdding(item.path); },
               [&](const AddItem& item, const ProbedFile&) {
                   committed << item.path;
                   if (committed.size() == kCancelAt)
                       self->cancel();
               });
    self = &job;
    QSignalSpy finished(&job, &AddJob::finished);
    job.start(2);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_TRUE(job.isCancelled());
    EXPECT_EQ(job.committed(), kCancelAt);
    ASSERT_EQ(committed.size(), kCancelAt);
    for (int i = 0; i < kCancelAt; ++i)
        EXPECT_EQ(committed[i], plan.items[i].path);
    // Probes still in flight when it was cancelled are never listed.
    QSignalSpy none(&job, &AddJob::progress);
    EXPECT_FALSE(none.wait(100));
    EXPECT_EQ(committed.size(), kCancelAt);
    EXPECT_EQ(finished.count(), 1);
}

// The window's way: Add Folder in the background lists the tree in natural order, with the same
// end message as ever; cancelling keeps the rows listed and says nothing more.
TEST_F(AddJobTest, AdderInTheBackgroundListsAFolderInOrderAndCanBeCancelled)
{
    FileList list;
    fltest::CapturedMessages messages;
    fltest::ScriptedDialogs dialogs;
    dialogs.folderAnswer = tree();
    FileAdder adder(list, messages, &dialogs, fltest::defaultsOnly);
    AddJob* started = nullptr;
    adder.setBackgroundAdding([&](AddJob& job) { started = &job; });

    adder.AddFolder();
    ASSERT_NE(started, nullptr);
    EXPECT_TRUE(adder.isAdding());
    EXPECT_EQ(list.rowCount(), 0);  // nothing is probed on the calling thread
    QSignalSpy finished(started, &AddJob::finished);
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_FALSE(adder.isAdding());
    ASSERT_EQ(list.rowCount(), kFiles);
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(list.row(i).filePath, tree() + QString("/f %1.wav").arg(i + 1));
        EXPECT_EQ(list.row(i).durationText(), "00:00");
        EXPECT_EQ(list.row(i).state, FileList::RowState::Waiting);
    }
    // The picture is refused, as Add Folder has always said at the end.
    EXPECT_EQ(messages.ids(), QStringList{"30001"});

    // Again into an empty list, cancelled once 25 rows are listed.
    FileList other;
    fltest::CapturedMessages quiet;
    FileAdder second(other, quiet, &dialogs, fltest::defaultsOnly);
    started = nullptr;
    second.setBackgroundAdding([&](AddJob& job) { started = &job; });
    QObject::connect(&other, &FileList::rowsInserted, [&] {
        if (other.rowCount() == 25)
            second.cancelAdding();
    });
    second.AddFolder();
    ASSERT_NE(started, nullptr);
    QSignalSpy cancelled(started, &AddJob::finished);
    ASSERT_TRUE(cancelled.wait(20000));
    EXPECT_EQ(other.rowCount(), 25);
    EXPECT_EQ(other.row(24).filePath, tree() + "/f 25.wav");
    EXPECT_TRUE(quiet.messages.empty());
    EXPECT_FALSE(second.isAdding());
}

} // namespace

#include "test_add_job.moc"

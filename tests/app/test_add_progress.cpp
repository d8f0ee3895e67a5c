// The "Adding files" progress dialog and the messages of an add: a batch that takes a while shows
// the dialog; a message in the middle of the batch hides it and its delayed show until the box is
// answered; a message at the end finds it gone for good, whichever of the batch's finished
// handlers shows it.
#include "app/AddProgress.h"
#include "filelist/AddJob.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSignalSpy>
#include <QThread>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using sw::app::AddMessageGate;
using sw::app::AddProgress;
using sw::filelist::AddItem;
using sw::filelist::AddJob;
using sw::filelist::AddPlan;
using sw::filelist::ProbedFile;

// What the dialog looked like each time a message was shown.
struct Seen {
    bool dialogVisible = false;
    bool ended = false;
};

class RecordingSink : public sw::filelist::MessageSink {
public:
    explicit RecordingSink(std::function<Seen()> look) : m_look(std::move(look)) {}
    void showMessage(const QString& text, sw::filelist::MessageIcon) override
    {
        texts << text;
        seen.push_back(m_look());
    }
    QStringList texts;
    std::vector<Seen> seen;

private:
    std::function<Seen()> m_look;
};

// A job of `items` files whose gathering waits until `open` is set.
std::unique_ptr<AddJob> makeJob(int items, std::atomic<bool>& open, std::function<void()> onCommit = {})
{
    return std::make_unique<AddJob>(
        [items, &open](const std::atomic<bool>& cancel) {
            while (!open.load() && !cancel.load())
                QThread::msleep(5);
            AddPlan plan;
            for (int i = 0; i < items; ++i)
                plan.items.push_back({QStringLiteral("/nowhere/%1.wav").arg(i), {}});
            return plan;
        },
        [](const AddItem& item) {
            ProbedFile f;
            f.path = item.path;
            return f;
        },
        [onCommit](const AddItem&, const ProbedFile&) {
            if (onCommit)
                onCommit();
        });
}

class AddProgressTest : public ::testing::Test {
protected:
    QWidget owner;
    QPointer<AddProgress> progress;
    Seen look() const
    {
        Seen s;
        s.ended = !progress || progress->hasEnded();
        s.dialogVisible = progress && progress->dialog() && progress->dialog()->isVisible();
        return s;
    }
};

// The box at the end of a batch comes from a finished handler connected before the dialog's own
// (as the adder's is) or after it: either way the dialog is gone and cannot show itself again.
TEST_F(AddProgressTest, MessageAtTheEndFindsTheDialogGoneWhateverTheHandlerOrder)
{
    for (const bool messageFirst : {true, false}) {
        SCOPED_TRACE(messageFirst ? "message handler first" : "dialog handler first");
        std::atomic<bool> open{false};
        auto job = makeJob(3, open);
        auto inner = std::make_unique<RecordingSink>([this] { return look(); });
        RecordingSink* sink = inner.get();
        AddMessageGate gate(std::move(inner));
        const auto message = [&] { gate.showMessage(QStringLiteral("Some files are not supported"), {}); };
        if (messageFirst)
            QObject::connect(job.get(), &AddJob::finished, message);
        progress = sw::app::showAddProgress(&owner, *job);
        gate.setProgress(progress);
        if (!messageFirst)
            QObject::connect(job.get(), &AddJob::finished, message);
        QSignalSpy finished(job.get(), &AddJob::finished);
        job->start(2);
        // Long enough for the dialog to show itself first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return look().dialogVisible; }, 10000));
        open = true;
        ASSERT_TRUE(finished.wait(10000));
        ASSERT_EQ(sink->seen.size(), 1u);
        EXPECT_FALSE(sink->seen[0].dialogVisible);
        EXPECT_TRUE(sink->seen[0].ended);
        // Nothing of it shows again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return progress.isNull(); }, 10000));
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_FALSE(top->isVisible() && top->objectName() == QStringLiteral("dlgAddProgress"));
    }
}

// A message in the middle of a batch (a file that could not be read): the dialog steps aside while
// the box is up and comes back after its delay while the batch goes on.
TEST_F(AddProgressTest, MessageInTheMiddleHidesTheDialogUntilItIsAnswered)
{
    std::atomic<bool> open{false};
    AddMessageGate* gatePtr = nullptr;
    int commits = 0;
    auto job = makeJob(2, open, [&] {
        if (++commits == 1)
            gatePtr->showMessage(QStringLiteral("An error occured while Adding File"), {});
    });
    auto inner = std::make_unique<RecordingSink>([this] { return look(); });
    RecordingSink* sink = inner.get();
    AddMessageGate gate(std::move(inner));
    gatePtr = &gate;
    progress = sw::app::showAddProgress(&owner, *job);
    gate.setProgress(progress);
    QSignalSpy finished(job.get(), &AddJob::finished);
    job->start(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return look().dialogVisible; }, 10000));
    open = true;
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_EQ(sink->seen.size(), 1u);
    EXPECT_FALSE(sink->seen[0].dialogVisible);
    EXPECT_FALSE(sink->seen[0].ended);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress.isNull(); }, 10000));
}

} // namespace

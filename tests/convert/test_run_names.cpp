// A run with names from tags: every row gets the name planned for it before the first one
// started (the same planner the dry run and the preview use), rows that meet on one name and
// files already there follow the naming rule, nothing is overwritten, and a pattern that cannot
// work stops the run before anything happens.
#include "RunTestSupport.h"

#include "common/TestUtil.h"
#include "convert/ConversionRun.h"
#include "convert/OutputNaming.h"
#include "filelist/FileList.h"
#include "naming/OutputPlan.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QCoreApplication>
#include <QTemporaryDir>

using sw::convert::ConversionRun;
using sw::convert::MessageIcon;
using sw::filelist::FileList;

namespace {

constexpr int kWaitMs = 20000;

class RunNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_in.isValid() && m_out.isValid());
        options.optFileFormat = 0;  // wav
        options.optOtherFolder = true;
        options.optSameFolder = false;
        options.txtOutPath = m_out.path();
        options.chkNameFromTags = true;
        options.txtNamePattern = "{artist}/[{track:02} - ]{title}";
        run = std::make_unique<ConversionRun>(list, [this]() { return options; });
        run->setConverters(fake.table());
        run->setMessageHandler([this](MessageIcon, const QString& text) { messages << text; });
    }
    void TearDown() override { run.reset(); }

    // A short FLAC with these tags, as a row of the list.
    void addTagged(const QString& name, const QStringList& tags, const QString& status = "Waiting Conversion")
    {
        QStringList args;
        for (const QString& tag : tags)
            args << "-metadata" << tag;
        ASSERT_TRUE(testutil::makeAudio(m_in.filePath(name), "sine=frequency=440:duration=0.2", args));
        ASSERT_TRUE(list.appendRow(m_in.filePath(name), "0:01", "1 KB", status));
    }
    QString out(const QString& name) const { return m_out.filePath(name); }
    bool runAll()
    {
        QSignalSpy finished(run.get(), &ConversionRun::finished);
        if (!run->start(false))
            return false;
        return finished.count() > 0 || finished.wait(kWaitMs);
    }
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir m_in;
    QTemporaryDir m_out;
    FileList list;
    sw::settings::OutputOptions options;
    runtest::FakeConverters fake;
    QStringList messages;
    std::unique_ptr<ConversionRun> run;
};

} // namespace

TEST_F(RunNamesTest, EveryRowGetsThePlannedNameAndNothingIsOverwritten)
{
    addTagged("1.flac", {"artist=Band", "title=Song", "track=1"});
    addTagged("2.flac", {"artist=Band", "title=Song", "track=1"});
    addTagged("3.flac", {"artist=Band", "title=Other"});
    addTagged("4.flac", {"title=Lonely"});
    // Already there, from some other day.
    ASSERT_TRUE(QDir().mkpath(out("Band")));
    {
        QFile existing(out("Band/Other.wav"));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("mine");
    }
    std::vector<sw::naming::PlanRow> rows;
    for (const auto& row : list.rows())
        rows.push_back({row.filePath, row.treeRoot, std::nullopt});
    const auto plans = sw::naming::planOutputs(rows, options);
    const QStringList expected{out("Band/01 - Song.wav"), out("Band/01 - Song_Converted.wav"),
                               out("Band/Other_Converted.wav"), out("_/Lonely.wav")};
    for (size_t i = 0; i < plans.size(); ++i)
        EXPECT_EQ(plans[i].output, expected[int(i)]);

    ASSERT_TRUE(runAll());
    ASSERT_EQ(fake.calls().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(fake.calls().at(size_t(i)).output, sw::convert::partPathOf(expected[i]));
        EXPECT_EQ(run->outputPathOf(list.row(i).filePath), expected[i]);
        EXPECT_TRUE(QFileInfo::exists(expected[i])) << expected[i].toStdString();
    }
    EXPECT_EQ(contents(out("Band/Other.wav")), "mine");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(RunNamesTest, WithoutThePatternTheSourceNamesStay)
{
    addTagged("1.flac", {"artist=Band", "title=Song"});
    options.chkNameFromTags = false;
    ASSERT_TRUE(runAll());
    ASSERT_EQ(fake.calls().size(), 1u);
    EXPECT_EQ(fake.calls().at(0).output, sw::convert::partPathOf(out("1.wav")));
}

TEST_F(RunNamesTest, APatternThatCannotWorkStopsTheRunBeforeAnythingHappens)
{
    addTagged("1.flac", {"artist=Band", "title=Song"});
    options.txtNamePattern = "{artist}/{titel}";
    QSignalSpy started(run.get(), &ConversionRun::runStarted);
    EXPECT_FALSE(run->start(false));
    EXPECT_FALSE(run->isConverting());
    EXPECT_EQ(started.count(), 0);
    EXPECT_TRUE(fake.calls().empty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("titel")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("11")) << messages[0].toStdString();  // counted from 1
    EXPECT_EQ(list.row(0).statusText(), "Waiting Conversion");
    EXPECT_TRUE(QDir(m_out.path()).isEmpty());
}

TEST_F(RunNamesTest, AStoppedRowTakesItsPlannedNameBack)
{
    addTagged("1.flac", {"artist=Band", "title=Song"}, "Cancelled");
    ASSERT_TRUE(QDir().mkpath(out("Band")));
    {
        QFile partial(out("Band/Song.wav"));
        ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
        partial.write("partial");
    }
    run->setOutputPath(list.row(0).filePath, out("Band/Song.wav"));
    ASSERT_TRUE(runAll());
    ASSERT_EQ(fake.calls().size(), 1u);
    EXPECT_EQ(fake.calls().at(0).output, sw::convert::partPathOf(out("Band/Song.wav")));
    EXPECT_FALSE(QFileInfo::exists(out("Band/Song_Converted.wav")));
}

// The tags are read before any row starts; Stop, the close path or the end of the run's owner
// in that time end the run with no row started and no name taken.
TEST_F(RunNamesTest, StopWhileTheTagsAreReadStartsNoRow)
{
    for (int i = 0; i < 6; ++i)
        addTagged(QString("%1.flac").arg(i), {"artist=Band", QString("title=Song %1").arg(i)});
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    ASSERT_TRUE(run->start(false));
    run->stop();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(kWaitMs));
    EXPECT_FALSE(run->isConverting());
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_TRUE(QDir(m_out.path()).isEmpty());
    for (const auto& row : list.rows())
        EXPECT_EQ(row.statusText(), "Waiting Conversion");

    // The close path returns with the run ended.
    ASSERT_TRUE(run->start(false));
    run->stopAndWait();
    EXPECT_FALSE(run->isConverting());
    EXPECT_TRUE(fake.calls().empty());

    // And a run destroyed while it reads leaves nothing behind to call it.
    ASSERT_TRUE(run->start(false));
    run.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(fake.calls().empty());

    // Nothing was left in the way: a new run names and converts every row.
    run = std::make_unique<ConversionRun>(list, [this]() { return options; });
    run->setConverters(fake.table());
    ASSERT_TRUE(runAll());
    EXPECT_EQ(fake.calls().size(), 6u);
    EXPECT_TRUE(QFileInfo::exists(out("Band/Song 5.wav")));
}

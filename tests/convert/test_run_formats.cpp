// A run of several formats per row with the real converters: Stop in the middle of a row ends
// every one of its outputs "Cancelled" with no temporary file left, and converting the row again
// takes every output's name back; a row whose other output could not be made is "Error" naming it.
#include "common/TestUtil.h"
#include "convert/ConversionRun.h"
#include "engine/EngineWrappers.h"
#include "filelist/FileList.h"
#include "lang/CaptionLookup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

using sw::convert::ConversionRun;
using sw::convert::RowOutcome;
using sw::filelist::FileList;

namespace {

int formatIndex(const char* id)
{
    const sw::settings::OutputFormat* format = sw::settings::formatById(QString::fromLatin1(id));
    return format ? format->index : -1;
}

struct RunFormats : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sw::lang::setLanguageDir(dir.filePath(QStringLiteral("NoLang")));
        sw::lang::setLanguageFile(QStringLiteral("English.ini"));
        sw::engine::InitEngineForProbing();
        options.optFileFormat = formatIndex("flac");
        options.alsoFormats = {formatIndex("wav"), formatIndex("opus")};
        options.optOtherFolder = true;
        options.optSameFolder = false;
        options.txtOutPath = dir.filePath(QStringLiteral("out"));
        input = dir.filePath(QStringLiteral("long.flac"));
        ASSERT_TRUE(testutil::makeAudio(input, QStringLiteral("sine=frequency=440:duration=20"), {"-ac", "2"}));
        ASSERT_TRUE(list.appendRow(input, QStringLiteral("00:20"), QStringLiteral("1 MB"), FileList::RowState::Waiting));
    }
    QStringList outputs() const
    {
        return {options.txtOutPath + "/long.flac", options.txtOutPath + "/long.wav", options.txtOutPath + "/long.opus"};
    }
    QTemporaryDir dir;
    FileList list;
    sw::settings::OutputOptions options;
    QString input;
};

TEST_F(RunFormats, StopInTheMiddleOfARowEndsEveryOutputCancelledAndAgainTakesTheirNamesBack)
{
    ConversionRun run(list, [this] { return options; });
    run.setMessageHandler([](sw::convert::MessageIcon, const QString&) {});
    sw::convert::ConverterTable table = sw::convert::ConverterTable::standard();
    // After the first block the run is stopped, and the job goes on only once it sees the Stop.
    std::atomic<bool> stopOnce{true};
    table.convertMany = [fn = table.convertMany, &run, &stopOnce](const QString& in,
                                                                   const std::vector<sw::convert::FormatOutput>& outs,
                                                                   const sw::settings::OutputOptions& o,
                                                                   sw::convert::JobContext& ctx) {
        sw::convert::JobContext job = ctx;
        job.progress = [&ctx, &run, &stopOnce](float percent) {
            if (ctx.progress)
                ctx.progress(percent);
            if (!stopOnce.exchange(false))
                return;
            QMetaObject::invokeMethod(&run, [&run] { run.stop(); }, Qt::QueuedConnection);
            for (int i = 0; i < 60000 && !ctx.stopped(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        return fn(in, outs, o, job);
    };
    run.setConverters(table);
    QSignalSpy finished(&run, &ConversionRun::finished);
    ASSERT_TRUE(run.start(false));
    ASSERT_TRUE(finished.count() > 0 || finished.wait(60000));
    EXPECT_EQ(list.row(0).state, FileList::RowState::Cancelled);
    const std::vector<ConversionRun::OutputEnd> ends = run.outputEndsOf(input);
    ASSERT_EQ(ends.size(), 3u);
    for (size_t i = 0; i < ends.size(); ++i) {
        EXPECT_EQ(ends[i].output, outputs()[int(i)]);
        EXPECT_EQ(ends[i].outcome, RowOutcome::Cancelled);
    }
    EXPECT_EQ(run.outputPathsOf(input), outputs());
    // No temporary file is left: the stopped outputs hold what was written, under their names.
    EXPECT_EQ(testutil::filesBelow(options.txtOutPath), (QStringList{"long.flac", "long.opus", "long.wav"}));
    EXPECT_LT(QFileInfo(outputs()[1]).size(), 20 * 44100 * 4);

    // Converted again, the row takes every name back instead of numbering new outputs.
    QSignalSpy again(&run, &ConversionRun::finished);
    ASSERT_TRUE(run.start(false));
    ASSERT_TRUE(again.count() > 0 || again.wait(60000));
    EXPECT_EQ(list.row(0).state, FileList::RowState::Complete);
    EXPECT_EQ(testutil::filesBelow(options.txtOutPath), (QStringList{"long.flac", "long.opus", "long.wav"}));
    EXPECT_EQ(QFileInfo(outputs()[1]).size(), 44 + 20 * 44100 * 4);
    for (const ConversionRun::OutputEnd& end : run.outputEndsOf(input))
        EXPECT_EQ(end.outcome, RowOutcome::Complete);
    // The row's tooltip lists every output.
    EXPECT_EQ(list.data(list.index(0, FileList::ColStatus), Qt::ToolTipRole).toString(), outputs().join('\n'));
}

TEST_F(RunFormats, AnOutputThatCannotBeMadeFailsTheRowNamingItsFormatWhileTheOthersComplete)
{
    // The Opus output's name is taken by a folder the naming rule cannot pass: every candidate
    // of its name is a folder, so only that output has no name.
    ConversionRun run(list, [this] { return options; });
    run.setMaxOutputNumber(1);
    run.setMessageHandler([](sw::convert::MessageIcon, const QString&) {});
    for (const QString name : {"long.opus", "long_Converted.opus", "long_Converted_0.opus", "long_Converted_1.opus"})
        ASSERT_TRUE(QDir().mkpath(options.txtOutPath + "/" + name));
    QSignalSpy failed(&run, &ConversionRun::rowFailed);
    QSignalSpy finished(&run, &ConversionRun::finished);
    ASSERT_TRUE(run.start(false));
    ASSERT_TRUE(finished.count() > 0 || finished.wait(60000));
    EXPECT_EQ(list.row(0).state, FileList::RowState::Error);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_TRUE(failed.at(0).at(1).toString().startsWith(QStringLiteral("Opus: "))) << failed.at(0).at(1).toString().toStdString();
    const std::vector<ConversionRun::OutputEnd> ends = run.outputEndsOf(input);
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_EQ(ends[0].outcome, RowOutcome::Complete);
    EXPECT_EQ(ends[1].outcome, RowOutcome::Complete);
    EXPECT_EQ(ends[2].outcome, RowOutcome::Error);
    EXPECT_EQ(QFileInfo(outputs()[1]).size(), 44 + 20 * 44100 * 4);
    EXPECT_TRUE(QFileInfo(outputs()[0]).isFile());
}

} // namespace

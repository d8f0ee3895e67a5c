// Why a row failed, as the real converters and the run tell it: the reason goes into the row's
// detail (its status tooltip) and out through rowFailed; a run holds the sleep inhibitor (a fake)
// from its start to its end.
#include "RunTestSupport.h"

#include "common/TestUtil.h"
#include "convert/ConversionRun.h"
#include "convert/SleepInhibitor.h"
#include "engine/EngineWrappers.h"
#include "filelist/FileList.h"
#include "lang/CaptionLookup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

using sw::convert::ConversionRun;
using sw::filelist::FileList;

namespace {

// Keeps the calls in order as text and the latest state as a flag, so a test can check both the
// whole sequence and whether the inhibitor is held at a given moment.
class CountingInhibitor final : public sw::convert::SleepInhibitor {
public:
    void inhibit(const QString& why) override
    {
        events << QStringLiteral("inhibit:") + why;
        held = true;
    }
    void release() override
    {
        events << QStringLiteral("release");
        held = false;
    }
    QStringList events;
    bool held = false;
};

// Each test gets its own temporary folder and English captions, because the expected reasons are
// compared as English text.
struct Reasons : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // This folder is never created, so no language file in it can change the texts compared
        // below.
        sw::lang::setLanguageDir(dir.filePath(QStringLiteral("NoLang")));
        sw::lang::setLanguageFile(QStringLiteral("English.ini"));
        sw::engine::InitEngineForProbing();
        options.optFileFormat = 0;
        options.optOtherFolder = true;
        options.optSameFolder = false;
        options.txtOutPath = dir.filePath(QStringLiteral("out"));
    }
    QTemporaryDir dir;
    FileList list;
    sw::settings::OutputOptions options;
};

} // namespace

TEST_F(Reasons, RealConvertersSayWhyARowFailed)
{
    const QString good = dir.filePath(QStringLiteral("good.wav"));
    ASSERT_TRUE(testutil::makeAudio(good, QStringLiteral("sine=frequency=440:duration=1")));
    const QString missing = dir.filePath(QStringLiteral("missing.wav"));
    // The name says WAV, but the content is 4096 letters x with no header. The file can therefore
    // be opened and fails only when its format is looked for.
    const QString noise = dir.filePath(QStringLiteral("noise.wav"));
    {
        QFile f(noise);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    // Only the start of the reason is compared, so a converter may add more text after it.
    struct Case {
        QString input;
        QString outPath;
        QString reasonStart;
    };
    // The first two rows fail on the input, with the engine's error code in brackets. The third
    // has a readable input and fails on the folder, since /proc takes no new folders, even from
    // root.
    const Case cases[] = {
        {missing, options.txtOutPath, QStringLiteral("Cannot read the input: Can't Open the File (2)")},
        {noise, options.txtOutPath,
         QStringLiteral("Cannot read the input: The file's format is unknown or the file is damaged (41)")},
        {good, QStringLiteral("/proc/sonwright-none/out"),
         QStringLiteral("Output folder cannot be created: /proc/sonwright-none/out")},
    };
    // A fresh list and run for each case keep the count of rowFailed at exactly one.
    for (const Case& c : cases) {
        FileList rows;
        ASSERT_TRUE(rows.appendRow(c.input, QStringLiteral("00:01"), QStringLiteral("1 KB"), FileList::RowState::Waiting));
        sw::settings::OutputOptions o = options;
        o.txtOutPath = c.outPath;
        ConversionRun run(rows, [o] { return o; });
        run.setMessageHandler([](sw::convert::MessageIcon, const QString&) {});
        QSignalSpy failed(&run, &ConversionRun::rowFailed);
        QSignalSpy finished(&run, &ConversionRun::finished);
        ASSERT_TRUE(run.start(false));
        // The run may finish inside start(), and wait() only sees signals that come after it is
        // called, so the count is looked at first.
        ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
        ASSERT_EQ(rows.row(0).state, FileList::RowState::Error) << c.input.toStdString();
        ASSERT_EQ(failed.count(), 1) << c.input.toStdString();
        // The second argument of rowFailed is the reason; the row's detail and its tooltip must
        // carry the same string.
        const QString reason = failed.at(0).at(1).toString();
        EXPECT_TRUE(reason.startsWith(c.reasonStart)) << reason.toStdString();
        EXPECT_EQ(rows.row(0).detailText(), reason);
        EXPECT_EQ(rows.data(rows.index(0, FileList::ColStatus), Qt::ToolTipRole).toString(), reason);
    }
}

TEST_F(Reasons, InhibitorIsHeldFromTheStartOfARunToItsEndOrItsStop)
{
    runtest::FakeConverters fake;
    const QString a = dir.filePath(QStringLiteral("a.wav"));
    const QString b = dir.filePath(QStringLiteral("b.wav"));
    // Only row a is waiting. Row b is already complete, so the run must count one file and not
    // two.
    ASSERT_TRUE(list.appendRow(a, QStringLiteral("00:01"), QStringLiteral("1 KB"), FileList::RowState::Waiting));
    ASSERT_TRUE(list.appendRow(b, QStringLiteral("00:01"), QStringLiteral("1 KB"), FileList::RowState::Complete));
    // Declared before the run, which is given its address, so it is destroyed after the run.
    CountingInhibitor inhibitor;
    ConversionRun run(list, [this] { return options; });
    run.setConverters(fake.table());
    run.setSleepInhibitor(&inhibitor);
    QSignalSpy started(&run, &ConversionRun::runStarted);

    QSignalSpy finished(&run, &ConversionRun::finished);
    ASSERT_TRUE(run.start(false));
    EXPECT_TRUE(inhibitor.held);
    ASSERT_TRUE(finished.count() > 0 || finished.wait(20000));
    // Comparing the whole list also catches a second inhibit or a second release.
    EXPECT_EQ(inhibitor.events, (QStringList{"inhibit:Sonwright is converting 1 files", "release"}));
    EXPECT_EQ(started.at(0).at(0).toStringList(), QStringList{a});

    // Stopped: given back at the Stop, not when the row in progress returns.
    list.resetToWaiting(0);
    // Holds the fake conversion of a, so the row is still in progress when Stop is called.
    fake.hold(a);
    inhibitor.events.clear();
    // The first spy has already counted a finish and would end the wait at once, so the second run
    // needs its own.
    QSignalSpy again(&run, &ConversionRun::finished);
    ASSERT_TRUE(run.start(false));
    EXPECT_TRUE(inhibitor.held);
    run.stop();
    // Checked before the event loop runs again, so the release must happen within stop() itself.
    EXPECT_FALSE(inhibitor.held);
    ASSERT_TRUE(again.count() > 0 || again.wait(20000));
    // The end of the stopped run must not release a second time.
    EXPECT_EQ(inhibitor.events, (QStringList{"inhibit:Sonwright is converting 1 files", "release"}));
}

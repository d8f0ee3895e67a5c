// The conversion run with converters that do no audio work: which rows it takes, in what order,
// what it writes into the list, the buttons and controls it reports, Stop, the close path and
// the power-off decision.
#include "RunTestSupport.h"

#include "convert/ConversionRun.h"
#include "convert/OutputNaming.h"
#include "filelist/FileList.h"
#include "lang/CaptionLookup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using sw::convert::ConversionRun;
using sw::convert::MessageIcon;
using sw::filelist::FileList;
using Button = ConversionRun::Button;

namespace {

const QString kWaiting = "Waiting Conversion";
const QString kCancelled = "Cancelled";
const QString kComplete = "Complete";
const QString kError = "Error";
// Upper limit in milliseconds for each wait. The waits return as soon as their condition holds, so
// the full time is spent just when a test is failing.
constexpr int kWaitMs = 20000;

// Runs a real ConversionRun over a real FileList, with fakes for the converters and the power-off.
// Tests steer it through the fields: options and shutdownTicked are read through callbacks, and
// messages and icons collect what would be shown to the user. The input files mostly do not exist
// on disk, since a row needs just a path.
class RunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_in.isValid() && m_out.isValid());
        options.optFileFormat = 0;
        options.optOtherFolder = true;
        options.optSameFolder = false;
        options.txtOutPath = m_out.path();
        // The run gets a callback and not a copy, so a test that changes options during a run
        // affects whatever the run reads afterwards. OptionsAreSnapshotWhenTheRowStarts relies on
        // this.
        run = std::make_unique<ConversionRun>(list, [this]() { return options; });
        run->setConverters(fake.table());
        run->setPowerOff(&power);
        run->setShutdownTicked([this]() { return shutdownTicked; });
        // Text and icon are stored in step, so messages.at(i) belongs to icons.at(i).
        run->setMessageHandler([this](MessageIcon icon, const QString& text) {
            messages << text;
            icons.push_back(icon);
        });
    }
    // The run goes first, while the list, the fakes and the folders its job may still use are
    // alive. Its destructor waits for a running job, so a test that ended early on a failed
    // assertion is also wound up here.
    void TearDown() override { run.reset(); }

    QString input(const QString& name) const { return m_in.filePath(name); }
    QString output(const QString& name) const { return m_out.filePath(name); }
    // What a converter is handed: the hidden temporary file the output is written into.
    static QString part(const QString& outputPath) { return sw::convert::partPathOf(outputPath); }
    void addRows(const QStringList& names, const QString& status = kWaiting)
    {
        // A failed ASSERT in a helper leaves the helper and not the calling test, so the test goes
        // on with fewer rows and the failure is still reported.
        for (const QString& n : names)
            ASSERT_TRUE(list.appendRow(input(n), "0:01", "1 KB", status));
    }
    QStringList statuses() const
    {
        QStringList s;
        for (const auto& r : list.rows())
            s << r.statusText();
        return s;
    }
    // File names in the order in which the converters were called. With two jobs at once that
    // order can differ from the order of the rows.
    QStringList calledInputs() const
    {
        QStringList s;
        for (const auto& c : fake.calls())
            s << QFileInfo(c.input).fileName();
        return s;
    }
    bool waitFinished(QSignalSpy& spy)
    {
        // QSignalSpy::wait() waits for a new emission, so a signal that has already arrived must
        // be looked for first or the wait would run to its limit. The spy has to be created before
        // the run starts, and a second run needs a fresh spy, because the old count is already
        // above zero.
        return spy.count() > 0 || spy.wait(kWaitMs);
    }

    QTemporaryDir m_in;
    QTemporaryDir m_out;
    FileList list;
    sw::settings::OutputOptions options;
    runtest::FakeConverters fake;
    runtest::FakePowerOff power;
    bool shutdownTicked = false;
    QStringList messages;
    std::vector<MessageIcon> icons;
    // Declared last, so it is also destroyed first if TearDown has not already reset it. It holds
    // references to the members above.
    std::unique_ptr<ConversionRun> run;
};

} // namespace

TEST_F(RunTest, TakesOnlyWaitingAndCancelledRowsInOrder)
{
    ASSERT_TRUE(list.appendRow(input("a.mp3"), "0:01", "1 KB", kCancelled));
    addRows({"b.mp3"}, kComplete);
    addRows({"c.mp3"});
    addRows({"d.mp3"}, kError);
    addRows({"e.mp3"}, "Codec Not Supported");
    // A number is kept as the row's text and the row is not picked, unlike the next one, whose
    // unknown text turns it into an error row.
    addRows({"f.mp3"}, "37.5");
    addRows({"g.mp3"}, "waiting conversion");  // case matters
    QSignalSpy finished(run.get(), &ConversionRun::finished);

    ASSERT_TRUE(run->start(false));
    ASSERT_TRUE(waitFinished(finished));
    // The signal's argument is true when the run found a row to take. It is the value the
    // power-off decision goes by.
    EXPECT_EQ(finished.at(0).at(0).toBool(), true);
    EXPECT_EQ(calledInputs(), (QStringList{"a.mp3", "c.mp3"}));
    // A text that names no state made an error row, shown as one.
    EXPECT_EQ(statuses(), (QStringList{kComplete, kComplete, kComplete, kError, "Codec Not Supported",
                                       "37.5", kError}));
    EXPECT_EQ(list.row(0).statusColor(), sw::filelist::kColorGreen);
    EXPECT_EQ(list.row(2).statusColor(), sw::filelist::kColorGreen);
    // The converter is handed the temporary path, while outputPathOf() gives the final name that
    // the user sees.
    EXPECT_EQ(fake.calls().at(0).output, part(output("a.wav")));
    EXPECT_EQ(run->outputPathOf(input("c.mp3")), output("c.wav"));
    EXPECT_FALSE(run->isConverting());
}

TEST_F(RunTest, FormatChoosesConverterAndExtension)
{
    // The fake converters record the format of their slot (MP3 and Ogg Vorbis share one, which
    // records the chosen format); the extension is the entry's.
    for (const sw::settings::OutputFormat& format : sw::settings::outputFormats()) {
        SCOPED_TRACE(format.id);
        const QString name = QString("f%1.flac").arg(format.index);
        // Rows from earlier rounds stay in the list but are Complete by now, so each run picks up
        // just the row added here and calls().back() is its call.
        addRows({name});
        options.optFileFormat = format.index;
        QSignalSpy finished(run.get(), &ConversionRun::finished);
        ASSERT_TRUE(run->start(false));
        ASSERT_TRUE(waitFinished(finished));
        const auto call = fake.calls().back();
        EXPECT_EQ(call.format, format.index);
        EXPECT_EQ(call.output, part(output(QString("f%1.%2").arg(format.index).arg(format.extension))));
    }
}

// Rows are added with the English texts, then the language changes before the run: the run
// goes by each row's state, so the waiting and cancelled rows are all taken, and every row's
// text is the language's current when it is shown.
TEST_F(RunTest, RowsArePickedByStateWhateverLanguageTheirTextIsIn)
{
    QTemporaryDir langDir;
    {
        QFile ini(langDir.filePath("Test.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Sonwright]\n20007=Esperando\n20008=Cancelado\n20013=Fallo\n20014=Completo\n"
                  "20015=Codec no compatible\n");
    }
    // The language is global to the process, so the old folder and file are kept here and put back
    // before the results are compared. Otherwise later tests would see Spanish texts.
    const QString oldDir = sw::lang::languageDir();
    const QString oldFile = sw::lang::languageFile();
    sw::lang::setLanguageDir(langDir.path());
    sw::lang::setLanguageFile("English.ini");  // not in the folder: the English defaults

    addRows({"waiting.mp3"}, kWaiting);
    ASSERT_TRUE(list.appendRow(input("stopped.mp3"), "0:01", "1 KB", kCancelled));
    ASSERT_TRUE(list.appendRow(input("done.mp3"), "0:01", "1 KB", kComplete));
    ASSERT_TRUE(list.appendRow(input("failed.mp3"), "0:01", "1 KB", kError));
    // This row also has "Error" in place of its duration. Its state must still come from the
    // status text, giving CodecNotSupported and not Error.
    ASSERT_TRUE(list.appendRow(input("broken.mp3"), "Error", "1 KB", "Codec Not Supported"));
    // The rows above were added with English texts and must keep their states across this switch.
    // The row added next carries the new language's word for waiting and has to be recognised by
    // it.
    sw::lang::setLanguageFile("Test.ini");
    addRows({"new.mp3"}, "Esperando");

    QSignalSpy finished(run.get(), &ConversionRun::finished);
    ASSERT_TRUE(run->start(false));
    ASSERT_TRUE(waitFinished(finished));
    // Every row shows its state in the language current when it is shown.
    const QStringList shownThen = statuses();
    sw::lang::setLanguageDir(oldDir);
    sw::lang::setLanguageFile(oldFile);

    EXPECT_EQ(calledInputs(), (QStringList{"waiting.mp3", "stopped.mp3", "new.mp3"}));
    // The rows that were not converted changed their text as well: "Error" is now shown as
    // "Fallo", although nothing wrote to that row after the switch.
    EXPECT_EQ(shownThen, (QStringList{"Completo", "Completo", "Completo", "Fallo", "Codec no compatible", "Completo"}));
    // The same rows read again after the language is put back give the English texts, so the text
    // is worked out from the state at reading time and not stored.
    EXPECT_EQ(statuses(), (QStringList{kComplete, kComplete, kComplete, kError, "Codec Not Supported", kComplete}));
    using State = FileList::RowState;
    const std::vector<State> states{State::Complete, State::Complete, State::Complete,
                                    State::Error, State::CodecNotSupported, State::Complete};
    // The states are compared directly too, because equal texts alone would not show that a row
    // holds the right state.
    for (int i = 0; i < list.rowCount(); ++i)
        EXPECT_EQ(list.row(i).state, states[size_t(i)]) << i;
    EXPECT_EQ(list.row(1).statusColor(), sw::filelist::kColorGreen);
}

TEST_F(RunTest, ConvertSelectedReadsEachTickWhenItGetsThere)
{
    addRows({"1.mp3", "2.mp3", "3.mp3", "4.mp3"});
    list.setChecked(0, 1);
    list.setChecked(3, -1);  // any non-zero value is ticked
    // The held converter does not finish until open() is called. That gives the test a window in
    // which row 1 is converting and the later rows have not been reached.
    fake.hold(input("1.mp3"));
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    QSignalSpy started(run.get(), &ConversionRun::rowStarted);

    run->convertClicked(Button::ConvertSelected);
    ASSERT_TRUE(started.count() > 0 || started.wait(kWaitMs));
    // Ticked while row 1 converts: the run has not reached it yet, so it counts.
    list.setChecked(2, 1);
    fake.open(input("1.mp3"));
    ASSERT_TRUE(waitFinished(finished));
    // Rows 1 and 4 were ticked before the start and row 3 during it. Row 2 was not ticked, so it
    // is passed over and keeps its waiting status.
    EXPECT_EQ(calledInputs(), (QStringList{"1.mp3", "3.mp3", "4.mp3"}));
    EXPECT_EQ(statuses(), (QStringList{kComplete, kWaiting, kComplete, kComplete}));
}

TEST_F(RunTest, ConvertSelectedWithNothingTickedConvertsNothing)
{
    addRows({"1.mp3", "2.mp3"});
    // The box is ticked on purpose: power.calls staying at 0 then shows that it was the false
    // result of the run that prevented the power-off.
    shutdownTicked = true;
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    run->convertClicked(Button::ConvertSelected);
    ASSERT_TRUE(waitFinished(finished));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_EQ(power.calls, 0);
}

TEST_F(RunTest, StopDuringSecondOfFiveRows)
{
    addRows({"1.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3"});
    // Row 1 is not held and completes by itself, so the stop lands in row 2 with three rows still
    // untouched.
    fake.hold(input("2.mp3"));
    shutdownTicked = true;
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    QSignalSpy started(run.get(), &ConversionRun::rowStarted);
    QSignalSpy controls(run.get(), &ConversionRun::enableControls);

    run->convertClicked(Button::ConvertAll);
    // No event loop has turned since the click, so the caption, the disabled button and the
    // controls signal must all be set inside convertClicked(). The button that started the run
    // becomes Stop and the other one is disabled.
    EXPECT_EQ(run->buttonState(Button::ConvertAll).caption, "Stop");
    EXPECT_TRUE(run->buttonState(Button::ConvertAll).enabled);
    EXPECT_FALSE(run->buttonState(Button::ConvertSelected).enabled);
    EXPECT_EQ(run->buttonState(Button::ConvertSelected).caption, "Convert Selected");
    ASSERT_EQ(controls.count(), 1);
    EXPECT_FALSE(controls.at(0).at(0).toBool());

    QTRY_VERIFY_WITH_TIMEOUT(started.count() == 2, kWaitMs);
    // The first argument of rowStarted is the row's index counted from zero, so 1 is the second
    // row.
    EXPECT_EQ(started.at(1).at(0).toInt(), 1);
    // The Stop click: buttons and controls come back at once, before the job has noticed.
    run->convertClicked(Button::ConvertAll);
    EXPECT_TRUE(run->isStopRequested());
    EXPECT_EQ(run->buttonState(Button::ConvertAll).caption, "Convert All");
    EXPECT_TRUE(run->buttonState(Button::ConvertSelected).enabled);
    ASSERT_EQ(controls.count(), 2);
    EXPECT_TRUE(controls.at(1).at(0).toBool());
    // A click while the stop is still pending starts nothing.
    run->convertClicked(Button::ConvertSelected);

    ASSERT_TRUE(waitFinished(finished));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(controls.count(), 2);  // not enabled twice
    EXPECT_EQ(statuses(), (QStringList{kComplete, kCancelled, kWaiting, kWaiting, kWaiting}));
    EXPECT_EQ(list.row(1).statusColor(), sw::filelist::kColorRed);
    // The request is cleared when the run ends. If it stayed set, the next click would be ignored
    // as one made during a pending stop.
    EXPECT_FALSE(run->isStopRequested());
    // Stopped after a row started: still true, so the ticked box powers off.
    EXPECT_EQ(power.calls, 1);
    // A cancelled row keeps what was written so far, under its final name. The second run below
    // has to deal with this file.
    EXPECT_TRUE(QFileInfo::exists(output("2.wav")));

    // The next run takes rows 2 to 5; row 2's new output replaces its own partial file.
    QSignalSpy finished2(run.get(), &ConversionRun::finished);
    run->convertClicked(Button::ConvertAll);
    // The hold was set for the first run, which was stopped and not opened. Releasing it here
    // keeps it from blocking row 2 again.
    fake.open(input("2.mp3"));
    ASSERT_TRUE(waitFinished(finished2));
    EXPECT_EQ(calledInputs(), (QStringList{"1.mp3", "2.mp3", "2.mp3", "3.mp3", "4.mp3", "5.mp3"}));
    EXPECT_EQ(fake.calls().at(2).output, part(output("2.wav")));
    // An existing file that is not the row's own would push the output to the "_Converted" name,
    // as happens to ok.wav in SameFolderOutputAndFailedRowLeavesNoEmptyFile. Its absence shows
    // that row 2 reclaimed 2.wav.
    EXPECT_FALSE(QFileInfo::exists(output("2_Converted.wav")));
    EXPECT_EQ(statuses(), (QStringList{kComplete, kComplete, kComplete, kComplete, kComplete}));
    // Both runs started a row and the box stayed ticked, so each of them asks for the power-off
    // once.
    EXPECT_EQ(power.calls, 2);
}

TEST_F(RunTest, EmptyListShowsMessageAndChangesNothing)
{
    QSignalSpy buttons(run.get(), &ConversionRun::convertButtonsChanged);
    QSignalSpy controls(run.get(), &ConversionRun::enableControls);
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    bool previewStopped = false;
    run->setStopPreview([&]() { previewStopped = true; });
    run->convertClicked(Button::ConvertAll);
    // The message is there as soon as the click returns, with no waiting, so the empty list is
    // caught before a run begins. That is why there is no finished signal to wait for.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0), "The list is empty, Please add Audio files from step 1");
    EXPECT_EQ(icons.at(0), MessageIcon::Information);
    EXPECT_EQ(buttons.count(), 0);
    EXPECT_EQ(controls.count(), 0);
    EXPECT_EQ(finished.count(), 0);
    // The check for an empty list comes before the preview is stopped, so a user who is listening
    // is not interrupted by a click that does nothing.
    EXPECT_FALSE(previewStopped);
    EXPECT_FALSE(run->isConverting());
}

TEST_F(RunTest, NothingToConvertNeverPowersOff)
{
    addRows({"a.mp3"}, kComplete);
    addRows({"b.mp3"}, kError);
    addRows({"c.mp3"}, "Codec Not Supported");
    shutdownTicked = true;
    bool previewStopped = false;
    run->setStopPreview([&]() { previewStopped = true; });
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    QSignalSpy controls(run.get(), &ConversionRun::enableControls);
    run->convertClicked(Button::ConvertAll);
    ASSERT_TRUE(waitFinished(finished));
    // Unlike an empty list, a list without convertible rows does go through a run: the preview
    // stops, the controls go off and on again, and finished arrives with false. That false keeps
    // the ticked box from powering off.
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(previewStopped);
    EXPECT_TRUE(fake.calls().empty());
    EXPECT_EQ(power.calls, 0);
    ASSERT_EQ(controls.count(), 2);
    EXPECT_FALSE(controls.at(0).at(0).toBool());
    EXPECT_TRUE(controls.at(1).at(0).toBool());
    EXPECT_EQ(run->buttonState(Button::ConvertAll).caption, "Convert All");
}

TEST_F(RunTest, CompletedRunPowersOffOnlyWhenTicked)
{
    addRows({"a.mp3"});
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    run->start(false);
    ASSERT_TRUE(waitFinished(finished));
    EXPECT_EQ(power.calls, 0);

    addRows({"b.mp3"});
    shutdownTicked = true;
    run->setPowerOff(nullptr);  // no power-off wired (the command line): nothing happens
    // A new spy, because the first one already counts the earlier run and waitFinished() would
    // return at once.
    QSignalSpy finished2(run.get(), &ConversionRun::finished);
    run->start(false);
    ASSERT_TRUE(waitFinished(finished2));
    EXPECT_EQ(power.calls, 0);
}

TEST_F(RunTest, SecondRunRefusedWhileOneRuns)
{
    addRows({"a.mp3", "b.mp3"});
    fake.hold(input("a.mp3"));
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    QSignalSpy started(run.get(), &ConversionRun::rowStarted);
    ASSERT_TRUE(run->start(false));
    ASSERT_TRUE(started.count() > 0 || started.wait(kWaitMs));
    // Neither kind of run may start over a running one, whether it takes all rows or just the
    // ticked ones. The refusal is the return value, with no message.
    EXPECT_FALSE(run->start(false));
    EXPECT_FALSE(run->start(true));
    run->convertClicked(Button::ConvertSelected);  // the disabled button: ignored
    // This run converts all rows, so its Stop button is ConvertAll. A click on the other button
    // must not be taken as a stop.
    EXPECT_FALSE(run->isStopRequested());
    fake.open(input("a.mp3"));
    ASSERT_TRUE(waitFinished(finished));
    // Each row was converted once, so the refused requests were not queued up to run later either.
    EXPECT_EQ(calledInputs(), (QStringList{"a.mp3", "b.mp3"}));
}

TEST_F(RunTest, StopAndWaitEndsTheRunBeforeReturning)
{
    addRows({"a.mp3", "b.mp3"});
    fake.hold(input("a.mp3"));
    shutdownTicked = true;
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    QSignalSpy started(run.get(), &ConversionRun::rowStarted);
    ASSERT_TRUE(run->start(false));
    ASSERT_TRUE(started.count() > 0 || started.wait(kWaitMs));

    // The converter is still held and is not opened anywhere in this test, so the stop request
    // itself has to get it to return. The call blocks until it has.
    run->stopAndWait();
    EXPECT_FALSE(run->isConverting());
    EXPECT_EQ(fake.returned(), 1);
    // The finished signal was emitted before stopAndWait() returned, since no event loop has run
    // in between.
    EXPECT_EQ(finished.count(), 1);
    // Row 2 was not reached and stays waiting, so a later run can take it.
    EXPECT_EQ(statuses(), (QStringList{kCancelled, kWaiting}));
    EXPECT_EQ(power.calls, 0);  // the close path never powers off
    // Nothing queued from the job reaches the list afterwards.
    QTest::qWait(0);
    EXPECT_EQ(statuses(), (QStringList{kCancelled, kWaiting}));
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(RunTest, DestroyingARunningRunWaitsForItsJob)
{
    addRows({"a.mp3"});
    fake.hold(input("a.mp3"));
    QSignalSpy started(run.get(), &ConversionRun::rowStarted);
    ASSERT_TRUE(run->start(false));
    ASSERT_TRUE(started.count() > 0 || started.wait(kWaitMs));
    // The hold is not opened, so the destructor must stop the job as well as wait for it. If it
    // came back too early, the job would go on using a run that no longer exists.
    run.reset();
    // The fake outlives the run, so it can still be asked whether the converter had returned.
    EXPECT_EQ(fake.returned(), 1);
}

TEST_F(RunTest, UiThreadStaysLiveDuringALongJob)
{
    addRows({"long.mp3"});
    fake.hold(input("long.mp3"));
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    int ticks = 0;
    QTimer timer;
    // The timer fires on this thread's event loop, so the count grows just when the loop is free
    // to turn. At 5 ms per tick, five ticks take some 25 ms.
    QObject::connect(&timer, &QTimer::timeout, [&]() { ++ticks; });
    timer.start(5);
    ASSERT_TRUE(run->start(false));
    // start() returned while the job is held: the loop keeps turning.
    QTRY_VERIFY_WITH_TIMEOUT(ticks >= 5, kWaitMs);
    EXPECT_TRUE(run->isConverting());
    // The converter has not come back, so the ticks were counted during the job and not after it.
    EXPECT_EQ(fake.returned(), 0);
    fake.open(input("long.mp3"));
    ASSERT_TRUE(waitFinished(finished));
}

TEST_F(RunTest, ProgressShownAsPercentText)
{
    addRows({"p.mp3"}, kCancelled);
    list.setStatus(0, kCancelled);
    fake.hold(input("p.mp3"));
    // The fake reports 50 percent and is then held there, so the text stays in place long enough
    // to be seen before Complete replaces it.
    fake.reportProgress(input("p.mp3"), 50.0f);
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    ASSERT_TRUE(run->start(false));
    QTRY_COMPARE_WITH_TIMEOUT(list.row(0).statusText(), sw::convert::formatPercent(50.0f), kWaitMs);
    fake.open(input("p.mp3"));
    ASSERT_TRUE(waitFinished(finished));
    EXPECT_EQ(list.row(0).statusText(), kComplete);
}

TEST_F(RunTest, OutputFolderThatCannotBeCreated)
{
    addRows({"a.mp3", "b.mp3"});
    addRows({"c.mp3"}, kComplete);
    // Two levels are missing here. The run creates the last level of the output folder by itself,
    // as OutputFolderRemovedMidRow shows with "made", but not the parents above it, so this path
    // fails for each row.
    options.txtOutPath = m_out.filePath("missing/deeper");
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    run->start(false);
    ASSERT_TRUE(waitFinished(finished));
    // The result is true although no converter was called: the rows were taken and failed, which
    // is different from finding nothing to convert.
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    // One message for each of the two waiting rows. The completed row is not taken and adds none.
    EXPECT_EQ(messages, (QStringList{"Output Folder is not exist and can not be created.",
                                     "Output Folder is not exist and can not be created."}));
    EXPECT_EQ(icons.at(0), MessageIcon::Error);
    EXPECT_EQ(statuses(), (QStringList{kError, kError, kComplete}));
    EXPECT_EQ(list.row(0).statusColor(), sw::filelist::kColorRed);
    EXPECT_TRUE(fake.calls().empty());
}

TEST_F(RunTest, SameFolderOutputAndFailedRowLeavesNoEmptyFile)
{
    options.optSameFolder = true;
    options.optOtherFolder = false;
    addRows({"ok.wav", "bad.mp3"});
    {
        // The input must exist on disk here. Its WAV output in the same folder would have the very
        // same name, so the run has to choose ok_Converted.wav or it would overwrite its own
        // source.
        QFile f(input("ok.wav"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    fake.failOn(input("bad.mp3"), true);
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    run->start(false);
    ASSERT_TRUE(waitFinished(finished));
    EXPECT_EQ(fake.calls().at(0).output, part(input("ok_Converted.wav")));
    // The source is bad.mp3, so bad.wav is free and gets no suffix.
    EXPECT_EQ(fake.calls().at(1).output, part(input("bad.wav")));
    EXPECT_EQ(statuses(), (QStringList{kComplete, kError}));
    EXPECT_FALSE(QFileInfo::exists(input("bad.wav")));
}

TEST_F(RunTest, TwoJobsSideBySide)
{
    // Same base names from two folders into one output folder: the names must differ.
    QDir(m_in.path()).mkdir("x");
    QDir(m_in.path()).mkdir("y");
    addRows({"x/song.mp3", "y/song.mp3", "z.mp3", "w.mp3"});
    // The fourth row is not held because it should not be reached: two jobs run at first, the
    // third row takes the freed slot, and then the run is stopped.
    for (const char* n : {"x/song.mp3", "y/song.mp3", "z.mp3"})
        fake.hold(input(n));
    run->setMaxJobs(2);
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    QSignalSpy started(run.get(), &ConversionRun::rowStarted);
    ASSERT_TRUE(run->start(false));
    // The wait is on the converter calls and not on rowStarted, because the checks below read what
    // the converters were handed.
    QTRY_VERIFY_WITH_TIMEOUT(fake.calls().size() == 2, kWaitMs);
    EXPECT_EQ(started.count(), 2);
    // The two jobs may reach the fake in either order, so the names are compared just for being
    // different. Which one is song.wav and which song_Converted.wav is left open.
    EXPECT_NE(fake.calls().at(0).output, fake.calls().at(1).output);

    // One slot frees: the next row in order starts.
    fake.open(input("y/song.mp3"));
    QTRY_VERIFY_WITH_TIMEOUT(fake.calls().size() == 3, kWaitMs);
    // Row 3 starts although row 1 is still running, so a free slot is filled at once and the run
    // does not wait for both jobs.
    EXPECT_EQ(fake.calls().at(2).input, input("z.mp3"));

    run->stop();  // reaches every running row
    ASSERT_TRUE(waitFinished(finished));
    // Row 2 was opened and completed before the stop. Rows 1 and 3 were running and are cancelled,
    // and row 4 had not started.
    EXPECT_EQ(statuses(), (QStringList{kCancelled, kComplete, kCancelled, kWaiting}));
    QStringList outs;
    for (const auto& c : fake.calls())
        outs << QFileInfo(sw::convert::outputPathOfPart(c.output)).fileName();
    // Sorted because the order of the first two calls is not fixed.
    outs.sort();
    EXPECT_EQ(outs, (QStringList{"song.wav", "song_Converted.wav", "z.wav"}));
}

TEST_F(RunTest, RowsAddedDuringARunAreNotVisited)
{
    addRows({"a.mp3"});
    fake.hold(input("a.mp3"));
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    QSignalSpy started(run.get(), &ConversionRun::rowStarted);
    ASSERT_TRUE(run->start(false));
    ASSERT_TRUE(started.count() > 0 || started.wait(kWaitMs));
    addRows({"dropped.mp3"});
    fake.open(input("a.mp3"));
    ASSERT_TRUE(waitFinished(finished));
    EXPECT_EQ(calledInputs(), (QStringList{"a.mp3"}));
    // The set of rows is fixed when the run starts, so the new row is left waiting. Ticks are
    // different: they are read when the run gets to the row, as
    // ConvertSelectedReadsEachTickWhenItGetsThere shows.
    EXPECT_EQ(statuses(), (QStringList{kComplete, kWaiting}));
}

TEST_F(RunTest, OptionsAreSnapshotWhenTheRowStarts)
{
    addRows({"a.mp3", "b.mp3"});
    fake.hold(input("a.mp3"));
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    QSignalSpy started(run.get(), &ConversionRun::rowStarted);
    ASSERT_TRUE(run->start(false));
    ASSERT_TRUE(started.count() > 0 || started.wait(kWaitMs));
    options.optFileFormat = 3;  // changed during the run: reaches only the next row
    fake.open(input("a.mp3"));
    ASSERT_TRUE(waitFinished(finished));
    // The first row keeps format 0 although options changed while it was running, so it works on
    // its own copy taken at its start.
    EXPECT_EQ(fake.calls().at(0).format, 0);
    EXPECT_EQ(fake.calls().at(1).format, 3);
    // The extension follows the new format too, so name and converter are chosen from the same
    // reading of the options.
    EXPECT_EQ(fake.calls().at(1).output, part(output("b.ogg")));
}

TEST_F(RunTest, RowEndGivesTheTemporaryFileItsNameOrRemovesIt)
{
    struct Case {
        const char* name;
        bool hold;     // stopped while held: Cancelled
        bool fail;
        QString status;
        bool outputKept;
    } cases[] = {
        {"done.mp3", false, false, kComplete, true},
        {"stopped.mp3", true, false, kCancelled, true},
        {"failed.mp3", false, true, kError, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ticking everything and removing the ticked rows empties the list, so statuses() holds
        // just this round's row. The output files of earlier rounds stay and are counted at the
        // end.
        list.setAllChecked(true);
        list.removeChecked();
        addRows({c.name});
        if (c.hold)
            fake.hold(input(c.name));
        if (c.fail)
            fake.failOn(input(c.name), false);  // writes bytes, then fails
        QSignalSpy finished(run.get(), &ConversionRun::finished);
        QSignalSpy started(run.get(), &ConversionRun::rowStarted);
        ASSERT_TRUE(run->start(false));
        ASSERT_TRUE(started.count() > 0 || started.wait(kWaitMs));
        // The third argument of rowStarted is the final output path, not the temporary one that
        // the converter writes to.
        const QString out = started.at(0).at(2).toString();
        if (c.hold) {
            // While the row runs only the temporary file exists.
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part(out)).size() > 0, kWaitMs);
            EXPECT_FALSE(QFileInfo::exists(out));
            run->stop();
        }
        ASSERT_TRUE(waitFinished(finished));
        EXPECT_EQ(statuses(), QStringList{c.status});
        // A cancelled row keeps its partial output and a failed one does not, although the fake
        // had written bytes in both cases.
        EXPECT_EQ(QFileInfo::exists(out), c.outputKept);
        if (c.outputKept) {
            EXPECT_EQ(QFileInfo(out).size(), qint64(7));  // the bytes written, under the name
        }
        // Whatever the outcome, the temporary file is gone: renamed for the first two cases,
        // removed for the third.
        EXPECT_FALSE(QFileInfo::exists(part(out)));
    }
    // The two files are done.wav and stopped.wav. Hidden entries are listed as well, since a
    // temporary file left behind is hidden and would be missed without that flag.
    EXPECT_EQ(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST_F(RunTest, OutputFolderRemovedMidRow)
{
    // The folder goes while the first row writes: that row ends "Error" with the reason and
    // leaves nothing; the next row makes the folder again and completes.
    options.txtOutPath = m_out.filePath("made");
    addRows({"a.mp3", "b.mp3"});
    fake.hold(input("a.mp3"));
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    QSignalSpy started(run.get(), &ConversionRun::rowStarted);
    QSignalSpy failed(run.get(), &ConversionRun::rowFailed);
    ASSERT_TRUE(run->start(false));
    ASSERT_TRUE(started.count() > 0 || started.wait(kWaitMs));
    // Waiting for bytes in the temporary file makes sure the folder vanishes during the write.
    // Removed any earlier, it might just be created again for the first row.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part(m_out.filePath("made/a.wav"))).size() > 0, kWaitMs);
    ASSERT_TRUE(QDir(m_out.filePath("made")).removeRecursively());
    fake.open(input("a.mp3"));
    ASSERT_TRUE(waitFinished(finished));
    EXPECT_EQ(statuses(), (QStringList{kError, kComplete}));
    ASSERT_EQ(failed.count(), 1);
    // The signal carries the input path and then the reason, so a failed row can be explained
    // without a message box.
    EXPECT_EQ(failed.at(0).at(0).toString(), input("a.mp3"));
    EXPECT_EQ(failed.at(0).at(1).toString(), "The output folder has disappeared");
    // Nothing of a.wav is left, neither under its name nor as a hidden temporary file.
    EXPECT_EQ(QDir(m_out.filePath("made")).entryList(QDir::Files | QDir::Hidden), QStringList{"b.wav"});
    // The folder could be made again for the next row, so the run carries on without interrupting
    // the user.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RunTest, OutputFolderGoneForGoodStopsTheRunWithOneMessage)
{
    options.txtOutPath = m_out.filePath("parent/made");
    // Both levels are created up front, because the run would not make the parent by itself.
    ASSERT_TRUE(QDir().mkpath(options.txtOutPath));
    addRows({"a.mp3", "b.mp3", "c.mp3", "d.mp3"});
    // Row 1 finishes while the folder exists, and row 2 is held so that the folder disappears
    // under it.
    fake.hold(input("b.mp3"));
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    QSignalSpy started(run.get(), &ConversionRun::rowStarted);
    ASSERT_TRUE(run->start(false));
    QTRY_VERIFY_WITH_TIMEOUT(started.count() == 2, kWaitMs);
    // Both levels go: the folder cannot be made again.
    ASSERT_TRUE(QDir(m_out.filePath("parent")).removeRecursively());
    fake.open(input("b.mp3"));
    ASSERT_TRUE(waitFinished(finished));
    // Row 2 fails because its file is gone, and row 3 because the folder cannot be made again. The
    // run then stops, so row 4 stays waiting and can be converted later.
    EXPECT_EQ(statuses(), (QStringList{kComplete, kError, kError, kWaiting}));
    // One message for the whole run. With a folder that was missing from the start, each row
    // brings its own, as in OutputFolderThatCannotBeCreated.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0),
              "The output folder has disappeared and cannot be created again. The conversion has stopped.");
    EXPECT_FALSE(run->isConverting());
}

TEST_F(RunTest, StopIsOnRecordBeforeAStoppedRowsPartialOutputTakesItsName)
{
    addRows({"held.mp3"});
    fake.hold(input("held.mp3"));
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    QSignalSpy started(run.get(), &ConversionRun::rowStarted);
    ASSERT_TRUE(run->start(false));
    ASSERT_TRUE(started.count() > 0 || started.wait(kWaitMs));
    const QString out = started.at(0).at(2).toString();
    // The temporary file must hold data before the stop, or there would be no partial output to
    // take the name afterwards.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(part(out)).size() > 0, kWaitMs);
    int announced = 0;
    // The checks sit inside the handler because the order is what matters: once finished has
    // arrived the row is inactive and the output has its name, so it would be too late to look.
    QObject::connect(run.get(), &ConversionRun::stopping, run.get(), [&] {
        ++announced;
        // What a journal written now records: the row still converting, the run stopping, and
        // no output under its name yet.
        EXPECT_TRUE(run->isStopRequested());
        EXPECT_TRUE(run->isRowActive(input("held.mp3")));
        EXPECT_FALSE(QFileInfo::exists(out));
    });
    run->stop();
    run->stop();  // a second press changes nothing
    ASSERT_TRUE(waitFinished(finished));
    // The count shows that the handler did run, so its checks were really made, and that the
    // second stop() did not announce again.
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(statuses(), QStringList{kCancelled});
    EXPECT_TRUE(QFileInfo::exists(out));
}

TEST_F(RunTest, RowIsOnRecordBeforeItsTemporaryFileExistsAndLeftoversGoFirst)
{
    // A temporary file an earlier session could not remove at start is removed when a run starts,
    // before any name is chosen, so the row that wants that name gets it.
    const QString leftover = part(output("a.wav"));
    // Opening for writing creates the empty file, and the temporary QFile closes it again at the
    // end of the statement.
    QFile(leftover).open(QIODevice::WriteOnly);
    // The second path has no file behind it. A leftover that is already gone must not hold up the
    // run, and it has to leave the list like the other one.
    run->setLeftoverParts({leftover, part(output("gone.wav"))});
    addRows({"a.mp3"});
    QStringList seen;
    QObject::connect(run.get(), &ConversionRun::outputReserving, run.get(), [&](const QString& in, const QString& out) {
        seen << out;
        // What a journal written now records: the row converting, with this output.
        EXPECT_TRUE(run->isRowActive(in));
        EXPECT_EQ(run->outputPathOf(in), out);
        // Once the temporary file exists, the record must already name it, or a session that broke
        // off in between would leave a file that nothing knows about.
        EXPECT_FALSE(QFileInfo::exists(part(out)));
    });
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    ASSERT_TRUE(run->start(false));
    ASSERT_TRUE(waitFinished(finished));
    // Announced once and with the plain name, so the leftover did not push the row to another one.
    EXPECT_EQ(seen, QStringList{output("a.wav")});
    EXPECT_EQ(statuses(), QStringList{kComplete});
    EXPECT_TRUE(run->leftoverParts().isEmpty());
}

// A cancelled row converted again takes back the name of its own partial output; an output
// remembered for it that is not shaped like one of its outputs (a journal that names another
// file) is never removed.
TEST_F(RunTest, CancelledRowReplacesOnlyItsOwnPartialOutput)
{
    addRows({"a.mp3", "b.mp3", "c.mp3"}, kCancelled);
    const auto writeFile = [](const QString& path) {
        QFile f(path);
        // True when the file could be opened and all four bytes were written.
        return f.open(QIODevice::WriteOnly) && f.write("kept") == 4;
    };
    ASSERT_TRUE(writeFile(output("a.wav")));      // a's partial output
    ASSERT_TRUE(writeFile(output("notes.txt")));  // not an output of b
    ASSERT_TRUE(writeFile(output("a_1.wav")));    // not an output of c
    // These calls stand in for paths remembered from an earlier session. The rows have not been
    // run here, so the run knows of no other output for them.
    run->setOutputPath(input("a.mp3"), output("a.wav"));
    run->setOutputPath(input("b.mp3"), output("notes.txt"));
    run->setOutputPath(input("c.mp3"), output("a_1.wav"));
    QSignalSpy finished(run.get(), &ConversionRun::finished);
    run->convertClicked(Button::ConvertAll);
    ASSERT_TRUE(waitFinished(finished));
    ASSERT_EQ(fake.calls().size(), 3u);
    // The old a.wav is recognised as the row's own and gives up its name. Treated as a foreign
    // file, it would have led to a_Converted.wav.
    EXPECT_EQ(fake.calls().at(0).output, part(output("a.wav")));
    // For b and c the remembered path is set aside and the name is chosen afresh from the input,
    // so neither file is written over.
    EXPECT_EQ(fake.calls().at(1).output, part(output("b.wav")));
    EXPECT_EQ(fake.calls().at(2).output, part(output("c.wav")));
    EXPECT_TRUE(QFileInfo::exists(output("notes.txt")));
    EXPECT_TRUE(QFileInfo::exists(output("a_1.wav")));
    EXPECT_FALSE(QFileInfo::exists(output("a_Converted.wav")));
}

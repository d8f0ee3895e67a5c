// What the window tells about a batch, through the real window: why a row failed (its status
// tooltip and the line under the grid) and "Convert again" from the rows' menu, the line at the
// end of a run with its output-folder button and notification, the batch's progress with the
// time left (a fake clock), the preview line, the refusal message naming files, and the sleep
// inhibitor taken and given back. Nothing here reaches logind or a notification service: both are
// fakes, as the power-off is.
#include "WindowRig.h"
#include "common/AddingWait.h"
#include "convert/RunTestSupport.h"

#include "app/RowMenu.h"
#include "app/StatusLine.h"
#include "convert/Notifier.h"
#include "convert/SleepInhibitor.h"
#include "filelist/FileAdder.h"
#include "playback/Player.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <atomic>

namespace {

using sw::filelist::FileList;

class FakeInhibitor final : public sw::convert::SleepInhibitor {
public:
    void inhibit(const QString& why) override
    {
        held = true;
        reasons << why;
    }
    void release() override
    {
        if (held)
            ++releases;
        held = false;
    }
    bool held = false;
    int releases = 0;
    QStringList reasons;
};

class FakeNotifier final : public sw::convert::Notifier {
public:
    void notify(const QString& title, const QString& body) override { shown << title + QStringLiteral(" | ") + body; }
    QStringList shown;
};

class WindowStatus : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.seams.sleepInhibitor = &inhibitor;
        rig.seams.notifier = &notifier;
        rig.seams.clockMs = [this] { return clock.load(); };
        rig.seams.openUrl = [this](const QUrl& url) { opened << url.toLocalFile(); };
    }

    QLabel* line(sw::app::MainWindow& w) const { return w.findChild<QLabel*>(QStringLiteral("lblStatusLine")); }
    QPushButton* openFolder(sw::app::MainWindow& w) const
    {
        return w.findChild<QPushButton*>(QStringLiteral("cmdOpenOutputFolder"));
    }
    QString tone(const QString& name, int seconds)
    {
        const QString path = rig.dir.filePath(name);
        EXPECT_TRUE(testutil::makeAudio(path, QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)));
        return path;
    }
    static void waitForRunEnd(sw::app::MainWindow& w)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isConverting(); }, 20000));
    }
    static void prepareWav(apptest::WindowRig& rig, sw::app::MainWindow& w)
    {
        w.findChild<QRadioButton*>(QStringLiteral("optFileFormat(0)"))->click();
        w.findChild<QRadioButton*>(QStringLiteral("optOtherFolder"))->click();
        w.findChild<QLineEdit*>(QStringLiteral("txtOutPath"))->setText(rig.outDir());
    }

    apptest::WindowRig rig;
    FakeInhibitor inhibitor;
    FakeNotifier notifier;
    std::atomic<qint64> clock{1000};
    QStringList opened;
};

// A row whose input vanished after it was listed fails with the engine's reason; the reason is
// the status tooltip and the line under the grid while the row is current; once the input is
// back, the menu's "Convert again" converts it at once and the reason goes.
TEST_F(WindowStatus, FailedRowShowsItsReasonAndConvertsAgainFromTheMenu)
{
    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);
    prepareWav(rig, *w);
    const QString input = tone(QStringLiteral("gone é.wav"), 1);
    FileList& list = *w->grid()->fileList();
    ASSERT_TRUE(list.appendRow(input, QStringLiteral("00:01"), QStringLiteral("1 KB"), FileList::RowState::Waiting));
    ASSERT_TRUE(QFile::remove(input));

    w->findChild<QPushButton*>(QStringLiteral("cmdConvert"))->click();
    waitForRunEnd(*w);
    ASSERT_EQ(list.row(0).state, FileList::RowState::Error);
    const QString tip = list.data(list.index(0, FileList::ColStatus), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.startsWith(QStringLiteral("Cannot read the input: Can't Open the File (2)"))) << tip.toStdString();

    w->grid()->selectionModel()->setCurrentIndex(list.index(0, FileList::ColFilePath),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(line(*w)->text(), tip);
    EXPECT_FALSE(openFolder(*w)->isVisibleTo(w.get()));  // a failure, not the run's outcome

    const QRect cell = w->grid()->visualRect(list.index(0, FileList::ColFilePath));
    QContextMenuEvent click(QContextMenuEvent::Mouse, cell.center(), w->grid()->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(w->grid()->viewport(), &click);
    auto* menu = w->grid()->findChild<QMenu*>(QStringLiteral("rowMenu"));
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Convert again", "Remove", "Open containing folder", "Open output folder", "Copy path"}));
    auto* again = menu->findChild<QAction*>(QStringLiteral("actConvertAgain"));
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(again->isEnabled()) << w->isConverting();
    // The input is back: converted again, the row completes and the reason goes.
    ASSERT_EQ(tone(QStringLiteral("gone é.wav"), 1), input);
    again->trigger();
    menu->close();
    ASSERT_TRUE(w->isConverting());
    waitForRunEnd(*w);

    EXPECT_EQ(list.row(0).state, FileList::RowState::Complete);
    EXPECT_EQ(list.row(0).statusText(), QStringLiteral("Complete"));
    EXPECT_EQ(list.data(list.index(0, FileList::ColStatus), Qt::ToolTipRole).toString(),
              QDir::toNativeSeparators(QDir(rig.outDir()).filePath(QStringLiteral("gone é.wav"))));
    // With no failure to show, the line tells how the new run ended.
    EXPECT_EQ(line(*w)->text(), QStringLiteral("1 converted, 0 failed, 0 cancelled in 0 s"));
}

// The end of a run: "N converted, N failed, N cancelled in <time>" (the fake clock says how long
// it took), a button that opens the output folder, each complete row's output as its tooltip, a
// notification because the window is not the active one, and the inhibitor taken for the run's
// rows and given back at its end.
TEST_F(WindowStatus, EndOfBatchLineOpensTheOutputFolderAndNotifies)
{
    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);
    prepareWav(rig, *w);
    FileList& list = *w->grid()->fileList();
    const QString good = tone(QStringLiteral("good.wav"), 1);
    const QString gone = tone(QStringLiteral("gone.wav"), 1);
    ASSERT_TRUE(list.appendRow(good, QStringLiteral("00:01"), QStringLiteral("1 KB"), FileList::RowState::Waiting));
    ASSERT_TRUE(list.appendRow(gone, QStringLiteral("00:01"), QStringLiteral("1 KB"), FileList::RowState::Waiting));
    ASSERT_TRUE(QFile::remove(gone));

    clock = 1000;
    w->findChild<QPushButton*>(QStringLiteral("cmdConvert"))->click();
    EXPECT_TRUE(inhibitor.held);
    EXPECT_EQ(inhibitor.reasons, QStringList{"Sonwright is converting 2 files"});
    clock = 1000 + 184 * 1000 + 300;  // the run ends 3 min 04 s after it began
    waitForRunEnd(*w);

    EXPECT_FALSE(inhibitor.held);
    EXPECT_EQ(inhibitor.releases, 1);
    const QString summary = QStringLiteral("1 converted, 1 failed, 0 cancelled in 3 min 04 s");
    EXPECT_EQ(line(*w)->text(), summary);
    ASSERT_TRUE(openFolder(*w)->isVisibleTo(w.get()));
    EXPECT_EQ(openFolder(*w)->text(), QStringLiteral("Open output folder"));
    openFolder(*w)->click();
    EXPECT_EQ(opened, QStringList{QDir(rig.outDir()).absolutePath()});
    EXPECT_EQ(notifier.shown, QStringList{"Conversion finished | " + summary});
    EXPECT_EQ(list.data(list.index(0, FileList::ColStatus), Qt::ToolTipRole).toString(),
              QDir::toNativeSeparators(QDir(rig.outDir()).filePath(QStringLiteral("good.wav"))));
}

// While a run converts, the line shows the batch weighted by duration: the first of two rows
// (1 min and 3 min) half done is 12% of the audio; ten seconds in, about 70 s are left.
// Stop gives the inhibitor back at once.
TEST_F(WindowStatus, BatchProgressWeighsRowsByDurationAndEstimatesTheTimeLeft)
{
    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);
    prepareWav(rig, *w);
    FileList& list = *w->grid()->fileList();
    const QString a = rig.dir.filePath(QStringLiteral("a.wav"));
    const QString b = rig.dir.filePath(QStringLiteral("b.wav"));
    ASSERT_TRUE(list.appendRow(a, QStringLiteral("01:00"), QStringLiteral("1 KB"), FileList::RowState::Waiting));
    ASSERT_TRUE(list.appendRow(b, QStringLiteral("03:00"), QStringLiteral("1 KB"), FileList::RowState::Waiting));
    // The percentages must be exact, so the converters report what the test says.
    runtest::FakeConverters converters;
    converters.hold(a);
    converters.reportProgress(a, 50.0f);
    w->conversionRun()->setConverters(converters.table());
    w->conversionRun()->setMaxJobs(1);

    clock = 0;
    w->findChild<QPushButton*>(QStringLiteral("cmdConvert"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return line(*w)->text() == QStringLiteral("Converting 1 of 2 - 12%"); }, 5000))
        << line(*w)->text().toStdString();
    clock = 10000;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return line(*w)->text() == QStringLiteral("Converting 1 of 2 - 12% - about 2 min left"); }, 5000))
        << line(*w)->text().toStdString();
    EXPECT_TRUE(inhibitor.held);

    w->findChild<QPushButton*>(QStringLiteral("cmdConvert"))->click();  // Stop
    EXPECT_FALSE(inhibitor.held);
    waitForRunEnd(*w);
    EXPECT_EQ(inhibitor.releases, 1);
    EXPECT_EQ(line(*w)->text(), QStringLiteral("0 converted, 0 failed, 1 cancelled in 10 s"));
}

// The preview: the row shows the play marker and the line what plays, where; Pause says so;
// Stop clears both.
TEST_F(WindowStatus, PreviewLineFollowsPlayPauseAndStop)
{
    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);
    FileList& list = *w->grid()->fileList();
    const QString input = tone(QStringLiteral("preview.wav"), 5);
    ASSERT_TRUE(list.appendRow(input, QStringLiteral("00:05"), QStringLiteral("1 KB"), FileList::RowState::Waiting));
    w->grid()->selectRow(0);

    w->findChild<QPushButton*>(QStringLiteral("cmdPlay"))->click();
    EXPECT_EQ(w->grid()->playingPath(), input);
    const QString shown = line(*w)->text();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Playing preview.wav 00:0"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral(" / 00:05"))) << shown.toStdString();

    w->findChild<QPushButton*>(QStringLiteral("cmdPause"))->click();
    EXPECT_TRUE(line(*w)->text().startsWith(QStringLiteral("Paused preview.wav 00:0"))) << line(*w)->text().toStdString();

    w->findChild<QPushButton*>(QStringLiteral("cmdStop"))->click();
    EXPECT_TRUE(line(*w)->text().isEmpty());
    EXPECT_TRUE(w->grid()->playingPath().isEmpty());
}

// The refusal message names each refused file with its reason, ten at most, then how many more.
TEST_F(WindowStatus, RefusalMessageNamesTheFilesAndWhy)
{
    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);
    const QString listed = tone(QStringLiteral("listed.wav"), 1);
    QStringList paths{listed, listed, rig.dir.filePath(QStringLiteral("missing.mp3"))};
    for (int i = 0; i < 10; ++i) {
        const QString text = rig.dir.filePath(QStringLiteral("notes %1.txt").arg(i));
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        paths << text;
    }
    QStringList boxes;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->text();
            box->accept();
        }
    });
    closer.start();
    w->grid()->fileAdder()->AddPaths(paths);
    ASSERT_TRUE(testutil::waitForAdding(*w->grid()->fileAdder()));
    closer.stop();

    ASSERT_FALSE(boxes.isEmpty());
    const QStringList lines = boxes.last().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0], QStringLiteral("Some files are not supported or already exist and will not be added"));
    EXPECT_EQ(lines[1], QStringLiteral("listed.wav: already in the list"));
    EXPECT_EQ(lines[2], QStringLiteral("missing.mp3: cannot be read"));
    EXPECT_EQ(lines[3], QStringLiteral("notes 0.txt: not a supported type"));
    EXPECT_EQ(lines[10], QStringLiteral("notes 7.txt: not a supported type"));
    EXPECT_EQ(lines[11], QStringLiteral("and 2 more"));
}

} // namespace

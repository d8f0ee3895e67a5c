// The real main window, headless: start-up and shutdown order, engine start failures, the
// window's geometry and chrome, the close button during a conversion, and the WMA notice.
#include "WindowRig.h"
#include "app/AboutPanel.h"
#include "app/EngineStartup.h"
#include "app/Frame.h"
#include "app/MainWindow.h"
#include "app/PanelSlide.h"
#include "convert/ConversionRun.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "lang/CaptionLookup.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"

#include <QComboBox>
#include <QLabel>
#include <QThread>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

namespace {

using sw::app::MainWindow;
using sw::app::WindowSeams;

struct Box {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// Fixture for the whole-window tests. SetUp fills the seams with fakes that log to or read from
// the fixture's own fields. A test sets wmaWorks or initCode before it starts a window, because
// both are asked for during start-up.
class WindowTest : public ::testing::Test, protected apptest::WindowRig {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The lambdas capture this and are called for as long as a window lives, so a window has
        // to go before the fixture does. The tests keep theirs in locals for that reason.
        seams.messageBox = [this](QMessageBox::Icon icon, const QString& title, const QString& text) {
            boxes.push_back({icon, title, text});
        };
        seams.openUrl = [this](const QUrl& url) { urls << url; };
        seams.checkWmaSupport = [this] { return wmaWorks; };
        // The engine layer stands in for the sound device; count its calls through the seam.
        seams.initEngine = [this](void* win) {
            steps << QStringLiteral("engine-init");
            // Kept so that a test can check that start-up passed a real window pointer and not
            // null.
            initWindow = win;
            return initCode;
        };
        // Logs under its own name and reports success whatever initCode holds, so a failed
        // ordinary start can still go on to a working silent one.
        seams.initSilentEngine = [this] {
            steps << QStringLiteral("engine-init-silent");
            return int(BASS_OK);
        };
        seams.freeEngine = [this] { steps << QStringLiteral("engine-free"); };
    }

    // Gives the first exact match, or -1 when the step was not logged. A search for engine-init
    // therefore does not stop at engine-init-silent, and tests use -1 to prove that something did
    // not happen.
    int indexOf(const QString& s) const { return steps.indexOf(s); }

    std::vector<Box> boxes;  // in place of the rig's texts: each box's icon and title too
    QList<QUrl> urls;
    bool wmaWorks = true;
    int initCode = BASS_OK;
    void* initWindow = nullptr;
};

TEST_F(WindowTest, StartsUpAndShutsDownInOrder)
{
    {
        const auto w = makeWindow();
        ASSERT_TRUE(w);
        EXPECT_FALSE(w->isLoading());
        const QStringList order = {"bLoading=true", "language", "SetCaptions", "ApplyColorTheme",
                                   "layout", "SetupGrid", "version", "BASS_Init", "engine-init",
                                   "BASS_PluginLoad:basswma.dll", "BASS_PluginLoad:basscd.dll",
                                   "LoadSettings", "bLoading=false", "CheckWMASupport"};
        // Each step has to come later than the one before it. A step that was not logged gives -1,
        // which is not greater than even this starting value, so a missing step fails as surely as
        // a misplaced one.
        int last = -1;
        for (const QString& s : order) {
            const int at = indexOf(s);
            EXPECT_GT(at, last) << s.toStdString() << " in " << steps.join(',').toStdString();
            last = at;
        }
        EXPECT_NE(initWindow, nullptr);
        EXPECT_TRUE(boxes.empty());
        // Plug-ins load in table order.
        EXPECT_LT(indexOf("BASS_PluginLoad:bass_aac.dll"), indexOf("BASS_PluginLoad:bassmidi.dll"));
        // The classic fourteen, then the Opus decoder.
        EXPECT_EQ(steps.filter("BASS_PluginLoad:").size(), 15);
        EXPECT_GT(indexOf("BASS_PluginLoad:bassopus.dll"), indexOf("BASS_PluginLoad:basscd.dll"));
        w->show();
        // Drops the start-up steps, so that the list compared after the block holds the shutdown
        // alone.
        steps.clear();
        w->findChild<QLineEdit*>("txtOutPath")->setText(dir.filePath("out"));
        w->close();
        EXPECT_FALSE(w->isVisible());
    }
    // Compared once the block has ended, so the list covers the window's destruction as well as
    // its close. Each step has to appear exactly once although both have run.
    const QStringList expected = {"stopConversion", "SaveSettings", "engine-free", "BASS_Free"};
    EXPECT_EQ(steps, expected);
    // The settings were written before the engine went: the store holds what the window showed.
    sw::settings::CRegister reg(seams.storePath);
    EXPECT_EQ(reg.REGGetSetting(sw::settings::RegRoot::LocalMachine,
                                QString::fromLatin1(sw::settings::kSettingsSection),
                                QStringLiteral("txtOutPath"), {}),
              dir.filePath("out"));
}

TEST_F(WindowTest, EngineInitFailuresEndOrGoOnAsTheirCodeSays)
{
    // One start result: the code that initEngine returns, the title and last line of the box it
    // must raise, and what Form_Load must return.
    struct Case {
        int code;
        const char* title;
        const char* codeLine;
        bool goesOn;
    };
    const Case cases[] = {
        {BASS_ERROR_ALREADY, "Digital output", "Error Code:BASS_ERROR_ALREADY", true},
        // No sound device: the box, then the program goes on with the no-sound device.
        {BASS_ERROR_DEVICE, "Initialaization Error", "Error Code:BASS_ERROR_DEVICE", true},
        {BASS_ERROR_MEM, "Digital output", "Error Code:BASS_ERROR_MEM", false},
        {BASS_ERROR_DRIVER, "Digital output", "Error Code:BASS_ERROR_DRIVER", false},
        {BASS_ERROR_UNKNOWN, "Digital output", "Error Code:BASS_ERROR_UNKNOWN", false},
        {99, "Digital output", "Error Code:BASS_ERROR_UNKNOWN2", false},
    };
    for (const Case& k : cases) {
        // The fixture's logs are shared by the whole loop, so they are emptied for each case.
        // Otherwise a LoadSettings left by an earlier case would be found in a later one that must
        // not reach it.
        steps.clear();
        boxes.clear();
        initCode = k.code;
        // Built directly rather than through makeWindow, because the return value of Form_Load is
        // itself under test and false is an expected answer here.
        MainWindow w(seams);
        EXPECT_EQ(w.Form_Load(), k.goesOn) << k.code;
        ASSERT_EQ(boxes.size(), 1u) << k.code;
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(boxes[0].title, QString::fromLatin1(k.title));
        // Matching the end of the text keeps the last two cases apart: a text that ends in
        // BASS_ERROR_UNKNOWN2 does not end in BASS_ERROR_UNKNOWN.
        EXPECT_TRUE(boxes[0].text.endsWith(QString::fromLatin1(k.codeLine))) << boxes[0].text.toStdString();
        if (k.code == BASS_ERROR_ALREADY) {
            EXPECT_EQ(boxes[0].text, QStringLiteral("Error: Couldn't Initialize Digital Output.\r\nError Code:BASS_ERROR_ALREADY"));
            EXPECT_GE(indexOf("LoadSettings"), 0);
            // An engine that is already running is used as it stands, so this case must not start
            // the silent one.
            EXPECT_EQ(indexOf("engine-init-silent"), -1);
        } else if (k.goesOn) {
            EXPECT_TRUE(boxes[0].text.startsWith(
                QStringLiteral("Error: Couldn't Initialize Digital Output, The program will not work correclty.\r\n")));
            // The ordinary start is tried first, the no-sound device second, and the settings are
            // loaded only after that.
            EXPECT_GT(indexOf("engine-init-silent"), indexOf("engine-init"));
            EXPECT_GT(indexOf("LoadSettings"), indexOf("engine-init-silent"));
            EXPECT_TRUE(w.hasNoSoundDevice());
        } else {
            EXPECT_TRUE(boxes[0].text.startsWith(
                QStringLiteral("Error: Couldn't Initialize Digital Output, The program will not work correclty.\r\n"
                               "The sound device may not be installed correclty.\r\n")));
            // With the remaining codes start-up ends at the engine: after the box no plug-in is
            // loaded, no settings are read and no window appears.
            EXPECT_EQ(indexOf("LoadSettings"), -1);
            EXPECT_EQ(steps.filter("BASS_PluginLoad").size(), 0);
            EXPECT_FALSE(w.isVisible());
        }
    }
}

TEST_F(WindowTest, WindowIsTheMainFrameWithPanelsParkedAndVersionSet)
{
    const auto w = makeWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->size(), QSize(728, 577));
    EXPECT_EQ(w->mainFrame()->geometry(), QRect(0, 0, 728, 577));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Sonwright"));
    // One row taller than before, for the formats panel's other formats.
    EXPECT_EQ(w->formatsFrame()->geometry(), QRect(100, 577, 529, 357));
    EXPECT_EQ(w->aboutFrame()->geometry(), QRect(123, 577, 483, 246));
    EXPECT_EQ(w->findChild<QLabel*>("lblVer")->text(), QStringLiteral("1.0.0.4"));
    EXPECT_EQ(sw::app::versionText(), QStringLiteral("%1.%2.0.%3").arg(SW_VERSION_MAJOR).arg(SW_VERSION_MINOR).arg(SW_VERSION_REVISION));
    EXPECT_EQ(w->mainFrame()->caption(), QStringLiteral("Sonwright"));
    EXPECT_EQ(w->formatsFrame()->caption(), QStringLiteral("Output Audio Formats"));
    EXPECT_EQ(w->aboutFrame()->caption(), QStringLiteral("About"));
    // The theme reached the frames (the banner keeps its own colours).
    EXPECT_EQ(w->mainFrame()->colors().headerTopLeft, QColor(255, 128, 128));
    EXPECT_EQ(w->formatsFrame()->colors().bodyTopLeft, QColor(255, 192, 192));
    EXPECT_NE(w->findChild<sw::app::Frame*>("MyFrame1")->colors().headerTopLeft, QColor(255, 128, 128));
    // Title-bar buttons, with their tooltips (and shortcuts), left to right.
    const char* names[] = {"cmdAbout", "MyButton1", "cmdMinimize", "cmdClose"};
    const char* tips[] = {"About", "Help (F1)", "Minimize", "Close (Ctrl+Q)"};
    // Starts at -1 so that the first button may sit at 0; each later one must lie strictly to the
    // right of the one before.
    int x = -1;
    for (int i = 0; i < 4; ++i) {
        auto* b = w->findChild<QPushButton*>(names[i]);
        ASSERT_NE(b, nullptr) << names[i];
        EXPECT_EQ(b->toolTip(), QString::fromLatin1(tips[i]));
        EXPECT_EQ(b->size(), QSize(21, 21));
        EXPECT_GT(b->x(), x);
        x = b->x();
    }
    EXPECT_TRUE(w->findChild<QPushButton*>("cmdClose")->styleSheet().contains("rgb(255,0,0)"));
    EXPECT_TRUE(w->findChild<QPushButton*>("cmdAbout")->styleSheet().contains("rgb(255,215,103)"));
    // The language list belongs to the window, not to the main frame.
    EXPECT_EQ(w->languageList()->parentWidget(), w.get());
    // Every control of the three steps exists under its own name.
    for (const char* name : {"cmdAddFile", "cmdAddFolder", "cmdAddVideoFile", "Grid", "chkSelectAll", "cmdRemove",
                             "cmdPlay", "cmdPause", "cmdStop", "cmdPlayPrev", "cmdPlayNext", "optSameFolder",
                             "optOtherFolder", "txtOutPath", "cmdBrowse", "lblFormat", "cmdChangeFormat",
                             "cmdConvert", "cmdConvertSelected", "chkShutdown"})
        EXPECT_NE(w->mainFrame()->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(w->findChild<QLabel*>("lblFormat")->text(),
              QStringLiteral("MP3,Joint Stereo,Auto Sampling,Constant Bitrate 128 Kbps"));
}

TEST_F(WindowTest, PanelsOpenOnceAndLockTheMainFrame)
{
    const auto w = makeWindow();
    ASSERT_TRUE(w);
    w->show();
    auto* about = w->findChild<QPushButton*>("cmdAbout");
    about->click();
    about->click();  // falls on the running slide (and the frame is locked anyway)
    EXPECT_EQ(w->slide().moveFrame(), w->aboutFrame());
    EXPECT_FALSE(w->mainFrame()->isEnabled());
    EXPECT_FALSE(about->isEnabled());
    // Disabling a Qt widget disables its children too. The language list is a child of the window
    // itself, so it escapes the lock that catches cmdAbout.
    EXPECT_TRUE(w->languageList()->isEnabled());
    // "Change..." is inside the locked frame: nothing happens.
    w->findChild<QPushButton*>("cmdChangeFormat")->click();
    EXPECT_EQ(w->slide().moveFrame(), w->aboutFrame());

    w->slide().tick();
    w->findChild<QPushButton*>("cmdCloseHelp")->click();  // while still rising
    // Closing turns the panel round where it is instead of waiting for it to arrive. The fall then
    // ends as usual, with the panel parked at 577 and the main frame unlocked.
    EXPECT_EQ(w->slide().moveObject(), QStringLiteral("Edit Frame 2 Down"));
    w->finishSlide();
    EXPECT_EQ(w->aboutFrame()->y(), 577);
    EXPECT_TRUE(w->mainFrame()->isEnabled());

    w->findChild<QPushButton*>("cmdChangeFormat")->click();
    w->finishSlide();
    EXPECT_EQ(w->slide().topTwips(w->formatsFrame()), sw::app::PanelSlide::kShownTop);
    EXPECT_EQ(w->formatsFrame()->y(), 181);
    w->findChild<QRadioButton*>("optFileFormat(0)")->click();
    // A choice made in the panel does not reach the main frame's label until cmdHide is clicked.
    // The label then changes at once, before the panel has finished falling.
    EXPECT_NE(w->findChild<QLabel*>("lblFormat")->text(), QStringLiteral("WAV, Bitrate will be as input"));
    w->findChild<QPushButton*>("cmdHide")->click();
    EXPECT_EQ(w->findChild<QLabel*>("lblFormat")->text(), QStringLiteral("WAV, Bitrate will be as input"));
    w->finishSlide();
    EXPECT_TRUE(w->mainFrame()->isEnabled());
    EXPECT_EQ(w->formatsFrame()->y(), 577);
}

TEST_F(WindowTest, HelpAndWebSiteOpenThroughTheDesktop)
{
    const auto w = makeWindow();
    ASSERT_TRUE(w);
    w->findChild<QPushButton*>("MyButton1")->click();
    w->lblWebSite_Click();
    // The openUrl seam only records, so no browser starts. The entries stand in the order of the
    // two calls above: help first, then the web site.
    ASSERT_EQ(urls.size(), 2);
    EXPECT_TRUE(urls[0].isLocalFile());
    EXPECT_TRUE(urls[0].toLocalFile().endsWith("/Help.html"));
    EXPECT_EQ(urls[1], QUrl(QString::fromLatin1(sw::app::kWebSiteUrl)));
}

TEST_F(WindowTest, CloseIsRefusedDuringAConversion)
{
    const auto w = makeWindow();
    ASSERT_TRUE(w);
    w->show();
    std::atomic<bool> entered{false};
    sw::convert::ConverterTable table;
    // A converter that works until it is told to stop, so the run stays in progress.
    table.convert = [&](const QString&, const QString&, const sw::settings::OutputOptions&,
                        sw::convert::JobContext& ctx) -> sw::convert::ConversionResult {
        entered = true;
        // Asks for the stop flag every 2 ms. The loop has no other way out, so the row cannot
        // finish by itself while the checks below need a run in progress.
        while (!ctx.stopped())
            QThread::msleep(2);
        return sw::convert::RowOutcome::Cancelled;
    };
    w->conversionRun()->setConverters(table);
    w->findChild<QLineEdit*>("txtOutPath")->setText(dir.filePath("out"));
    const QString input = dir.filePath("song.mp3");
    ASSERT_TRUE(w->grid()->fileList()->appendRow(input, "0:01", "1 KB", "Waiting Conversion"));
    w->findChild<QPushButton*>("cmdConvert")->click();
    ASSERT_TRUE(w->isConverting());
    EXPECT_EQ(w->findChild<QPushButton*>("cmdConvert")->text(), QStringLiteral("Stop"));
    // A run locks single controls and not the whole main frame as an open panel does: the format
    // cannot be changed, but About still works.
    EXPECT_FALSE(w->findChild<QPushButton*>("cmdChangeFormat")->isEnabled());
    EXPECT_TRUE(w->findChild<QPushButton*>("cmdAbout")->isEnabled());

    // Emptied before the refused closes and not again, so the exact list at the end also proves
    // that neither refusal saved the settings or freed the engine.
    steps.clear();
    w->findChild<QPushButton*>("cmdClose")->click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Please Stop Conversion first."));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(indexOf("SaveSettings"), -1);

    // Any other close request is refused the same way; the box comes once the request has
    // been answered.
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    // close() has already returned false when this box is raised, so the event loop has to run,
    // here for at most 5 seconds, until the second box arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.size() == 2; }, 5000));
    EXPECT_EQ(boxes[1].text, QStringLiteral("Please Stop Conversion first."));
    EXPECT_TRUE(w->isConverting());
    EXPECT_EQ(indexOf("SaveSettings"), -1);

    // The session ending closes: it stops the run and waits for it before the engine goes.
    w->endSession();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->isConverting());
    EXPECT_EQ(steps, (QStringList{"stopConversion", "SaveSettings", "engine-free", "BASS_Free"}));
}

TEST_F(WindowTest, MissingWmaSupportUncoversTheNotice)
{
    for (bool works : {true, false}) {
        // Has to be set before the window is made, because the support check is a part of
        // start-up.
        wmaWorks = works;
        const auto w = makeWindow();
        ASSERT_TRUE(w);
        // isHidden tells whether the widget itself was hidden. isVisible would also depend on the
        // widgets around it, and nothing here calls show().
        EXPECT_EQ(w->findChild<QWidget*>("frFormat(4)")->isHidden(), works);
    }
}

} // namespace

// The real main window, headless, with the runtime download: "Restore Defaults" keeps the
// download's settings, and the progress dialog belongs to the window, so closing the window during
// a download ends the program. The download comes from a local server that never finishes.
#include "../wmsupport/HttpTestServer.h"

#include "WindowRig.h"
#include "app/MainWindow.h"
#include "lang/CaptionLookup.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"
#include "wmsupport/WmfSettings.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using sw::app::MainWindow;
using sw::settings::CRegister;
using sw::settings::RegRoot;

class WindowDownloadTest : public ::testing::Test, protected apptest::WindowRig {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("SW_PROGRAM_DIR", dir.path().toUtf8());
        stubEngine();
        seams.checkWmaSupport = [] { return false; };
    }
    void TearDown() override { qunsetenv("SW_PROGRAM_DIR"); }

    QString stored(const char* name) const
    {
        return CRegister(seams.storePath)
            .REGGetSetting(RegRoot::LocalMachine, QString::fromLatin1(sw::settings::kSettingsSection),
                           QString::fromLatin1(name), QStringLiteral("<none>"));
    }
    void store(const char* name, const QString& value) const
    {
        ASSERT_TRUE(CRegister(seams.storePath)
                        .REGSaveSetting(RegRoot::LocalMachine,
                                        QString::fromLatin1(sw::settings::kSettingsSection),
                                        QString::fromLatin1(name), value));
    }
};

TEST_F(WindowDownloadTest, RestoreDefaultsKeepsTheDownloadSettings)
{
    const std::pair<const char*, QString> download[] = {
        {sw::wmsupport::kDownloadUrlValue, QStringLiteral("http://127.0.0.1:9/download/WMFDIST.EXE")},
        {sw::wmsupport::kPageUrlValue, QStringLiteral("http://127.0.0.1:9/downloads/Browse.aspx")},
        {sw::wmsupport::kInstallerSha256Value, QString(64, QLatin1Char('a'))},
    };
    for (const auto& [name, value] : download)
        store(name, value);
    store("sliderWMA", QStringLiteral("80"));
    store("optFileFormat", QStringLiteral("3"));

    const auto w = makeWindow();
    ASSERT_TRUE(w);
    auto* restore = w->findChild<QPushButton*>(QStringLiteral("cmdDefaults"));
    ASSERT_NE(restore, nullptr);
    restore->click();

    // The output options are back to their defaults...
    EXPECT_EQ(stored("sliderWMA"), "<none>");
    EXPECT_EQ(stored("optFileFormat"), "<none>");
    EXPECT_EQ(stored("optSameFolder"), "False");
    // ...and the download's settings are as they were.
    for (const auto& [name, value] : download)
        EXPECT_EQ(stored(name), value) << name;
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(WindowDownloadTest, ClosingTheWindowDuringADownloadEndsTheProgram)
{
    // The first piece arrives, the rest never does: the download is still running at the close.
    testutil::HttpTestServer server("/download/WMFDIST.EXE", QByteArray(1 << 20, 'w'), 4096,
                                    /*paced=*/true);
    ASSERT_TRUE(server.isListening());
    store(sw::wmsupport::kDownloadUrlValue,
          QString::fromLatin1(server.url("/download/WMFDIST.EXE")));

    const auto w = makeWindow();
    ASSERT_TRUE(w);
    w->show();
    auto* download = w->findChild<QPushButton*>(QStringLiteral("cmdDownloadWMF"));
    ASSERT_NE(download, nullptr);
    download->click();

    QProgressDialog* dialog = w->findChild<QProgressDialog*>();
    EXPECT_NE(dialog, nullptr) << "the progress dialog is not the window's";
    if (dialog == nullptr) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QProgressDialog*>(top))
                dialog = d;
        }
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->parentWidget(), w.get());

    // The program's event loop ends once the window is closed; the watchdog fails the test when
    // something (a stray top-level dialog) keeps it running.
    QTimer::singleShot(0, w.get(), [&w] { w->close(); });
    bool watchdogFired = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        watchdogFired = true;
        QApplication::exit(1);
    });
    watchdog.start(15000);
    const int code = QApplication::exec();
    watchdog.stop();
    EXPECT_FALSE(watchdogFired);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(boxes.isEmpty());
}

} // namespace

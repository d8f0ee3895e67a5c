// The session ending during a conversion: a signal (SIGTERM, SIGINT, SIGHUP) or the session
// manager's "die" (a Quit event on the application) closes the window although a run is in
// progress; the run is stopped and waited for, the row ends "Cancelled", the settings are saved
// and the engine is freed after them.
#include "WindowRig.h"

#include "app/SignalBridge.h"

#include <QApplication>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

using sw::app::MainWindow;

TEST(SessionEnd, ClosesDuringARunStoppingItAndSavingTheSettings)
{
    sw::app::SignalBridge bridge;
    struct Case {
        const char* name;
        std::function<void(MainWindow&)> end;
    };
    const auto raise = [&bridge](int sig) {
        return [&bridge, sig](MainWindow&) {
            QSignalSpy spy(&bridge, &sw::app::SignalBridge::terminationRequested);
            ASSERT_EQ(::kill(::getpid(), sig), 0);
            ASSERT_TRUE(spy.count() > 0 || spy.wait(5000));
        };
    };
    const Case cases[] = {
        {"SIGTERM", raise(SIGTERM)},
        {"SIGINT", raise(SIGINT)},
        {"SIGHUP", raise(SIGHUP)},
        // Last: after the Quit event the application's event loops no longer run.
        {"session manager's die", [](MainWindow&) {
             QEvent quit(QEvent::Quit);
             QCoreApplication::sendEvent(qApp, &quit);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        apptest::WindowRig rig;
        const QString input = rig.makeInput();
        ASSERT_FALSE(input.isEmpty());
        const auto w = rig.makeWindow();
        ASSERT_TRUE(w);
        // As the program wires it.
        QObject::connect(&bridge, &sw::app::SignalBridge::terminationRequested, w.get(), &MainWindow::endSession);
        w->show();
        rig.startRun(*w, input);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.converter.held(); }, 10000));
        ASSERT_TRUE(w->isConverting());

        rig.steps.clear();
        c.end(*w);
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(w->isConverting());
        EXPECT_EQ(w->grid()->fileList()->row(0).statusText(), QStringLiteral("Cancelled"));
        EXPECT_EQ(rig.steps, (QStringList{"stopConversion", "SaveSettings", "engine-free", "BASS_Free"}));
        EXPECT_EQ(rig.storedSetting(QStringLiteral("optFileFormat")), QStringLiteral("0"));
        EXPECT_EQ(rig.storedSetting(QStringLiteral("txtOutPath")), rig.outDir());
        // What was written up to the stop stays, as after Stop.
        EXPECT_TRUE(QFileInfo::exists(w->conversionRun()->outputPathOf(input)));
    }
}

} // namespace

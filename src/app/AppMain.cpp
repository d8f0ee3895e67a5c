#include "app/AppMain.h"

#include "app/InstanceChannel.h"
#include "app/LaunchArguments.h"
#include "app/LaunchFiles.h"
#include "app/MainWindow.h"
#include "app/Screenshot.h"
#include "app/SignalBridge.h"
#include "app/ConfirmedPowerOff.h"
#include "convert/ConversionRun.h"
#include "app/CountdownDialog.h"
#include "cli/ConvertCli.h"
#include "desktop/DBusNotifier.h"
#include "desktop/LogindPowerOff.h"
#include "desktop/LogindSleepInhibitor.h"
#include "cli/ProbeCli.h"
#include "filelist/ListJournal.h"
#include "lang/MessageTable.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace sw::app {

namespace {

QStringList argumentsAfter(int argc, char** argv, int first)
{
    QStringList out;
    for (int i = first; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}

// Prints one of the texts that need no window (and no display) in the stored language.
int printWithoutWindow(int argc, char** argv, const LaunchRequest& request)
{
    QCoreApplication app(argc, argv);
    useStoredLanguage();
    if (request.kind == LaunchRequest::Kind::BadOption) {
        QTextStream(stderr) << badOptionText(request.badOption);
        return 2;
    }
    QTextStream(stdout) << (request.kind == LaunchRequest::Kind::Help ? launchUsageText() : launchVersionText());
    return 0;
}

int runWindow(int argc, char** argv, const QStringList& paths)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sonwright"));
    // Task bars find the name and icon through the desktop entry of this id.
    QGuiApplication::setDesktopFileName(QStringLiteral(SW_APP_ID));

    // A window of this user is already open: it takes the files, and this start ends. When it
    // cannot be reached (a stale lock, or no verified window of this user answers), this start
    // opens a window of its own with the files rather than leaving the user with nothing.
    InstanceServer instance;
    if (!instance.claim()) {
        if (handToRunningWindow(paths))
            return 0;
        useStoredLanguage();
        QTextStream(stderr) << QStringLiteral("sonwright: ")
                            << lang::caption(40500) << '\n';
    }

    desktop::LogindPowerOff logind;
    WindowSeams seams = WindowSeams::standard();
    seams.journalPath = filelist::ListJournal::defaultPath();
    // The real desktop services, reached only from here.
    desktop::LogindSleepInhibitor inhibitor;
    desktop::DBusNotifier notifier;
    seams.sleepInhibitor = &inhibitor;
    seams.notifier = &notifier;
    MainWindow window(seams);
    ConfirmedPowerOff confirmed(logind, &window);

    // Signals that end the process close the window as the session ending does, also during a run.
    SignalBridge bridge;
    QObject::connect(&bridge, &SignalBridge::terminationRequested, &window, &MainWindow::endSession);

    if (!window.Form_Load())
        return 1;
    // The power-off is reached only from the real window, and only after its countdown box.
    window.conversionRun()->setPowerOff(&confirmed);
    window.show();
    attachLaunchFiles(window, &instance, paths);
    if (qEnvironmentVariableIsSet("SW_SCREENSHOT"))
        scheduleScreenshot(window, qEnvironmentVariable("SW_SCREENSHOT"),
                           qEnvironmentVariable("SW_SCREENSHOT_STATE"));
    const int status = app.exec();
    window.Form_QueryUnload();
    return status;
}

} // namespace

int appMain(int argc, char** argv)
{
    const LaunchRequest request = parseLaunchArguments(argumentsAfter(argc, argv, 1));
    switch (request.kind) {
    case LaunchRequest::Kind::Probe: {
        QCoreApplication app(argc, argv);
        return cli::runProbeCli(request.arguments);
    }
    case LaunchRequest::Kind::Convert: {
        QCoreApplication app(argc, argv);
        return cli::runConvertCli(request.arguments);
    }
    case LaunchRequest::Kind::Help:
    case LaunchRequest::Kind::Version:
    case LaunchRequest::Kind::BadOption:
        return printWithoutWindow(argc, argv, request);
    case LaunchRequest::Kind::Window:
        break;
    }
    return runWindow(argc, argv, request.arguments);
}

} // namespace sw::app

#include "app/AppMain.h"

#include "app/MainWindow.h"
#include "app/Screenshot.h"
#include "app/SignalBridge.h"
#include "convert/ConfirmedPowerOff.h"
#include "convert/ConversionRun.h"
#include "convert/CountdownDialog.h"
#include "convert/ConvertCli.h"
#include "convert/LogindPowerOff.h"
#include "filelist/ProbeCli.h"

#include <QApplication>
#include <QCoreApplication>
#include <QStringList>

namespace sw::app {

namespace {

QStringList argumentsAfter(int argc, char** argv, int first)
{
    QStringList out;
    for (int i = first; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}

int runWindow(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Sonwright"));

    convert::LogindPowerOff logind;
    WindowSeams seams = WindowSeams::standard();
    MainWindow window(seams);
    convert::ConfirmedPowerOff confirmed(logind, &window);

    // Signals that end the process close the window as the session ending does, also during a run.
    SignalBridge bridge;
    QObject::connect(&bridge, &SignalBridge::terminationRequested, &window, &MainWindow::endSession);

    if (!window.Form_Load())
        return 1;
    // The power-off is reached only from the real window, and only after its countdown box.
    window.conversionRun()->setPowerOff(&confirmed);
    window.show();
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
    if (argc >= 2 && qstrcmp(argv[1], "--probe") == 0) {
        QCoreApplication app(argc, argv);
        return filelist::runProbeCli(argumentsAfter(argc, argv, 2));
    }
    if (argc >= 2 && qstrcmp(argv[1], "--convert") == 0) {
        QCoreApplication app(argc, argv);
        return convert::runConvertCli(argumentsAfter(argc, argv, 2));
    }
    return runWindow(argc, argv);
}

} // namespace sw::app

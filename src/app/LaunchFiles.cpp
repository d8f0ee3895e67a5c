/*
 * Feeds paths to the grid's file adder from two sources: one deferred call for the launch paths
 * plus those already pending on the server, then one call per pathsArrived signal.
 */
#include "app/LaunchFiles.h"

#include "app/InstanceChannel.h"
#include "app/MainWindow.h"
#include "filelist/FileAdder.h"
#include "filelist/FileGrid.h"

#include <QPointer>
#include <QTimer>

namespace sw::app {

namespace {

void addPaths(MainWindow& window, const QStringList& paths)
{
    if (paths.isEmpty() || window.grid() == nullptr || window.grid()->fileAdder() == nullptr)
        return;
    window.grid()->fileAdder()->AddPaths(paths);
}

void bringToFront(MainWindow& window)
{
    // Clears only the minimized bit, so a maximized window comes back maximized.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

void attachLaunchFiles(MainWindow& window, InstanceServer* server, const QStringList& paths)
{
    // Queued: the event loop runs first, so the window is up before any message box of the
    // adding rules appears.
    QTimer::singleShot(0, &window, [&window, paths, server = QPointer<InstanceServer>(server)] {
        QStringList all = paths;
        // The QPointer reads as null if the server is destroyed before the timer fires; the launch
        // paths are still added.
        if (server)
            all += server->takePendingPaths();
        addPaths(window, all);
    });
    if (server == nullptr)
        return;
    QObject::connect(server, &InstanceServer::pathsArrived, &window, [&window, server] {
        bringToFront(window);
        addPaths(window, server->takePendingPaths());
    }, Qt::QueuedConnection);
}

} // namespace sw::app

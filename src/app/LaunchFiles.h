#pragma once
// Files named on the command line reach the window's list once start-up has finished; files a
// later start hands over arrive the same way and bring the window to the front.
#include <QStringList>

namespace sw::app {

class InstanceServer;
class MainWindow;

// Call after Form_Load succeeded. `server` may be null (no hand-over possible).
void attachLaunchFiles(MainWindow& window, InstanceServer* server, const QStringList& paths);

} // namespace sw::app

#pragma once
// One window per user: the first start listens on a local socket; a later start with files hands
// them to it and ends, so two windows never share one settings file.
#include <QObject>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace sw::app {

// "sonwright-<uid>.socket" in this user's private runtime folder (common::privateRuntimeDir()),
// its lock beside it; empty when there is no such folder, and the channel is then left off.
QString instanceSocketPath();

// True when the process at the other end of the connected local socket `descriptor` runs as
// this user (SO_PEERCRED).
bool peerIsThisUser(qintptr descriptor);

// The running window's side. Paths that arrive wait in pendingPaths() until taken, so a second
// start during the first one's start-up loses nothing.
class InstanceServer : public QObject {
    Q_OBJECT
public:
    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Becomes the one window of this user: false when another live process already is.
    bool claim();
    // The paths received since the last call.
    QStringList takePendingPaths();

signals:
    // Paths (possibly none: a plain second start) arrived; the window should come to the front.
    void pathsArrived();

private:
    void readClient(QLocalSocket* socket);

    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
    QStringList m_pending;
};

// The later start's side: gives `paths` to the running window. True once a window of this user
// has acknowledged them; false when none answered within `timeoutMs`, or the one listening runs
// as someone else (it is then told nothing).
bool handToRunningWindow(const QStringList& paths, int timeoutMs = 10000);

} // namespace sw::app

#include "app/InstanceChannel.h"

#include "common/PrivateDir.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

namespace sw::app {

namespace {

// Each path travels as UTF-8 followed by a NUL (no path contains one); an empty record ends the
// list, and the window answers with one byte once it holds them.
constexpr char kAck = 'K';

QByteArray encodePaths(const QStringList& paths)
{
    QByteArray out;
    for (const QString& path : paths) {
        out += path.toUtf8();
        out += '\0';
    }
    out += '\0';
    return out;
}

} // namespace

bool peerIsThisUser(qintptr descriptor)
{
    struct ucred cred {};
    socklen_t size = sizeof cred;
    if (descriptor < 0 ||
        ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 ||
        size != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
}

QString instanceSocketPath()
{
    const QString dir = common::privateRuntimeDir();
    if (dir.isEmpty())
        return {};
    return dir + QStringLiteral("/sonwright-%1.socket").arg(::geteuid());
}

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {}

InstanceServer::~InstanceServer()
{
    if (m_server)
        m_server->close();
}

bool InstanceServer::claim()
{
    const QString path = instanceSocketPath();
    // No folder of our own to meet in: this window stays alone, and later starts open their own.
    if (path.isEmpty())
        return true;
    // The lock decides who listens; a lock left by a process that died is taken over.
    m_lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0))
        return false;
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path))
        return true; // still the one window; later starts will find no one to hand over to
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            // Only this user's own starts may hand over files; anyone else is cut off unread.
            if (!peerIsThisUser(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readClient(socket); });
            readClient(socket);
        }
    });
    return true;
}

void InstanceServer::readClient(QLocalSocket* socket)
{
    QByteArray buffer = socket->property("sw_buffer").toByteArray() + socket->readAll();
    // The list is complete at the first empty record: a NUL at the start or right after another.
    qsizetype end = buffer.startsWith('\0') ? 0 : buffer.indexOf(QByteArray("\0\0", 2));
    if (end < 0) {
        socket->setProperty("sw_buffer", buffer);
        return;
    }
    socket->setProperty("sw_buffer", QByteArray());
    const QByteArray body = buffer.left(end);
    QStringList paths;
    if (!body.isEmpty()) {
        for (const QByteArray& piece : body.split('\0'))
            paths << QString::fromUtf8(piece);
    }
    m_pending += paths;
    socket->write(&kAck, 1);
    socket->flush();
    emit pathsArrived();
}

QStringList InstanceServer::takePendingPaths()
{
    QStringList out;
    out.swap(m_pending);
    return out;
}

bool handToRunningWindow(const QStringList& paths, int timeoutMs)
{
    const QString path = instanceSocketPath();
    if (path.isEmpty())
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    // The window may still be starting and not listen yet: try again until the deadline.
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (socket.waitForConnected(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) {
            // The paths go only to a window of this same user.
            if (!peerIsThisUser(socket.socketDescriptor())) {
                socket.abort();
                return false;
            }
            socket.write(encodePaths(paths));
            socket.flush();
            while (socket.bytesAvailable() < 1) {
                if (!socket.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime()))))
                    return false;
            }
            char answer = 0;
            return socket.read(&answer, 1) == 1 && answer == kAck;
        }
        QThread::msleep(50);
    }
    return false;
}

} // namespace sw::app

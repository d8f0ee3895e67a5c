/*
 * Turns SIGTERM, SIGINT and SIGHUP into the Qt signal terminationRequested. The handler writes the
 * signal number as one byte into a socket pair, and a notifier on the other end runs readSignal
 * from the event loop, where ordinary code may run.
 */
#include "app/SignalBridge.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sw::app {

namespace {
int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

void onSignal(int sig)
{
    const unsigned char b = static_cast<unsigned char>(sig);
    // write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[0], &b, 1);
    errno = saved;
}
} // namespace

SignalBridge::SignalBridge(QObject* parent) : QObject(parent)
{
    // Non-blocking, so a full socket cannot stall the handler and readSignal's loop ends once the
    // socket is empty.
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[1], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SignalBridge::readSignal);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
}

SignalBridge::~SignalBridge()
{
    // The default actions come back before the sockets close, so the handler is no longer
    // installed when its descriptor goes.
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
    m_notifier.reset();
    if (g_pipe[0] >= 0) {
        ::close(g_pipe[0]);
        ::close(g_pipe[1]);
        g_pipe[0] = g_pipe[1] = -1;
    }
}

void SignalBridge::readSignal()
{
    unsigned char b = 0;
    while (::read(g_pipe[1], &b, 1) == 1)
        emit terminationRequested(b);
}

} // namespace sw::app

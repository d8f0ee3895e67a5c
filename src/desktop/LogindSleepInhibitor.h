#pragma once
// The real sleep inhibitor: systemd-logind's Manager.Inhibit("sleep:idle", ...) over the system
// D-Bus. The lock is a file descriptor: closing it releases the lock, and it dies with the
// process, so a crash never leaves the machine unable to sleep. Only the window's production
// wiring creates one.
#include "convert/SleepInhibitor.h"

#include <QObject>

namespace sw::desktop {

class LogindSleepInhibitor final : public QObject, public convert::SleepInhibitor {
public:
    explicit LogindSleepInhibitor(QObject* parent = nullptr) : QObject(parent) {}
    ~LogindSleepInhibitor() override;
    void inhibit(const QString& why) override;
    void release() override;

private:
    int m_fd = -1;
    // Each request gets a number; a reply for a request that was released (or replaced) before
    // it arrived closes its descriptor at once.
    quint64 m_request = 0;
};

} // namespace sw::desktop

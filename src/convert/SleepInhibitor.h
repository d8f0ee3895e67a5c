#pragma once
// Keeping the machine awake while a run converts. Behind an interface so that only the window's
// production wiring ever reaches logind; tests inject a fake, the command line gets nothing.
#include <QString>

namespace sw::convert {

class SleepInhibitor {
public:
    virtual ~SleepInhibitor() = default;
    // Takes the lock (sleep and idle) with `why` shown to the user; a lock already held is
    // replaced. Failures are ignored: the run goes on without it.
    virtual void inhibit(const QString& why) = 0;
    // Gives the lock back; nothing when none is held.
    virtual void release() = 0;
};

} // namespace sw::convert

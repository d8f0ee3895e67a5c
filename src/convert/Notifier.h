#pragma once
// A desktop notification (the end of a run while the window is not active). Behind an interface
// so that only the window's production wiring reaches the session's notification service.
#include <QString>

namespace sw::convert {

class Notifier {
public:
    virtual ~Notifier() = default;
    // Shows `body` under `title`; nothing when no notification service runs.
    virtual void notify(const QString& title, const QString& body) = 0;
};

} // namespace sw::convert

#pragma once
// The real notifier: org.freedesktop.Notifications.Notify on the session D-Bus. When no service
// runs, the call fails quietly (no service is started for it). Only the window's production
// wiring creates one.
#include "convert/Notifier.h"

namespace sw::desktop {

class DBusNotifier final : public convert::Notifier {
public:
    void notify(const QString& title, const QString& body) override;
};

} // namespace sw::desktop

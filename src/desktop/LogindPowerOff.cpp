#include "desktop/LogindPowerOff.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace sw::desktop {

void LogindPowerOff::powerOff()
{
    // interactive=false: no polkit prompt; when the user may not power off, the call simply
    // fails and the program stays open, as any failure here should.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
        QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PowerOff"));
    call << false;
    QDBusConnection::systemBus().send(call);
}

} // namespace sw::desktop

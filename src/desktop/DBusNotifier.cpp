/*
 * Each call becomes one self-contained D-Bus message, with no state kept between notifications.
 */
#include "desktop/DBusNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace sw::desktop {

void DBusNotifier::notify(const QString& title, const QString& body)
{
    // The integer widths are part of the D-Bus signature; id 0 replaces no earlier notification,
    // and timeout -1 leaves expiry to the server.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    call.setAutoStartService(false);
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    call << QStringLiteral("Sonwright") << quint32(0) << QStringLiteral("sonwright") << title << body
         << QStringList() << QVariantMap() << qint32(-1);
    // Does not wait for a reply, so a slow service cannot block the caller.
    QDBusConnection::sessionBus().send(call);
}

} // namespace sw::desktop

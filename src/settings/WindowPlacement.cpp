/*
 * Stores the window's rectangle and maximised state as five values in the section the output
 * options use, and reads them back. The load stops at the first missing or unreadable number and
 * returns a default placement.
 */
#include "settings/WindowPlacement.h"

#include "settings/Register.h"
#include "settings/SettingsStore.h"

namespace sw::settings {

namespace {

QString section()
{
    return QString::fromLatin1(kSettingsSection);
}

} // namespace

WindowPlacement LoadWindowPlacement(const CRegister& reg)
{
    WindowPlacement placement;
    int values[4] = {};
    const char* names[4] = {kWindowLeftValueName, kWindowTopValueName, kWindowWidthValueName,
                            kWindowHeightValueName};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = reg.REGGetSetting(RegRoot::LocalMachine, section(), QString::fromLatin1(names[i]), QString())
                        .trimmed()
                        .toInt(&ok);
        // An absent value arrives as empty text and fails here too. The maximised state is then
        // not read either.
        if (!ok)
            return placement;
    }
    // Left and top may be negative, but a size of zero or less is dropped; the maximised state is
    // still read.
    if (values[2] > 0 && values[3] > 0)
        placement.normal = QRect(values[0], values[1], values[2], values[3]);
    const QString maximised =
        reg.REGGetSetting(RegRoot::LocalMachine, section(), QString::fromLatin1(kWindowMaximizedValueName), QString());
    placement.maximised = parseOptionState(maximised).value_or(false);
    return placement;
}

void SaveWindowPlacement(const CRegister& reg, const WindowPlacement& placement)
{
    // A default-constructed QRect is saved as 0, 0, 0, 0, which the load turns down for its size.
    const QRect& r = placement.normal;
    reg.REGSaveSettings(RegRoot::LocalMachine, section(),
                        {{QString::fromLatin1(kWindowLeftValueName), QString::number(r.x())},
                         {QString::fromLatin1(kWindowTopValueName), QString::number(r.y())},
                         {QString::fromLatin1(kWindowWidthValueName), QString::number(r.width())},
                         {QString::fromLatin1(kWindowHeightValueName), QString::number(r.height())},
                         {QString::fromLatin1(kWindowMaximizedValueName),
                          placement.maximised ? QStringLiteral("True") : QStringLiteral("False")}});
}

} // namespace sw::settings

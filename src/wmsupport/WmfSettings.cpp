/*
 * Reads the two addresses and the installer hash from the settings store, passing each through one
 * helper that puts the built-in default in place of a missing or blank value.
 */
#include "wmsupport/WmfSettings.h"

#include "settings/Register.h"
#include "settings/SettingsStore.h"

namespace sw::wmsupport {

WmfSettings readWmfSettings(const settings::CRegister& reg)
{
    const QString section = QString::fromLatin1(settings::kSettingsSection);
    const auto read = [&](const char* name, const QString& fallback) {
        const QString value = reg.REGGetSetting(settings::RegRoot::LocalMachine, section,
                                                QString::fromLatin1(name), fallback)
                                  .trimmed();
        // Tested after trimming, so a value of only spaces also gives the default.
        return value.isEmpty() ? fallback : value;
    };
    const WmfSettings defaults;
    WmfSettings s;
    s.downloadUrl = read(kDownloadUrlValue, defaults.downloadUrl);
    s.pageUrl = read(kPageUrlValue, defaults.pageUrl);
    s.installerSha256 = read(kInstallerSha256Value, defaults.installerSha256);
    return s;
}

WmfSettings readWmfSettings()
{
    return readWmfSettings(settings::CRegister());
}

} // namespace sw::wmsupport

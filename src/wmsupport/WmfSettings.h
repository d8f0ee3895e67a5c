#pragma once
// Where the Windows Media Format runtime installer and the Windows Media download page are found,
// and the SHA-256 the downloaded installer must have before it is started. Read from the settings
// store (section "Software\Orvane Sonwright\Settings"), with our own servers as defaults.
#include <QString>

namespace sw::settings {
class CRegister;
}

namespace sw::wmsupport {

inline constexpr const char* kDownloadUrlValue = "WMFDownloadUrl";
inline constexpr const char* kPageUrlValue = "WMFPageUrl";
inline constexpr const char* kInstallerSha256Value = "WMFInstallerSha256";

inline constexpr const char* kDefaultDownloadUrl =
    "https://downloads.sonwright.example.org/download/WMFDIST.EXE";
inline constexpr const char* kDefaultPageUrl =
    "https://www.sonwright.example.org/downloads/Browse.aspx?displaylang=en&categoryid=4";
// Placeholder for the published installer's SHA-256: replace it (or set WMFInstallerSha256) when
// the installer is published on the download server. No downloaded file matches it, so until
// then nothing downloaded is ever started.
inline constexpr const char* kDefaultInstallerSha256 =
    "5d1f0c2a9e8b7d6c5b4a39281706f5e4d3c2b1a09f8e7d6c5b4a392817060f5e";

struct WmfSettings {
    QString downloadUrl = QString::fromLatin1(kDefaultDownloadUrl);
    QString pageUrl = QString::fromLatin1(kDefaultPageUrl);
    QString installerSha256 = QString::fromLatin1(kDefaultInstallerSha256); // hex, any case
};

// The stored values, each falling back to its default when missing or empty.
WmfSettings readWmfSettings(const settings::CRegister& reg);
// The same from the per-user store.
WmfSettings readWmfSettings();

} // namespace sw::wmsupport

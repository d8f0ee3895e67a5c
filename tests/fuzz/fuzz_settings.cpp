// The settings store's reader on an arbitrary store file: no crash, and a value it accepts to
// save reads back unchanged while every other section survives the rewrite.
#include "FuzzTemp.h"
#include "settings/Register.h"

#include <QString>
#include <cstdlib>

using sw::settings::CRegister;
using sw::settings::RegRoot;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

const QString kSection = QStringLiteral("Software\\Orvane Sonwright\\Settings");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = swfuzz::tempDir() + "/Sonwright.ini";
    if (!swfuzz::writeFile(path, data, size))
        return 0;
    const CRegister reg(QString::fromStdString(path));

    static const char* const kKeys[] = {"Format", "OutPath", "MP3Bitrate", "*", "", "name"};
    for (const char* key : kKeys) {
        for (RegRoot root : {RegRoot::LocalMachine, RegRoot::CurrentUser}) {
            reg.REGGetSetting(root, kSection, QString::fromLatin1(key), QStringLiteral("d"));
            reg.REGGetSetting(root, QStringLiteral("Language"), QString::fromLatin1(key), {});
        }
    }
    const QString before = reg.REGGetSetting(RegRoot::CurrentUser, QStringLiteral("Language"),
                                             QStringLiteral("Name"), QStringLiteral("<none>"));

    // A value from the fuzzed bytes themselves (what a user could type into a text box).
    const QString value = QString::fromUtf8(reinterpret_cast<const char*>(data),
                                            static_cast<qsizetype>(std::min<std::size_t>(size, 64)));
    if (reg.REGSaveSetting(RegRoot::LocalMachine, kSection, QStringLiteral("OutPath"), value)) {
        const QString back = reg.REGGetSetting(RegRoot::LocalMachine, kSection,
                                               QStringLiteral("OutPath"), QStringLiteral("<default>"));
        check(back == (value.isEmpty() ? QStringLiteral("<default>") : value));
        check(reg.REGGetSetting(RegRoot::CurrentUser, QStringLiteral("Language"),
                                QStringLiteral("Name"), QStringLiteral("<none>")) == before);
    }
    reg.REGDeleteSetting(RegRoot::LocalMachine, kSection, QStringLiteral("OutPath"));
    reg.REGDeleteSetting(RegRoot::LocalMachine, kSection, QString());
    return 0;
}

/*
 * Keeps the option values and the SoundFont path in one locked object shared by the whole process,
 * and picks the SoundFont file to use.
 */
#include "engine/EngineConfig.h"

#include <QFileInfo>

#include <array>
#include <map>
#include <mutex>

namespace sw::engine {

namespace {

struct Settings {
    std::mutex lock;
    std::string soundFont;
    // The entries here are the full list of known options: storeConfig and loadConfig refuse
    // others, so a new option must be added here first.
    std::map<DWORD, DWORD> options{{BASS_CONFIG_FLOATDSP, 0}, {BASS_CONFIG_WMA_BASSFILE, 0}};
};

Settings& settings()
{
    static Settings s;
    return s;
}

constexpr std::array<const char*, 3> kDefaultSoundFonts{
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
};

} // namespace

void setSoundFontPath(const char* utf8Path)
{
    std::lock_guard guard(settings().lock);
    // Null clears the choice, which brings the default files back.
    settings().soundFont = utf8Path ? utf8Path : "";
}

std::string soundFontFile()
{
    {
        // A path that was set is returned without checking that it exists; the lock is released
        // before the disk is searched.
        std::lock_guard guard(settings().lock);
        if (!settings().soundFont.empty())
            return settings().soundFont;
    }
    for (const char* path : kDefaultSoundFonts) {
        if (QFileInfo(QString::fromUtf8(path)).isFile())
            return path;
    }
    return {};
}

bool storeConfig(DWORD option, DWORD value)
{
    std::lock_guard guard(settings().lock);
    auto it = settings().options.find(option);
    if (it == settings().options.end())
        return false;
    it->second = value;
    return true;
}

bool loadConfig(DWORD option, DWORD& value)
{
    std::lock_guard guard(settings().lock);
    auto it = settings().options.find(option);
    if (it == settings().options.end())
        return false;
    value = it->second;
    return true;
}

} // namespace sw::engine

#pragma once
// Engine-wide settings: the stored config options and the SoundFont used for MIDI.
#include "engine/bass.h"

#include <string>

namespace sw::engine {

// The SoundFont to use: the path set by setSoundFontPath, else the first Debian default present.
// Empty when none exists.
std::string soundFontFile();

bool storeConfig(DWORD option, DWORD value);
bool loadConfig(DWORD option, DWORD& value);

} // namespace sw::engine

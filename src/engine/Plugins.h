#pragma once
// Decoding families that the plug-in names of the classic engine stand for. A family's formats
// open only after its plug-in name was loaded; the built-in family is always on.
#include "engine/bass.h"

#include <string>

namespace sw::engine {

enum class Family {
    BuiltIn,
    Wma,
    Aac,
    Midi,
    Ac3,
    Alac,
    Ape,
    Mpc,
    OptimFrog,
    Speex,
    Tta,
    Flac,
    WavPack,
    Adx,
    Cd,
    Opus,
    Unsupported,
};

// Handle of a plug-in family (stable per family, never 0); 0 for an unknown name.
HPLUGIN pluginHandleForName(const std::string& fileName);
// Enables the family of a plug-in handle.
void enableFamily(HPLUGIN handle);
bool familyEnabled(Family family);
// The plug-in handle reported for channels of a family (0 for the built-in one).
HPLUGIN pluginHandleOf(Family family);
// Family of an FFmpeg codec id (AVCodecID as int).
Family familyOfCodec(int codecId);

} // namespace sw::engine

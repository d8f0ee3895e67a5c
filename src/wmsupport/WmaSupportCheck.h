#pragma once
// Whether WMA encoding works on this machine: the WMA encoder is opened on a small probe file
// ("CheckWMASupport.wma"), which each check creates or overwrites and never deletes.
#include "engine/bass.h"

#include <QString>
#include <functional>

namespace sw::wmsupport {

// Opens a WMA encoder writing `file` (UTF-8 path); 0 when WMA encoding is unavailable.
// The engine's BASS_WMA_EncodeOpenFile by default; tests put a refusing opener in its place.
using WmaEncoderOpener =
    std::function<HWMENCODE(DWORD freq, DWORD chans, DWORD flags, DWORD bitrate, const char* file)>;

inline constexpr const char* kProbeFileName = "CheckWMASupport.wma";

// The program folder's probe file, or the per-user data folder's when the program folder
// cannot be written (a read-only installation must not make the check fail).
QString wmaProbeFilePath();

// True when the encoder could be opened (44.1 kHz stereo, standard WMA, 128,000 bit/s) on the
// probe file; it is closed again at once. Any failure counts as "not supported".
bool CheckWMASupport(const WmaEncoderOpener& opener = {});

} // namespace sw::wmsupport

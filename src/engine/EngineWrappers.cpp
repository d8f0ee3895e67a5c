/*
 * Passes file paths to BASS as UTF-16 and loads the decoding back-ends.
 */
#include "engine/EngineWrappers.h"

namespace sw::engine {

HSTREAM CreateFileStream(const QString& path, DWORD flags)
{
    // utf16() is NUL-terminated and lives as long as `path`.
    return BASS_StreamCreateFile(FALSE, path.utf16(), 0, 0, flags | BASS_UNICODE);
}

HMUSIC LoadMusicFile(const QString& path, DWORD flags, DWORD freq)
{
    return BASS_MusicLoad(FALSE, path.utf16(), 0, 0, flags | BASS_UNICODE, freq);
}

double BytesToSeconds(DWORD handle, QWORD position)
{
    return BASS_ChannelBytes2Seconds(handle, position);
}

int LoadDecodingPlugins()
{
    int loaded = 0;
    // A back-end that is refused just lowers the count; the rest are still tried.
    for (const char* name : kDecodingPlugins) {
        if (BASS_PluginLoad(name, 0) != 0)
            ++loaded;
    }
    return loaded;
}

void InitEngineForProbing()
{
    // The result is ignored, so an engine already running still gets its back-ends.
    BASS_Init(0, 44100, 0, nullptr, nullptr);
    LoadDecodingPlugins();
}

} // namespace sw::engine

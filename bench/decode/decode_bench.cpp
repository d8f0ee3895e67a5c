// Decodes a file through the engine the way the converters do (BASS_ChannelGetData in
// 20000-byte blocks until the stream ends) and prints the wall time in seconds and the bytes.
#include "engine/bass.h"

#include <chrono>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: decode_bench FILE\n");
        return 2;
    }
    for (const char* name : {"bassflac.dll", "basswma.dll", "bass_aac.dll", "basswv.dll", "bass_tta.dll"})
        BASS_PluginLoad(name, 0);
    const auto start = std::chrono::steady_clock::now();
    const HSTREAM h = BASS_StreamCreateFile(FALSE, argv[1], 0, 0, BASS_STREAM_DECODE);
    if (!h) {
        std::fprintf(stderr, "cannot open %s: error %d\n", argv[1], BASS_ErrorGetCode());
        return 1;
    }
    std::vector<char> block(20000);
    unsigned long long total = 0;
    while (BASS_ChannelIsActive(h) != BASS_ACTIVE_STOPPED) {
        const DWORD n = BASS_ChannelGetData(h, block.data(), static_cast<DWORD>(block.size()));
        if (n == static_cast<DWORD>(-1) || n == 0)
            break;
        total += n;
    }
    BASS_StreamFree(h);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %llu\n", seconds, total);
    return 0;
}

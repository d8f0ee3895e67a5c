// The engine's open-probe-decode path on arbitrary file contents: the first byte picks the file
// name's extension, the rest is the file. Opened as a decoding stream (length, then every block
// to the end, then freed) and as a tracker module. Nothing may crash, and no read may hand back
// more than asked for.
#include "FuzzTemp.h"
#include "engine/EngineWrappers.h"
#include "engine/bass.h"

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr std::array kExtensions{"wav", "mp3", "ogg", "flac", "m4a", "aif", "wv", "mid",
                                 "mod", "xm", "it", "s3m", "wma", "ape", "mpc", "ac3",
                                 "opus", "spx", "tta", "aac", "mp4", "caf", "au", "voc"};
// More than a few minutes of output means a runaway decoder; the fuzzer stops reading there.
constexpr QWORD kMaxDecodedBytes = 16u << 20;
constexpr DWORD kBlock = 8192;

void drain(DWORD handle)
{
    const QWORD length = BASS_ChannelGetLength(handle, BASS_POS_BYTE);
    BASS_CHANNELINFO info{};
    if (BASS_ChannelGetInfo(handle, &info))
        check(info.chans > 0 && info.freq > 0);
    if (length != static_cast<QWORD>(-1))
        BASS_ChannelBytes2Seconds(handle, length);
    std::vector<char> buf(kBlock);
    QWORD total = 0;
    while (total < kMaxDecodedBytes) {
        const DWORD got = BASS_ChannelGetData(handle, buf.data(), kBlock);
        if (got == static_cast<DWORD>(-1) || got == 0)
            break;
        check(got <= kBlock);
        total += got;
        BASS_ChannelGetPosition(handle, BASS_POS_BYTE);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool started = [] {
        sw::engine::LoadDecodingPlugins();
        return true;
    }();
    (void)started;
    if (size == 0)
        return 0;
    const std::string path =
        swfuzz::tempDir() + "/input." + kExtensions[data[0] % kExtensions.size()];
    if (!swfuzz::writeFile(path, data + 1, size - 1))
        return 0;

    if (const HSTREAM h = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE)) {
        drain(h);
        check(BASS_StreamFree(h));
        check(!BASS_StreamFree(h)); // a freed handle is gone
    }
    if (const HMUSIC m = BASS_MusicLoad(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE, 0)) {
        drain(m);
        check(BASS_MusicFree(m));
    }
    return 0;
}

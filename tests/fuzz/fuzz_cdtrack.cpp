// CD track paths and the 44-byte RIFF "CDDA" track files, then a whole damaged cue sheet opened
// and read through the engine. The first byte picks the mode:
//   0: the rest is the content of a ".cda" file;
//   1: the rest is a path handed to the path parser;
//   2: the rest is a cue sheet beside a small .bin image; its tracks are opened and read.
#include "FuzzTemp.h"
#include "engine/CdTrack.h"
#include "engine/bass.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using sw::engine::CdTrackRef;
using sw::engine::parseCdTrackPath;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void cdaFile(const std::uint8_t* data, std::size_t size)
{
    const std::string path = swfuzz::tempDir() + "/Track.cda";
    if (!swfuzz::writeFile(path, data, size))
        return;
    const std::optional<CdTrackRef> ref = parseCdTrackPath(path);
    if (!ref)
        return;
    check(ref->track >= 1 && ref->track <= 99);
    // Either the file named its track (first drive), or the path did, and "Track.cda" does not.
    check(ref->source.empty() && size == 44 && std::memcmp(data, "RIFF", 4) == 0);
}

void trackPath(const std::uint8_t* data, std::size_t size)
{
    std::string path(reinterpret_cast<const char*>(data), size);
    path.erase(std::remove(path.begin(), path.end(), '\0'), path.end());
    // Keep clear of real device and process files: only the text is under test here.
    if (path.rfind("/dev", 0) == 0 || path.rfind("/proc", 0) == 0 || path.rfind("/sys", 0) == 0)
        return;
    const bool looksLikeCd = sw::engine::isCdTrackPath(path);
    const std::optional<CdTrackRef> ref = parseCdTrackPath(path);
    if (!ref)
        return;
    check(looksLikeCd);
    check(ref->track >= 1 && ref->track <= 99);
    if (!ref->source.empty())
        check(path.compare(0, ref->source.size(), ref->source) == 0 &&
              path[ref->source.size()] == '/');
}

void cueSheet(const std::uint8_t* data, std::size_t size)
{
    static const bool started = [] {
        BASS_PluginLoad("basscd.dll", 0);
        return true;
    }();
    (void)started;
    // A cue sheet naming other files by absolute or parent paths could reach devices.
    if (std::find(data, data + size, '/') != data + size || size > 4096)
        return;
    const std::string dir = swfuzz::tempDir();
    std::vector<std::uint8_t> bin(2352 * 12);
    for (std::size_t i = 0; i < bin.size(); ++i)
        bin[i] = static_cast<std::uint8_t>(i * 7);
    if (!swfuzz::writeFile(dir + "/img.bin", bin.data(), bin.size()) ||
        !swfuzz::writeFile(dir + "/img.cue", data, size))
        return;
    std::vector<char> buf(2352 * 4);
    for (const char* track : {"/img.cue/Track01.cda", "/img.cue/Track02.cda"}) {
        const std::string path = dir + track;
        const HSTREAM h = BASS_StreamCreateFile(FALSE, path.c_str(), 0, 0, BASS_STREAM_DECODE);
        if (!h)
            continue;
        const QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
        QWORD total = 0;
        for (int block = 0; block < 256; ++block) {
            const DWORD got = BASS_ChannelGetData(h, buf.data(), static_cast<DWORD>(buf.size()));
            if (got == static_cast<DWORD>(-1) || got == 0)
                break;
            check(got <= buf.size());
            total += got;
        }
        // The length at open is the table of contents' figure; once the track has been read to
        // its end the engine reports exactly what it delivered.
        (void)length;
        if (BASS_ChannelIsActive(h) == BASS_ACTIVE_STOPPED)
            check(BASS_ChannelGetLength(h, BASS_POS_BYTE) == total);
        check(BASS_StreamFree(h));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] % 3) {
    case 0:
        cdaFile(data + 1, size - 1);
        break;
    case 1:
        trackPath(data + 1, size - 1);
        break;
    default:
        cueSheet(data + 1, size - 1);
        break;
    }
    return 0;
}

// The cue sheet reader of single-file albums: any bytes are either refused or give a sheet whose
// tracks are numbered upwards with index points that never go backwards within a file, and
// whose track spans are well formed.
#include "engine/CueSheet.h"

#include <cstdlib>
#include <string>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<sw::engine::CueSheet> sheet = sw::engine::parseCueSheet(text);
    if (!sheet)
        return 0;
    check(!sheet->files.empty());
    int lastNumber = 0;
    for (const auto& file : sheet->files) {
        std::int64_t last = -1;
        for (const auto& track : file.tracks) {
            check(track.number > lastNumber && track.number <= 99);
            lastNumber = track.number;
            check(track.index1 > last);
            last = track.index1;
            const auto span = sw::engine::cueTrackSpan(*sheet, "/music/album.cue", track.number);
            check(span.has_value());
            check(span->begin == track.index1);
            check(span->end == -1 || span->end > span->begin);
            check(!span->audioPath.empty());
        }
    }
    return 0;
}

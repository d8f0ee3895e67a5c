#pragma once
// Cue sheets of single-file albums (and of CD images): which file holds which track, and where
// each track starts, in CD frames of 1/75 second. The reader refuses anything it cannot take
// for certain; it never guesses a track bound.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sw::engine {

struct CueTrackEntry {
    int number = 0;                   // 1..99
    bool audio = false;               // TRACK nn AUDIO
    std::optional<std::int64_t> index0;  // INDEX 00 (pregap start), in CD frames
    std::int64_t index1 = -1;         // INDEX 01 (track start), in CD frames
    // TITLE, PERFORMER and SONGWRITER inside the track, as written (their encoding unchecked).
    std::string title;
    std::string performer;
    std::string songwriter;
};

struct CueFileEntry {
    std::string name;                 // as written (relative to the cue sheet's folder, or absolute)
    std::string type;                 // upper case: WAVE, BINARY, MOTOROLA, AIFF, MP3, FLAC, ...
    std::vector<CueTrackEntry> tracks;
};

struct CueSheet {
    std::vector<CueFileEntry> files;
    // The album's lines, before the first TRACK: TITLE, PERFORMER, SONGWRITER, REM DATE and
    // REM GENRE, as written (their encoding unchecked).
    std::string title;
    std::string performer;
    std::string songwriter;
    std::string date;
    std::string genre;
    // Whether a FILE holds raw CD sectors (a disc image) rather than an audio file.
    static bool isRawImageType(const std::string& type) { return type == "BINARY" || type == "MOTOROLA"; }
};

// Largest cue sheet read; a real one is a few kilobytes.
inline constexpr std::size_t kMaxCueBytes = 256 * 1024;
inline constexpr std::int64_t kCueFramesPerSecond = 75;

// Parses the text of a cue sheet (UTF-8, with or without a byte order mark, any line ending).
// nullopt for anything damaged: no FILE, a track outside a FILE, numbers out of order or range,
// a track without INDEX 01, index points going backwards within a file.
std::optional<CueSheet> parseCueSheet(const std::string& text);

// Reads and parses a cue sheet file (at most kMaxCueBytes).
std::optional<CueSheet> readCueSheet(const std::string& path);

// The track numbered `track`, or nullptr.
const CueTrackEntry* findCueTrack(const CueSheet& sheet, int track);

// Where one track of a cue sheet lies in its file, in CD frames: [begin, end); end -1 = to the
// end of the file (the last track of its file). A pregap (INDEX 00 .. INDEX 01) belongs to the
// track before it.
struct CueTrackSpan {
    std::string audioPath;   // resolved against the cue sheet's folder
    std::string fileType;
    std::int64_t begin = 0;
    std::int64_t end = -1;
};
std::optional<CueTrackSpan> cueTrackSpan(const CueSheet& sheet, const std::string& cuePath, int track);

// True when the path ends in ".cue" (any letter case).
bool isCueSheetPath(const std::string& path);

} // namespace sw::engine

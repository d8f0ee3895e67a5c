/*
 * Turns cue sheet text into files, tracks and index points, and works out which stretch of which
 * file a track occupies. readCueSheet() loads the file under a size cap and hands it to
 * parseCueSheet(), which goes line by line, attaches a TRACK to the latest FILE and an INDEX to
 * the latest TRACK, then checks the order of index points in a final pass. A failed check refuses
 * the whole sheet instead of returning part of it. cueTrackSpan() builds on that order, taking a
 * track's end from the start of the next one in the same file.
 */
#include "engine/CueSheet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

namespace sw::engine {
namespace {

std::string upper(std::string s)
{
    // The cast to unsigned char matters for bytes above 127, such as UTF-8 text: toupper() is
    // undefined for negative values other than EOF.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Splits a line into words; a word in double quotes may hold blanks.
bool words(const std::string& line, std::vector<std::string>& out)
{
    out.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        if (line[i] == '"') {
            // An unclosed quote fails the line and so the whole sheet. An empty pair of quotes
            // still adds a word, which is why callers check for empty names as well as the word
            // count.
            const std::size_t close = line.find('"', i + 1);
            if (close == std::string::npos)
                return false;
            out.push_back(line.substr(i + 1, close - i - 1));
            i = close + 1;
        } else {
            std::size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t')
                ++j;
            out.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return true;
}

std::optional<int> smallNumber(const std::string& s, int digitsMax)
{
    // The digit limit also keeps the sum below from overflowing: callers allow at most 4 digits,
    // so 9999 is the largest result.
    if (s.empty() || static_cast<int>(s.size()) > digitsMax)
        return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// mm:ss:ff -> CD frames.
std::optional<std::int64_t> msf(const std::string& s)
{
    const std::size_t a = s.find(':');
    const std::size_t b = a == std::string::npos ? a : s.find(':', a + 1);
    if (b == std::string::npos)
        return std::nullopt;
    // Minutes may have 4 digits, so files longer than 99 minutes work. A third colon would land in
    // the frame part, where smallNumber() rejects it.
    const auto m = smallNumber(s.substr(0, a), 4);
    const auto sec = smallNumber(s.substr(a + 1, b - a - 1), 2);
    const auto f = smallNumber(s.substr(b + 1), 2);
    if (!m || !sec || !f || *sec >= 60 || *f >= kCueFramesPerSecond)
        return std::nullopt;
    // For example, 03:25:40 gives (3 * 60 + 25) * 75 + 40 = 15415.
    return (static_cast<std::int64_t>(*m) * 60 + *sec) * kCueFramesPerSecond + *f;
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // "/music/a.cue" gives "/music", "/a.cue" gives "/" and a bare "a.cue" gives ".".
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

} // namespace

bool isCueSheetPath(const std::string& path)
{
    return path.size() >= 4 && upper(path.substr(path.size() - 4)) == ".CUE";
}

std::optional<CueSheet> parseCueSheet(const std::string& input)
{
    if (input.size() > kMaxCueBytes)
        return std::nullopt;
    std::string text = input;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    if (text.find('\0') != std::string::npos)
        return std::nullopt;

    CueSheet sheet;
    std::vector<std::string> w;
    int lastTrack = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        // CR and LF each end a line, so a CRLF pair yields an extra empty line, which is skipped
        // below.
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(pos, end - pos);
        // On the last line this puts pos past the size, so a continue ends the loop just as the
        // break at the bottom does.
        pos = end + 1;
        if (!words(line, w))
            return std::nullopt;
        if (w.empty())
            continue;
        const std::string key = upper(w[0]);
        if (key == "FILE") {
            if (w.size() < 2 || w[1].empty())
                return std::nullopt;
            CueFileEntry f;
            f.name = w[1];
            f.type = w.size() >= 3 ? upper(w[2]) : std::string("WAVE");
            sheet.files.push_back(std::move(f));
        } else if (key == "TRACK") {
            if (sheet.files.empty() || w.size() < 3)
                return std::nullopt;
            const auto n = smallNumber(w[1], 2);
            // lastTrack is not reset by a new FILE, so numbers must rise through the whole sheet.
            // Gaps are accepted, duplicates are not, and a search by number has at most one match.
            if (!n || *n < 1 || *n <= lastTrack)
                return std::nullopt;
            lastTrack = *n;
            CueTrackEntry t;
            t.number = *n;
            t.audio = upper(w[2]) == "AUDIO";
            sheet.files.back().tracks.push_back(t);
        } else if (key == "INDEX") {
            if (sheet.files.empty() || sheet.files.back().tracks.empty() || w.size() < 3)
                return std::nullopt;
            const auto n = smallNumber(w[1], 2);
            const auto at = msf(w[2]);
            if (!n || !at)
                return std::nullopt;
            CueTrackEntry& t = sheet.files.back().tracks.back();
            if (*n == 0) {
                // INDEX 00 may appear once, and only before the track's INDEX 01.
                if (t.index0 || t.index1 >= 0)
                    return std::nullopt;
                t.index0 = *at;
            } else if (*n == 1) {
                if (t.index1 >= 0 || (t.index0 && *t.index0 > *at))
                    return std::nullopt;
                t.index1 = *at;
            }
            // INDEX 02 and later (sub-indexes) do not bound a track.
        } else if ((key == "TITLE" || key == "PERFORMER" || key == "SONGWRITER") && w.size() >= 2) {
            // Before the first TRACK the album's, after it the current track's (none between a
            // later FILE and its first TRACK).
            if (lastTrack > 0 && sheet.files.back().tracks.empty())
                continue;
            // Both back() calls are valid here: a track number above 0 means a FILE was seen, and
            // the check above has ruled out an empty track list.
            CueTrackEntry* track = lastTrack > 0 ? &sheet.files.back().tracks.back() : nullptr;
            std::string& field = key == "TITLE"       ? (track ? track->title : sheet.title)
                                 : key == "PERFORMER" ? (track ? track->performer : sheet.performer)
                                                      : (track ? track->songwriter : sheet.songwriter);
            field = w[1];
        } else if (key == "REM" && w.size() >= 3 && lastTrack == 0) {
            // "REM DATE 1999", "REM GENRE Progressive Rock" or quoted: the rest of the line.
            const std::string what = upper(w[1]);
            if (what == "DATE" || what == "GENRE") {
                // The line was already split at blanks, so an unquoted value is joined again with
                // single blanks and longer runs collapse.
                std::string value = w[2];
                for (std::size_t i = 3; i < w.size(); ++i)
                    value += " " + w[i];
                (what == "DATE" ? sheet.date : sheet.genre) = value;
            }
        }
        // CATALOG, FLAGS, PREGAP, POSTGAP, ISRC, other REM lines: not needed here.
        if (end == text.size())
            break;
    }
    if (sheet.files.empty())
        return std::nullopt;
    bool anyTrack = false;
    for (const CueFileEntry& f : sheet.files) {
        // Starts afresh for each file, because index times count from the start of their own file.
        std::int64_t last = -1;
        for (const CueTrackEntry& t : f.tracks) {
            // Equal starts are refused too, so a track followed by another in its file has a
            // length above zero.
            if (t.index1 < 0 || t.index1 <= last)
                return std::nullopt;
            if (t.index0 && *t.index0 < last)
                return std::nullopt;
            last = t.index1;
            anyTrack = true;
        }
    }
    if (!anyTrack)
        return std::nullopt;
    return sheet;
}

std::optional<CueSheet> readCueSheet(const std::string& path)
{
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp)
        return std::nullopt;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> guard(fp, &std::fclose);
    std::string text;
    char buf[16384];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) {
        text.append(buf, n);
        // Checked after each block, so memory stays within the cap plus one buffer however large
        // the file is.
        if (text.size() > kMaxCueBytes)
            return std::nullopt;
    }
    return parseCueSheet(text);
}

// The result points into the sheet, so it is valid only while the sheet lives and its lists are
// unchanged.
const CueTrackEntry* findCueTrack(const CueSheet& sheet, int track)
{
    for (const CueFileEntry& f : sheet.files) {
        for (const CueTrackEntry& t : f.tracks) {
            if (t.number == track)
                return &t;
        }
    }
    return nullptr;
}

std::optional<CueTrackSpan> cueTrackSpan(const CueSheet& sheet, const std::string& cuePath, int track)
{
    for (const CueFileEntry& f : sheet.files) {
        for (std::size_t i = 0; i < f.tracks.size(); ++i) {
            if (f.tracks[i].number != track)
                continue;
            CueTrackSpan span;
            // An absolute name is used as it stands; "a.flac" named in "/music/a.cue" becomes
            // "/music/a.flac".
            span.audioPath = !f.name.empty() && f.name[0] == '/' ? f.name : folderOf(cuePath) + "/" + f.name;
            span.fileType = f.type;
            // With INDEX 01 at 0 and 15415 in a two-track file, the first span is [0, 15415) and
            // the second starts at 15415 with end -1.
            span.begin = f.tracks[i].index1;
            // The next track's pregap (INDEX 00 .. INDEX 01) stays with this one.
            span.end = i + 1 < f.tracks.size() ? f.tracks[i + 1].index1 : -1;
            return span;
        }
    }
    return std::nullopt;
}

} // namespace sw::engine

#pragma once
// Name patterns: "{albumartist|artist}/{album}/[{track:02} - ]{title}".
//   {field}            a value of the source (title, artist, album, albumartist, track,
//                      tracktotal, disc, disctotal, date, year, genre, composer, filename,
//                      folder, format)
//   {a|b|"text"}       the first of the fields that is not empty, or the quoted text
//   {track:02}         a number padded with zeros to a width (1-9)
//   [ ... ]            an optional part, left out when any field inside it is empty
//   /                  starts a folder
// The output's extension is appended by the planner; a missing title is the source's file name.
#include <QString>

#include <array>
#include <memory>
#include <vector>

namespace sw::naming {

enum class PatternField {
    Title, Artist, Album, AlbumArtist, Track, TrackTotal, Disc, DiscTotal,
    Date, Year, Genre, Composer, FileName, Folder, Format,
};
inline constexpr int kPatternFieldCount = int(PatternField::Format) + 1;

// The names a pattern writes in braces, in PatternField order.
const std::array<const char*, kPatternFieldCount>& patternFieldNames();

// A pattern's problem: where it is (0-based character index into the pattern) and what it is,
// in the user's language. ok() when the pattern is fine.
struct PatternCheck {
    int position = -1;
    QString problem;
    bool ok() const { return position < 0; }
    // "Name pattern: <problem> (at character N)", N counted from 1, translated.
    QString message() const;
};

// One source's values, already cleaned (cleanValue), by PatternField. The title is the source's
// file name when the tags have none.
struct FieldValues {
    std::array<QString, kPatternFieldCount> values;
    QString& operator[](PatternField f) { return values[size_t(f)]; }
    const QString& operator[](PatternField f) const { return values[size_t(f)]; }
};

class NamePattern {
public:
    // Parses `text`; `check` (optional) receives the problem. A pattern with a problem expands
    // to nothing.
    static NamePattern parse(const QString& text, PatternCheck* check = nullptr);

    bool valid() const { return m_valid; }
    const QString& text() const { return m_text; }
    // The pattern filled in: parts separated by '/', each still to be cleaned (values hold no
    // '/'; cleanValue made sure). Empty parts are possible here.
    QString expand(const FieldValues& values) const;

    struct Node;
private:
    QString m_text;
    bool m_valid = false;
    std::shared_ptr<const std::vector<Node>> m_nodes;
};

// The check alone.
PatternCheck checkPattern(const QString& text);

} // namespace sw::naming

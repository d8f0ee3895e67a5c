#pragma once
// The neutral tag record: what one source carries, independent of the container it came from
// and of the one it goes to. Filled once per row by the reader, written by one writer per
// output container.
#include "tags/TagNotes.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <optional>

namespace sw::tags {

enum class Field {
    Title, Artist, Album, AlbumArtist,
    TrackNumber, TrackTotal, DiscNumber, DiscTotal,
    Date, Genre, Composer, Comment, Lyrics,
    ReplayGainTrackGain, ReplayGainTrackPeak, ReplayGainAlbumGain, ReplayGainAlbumPeak,
    MusicBrainzTrackId, MusicBrainzAlbumId, MusicBrainzArtistId, MusicBrainzAlbumArtistId,
    MusicBrainzReleaseGroupId,
    Compilation, ArtistSort, AlbumArtistSort, TitleSort, AlbumSort, OriginalDate, DiscSubtitle,
    Label, Isrc, Bpm, Conductor, Grouping, ReplayGainReferenceLoudness,
};

struct Picture {
    QByteArray data;      // the bytes as the source holds them, never re-encoded
    QString mimeType;     // "image/jpeg", "image/png", ...
    QString description;
};

// A text longer than this (in characters) is not copied: no player shows it, and a hostile file could make
// every writer copy it again.
inline constexpr qsizetype kMaxTextChars = 1024 * 1024;
// Pictures above this are not copied.
inline constexpr qsizetype kMaxPictureBytes = 16 * 1024 * 1024;

struct TagRecord {
    std::map<Field, QString> text;   // only non-empty values
    // Every other text field of the source, by its Vorbis-comment style name in upper case
    // ("MOOD", "CATALOGNUMBER", a TXXX description, an MP4 freeform or ASF attribute name).
    std::map<QString, QString> extra;
    std::optional<Picture> cover;    // the front cover (or the only picture)

    bool empty() const { return text.empty() && extra.empty() && !cover; }
    QString value(Field f) const
    {
        const auto it = text.find(f);
        return it == text.end() ? QString() : it->second;
    }
    // Stores a trimmed value; empty values are not stored.
    void set(Field f, const QString& value);
    // Stores an extra field under `name` in upper case unless the record has it already.
    void setExtra(const QString& name, const QString& value);
};

// Splits "3/12" into number and total (either may be missing); ignores what is not a number.
void setNumberPair(TagRecord& record, Field number, Field total, const QString& text);

// Drops what must not be copied (too long texts, a too large picture), noting each.
void applyLimits(TagRecord& record, TagNotes& notes);

} // namespace sw::tags

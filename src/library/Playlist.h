#pragma once
// The M3U8 playlist of one output folder: "<folder name>.m3u8" in the folder, UTF-8, one
// relative path per line in track order (disc, track, then file name).
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace sw::library {

struct PlaylistEntry {
    QString fileName;         // relative to the playlist's folder
    std::optional<int> disc;  // from the tags; none sorts as disc 1
    std::optional<int> track; // none sorts after the numbered tracks of its disc
};

// Sorts into track order: disc, track, then file name (natural order: "2" before "10").
void sortTrackOrder(std::vector<PlaylistEntry>& entries);

// The playlist's text for entries already in order: "#EXTM3U", then one line per entry. A name
// that cannot be a line (a line break in it) is left out; one that starts with '#' is written
// as "./#..." so no player takes it for a comment.
QByteArray playlistText(const std::vector<PlaylistEntry>& entries);

// "<folder>/<folder name>.m3u8".
QString playlistPathOf(const QString& folder);

enum class PlaylistWrite { Written, Unchanged, Failed, Empty };

// Disc and track numbers of one file, read from its tags.
using TrackNumbersReader = std::function<void(const QString& path, PlaylistEntry& entry)>;

// Writes the playlist of `folder`: every file in it whose extension is one of `extensions`
// (without the dot, matched without case) and every name of `alsoListed` that exists there,
// in track order. Written atomically, and only when its text differs from the playlist there
// now. Empty (nothing written) when the folder holds no such file.
PlaylistWrite writeFolderPlaylist(const QString& folder, const QStringList& extensions,
                                  const QStringList& alsoListed, const TrackNumbersReader& readNumbers);

} // namespace sw::library

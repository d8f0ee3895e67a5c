/*
 * Holds the one table that says under which name each tag field is stored in each format, and the
 * lookup of a single row. The ID3v2 writer walks the whole table and asks the record for each
 * row's value; the Vorbis comment and MP4 writers go the other way, from the fields a record has
 * to their rows through mappingOf. Neither function changes anything after the table is built, so
 * the rows are shared by all callers, and an edit to a row changes what those writers put into
 * files.
 */
#include "tags/TagMapping.h"

namespace sw::tags {

const std::vector<FieldMapping>& mappingTable()
{
    // Track and disc number and total share one ID3v2 frame ("3/12"), the disc pair one ASF
    // attribute and each pair one MP4 atom (trkn, disk); the writers join them.
    static const std::vector<FieldMapping> table{
        {Field::Title, "Title", 40140, "TITLE", "title", "TITLE", "TIT2", "Title", "INAM",
         "\251nam"},
        {Field::Artist, "Artist", 40141, "ARTIST", "artist", "ARTIST", "TPE1", "Author", "IART",
         "\251ART"},
        {Field::Album, "Album", 40142, "ALBUM", "album", "ALBUM", "TALB", "WM/AlbumTitle", "IPRD",
         "\251alb"},
        {Field::AlbumArtist, "Album artist", 40143, "ALBUMARTIST", "album_artist", "ALBUMARTIST",
         "TPE2", "WM/AlbumArtist", nullptr,
         "aART"},
        {Field::TrackNumber, "Track number", 40144, "TRACKNUMBER", "track", "TRACKNUMBER", "TRCK",
         "WM/TrackNumber", "ITRK",
         "trkn"},
        {Field::TrackTotal, "Track total", 40144, "TRACKTOTAL", "tracktotal", "TRACKTOTAL", "TRCK",
         "TotalTracks", nullptr,
         "trkn"},
        {Field::DiscNumber, "Disc number", 40145, "DISCNUMBER", "disc", "DISCNUMBER", "TPOS",
         "WM/PartOfSet", nullptr,
         "disk"},
        {Field::DiscTotal, "Disc total", 40145, "DISCTOTAL", "disctotal", "DISCTOTAL", "TPOS",
         "WM/PartOfSet", nullptr,
         "disk"},
        {Field::Date, "Date / year", 40146, "DATE", "date", "DATE", "TDRC", "WM/Year", "ICRD",
         "\251day"},
        {Field::Genre, "Genre", 40147, "GENRE", "genre", "GENRE", "TCON", "WM/Genre", "IGNR",
         "\251gen"},
        {Field::Composer, "Composer", 40148, "COMPOSER", "composer", "COMPOSER", "TCOM",
         "WM/Composer", nullptr,
         "\251wrt"},
        {Field::Comment, "Comment", 40149, "COMMENT", "comment", "COMMENT", "COMM", "Description",
         "ICMT",
         "\251cmt"},
        {Field::Lyrics, "Lyrics", 40150, "LYRICS", "lyrics", "LYRICS", "USLT", "WM/Lyrics", nullptr,
         "\251lyr"},
        {Field::ReplayGainTrackGain, "ReplayGain track gain", 40151, "REPLAYGAIN_TRACK_GAIN",
         "REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_GAIN", "TXXX:REPLAYGAIN_TRACK_GAIN",
         "replaygain_track_gain", nullptr,
         "----:com.apple.iTunes:replaygain_track_gain"},
        {Field::ReplayGainTrackPeak, "ReplayGain track peak", 40151, "REPLAYGAIN_TRACK_PEAK",
         "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_TRACK_PEAK", "TXXX:REPLAYGAIN_TRACK_PEAK",
         "replaygain_track_peak", nullptr,
         "----:com.apple.iTunes:replaygain_track_peak"},
        {Field::ReplayGainAlbumGain, "ReplayGain album gain", 40151, "REPLAYGAIN_ALBUM_GAIN",
         "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_GAIN", "TXXX:REPLAYGAIN_ALBUM_GAIN",
         "replaygain_album_gain", nullptr,
         "----:com.apple.iTunes:replaygain_album_gain"},
        {Field::ReplayGainAlbumPeak, "ReplayGain album peak", 40151, "REPLAYGAIN_ALBUM_PEAK",
         "REPLAYGAIN_ALBUM_PEAK", "REPLAYGAIN_ALBUM_PEAK", "TXXX:REPLAYGAIN_ALBUM_PEAK",
         "replaygain_album_peak", nullptr,
         "----:com.apple.iTunes:replaygain_album_peak"},
        {Field::MusicBrainzTrackId, "MusicBrainz recording id", 40152, "MUSICBRAINZ_TRACKID",
         "MUSICBRAINZ_TRACKID", "MUSICBRAINZ_TRACKID", "UFID:http://musicbrainz.org",
         "MusicBrainz/Track Id", nullptr,
         "----:com.apple.iTunes:MusicBrainz Track Id"},
        {Field::MusicBrainzAlbumId, "MusicBrainz release id", 40152, "MUSICBRAINZ_ALBUMID",
         "MusicBrainz Album Id", "MUSICBRAINZ_ALBUMID", "TXXX:MusicBrainz Album Id",
         "MusicBrainz/Album Id", nullptr,
         "----:com.apple.iTunes:MusicBrainz Album Id"},
        {Field::MusicBrainzArtistId, "MusicBrainz artist id", 40152, "MUSICBRAINZ_ARTISTID",
         "MusicBrainz Artist Id", "MUSICBRAINZ_ARTISTID", "TXXX:MusicBrainz Artist Id",
         "MusicBrainz/Artist Id", nullptr,
         "----:com.apple.iTunes:MusicBrainz Artist Id"},
        {Field::MusicBrainzAlbumArtistId, "MusicBrainz album artist id", 40152,
         "MUSICBRAINZ_ALBUMARTISTID", "MusicBrainz Album Artist Id", "MUSICBRAINZ_ALBUMARTISTID",
         "TXXX:MusicBrainz Album Artist Id", "MusicBrainz/Album Artist Id", nullptr,
         "----:com.apple.iTunes:MusicBrainz Album Artist Id"},
        {Field::MusicBrainzReleaseGroupId, "MusicBrainz release group id", 40152,
         "MUSICBRAINZ_RELEASEGROUPID", "MusicBrainz Release Group Id", "MUSICBRAINZ_RELEASEGROUPID",
         "TXXX:MusicBrainz Release Group Id", "MusicBrainz/Release Group Id", nullptr,
         "----:com.apple.iTunes:MusicBrainz Release Group Id"},
        // Fields with no message id of their own: a note names them by their Vorbis name.
        // Grouping goes into GRP1 and, for players that read only the older frame, TIT1.
        {Field::Compilation, "Compilation", -1, "COMPILATION", "compilation", "COMPILATION", "TCMP",
         "WM/IsCompilation", nullptr, "cpil"},
        {Field::ArtistSort, "Artist sort order", -1, "ARTISTSORT", "artist-sort", "ARTISTSORT",
         "TSOP", "WM/ArtistSortOrder", nullptr, "soar"},
        {Field::AlbumArtistSort, "Album artist sort order", -1, "ALBUMARTISTSORT",
         "album_artist-sort", "ALBUMARTISTSORT", "TSO2", "WM/AlbumArtistSortOrder", nullptr, "soaa"},
        {Field::TitleSort, "Title sort order", -1, "TITLESORT", "title-sort", "TITLESORT", "TSOT",
         "WM/TitleSortOrder", nullptr, "sonm"},
        {Field::AlbumSort, "Album sort order", -1, "ALBUMSORT", "album-sort", "ALBUMSORT", "TSOA",
         "WM/AlbumSortOrder", nullptr, "soal"},
        {Field::OriginalDate, "Original date", -1, "ORIGINALDATE", "originaldate", "ORIGINALDATE",
         "TDOR", "WM/OriginalReleaseYear", nullptr, "----:com.apple.iTunes:originaldate"},
        {Field::DiscSubtitle, "Disc subtitle", -1, "DISCSUBTITLE", "discsubtitle", "DISCSUBTITLE",
         "TSST", "WM/SetSubTitle", nullptr, "----:com.apple.iTunes:DISCSUBTITLE"},
        {Field::Label, "Label", -1, "LABEL", "publisher", "LABEL", "TPUB", "WM/Publisher", nullptr,
         "----:com.apple.iTunes:LABEL"},
        {Field::Isrc, "ISRC", -1, "ISRC", "isrc", "ISRC", "TSRC", "WM/ISRC", nullptr,
         "----:com.apple.iTunes:ISRC"},
        {Field::Bpm, "BPM", -1, "BPM", "TBPM", "BPM", "TBPM", "WM/BeatsPerMinute", nullptr, "tmpo"},
        {Field::Conductor, "Conductor", -1, "CONDUCTOR", "conductor", "CONDUCTOR", "TPE3",
         "WM/Conductor", nullptr, "----:com.apple.iTunes:CONDUCTOR"},
        {Field::Grouping, "Grouping", -1, "GROUPING", "grouping", "GROUPING", "GRP1",
         "WM/ContentGroupDescription", nullptr, "\251grp"},
        {Field::ReplayGainReferenceLoudness, "ReplayGain reference loudness", -1,
         "REPLAYGAIN_REFERENCE_LOUDNESS", "REPLAYGAIN_REFERENCE_LOUDNESS",
         "REPLAYGAIN_REFERENCE_LOUDNESS", "TXXX:REPLAYGAIN_REFERENCE_LOUDNESS",
         "replaygain_reference_loudness", nullptr, "----:com.apple.iTunes:replaygain_reference_loudness"},
    };
    // The table is built on the first call, and C++ guarantees that this happens once even when
    // threads arrive together. It lives until the program ends, so callers may keep references to
    // rows. Row order is also the order in which fillId3v2 adds its frames, Title first.
    return table;
}

// Returns the row itself, not a copy. Two fields may lead to the same name: TrackNumber and
// TrackTotal both give "trkn", so the MP4 writer sets the full pair for either one, and with 3 and
// 12 in the record the second write just repeats (3, 12).
const FieldMapping& mappingOf(Field field)
{
    // A linear search is enough for a few dozen rows and leaves their order free of the enum's.
    // The first match wins, so a field must have one row only: a second would be ignored here, yet
    // fillId3v2, which walks the table, would write the value again.
    for (const FieldMapping& m : mappingTable()) {
        if (m.field == field)
            return m;
    }
    // A reference has to refer to something, so the Title row stands in. A Field added without a
    // row would end up here, and its value would be written under the title's name, in Vorbis
    // comments replacing the real title. Add the row together with the enum value.
    return mappingTable().front();  // every Field has a row; not reached
}

} // namespace sw::tags

#pragma once
// One writer per output container; each opens the finished output with TagLib, writes the
// record by the mapping table and saves. False when the file could not be tagged (it is then
// left as the encoder wrote it, or as TagLib's failed save left its audio: TagLib rewrites
// only the tag area).
#include "tags/TagRecord.h"

#include <QString>

namespace TagLib::ID3v2 {
class Tag;
}

namespace sw::tags {

// ID3v2.4 (ID3v2.3 with `v23`, for players that read no other) + ID3v1.
bool writeMp3Tags(const QString& path, const TagRecord& record, bool v23 = false);
bool writeOggTags(const QString& path, const TagRecord& record);   // Vorbis comments
bool writeWavTags(const QString& path, const TagRecord& record);   // RIFF INFO + "ID3 " chunk
bool writeWmaTags(const QString& path, const TagRecord& record);   // ASF attributes
bool writeFlacTags(const QString& path, const TagRecord& record);  // Vorbis comments + PICTURE
bool writeOpusTags(const QString& path, const TagRecord& record);  // Vorbis comments
bool writeMp4Tags(const QString& path, const TagRecord& record);   // MP4 items, covr

// The ID3v2.4 frames of the record (UTF-8), shared by MP3 and WAV. With `v23`, fields whose
// frame ID3v2.3 lacks go into TXXX frames.
void fillId3v2(TagLib::ID3v2::Tag& tag, const TagRecord& record, bool v23 = false);

// A flag's text ("1", "true", "yes") as a boolean.
bool isTrue(const QString& value);

// Whether `name` can be a Vorbis comment's field name (printable ASCII but '=').
bool isVorbisFieldName(const QString& name);

// "3" or "3/12"; empty without a number.
QString numberPair(const TagRecord& record, Field number, Field total);

} // namespace sw::tags

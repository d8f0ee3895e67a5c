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

bool writeMp3Tags(const QString& path, const TagRecord& record);   // ID3v2.4 + ID3v1
bool writeOggTags(const QString& path, const TagRecord& record);   // Vorbis comments
bool writeWavTags(const QString& path, const TagRecord& record);   // RIFF INFO + "ID3 " chunk
bool writeWmaTags(const QString& path, const TagRecord& record);   // ASF attributes
bool writeFlacTags(const QString& path, const TagRecord& record);  // Vorbis comments + PICTURE
bool writeOpusTags(const QString& path, const TagRecord& record);  // Vorbis comments
bool writeMp4Tags(const QString& path, const TagRecord& record);   // MP4 items, covr

// The ID3v2.4 frames of the record (UTF-8), shared by MP3 and WAV.
void fillId3v2(TagLib::ID3v2::Tag& tag, const TagRecord& record);

// "3" or "3/12"; empty without a number.
QString numberPair(const TagRecord& record, Field number, Field total);

} // namespace sw::tags

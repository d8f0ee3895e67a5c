#pragma once
// Reads a source's tags into the neutral record, once per row: TagLib for every format it
// knows, FFmpeg's metadata for the rest, libcdio's CD-TEXT for a CD track (a drive, or an image
// with its cue sheet) and the cue sheet's own lines for a track of a cue sheet (a single-file
// album, and the REM DATE / REM GENRE libcdio skips). Never throws; what could not be read is noted.
#include "tags/TagRecord.h"

#include <QString>

namespace sw::tags {

TagRecord readTags(const QString& path, TagNotes& notes);

// The parts, for tests and for the CD track path.
bool readWithTagLib(const QString& path, TagRecord& record, bool& known);
bool readWithFfmpeg(const QString& path, TagRecord& record);
bool readCdText(const QString& path, TagRecord& record);

} // namespace sw::tags

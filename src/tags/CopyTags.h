#pragma once
// The step a row's conversion ends with: the source's tags (with the WMA panel's fields over
// them) written into the finished output. Runs on the worker thread after the encoder has
// closed the file; never touches the audio, never throws.
#include "tags/TagRecord.h"

#include <QString>
#include <array>

namespace sw::tags {

// Numbered as the output formats (optFileFormat).
enum class Container { Wav = 0, Wma = 1, Mp3 = 2, Ogg = 3, Flac = 4, Opus = 5, M4a = 6 };

struct CopyRequest {
    QString input;
    QString output;
    Container container = Container::Mp3;
    // Fields that replace the source's (the WMA panel's non-empty tags).
    std::map<Field, QString> overrides;
    // MP3: ID3v2.3 instead of ID3v2.4, for players that read no other.
    bool id3v23 = false;
};

// The WMA panel's txtWMATags(0..7) as overrides (Rating and Copyright are written by the
// encoder and have no field in the record).
std::map<Field, QString> wmaPanelOverrides(const std::array<QString, 8>& panelTags);

TagNotes copyTags(const CopyRequest& request);

} // namespace sw::tags

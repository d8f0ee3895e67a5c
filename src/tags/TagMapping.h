#pragma once
// The one mapping table: each field of the neutral record, where it is read from and where
// each output container keeps it. Help.html shows the same table; keep them together.
#include "tags/TagRecord.h"

#include <vector>

namespace sw::tags {

struct FieldMapping {
    Field field;
    const char* name;         // English name (Help.html)
    int noteLabel;            // message id of the name a note shows; -1: it shows `vorbis`
    const char* propertyKey;  // TagLib's format-neutral key (reading)
    const char* ffmpegKey;    // FFmpeg metadata key (reading where TagLib cannot)
    const char* vorbis;       // Vorbis comment (Ogg Vorbis, FLAC and Opus output)
    const char* id3v2;        // ID3v2.4 frame (MP3, the "id3 " chunk of WAV); "TXXX:desc", "UFID:owner";
                              // in an ID3v2.3 tag a frame it lacks becomes "TXXX:<vorbis>"
    const char* asf;          // ASF attribute (WMA output)
    const char* riffInfo;     // RIFF INFO chunk of WAV; nullptr: INFO has no such field
    const char* mp4;          // MP4 item of M4A output (Latin-1, "\251nam" is ©nam; "----:mean:name")
};

const std::vector<FieldMapping>& mappingTable();
const FieldMapping& mappingOf(Field field);

// Any other text field travels under its own name: a Vorbis comment, the ID3v2 frame TagLib
// knows for it or TXXX, the MP4 item TagLib knows or an iTunes freeform item, an ASF attribute.
//
// The cover picture: FLAC/Vorbis METADATA_BLOCK_PICTURE, ID3v2 APIC (front cover), MP4 covr,
// ASF WM/Picture, APEv2 "Cover Art (Front)".

} // namespace sw::tags

#pragma once
// Whether a source is copied as it is instead of converted: a source already in the output
// format (same codec, in that format's own kind of file), or, when lossy sources are never
// converted to another lossy format, a lossy source while the output format is lossy too.
#include <QString>

namespace sw::library {

struct CopyChoices {
    bool sameFormat = false;        // copy a source already in the output format
    bool neverLossyToLossy = false; // copy a lossy source when the output format is lossy
};

struct CopyDecision {
    enum class Kind {
        Convert,    // converted as usual
        SameFormat, // already in the output format: copied
        KeptLossy,  // lossy, in another lossy format: copied rather than losing more
    };
    Kind kind = Kind::Convert;
    QString extension;  // the copy's extension (without the dot); empty for Convert
    bool copies() const { return kind != Kind::Convert; }
};

// `codec`: the source's audio codec as the engine names it ("flac", "mp3", "vorbis", "opus",
// "aac", "pcm_s16le", "wmav2", ...; empty when it could not be told). `sourcePath`: its name (the
// extension tells the kind of file). `formatId`, `formatExtension`, `formatLossless`: the output
// format's registry entry. Only plain audio files are copied, never a video or a tracker module
// that happens to hold such a stream.
CopyDecision decideCopy(const QString& codec, const QString& sourcePath, const QString& formatId,
                        const QString& formatExtension, bool formatLossless, const CopyChoices& choices);

// True for the codecs decideCopy counts as lossy.
bool isLossyCodec(const QString& codec);

} // namespace sw::library

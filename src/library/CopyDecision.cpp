/*
 * Decides whether a source file can be copied unchanged instead of being encoded again. The file's
 * extension and codec must first agree on one row of a table of plain audio kinds; without such a
 * row the answer is to convert. The row's format id is then compared with the output format, and
 * the caller's two choices settle the rest, with the same-format rule tried before the lossy one.
 */
#include "library/CopyDecision.h"

#include <QFileInfo>

namespace sw::library {

namespace {

// One kind of plain audio file: its extensions, the codecs it holds, and the output format
// (registry id) it already is.
struct AudioKind {
    const char* formatId;
    std::initializer_list<const char*> extensions;
    // Receives the codec name as the caller gave it. The comparisons are case-sensitive, so names
    // must be in lower case.
    bool (*codecFits)(const QString& codec);
};

bool isPcm(const QString& c) { return c.startsWith(QLatin1String("pcm_")); }
bool isWma(const QString& c) { return c.startsWith(QLatin1String("wma")); }

const AudioKind kKinds[] = {
    {"flac", {"flac"}, [](const QString& c) { return c == QLatin1String("flac"); }},
    {"mp3", {"mp3"}, [](const QString& c) { return c == QLatin1String("mp3"); }},
    {"ogg", {"ogg", "oga"}, [](const QString& c) { return c == QLatin1String("vorbis"); }},
    {"opus", {"opus"}, [](const QString& c) { return c == QLatin1String("opus"); }},
    {"m4a", {"m4a", "aac"}, [](const QString& c) { return c == QLatin1String("aac"); }},
    {"wav", {"wav"}, isPcm},
    {"wma", {"wma"}, isWma},
};

const AudioKind* kindOf(const QString& extension, const QString& codec)
{
    for (const AudioKind& kind : kKinds) {
        bool extensionFits = false;
        for (const char* e : kind.extensions)
            extensionFits = extensionFits || extension == QLatin1String(e);
        // Both must fit the same row: an ".ogg" file holding opus matches neither the ogg row nor
        // the opus row and is converted.
        if (extensionFits && kind.codecFits(codec))
            return &kind;
    }
    return nullptr;
}

} // namespace

bool isLossyCodec(const QString& codec)
{
    static const char* const kLossy[] = {"mp3", "mp2", "vorbis", "opus", "aac", "wmav1", "wmav2", "wmapro",
                                         "wmavoice", "ac3", "eac3", "musepack7", "musepack8", "speex"};
    for (const char* lossy : kLossy)
        if (codec == QLatin1String(lossy))
            return true;
    return false;
}

CopyDecision decideCopy(const QString& codec, const QString& sourcePath, const QString& formatId,
                        const QString& formatExtension, bool formatLossless, const CopyChoices& choices)
{
    CopyDecision decision;
    // The table holds lower-case extensions, so "Song.MP3" has to become "mp3" before it can
    // match.
    const QString extension = QFileInfo(sourcePath).suffix().toLower();
    const AudioKind* kind = codec.isEmpty() ? nullptr : kindOf(extension, codec);
    if (!kind)
        return decision;
    // A source whose extension is the output format's keeps it; one of the format's other
    // extensions (".aac" beside ".m4a", ".oga") keeps its own, which names what it holds.
    const QString copyExtension = extension == formatExtension ? formatExtension : extension;
    if (choices.sameFormat && formatId == QLatin1String(kind->formatId)) {
        decision.kind = CopyDecision::Kind::SameFormat;
        decision.extension = copyExtension;
        return decision;
    }
    // With an mp3 source, ogg output gives KeptLossy and the copy stays "mp3", while flac output
    // is lossless and so converts.
    if (choices.neverLossyToLossy && !formatLossless && isLossyCodec(codec)) {
        // SameFormat is still possible here, when the sameFormat choice is off but the source
        // already is in the lossy output format.
        decision.kind = formatId == QLatin1String(kind->formatId) ? CopyDecision::Kind::SameFormat
                                                                  : CopyDecision::Kind::KeptLossy;
        decision.extension = extension;
        return decision;
    }
    return decision;
}

} // namespace sw::library

#pragma once
// What an output was made from: the source (its absolute path, size and modification time in
// nanoseconds), a hash of the source's audio, a hash of the options that shape the output's audio
// and format, a hash of the options that shape its tags, and a hash of the source's tags as they
// would be written. A run in update mode compares a record with the source and options of now
// to tell an output that is up to date from one that must be made again or only re-tagged.
#include "settings/OutputOptions.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace sw::mirror {

// A file's size and modification time as the file system gives them (no content is read); for a
// track of a cue sheet or disc image, those of the file that holds it.
struct FileFacts {
    bool exists = false;
    qint64 size = -1;
    qint64 mtimeNs = 0;
    bool operator==(const FileFacts&) const = default;
};
FileFacts factsOf(const QString& path);

struct OutputRecord {
    QString source;         // absolute path of the source
    qint64 size = -1;       // the source's size and modification time when the output was made
    qint64 mtimeNs = 0;
    QByteArray audioHash;   // audioHashOf(source)
    QByteArray optionsHash; // optionsHashOf(options)
    QByteArray tagOptionsHash; // tagOptionsHashOf(options)
    QByteArray tagsHash;    // tagsHashOf(source)

    // One line of printable ASCII: "1 <size> <mtime> <audio> <options> <tag options> <tags>
    // <percent-encoded source>"; the leading number is the version of the layout.
    QByteArray toText() const;
    static std::optional<OutputRecord> fromText(const QByteArray& text);
    bool operator==(const OutputRecord&) const = default;
};

// A hash of the source's audio: SHA-1 over the length of its audio data and the first and the
// last megabyte of it. Where the container says where the audio starts and ends (FLAC after its
// metadata blocks, MP3 between an ID3v2 tag and ID3v1/APE tags at its end, WAV's data chunk),
// the tags are left out, so a tag edit leaves this hash as it was; any other file is taken whole.
// Empty when the file cannot be read.
QByteArray audioHashOf(const QString& path);
// Where that audio lies in the file: [begin, end) in bytes; {0, 0} when it cannot be read.
struct ByteRange {
    qint64 begin = 0;
    qint64 end = 0;
};
ByteRange audioRangeOf(const QString& path);

// The audio and format options of the output: the format and its own settings. The output
// folder, names and run settings are not in it.
QByteArray optionsHashOf(const settings::OutputOptions& options);
// The options that decide the output's tags: whether tags are copied, the WMA panel's fields.
QByteArray tagOptionsHashOf(const settings::OutputOptions& options);
// The source's tags as the reader gives them (texts, extra fields, the cover's bytes).
QByteArray tagsHashOf(const QString& path);

// A complete record of `source` as it is now with these options.
OutputRecord recordOf(const QString& source, const FileFacts& facts, const settings::OutputOptions& options);

} // namespace sw::mirror

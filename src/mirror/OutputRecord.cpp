/*
 * Describes what an output was made from, as a record that can be stored as one line and compared
 * later. recordOf joins the caller's file facts with four hashes: audio, audio options, tag
 * options and tags. The audio hash rests on audioRegion, which recognises the container by its
 * first bytes and narrows the file to its audio; audioRangeOf gives out that same range. The
 * hashes depend on the exact bytes fed in, so changing a name, an order or a separator here makes
 * stored records differ from new ones.
 */
#include "mirror/OutputRecord.h"

#include "settings/FormatRegistry.h"
#include "tags/TagReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QList>

#include <cerrno>
#include <sys/stat.h>

namespace sw::mirror {

namespace {

// The most that is read from each end, so at most 2 MiB is hashed however long the audio is.
// Another value would change the hashes of long files.
constexpr qint64 kHashSpan = 1024 * 1024;

// Little-endian: the bytes 10 27 00 00 give 0x2710, which is 10000. Each byte passes through
// quint8 first, because a signed char of 0x80 or more would spread its sign over the higher bits.
// The caller makes sure that four bytes are there.
quint32 le32(const QByteArray& b, qsizetype at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
           | quint32(quint8(b[at + 3])) << 24;
}

// May return fewer bytes than asked near the end of the file, so callers check the size they got.
// A length of 0 gives an empty array, not an error.
QByteArray readAt(QFile& file, qint64 offset, qint64 length)
{
    if (offset < 0 || length <= 0 || !file.seek(offset))
        return {};
    return file.read(length);
}

// Half open: end is the first byte after the audio. The finders below fall back to {0, size}, the
// whole file, when the structure cannot be followed.
struct Region {
    qint64 begin = 0;
    qint64 end = 0;
};

// FLAC: "fLaC", then metadata blocks (a 4-byte header: last-block flag, type, 24-bit length).
Region flacRegion(QFile& file, qint64 size)
{
    qint64 pos = 4;
    // The limit on blocks bounds the work on a file whose headers never flag a last block.
    for (int blocks = 0; blocks < 100000 && pos + 4 <= size; ++blocks) {
        const QByteArray header = readAt(file, pos, 4);
        if (header.size() != 4)
            break;
        // The header 00 00 00 22 gives a length of 34, so from position 4 the next block starts at
        // 4 + 4 + 34 = 42.
        const qint64 length = qint64(quint8(header[1])) << 16 | qint64(quint8(header[2])) << 8 | quint8(header[3]);
        pos += 4 + length;
        // The high bit marks the last metadata block, and the audio starts right behind it. The
        // minimum keeps begin inside the file when the declared length runs past its end.
        if (quint8(header[0]) & 0x80)
            return {std::min(pos, size), size};
    }
    return {0, size};
}

// MP3: an ID3v2 tag at the start (its size is four 7-bit bytes, plus a footer when flagged), an
// ID3v1 tag ("TAG", 128 bytes) and an APE tag ("APETAGEX" footer) at the end.
Region mp3Region(QFile& file, qint64 size, const QByteArray& head)
{
    Region region{0, size};
    if (head.startsWith("ID3") && head.size() >= 10) {
        // Each byte carries seven bits: 00 00 02 01 is 2 * 128 + 1 = 257. With the 10-byte header
        // the audio begins at 267, or at 277 when the flag announces a footer.
        const qint64 tag = qint64(quint8(head[6]) & 0x7f) << 21 | qint64(quint8(head[7]) & 0x7f) << 14
                           | qint64(quint8(head[8]) & 0x7f) << 7 | qint64(quint8(head[9]) & 0x7f);
        region.begin = std::min(size, 10 + tag + ((quint8(head[5]) & 0x10) ? 10 : 0));
    }
    // The ID3v1 tag is the very last thing in the file, so it is cut first; the APE footer is then
    // looked for at the new end.
    if (region.end - region.begin >= 128 && readAt(file, region.end - 128, 3) == "TAG")
        region.end -= 128;
    if (region.end - region.begin >= 32) {
        const QByteArray footer = readAt(file, region.end - 32, 32);
        if (footer.size() == 32 && footer.startsWith("APETAGEX")) {
            // The stored size covers the items and the footer but not the optional header, hence
            // the 32 added below. A size larger than what is left cannot be right and cuts
            // nothing.
            qint64 tag = le32(footer, 12);
            if (le32(footer, 20) & 0x80000000u)
                tag += 32;  // the header in front of the items
            if (tag <= region.end - region.begin)
                region.end -= tag;
        }
    }
    return region;
}

// WAV: RIFF chunks; the audio is the "data" chunk.
Region wavRegion(QFile& file, qint64 size)
{
    // The first chunk follows "RIFF", a 4-byte size and "WAVE".
    qint64 pos = 12;
    while (pos + 8 <= size) {
        const QByteArray header = readAt(file, pos, 8);
        if (header.size() != 8)
            break;
        // Held in 64 bits, so a length close to 4 GiB cannot wrap the position.
        const qint64 length = le32(header, 4);
        if (header.startsWith("data"))
            return {pos + 8, std::min(size, pos + 8 + length)};
        // Chunks are padded to an even length: one of 16 bytes moves on by 24, one of 5 bytes by 8
        // + 5 + 1 = 14. Without the padding byte every later header would be read one byte off.
        pos += 8 + length + (length & 1);
    }
    return {0, size};
}

Region audioRegion(QFile& file, qint64 size)
{
    const QByteArray head = readAt(file, 0, 12);
    if (head.startsWith("fLaC"))
        return flacRegion(file, size);
    // The second test finds the eleven set bits that begin an MPEG audio frame, so an MP3 without
    // a leading ID3v2 tag is recognised too.
    if (head.startsWith("ID3") || (head.size() >= 2 && quint8(head[0]) == 0xff && (quint8(head[1]) & 0xe0) == 0xe0))
        return mp3Region(file, size, head);
    if (head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE")
        return wavRegion(file, size);
    return {0, size};
}

QByteArray hex(QCryptographicHash& hash)
{
    return hash.result().toHex();
}

// Accepts what toText writes: lower-case hex digits, or "-" for an empty hash. An empty field
// means a damaged line.
bool hashField(const QByteArray& field)
{
    if (field.isEmpty() || field.size() > 128)
        return false;
    for (char c : field)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-'))
            return false;
    return true;
}

} // namespace

FileFacts factsOf(const QString& path)
{
    struct stat st {};
    QByteArray name = QFile::encodeName(path);
    // A track inside a cue sheet or disc image ("<dir>/album.cue/Track03.cda") goes by the file
    // that holds it.
    if (::stat(name.constData(), &st) != 0 && errno == ENOTDIR) {
        // ENOTDIR says that a parent in the path is a file. One level is cut, so
        // "/m/album.cue/Track03.cda" is looked up as "/m/album.cue"; if that fails as well, the
        // facts say the file does not exist.
        const qsizetype slash = name.lastIndexOf('/');
        name.truncate(slash > 0 ? slash : 0);
        if (name.isEmpty() || ::stat(name.constData(), &st) != 0)
            return {};
    }
    if (!S_ISREG(st.st_mode))
        return {};
    return {true, qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Fields are split at spaces again, so none may be empty or contain one: an empty hash becomes
// "-", and a source "/a b.flac" is written as "/a%20b.flac".
QByteArray OutputRecord::toText() const
{
    const auto field = [](const QByteArray& h) { return h.isEmpty() ? QByteArray("-") : h; };
    return "1 " + QByteArray::number(size) + ' ' + QByteArray::number(mtimeNs) + ' ' + field(audioHash) + ' '
           + field(optionsHash) + ' ' + field(tagOptionsHash) + ' ' + field(tagsHash) + ' '
           + source.toUtf8().toPercentEncoding("/");
}

// Returns a complete record or none. The eight fields are the layout version, size, time, four
// hashes and the source; a doubled space inside the line adds an empty field and fails the count.
std::optional<OutputRecord> OutputRecord::fromText(const QByteArray& text)
{
    const QList<QByteArray> f = text.trimmed().split(' ');
    if (f.size() != 8 || f[0] != "1")
        return std::nullopt;
    OutputRecord r;
    bool sizeOk = false;
    bool timeOk = false;
    r.size = f[1].toLongLong(&sizeOk);
    r.mtimeNs = f[2].toLongLong(&timeOk);
    // A record made from facts of a missing file has size -1 and is refused here. A negative time
    // is allowed, as it stands for a date before 1970.
    if (!sizeOk || !timeOk || r.size < 0)
        return std::nullopt;
    for (int i = 3; i <= 6; ++i)
        if (!hashField(f[i]))
            return std::nullopt;
    const auto hashOf = [](const QByteArray& h) { return h == "-" ? QByteArray() : h; };
    r.audioHash = hashOf(f[3]);
    r.optionsHash = hashOf(f[4]);
    r.tagOptionsHash = hashOf(f[5]);
    r.tagsHash = hashOf(f[6]);
    r.source = QString::fromUtf8(QByteArray::fromPercentEncoding(f[7]));
    if (!r.source.startsWith(QLatin1Char('/')))
        return std::nullopt;
    return r;
}

QByteArray audioHashOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    const Region region = audioRegion(file, size);
    const qint64 length = std::max<qint64>(0, region.end - region.begin);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The length goes in because the middle of long audio is not read: two files alike in their
    // first and last megabyte still differ when their lengths do.
    hash.addData(QByteArray::number(length));
    hash.addData(QByteArrayView("|"));
    const qint64 first = std::min(length, kHashSpan);
    const QByteArray head = readAt(file, region.begin, first);
    // A short read gives an empty hash, which decide takes as changed audio, rather than a hash of
    // partial data.
    if (head.size() != first)
        return {};
    hash.addData(head);
    if (length > kHashSpan) {
        // Keeps the tail from overlapping the head. For 1.5 MiB of audio it starts 1 MiB in and
        // covers the remaining half; for 10 MiB it starts 9 MiB in.
        const qint64 tailStart = std::max(region.begin + first, region.end - kHashSpan);
        const QByteArray tail = readAt(file, tailStart, region.end - tailStart);
        if (tail.size() != region.end - tailStart)
            return {};
        hash.addData(tail);
    }
    return hex(hash);
}

QByteArray optionsHashOf(const settings::OutputOptions& o)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const settings::OutputFormat* format = settings::formatAt(o.optFileFormat);
    hash.addData(QByteArray("format=") + (format ? format->id : "none") + '\n');
    if (format) {
        for (const settings::StoredSetting& s : format->settings) {
            // A setting points to its member in OutputOptions either as a flag or as a number, and
            // its kind tells which of the two pointers to follow.
            const bool flag = s.kind == settings::StoredSetting::Kind::Option
                              || s.kind == settings::StoredSetting::Kind::Check;
            const int value = flag ? int(o.*s.flag) : o.*s.number;
            hash.addData(QByteArray(s.name) + '=' + QByteArray::number(value) + '\n');
        }
    }
    // The output ceilings change the audio too; none set leaves the hash as it always was.
    const std::pair<const char*, int> ceilings[] = {
        {"cmbMaxRate", o.cmbMaxRate}, {"cmbMaxBits", o.cmbMaxBits}, {"cmbChannels", o.cmbChannels}};
    for (const auto& [name, value] : ceilings)
        if (value != 0)
            hash.addData(QByteArray(name) + '=' + QByteArray::number(value) + '\n');
    // So does normalisation, with its target.
    if (o.cmbNormalize != 0)
        hash.addData("cmbNormalize=" + QByteArray::number(o.cmbNormalize) + " spnNormalizeLufs="
                     + QByteArray::number(o.spnNormalizeLufs) + '\n');
    return hex(hash);
}

QByteArray tagOptionsHashOf(const settings::OutputOptions& o)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray("copy=") + (o.chkCopyTags ? "1" : "0") + '\n');
    const settings::OutputFormat* format = settings::formatAt(o.optFileFormat);
    // The WMA texts count only while they are switched on and the chosen format uses that
    // container, so editing them does not cause re-tagging of other formats.
    if (o.chkWMAFileTags && format && format->tags == settings::TagContainer::Wma)
        for (const QString& text : o.txtWMATags)
            hash.addData(text.toUtf8() + '\n');
    return hex(hash);
}

QByteArray tagsHashOf(const QString& path)
{
    tags::TagNotes notes;
    const tags::TagRecord record = tags::readTags(path, notes);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // The zero byte ends each entry, so text moved from one value to the next changes the hash.
    // Fields go in by their enum number; renumbering the enum would change the hashes of tagged
    // files. With no tags at all the result is still a full hash, not an empty one.
    for (const auto& [field, value] : record.text)
        hash.addData(QByteArray::number(int(field)) + '=' + value.toUtf8() + '\0');
    for (const auto& [name, value] : record.extra)
        hash.addData(name.toUtf8() + '=' + value.toUtf8() + '\0');
    if (record.cover) {
        hash.addData(QByteArray("cover=") + record.cover->mimeType.toUtf8() + '\0');
        hash.addData(record.cover->data);
    }
    return hex(hash);
}

ByteRange audioRangeOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const Region region = audioRegion(file, file.size());
    // end is raised to begin if it lies below, so a caller can subtract the two without getting a
    // negative length.
    return {region.begin, std::max(region.begin, region.end)};
}

// The facts come from the caller and are not read again here, while both source hashes read the
// file now; facts taken much earlier could describe an older state than the hashes do.
OutputRecord recordOf(const QString& source, const FileFacts& facts, const settings::OutputOptions& options)
{
    OutputRecord r;
    r.source = source;
    r.size = facts.size;
    r.mtimeNs = facts.mtimeNs;
    r.audioHash = audioHashOf(source);
    r.optionsHash = optionsHashOf(options);
    r.tagOptionsHash = tagOptionsHashOf(options);
    r.tagsHash = tagsHashOf(source);
    return r;
}

} // namespace sw::mirror

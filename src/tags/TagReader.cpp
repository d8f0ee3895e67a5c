/*
 * Fills one neutral TagRecord from a media file or a CD track path, whatever library has to supply
 * the values. readTags picks the route: a CD track gathers from CD-TEXT, then the cue sheet, then
 * the album's audio file, while other paths go to TagLib first and to FFmpeg if TagLib gave
 * nothing. The TagLib route reads the neutral property map first, then lets format-specific passes
 * fill the fields still absent, and takes the picture last. Which key feeds which field comes from
 * the mapping table, and names outside it become extras unless they describe the source's
 * encoding. Earlier sources outrank later ones for the mapped fields, so the order of the calls
 * decides which value wins.
 */
#include "tags/TagReader.h"

#include "engine/CdTrack.h"
#include "engine/CueSheet.h"
#include "tags/TagMapping.h"

#include <QFile>
#include <QStringDecoder>
#include <mutex>

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/aifffile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/speexfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

extern "C" {
#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <exception>

namespace sw::tags {

namespace {

// toCString(true) asks for UTF-8 and returns a pointer into the TagLib string, so the text is
// copied into a QString at once.
QString qs(const TagLib::String& s)
{
    return QString::fromUtf8(s.toCString(true));
}

// Makes a deep copy, so picture bytes outlive the TagLib file they came from.
QByteArray qb(const TagLib::ByteVector& v)
{
    return QByteArray(v.data(), static_cast<qsizetype>(v.size()));
}

// Keeps the front cover, or failing that the first picture the file holds.
void offerPicture(TagRecord& record, bool& haveFront, bool front, QByteArray data,
                  const QString& mime, const QString& description)
{
    // The first picture with data is taken whatever its type, a later one replaces it only if it
    // is a front cover, and after a front cover nothing is taken. With back, front, front in that
    // order, the second one stays. The caller must pass the same haveFront for all pictures of a
    // file, or a later front cover would replace an earlier one.
    if (data.isEmpty() || haveFront || (record.cover && !front))
        return;
    record.cover = Picture{std::move(data), mime, description};
    haveFront = front;
}

// Names whose value describes how the source was encoded or laid out, not the music: they would
// be wrong on an output this program encodes.
bool notCarried(const QString& key)
{
    // Track and disc numbers are listed too: they are read as fields through setNumberPair and
    // must not appear a second time as extras.
    static const QStringList names{
        QStringLiteral("ENCODER"), QStringLiteral("ENCODING"), QStringLiteral("ENCODERSETTINGS"),
        QStringLiteral("ENCODER_OPTIONS"), QStringLiteral("LENGTH"), QStringLiteral("ITUNSMPB"),
        QStringLiteral("ITUNNORM"), QStringLiteral("ITUNPGAP"), QStringLiteral("COMMENT:ITUNSMPB"),
        QStringLiteral("COMMENT:ITUNNORM"), QStringLiteral("COMMENT:ITUNPGAP"),
        QStringLiteral("COMMENT:ID3V1 COMMENT"), QStringLiteral("TRACKNUMBER"),
        QStringLiteral("DISCNUMBER"), QStringLiteral("TRACKTOTAL"), QStringLiteral("DISCTOTAL"),
        QStringLiteral("TOTALTRACKS"), QStringLiteral("TOTALDISCS"), QStringLiteral("WAVEFORMATEXTENSIBLE_CHANNEL_MASK"),
    };
    // The key is upper-cased before the lookup, so new entries in the list must be in upper case
    // to match.
    return names.contains(key.toUpper());
}

// Every key the mapping table reads a field from.
bool mappedKey(const QString& key)
{
    // Compares only TagLib's neutral keys. Callers that meet FFmpeg or MP4 names test those
    // columns of the table themselves.
    for (const FieldMapping& m : mappingTable()) {
        if (key.compare(QLatin1String(m.propertyKey), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Several values of one key become one text: "Ann" and "Bob" give "Ann; Bob". An empty list gives
// an empty string.
QString joined(const TagLib::StringList& list)
{
    QStringList values;
    for (const TagLib::String& s : list)
        values << qs(s);
    return values.join(QStringLiteral("; "));
}

// Works in three steps: the mapped fields, then substitutes for the ones still absent, then
// everything left over as extras. The two "used" flags carry the result of the second step into
// the third, so that a value already moved into a field is not repeated as an extra.
void fromPropertyMap(const TagLib::PropertyMap& map, TagRecord& record, bool mp4 = false)
{
    // A missing key and a key with no values both come back as an empty string, so the code below
    // need not tell them apart.
    const auto get = [&map](const char* key) -> QString {
        const auto it = map.find(key);
        if (it == map.end() || it->second.isEmpty())
            return QString();
        return joined(it->second);
    };
    for (const FieldMapping& m : mappingTable()) {
        // These values may hold a number and a total together, as in "3/12", so they go through
        // setNumberPair below, which is given both fields.
        if (m.field == Field::TrackNumber || m.field == Field::DiscNumber)
            continue;
        record.set(m.field, get(m.propertyKey));
    }
    setNumberPair(record, Field::TrackNumber, Field::TrackTotal, get("TRACKNUMBER"));
    setNumberPair(record, Field::DiscNumber, Field::DiscTotal, get("DISCNUMBER"));
    // The alternative name is asked only when neither the table's key nor the number itself
    // supplied a total.
    if (!record.text.count(Field::TrackTotal))
        record.set(Field::TrackTotal, get("TOTALTRACKS"));
    if (!record.text.count(Field::DiscTotal))
        record.set(Field::DiscTotal, get("TOTALDISCS"));
    bool descriptionUsed = false;
    // DESCRIPTION stands in for a comment only when there is none. With a comment present the flag
    // stays false, and DESCRIPTION is treated in the last loop like any other name.
    if (!record.text.count(Field::Comment)) {
        record.set(Field::Comment, get("DESCRIPTION"));
        descriptionUsed = true;
    }
    // TagLib names ID3v2's TIT1 "WORK"; most taggers write the grouping there.
    const QString work = get("WORK");
    bool workUsed = false;
    // With no grouping, WORK "Suite" becomes the grouping. If both say "Suite", the second copy is
    // dropped. If the grouping is "Live", it stays, and WORK is left to the loop below.
    if (!work.isEmpty() && (record.value(Field::Grouping).isEmpty() || record.value(Field::Grouping) == work)) {
        record.set(Field::Grouping, work);
        workUsed = true;
    }
    for (const auto& [key, values] : map) {
        const QString name = qs(key);
        // PropertyMap keeps its keys in upper case, so the plain comparisons with DESCRIPTION,
        // WORK and ENCODEDBY are enough.
        if (mappedKey(name) || notCarried(name) || (descriptionUsed && name == QLatin1String("DESCRIPTION"))
            || (workUsed && name == QLatin1String("WORK")))
            continue;
        // MP4's encoding tool (©too) comes out as ENCODEDBY: the source's encoder again.
        if (mp4 && name == QLatin1String("ENCODEDBY"))
            continue;
        record.setExtra(name, joined(values));
    }
}

// The pictures still belong to the TagLib file; qb and qs copy what the record keeps. The front
// flag comes from the caller, so a front cover found in one tag also holds against the next tag of
// the same file.
void picturesFromXiph(const TagLib::List<TagLib::FLAC::Picture*>& list, TagRecord& record, bool& front)
{
    for (const TagLib::FLAC::Picture* p : list)
        offerPicture(record, front, p->type() == TagLib::FLAC::Picture::FrontCover, qb(p->data()),
                     qs(p->mimeType()), qs(p->description()));
}

void picturesFromId3v2(const TagLib::ID3v2::Tag* tag, TagRecord& record, bool& front)
{
    if (!tag)
        return;
    for (const TagLib::ID3v2::Frame* f : tag->frameList("APIC")) {
        // frameList returns base-class pointers, and a frame TagLib could not parse as a picture
        // is of another class. The cast yields null for it and it is skipped.
        const auto* p = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(f);
        if (p)
            offerPicture(record, front, p->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover,
                         qb(p->picture()), qs(p->mimeType()), qs(p->description()));
    }
}

void picturesFromApe(const TagLib::APE::Tag* tag, TagRecord& record, bool& front)
{
    if (!tag)
        return;
    const auto& items = tag->itemListMap();
    // TagLib keys the APE item map in upper case, so this spelling finds the item however the file
    // writes it.
    const auto it = items.find("COVER ART (FRONT)");
    if (it == items.end() || it->second.type() != TagLib::APE::Item::Binary)
        return;
    // "<file name>\0<image bytes>"
    const TagLib::ByteVector v = it->second.binaryData();
    // For "cover.jpg" the zero byte is at index 9, so the image starts at 10. Without a zero byte
    // the start of the image is unknown and the item is ignored.
    const int nul = v.find('\0');
    if (nul < 0)
        return;
    const QByteArray data = qb(v.mid(static_cast<unsigned>(nul) + 1));
    // The item carries no MIME type, so the PNG signature decides and everything else is labelled
    // JPEG. The escape ends before "P" because P is not a hexadecimal digit.
    const QString mime = data.startsWith("\x89PNG") ? QStringLiteral("image/png") : QStringLiteral("image/jpeg");
    offerPicture(record, front, true, data, mime, QString());
}

// Asks the file for its concrete class, because each format keeps pictures in another place.
// Within a branch the order is the precedence: the first front cover wins, so a FLAC file's own
// picture blocks come before its Vorbis comment and its ID3v2 tag, and in an MP3 the ID3v2 tag
// comes before the APE tag.
void picturesFromFile(TagLib::File* file, TagRecord& record)
{
    // Shared by all the calls below, so that a front cover from one tag is not replaced by one
    // from another tag of the file.
    bool front = false;
    using namespace TagLib;
    if (auto* f = dynamic_cast<FLAC::File*>(file)) {
        picturesFromXiph(f->pictureList(), record, front);
        if (f->hasXiphComment())
            picturesFromXiph(f->xiphComment()->pictureList(), record, front);
        if (f->hasID3v2Tag())
            picturesFromId3v2(f->ID3v2Tag(), record, front);
    } else if (auto* f = dynamic_cast<Ogg::File*>(file)) {
        // One branch serves the Ogg formats alike, since their file classes derive from Ogg::File
        // and the pictures sit in the Vorbis comment.
        if (auto* x = dynamic_cast<Ogg::XiphComment*>(f->tag()))
            picturesFromXiph(x->pictureList(), record, front);
    } else if (auto* f = dynamic_cast<MPEG::File*>(file)) {
        if (f->hasID3v2Tag())
            picturesFromId3v2(f->ID3v2Tag(), record, front);
        if (f->hasAPETag())
            picturesFromApe(f->APETag(), record, front);
    } else if (auto* f = dynamic_cast<RIFF::WAV::File*>(file)) {
        if (f->hasID3v2Tag())
            picturesFromId3v2(f->ID3v2Tag(), record, front);
    } else if (auto* f = dynamic_cast<RIFF::AIFF::File*>(file)) {
        if (f->hasID3v2Tag())
            picturesFromId3v2(f->tag(), record, front);
    } else if (auto* f = dynamic_cast<MP4::File*>(file)) {
        if (f->hasMP4Tag() && f->tag()->contains("covr")) {
            for (const MP4::CoverArt& c : f->tag()->item("covr").toCoverArtList()) {
                QString mime = QStringLiteral("image/jpeg");
                if (c.format() == MP4::CoverArt::PNG)
                    mime = QStringLiteral("image/png");
                else if (c.format() == MP4::CoverArt::BMP)
                    mime = QStringLiteral("image/bmp");
                else if (c.format() == MP4::CoverArt::GIF)
                    mime = QStringLiteral("image/gif");
                // MP4 cover items have no picture type, so each is offered as a front cover, which
                // makes the first one with data win.
                offerPicture(record, front, true, qb(c.data()), mime, QString());
            }
        }
    } else if (auto* f = dynamic_cast<ASF::File*>(file)) {
        const auto& attrs = f->tag()->attributeListMap();
        const auto it = attrs.find("WM/Picture");
        if (it != attrs.end()) {
            for (const ASF::Attribute& a : it->second) {
                const ASF::Picture p = a.toPicture();
                // An attribute of this name whose bytes do not parse as a picture gives an invalid
                // object and is passed over.
                if (p.isValid())
                    offerPicture(record, front, p.type() == ASF::Picture::FrontCover, qb(p.picture()),
                                 qs(p.mimeType()), qs(p.description()));
            }
        }
    } else if (auto* f = dynamic_cast<APE::File*>(file)) {
        if (f->hasAPETag())
            picturesFromApe(f->APETag(), record, front);
    } else if (auto* f = dynamic_cast<WavPack::File*>(file)) {
        if (f->hasAPETag())
            picturesFromApe(f->APETag(), record, front);
    } else if (auto* f = dynamic_cast<MPC::File*>(file)) {
        if (f->hasAPETag())
            picturesFromApe(f->APETag(), record, front);
    }
}

// ASF attributes TagLib's neutral keys leave out (ReplayGain, the track total) are read by the
// names the mapping table writes them under.
void asfExtras(TagLib::ASF::File& file, TagRecord& record)
{
    // Runs after fromPropertyMap and goes over the attributes twice: first by the table's ASF
    // names for the fields still absent, then over all attributes to catch other spellings and
    // collect the extras.
    const auto& attrs = file.tag()->attributeListMap();
    // ASF values are typed, so numbers and booleans are turned into text here. Binary and GUID
    // values have no text form and give an empty string.
    const auto value = [](const TagLib::ASF::Attribute& a) -> QString {
        switch (a.type()) {
        case TagLib::ASF::Attribute::UnicodeType: return qs(a.toString());
        case TagLib::ASF::Attribute::DWordType: return QString::number(a.toUInt());
        case TagLib::ASF::Attribute::QWordType: return QString::number(a.toULongLong());
        case TagLib::ASF::Attribute::WordType: return QString::number(a.toUShort());
        case TagLib::ASF::Attribute::BoolType: return a.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        default: return QString();
        }
    };
    // Only the first value of a repeated attribute is used.
    const auto text = [&attrs, &value](const char* key) -> QString {
        const auto it = attrs.find(key);
        if (it == attrs.end() || it->second.isEmpty())
            return QString();
        return value(it->second.front());
    };
    for (const FieldMapping& m : mappingTable()) {
        // A field the property map already filled is left alone. The disc fields wait for the call
        // after the loop, because "WM/PartOfSet" can hold both, as in "1/2".
        if (record.text.count(m.field) || m.field == Field::DiscNumber || m.field == Field::DiscTotal)
            continue;
        record.set(m.field, text(m.asf));
    }
    if (!record.text.count(Field::DiscNumber))
        setNumberPair(record, Field::DiscNumber, Field::DiscTotal, text("WM/PartOfSet"));

    // Attributes of other names: FFmpeg writes its own metadata names ("date", "track", ...),
    // other programs their own. "WM/" names TagLib does not translate are the encoder's.
    for (const auto& [key, list] : attrs) {
        const QString name = qs(key);
        if (list.isEmpty() || name.startsWith(QLatin1String("WM/"), Qt::CaseInsensitive)
            || name.startsWith(QLatin1String("MusicBrainz/"), Qt::CaseInsensitive))
            continue;
        // A name that matches the table counts as known even if its field is already filled, so
        // that a second spelling of the same field does not turn up as an extra. The track and
        // disc numbers are only marked here, as their values may need splitting.
        bool known = false;
        for (const FieldMapping& m : mappingTable()) {
            if (name == QLatin1String(m.asf) || name.compare(QLatin1String(m.ffmpegKey), Qt::CaseInsensitive) == 0) {
                known = true;
                if (record.value(m.field).isEmpty() && m.field != Field::TrackNumber && m.field != Field::DiscNumber)
                    record.set(m.field, value(list.front()));
                break;
            }
        }
        // FFmpeg's names for the two number pairs are handled apart from the table loop. A number
        // that was already read is not replaced.
        if (name.compare(QLatin1String("track"), Qt::CaseInsensitive) == 0) {
            known = true;
            if (record.value(Field::TrackNumber).isEmpty())
                setNumberPair(record, Field::TrackNumber, Field::TrackTotal, value(list.front()));
        } else if (name.compare(QLatin1String("disc"), Qt::CaseInsensitive) == 0) {
            known = true;
            if (record.value(Field::DiscNumber).isEmpty())
                setNumberPair(record, Field::DiscNumber, Field::DiscTotal, value(list.front()));
        }
        // Names listed here are kept out of the extras in any letter case. The list matters only
        // for attributes the table loop did not recognise.
        static const QStringList internal{
            QStringLiteral("IsVBR"), QStringLiteral("DeviceConformanceTemplate"),
            QStringLiteral("WMFSDKVersion"), QStringLiteral("WMFSDKNeeded"), QStringLiteral("Title"),
            QStringLiteral("Author"), QStringLiteral("Description"), QStringLiteral("Copyright"),
            QStringLiteral("Rating"), QStringLiteral("TotalTracks"), QStringLiteral("Buffer Average"),
            QStringLiteral("VBR Peak"), QStringLiteral("ASIN"),
        };
        if (!known && !internal.contains(name, Qt::CaseInsensitive) && !notCarried(name)
            && name.compare(QLatin1String("encoder"), Qt::CaseInsensitive) != 0)
            record.setExtra(name, value(list.front()));
    }
}

// MP4 freeform items TagLib's neutral keys leave out (ReplayGain) are read by the names the
// mapping table writes them under, in any case (taggers write "replaygain_track_gain" and
// "REPLAYGAIN_TRACK_GAIN" alike).
void mp4Extras(TagLib::MP4::File& file, TagRecord& record)
{
    if (!file.hasMP4Tag())
        return;
    const TagLib::MP4::ItemMap& items = file.tag()->itemMap();
    for (const FieldMapping& m : mappingTable()) {
        // Looks only for fields still absent whose MP4 place is a freeform item; those are the
        // names that start with "----:".
        if (record.text.count(m.field) || !QByteArray(m.mp4).startsWith("----:"))
            continue;
        // The item map's own lookup is case-sensitive, so the whole map is scanned with a
        // comparison that ignores case. The first matching item ends the search.
        for (const auto& [key, item] : items) {
            if (QString::fromLatin1(key.toCString()).compare(QLatin1String(m.mp4), Qt::CaseInsensitive) != 0)
                continue;
            const TagLib::StringList list = item.toStringList();
            if (!list.isEmpty())
                record.set(m.field, qs(list.front()));
            break;
        }
    }
    // Freeform iTunes items TagLib has no name for (it knows LABEL, ISRC, ...).
    const QString prefix = QStringLiteral("----:com.apple.iTunes:");
    // The name is what follows the prefix: "----:com.apple.iTunes:MOOD" gives "MOOD". Items with
    // another owner in their name are not taken as extras here.
    for (const auto& [key, item] : items) {
        const QString k = qs(key);
        if (!k.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString name = k.mid(prefix.size());
        // A name counts as mapped if the table has it either as a neutral key or as a complete MP4
        // item name, since the two can be spelled differently.
        bool mapped = mappedKey(name);
        for (const FieldMapping& m : mappingTable())
            mapped = mapped || k.compare(QLatin1String(m.mp4), Qt::CaseInsensitive) == 0;
        // The test on extra keeps a value that the property map has already delivered under this
        // name.
        if (mapped || notCarried(name) || record.extra.count(name.toUpper()))
            continue;
        const TagLib::StringList list = item.toStringList();
        if (!list.isEmpty())
            record.setExtra(name, joined(list));
    }
}

// ID3v2 frames TagLib's neutral keys leave out (TSST) are read by their frame id.
void id3v2Extras(const TagLib::ID3v2::Tag* tag, TagRecord& record)
{
    if (!tag)
        return;
    for (const FieldMapping& m : mappingTable()) {
        const QByteArray id(m.id3v2);
        // Only plain text frames pass, those with a four-letter id starting with T. "TSST" does;
        // "TXXX:desc" and "UFID:owner" are longer than four characters and do not.
        if (id.size() != 4 || !id.startsWith('T') || record.text.count(m.field))
            continue;
        const TagLib::ID3v2::FrameList frames = tag->frameList(TagLib::ByteVector(id.constData(), 4));
        if (!frames.isEmpty())
            record.set(m.field, qs(frames.front()->toString()));
    }
}

// With no flags av_dict_get compares the whole key and ignores case. A missing entry gives an
// empty string, and the value is copied out of the dictionary.
QString ffmpegValue(AVDictionary* dict, const char* key)
{
    const AVDictionaryEntry* e = av_dict_get(dict, key, nullptr, 0);
    return e && e->value ? QString::fromUtf8(e->value) : QString();
}

// Called first for the container and then for each audio stream, with the same record. Mapped
// fields are set only while absent, so the container's value wins over a stream's.
void fromFfmpegDict(AVDictionary* dict, TagRecord& record)
{
    for (const FieldMapping& m : mappingTable()) {
        if (m.field == Field::TrackNumber || m.field == Field::DiscNumber || record.text.count(m.field))
            continue;
        record.set(m.field, ffmpegValue(dict, m.ffmpegKey));
    }
    if (!record.text.count(Field::TrackNumber))
        setNumberPair(record, Field::TrackNumber, Field::TrackTotal, ffmpegValue(dict, "track"));
    if (!record.text.count(Field::DiscNumber))
        setNumberPair(record, Field::DiscNumber, Field::DiscTotal, ffmpegValue(dict, "disc"));
    // The rest under their own names, but for what FFmpeg says about the container itself.
    static const QStringList container{
        QStringLiteral("major_brand"), QStringLiteral("minor_version"), QStringLiteral("compatible_brands"),
        QStringLiteral("creation_time"), QStringLiteral("handler_name"), QStringLiteral("vendor_id"),
        QStringLiteral("language"), QStringLiteral("encoder"), QStringLiteral("encoded_by"),
        QStringLiteral("track"), QStringLiteral("disc"),
    };
    const AVDictionaryEntry* e = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and handing back the previous
    // entry moves on to the next; together they walk the whole dictionary.
    while ((e = av_dict_get(dict, "", e, AV_DICT_IGNORE_SUFFIX))) {
        const QString key = QString::fromUtf8(e->key);
        // An entry becomes an extra only if it passes all the filters: container details, encoding
        // details, TagLib's neutral keys and, in the loop below, FFmpeg's own keys.
        bool mapped = container.contains(key, Qt::CaseInsensitive) || notCarried(key) || mappedKey(key);
        for (const FieldMapping& m : mappingTable())
            mapped = mapped || key.compare(QLatin1String(m.ffmpegKey), Qt::CaseInsensitive) == 0;
        if (!mapped)
            record.setExtra(key, QString::fromUtf8(e->value));
    }
}

// A codec not named here is reported as JPEG, so the result is never empty.
QString imageMime(AVCodecID id)
{
    switch (id) {
    case AV_CODEC_ID_PNG: return QStringLiteral("image/png");
    case AV_CODEC_ID_BMP: return QStringLiteral("image/bmp");
    case AV_CODEC_ID_GIF: return QStringLiteral("image/gif");
    case AV_CODEC_ID_WEBP: return QStringLiteral("image/webp");
    default: return QStringLiteral("image/jpeg");
    }
}

// libcdio hands CD-TEXT over as UTF-8 converted from Latin-1, which is right for a disc; a cue
// sheet saved as UTF-8 (as most are now) then comes out encoded twice. Such text is undone.
QString cdTextString(const char* utf8)
{
    // A sheet's "é" is the bytes C3 A9 in UTF-8 and arrives as the two characters "Ã©". Turned
    // back into Latin-1 they are C3 A9 again, which decodes to "é". A real Latin-1 "é" is the
    // single byte E9, which is not valid UTF-8, so that text is kept as it came.
    const QString text = QString::fromUtf8(utf8);
    bool latin1 = true;
    bool high = false;
    for (const QChar c : text) {
        latin1 = latin1 && c.unicode() <= 0xFF;
        high = high || c.unicode() >= 0x80;
    }
    // Plain ASCII reads the same both ways, and a character above FF cannot have come from
    // Latin-1; converting it back would lose it.
    if (!latin1 || !high)
        return text;
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work only on conversion to QString, so the type must be written out:
    // with auto, hasError below would be asked before anything was decoded.
    const QString again = decoder(text.toLatin1());
    return decoder.hasError() ? text : again;
}

} // namespace

// Returns true when TagLib opened a valid file, even if it held no tags. On false, known tells
// whether TagLib recognised the format but could not read the file, which readTags needs to decide
// on a note.
bool readWithTagLib(const QString& path, TagRecord& record, bool& known)
{
    known = false;
    const QByteArray name = QFile::encodeName(path);
    // The second argument turns off reading of audio properties, as only tags are wanted. The
    // FileRef owns the file, so the pointers below are valid only inside this function.
    TagLib::FileRef ref(name.constData(), false);
    TagLib::File* file = ref.file();
    known = file != nullptr;  // TagLib knows the format (by its name or contents)
    if (!file || !file->isValid())
        return false;
    auto* mp4 = dynamic_cast<TagLib::MP4::File*>(file);
    // Has to come before the format-specific passes: they fill only fields that are absent, so the
    // neutral keys take precedence.
    fromPropertyMap(file->properties(), record, mp4 != nullptr);
    if (auto* asf = dynamic_cast<TagLib::ASF::File*>(file))
        asfExtras(*asf, record);
    if (mp4)
        mp4Extras(*mp4, record);
    if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(file); mpeg && mpeg->hasID3v2Tag())
        id3v2Extras(mpeg->ID3v2Tag(), record);
    else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(file); wav && wav->hasID3v2Tag())
        id3v2Extras(wav->ID3v2Tag(), record);
    else if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(file); aiff && aiff->hasID3v2Tag())
        id3v2Extras(aiff->tag(), record);
    picturesFromFile(file, record);
    return true;
}

// Returns true once the file could be opened, even if it holds no tags. Only what opening the file
// reveals is used; the streams are not probed further.
bool readWithFfmpeg(const QString& path, TagRecord& record)
{
    AVFormatContext* fmt = nullptr;
    const QByteArray name = QFile::encodeName(path);
    // On failure avformat_open_input frees the context itself, so there is nothing to close here.
    if (avformat_open_input(&fmt, name.constData(), nullptr, nullptr) < 0)
        return false;
    fromFfmpegDict(fmt->metadata, record);
    bool front = false;
    for (unsigned i = 0; i < fmt->nb_streams; ++i) {
        const AVStream* st = fmt->streams[i];
        // The tags of other streams are not the music's: on a cover stream, "title" and "comment"
        // describe the picture and are read as such below.
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            fromFfmpegDict(st->metadata, record);
        if ((st->disposition & AV_DISPOSITION_ATTACHED_PIC) && st->attached_pic.size > 0) {
            const QString comment = ffmpegValue(st->metadata, "comment");
            // FFmpeg reports the picture type as text in the stream's "comment" entry. The image
            // bytes are copied, because the packet goes away with the format context.
            offerPicture(record, front, comment.compare(QStringLiteral("Cover (front)"), Qt::CaseInsensitive) == 0,
                         QByteArray(reinterpret_cast<const char*>(st->attached_pic.data), st->attached_pic.size),
                         imageMime(st->codecpar->codec_id), ffmpegValue(st->metadata, "title"));
        }
    }
    // Must stay after the loop, since the dictionaries and attached pictures belong to the
    // context.
    avformat_close_input(&fmt);
    return true;
}

// libcdio prints its warnings on standard output, which is where --convert writes its result
// lines; a CD image whose data file is not a disc image is expected here, so they are dropped.
void quietCdioLog(cdio_log_level_t, const char*) {}

// Returns false if the path is no CD track path or the source cannot be opened, and true
// otherwise, even without CD-TEXT.
bool readCdText(const QString& path, TagRecord& record)
{
    static std::once_flag quiet;
    // The log handler is global to libcdio, so it is installed once per process, whichever thread
    // gets here first.
    std::call_once(quiet, [] { cdio_log_set_handler(quietCdioLog); });
    const auto ref = sw::engine::parseCdTrackPath(QFile::encodeName(path).toStdString());
    if (!ref)
        return false;
    // A path without a source means the default drive; otherwise libcdio detects the driver for
    // the given image or device.
    CdIo_t* cdio = ref->source.empty() ? cdio_open(nullptr, DRIVER_DEVICE)
                                       : cdio_open(ref->source.c_str(), DRIVER_UNKNOWN);
    if (!cdio)
        return false;
    bool any = false;
    // The CD-TEXT object and its strings belong to the cdio handle, so every text is copied into
    // the record before cdio_destroy.
    if (cdtext_t* text = cdio_get_cdtext(cdio)) {
        const auto field = [text](cdtext_field_t f, int track) {
            const char* s = cdtext_get_const(text, f, static_cast<track_t>(track));
            return s ? cdTextString(s) : QString();
        };
        const int t = ref->track;
        record.set(Field::Title, field(CDTEXT_FIELD_TITLE, t));
        record.set(Field::Artist, field(CDTEXT_FIELD_PERFORMER, t));
        record.set(Field::Composer, field(CDTEXT_FIELD_SONGWRITER, t));
        // Track 0 stands for the disc as a whole, so its title is the album and its performer the
        // album artist.
        record.set(Field::Album, field(CDTEXT_FIELD_TITLE, 0));
        record.set(Field::AlbumArtist, field(CDTEXT_FIELD_PERFORMER, 0));
        record.set(Field::Genre, field(CDTEXT_FIELD_GENRE, 0));
        // A track without a performer of its own takes the disc's.
        if (record.value(Field::Artist).isEmpty())
            record.set(Field::Artist, record.value(Field::AlbumArtist));
        any = true;
    }
    // A disc with CD-TEXT gets its track numbers even if all the texts are empty. With no CD-TEXT
    // and an empty record nothing is set, and the later sources start from a blank record.
    if (!record.empty() || any) {
        record.set(Field::TrackNumber, QString::number(ref->track));
        const track_t last = cdio_get_last_track_num(cdio);
        if (last != CDIO_INVALID_TRACK && last > 0)
            record.set(Field::TrackTotal, QString::number(last));
    }
    cdio_destroy(cdio);
    return true;
}

namespace {

// A cue sheet's texts are bytes as its author saved them: UTF-8 nowadays, Latin-1 (or a Windows
// code page close to it) in older ones.
QString cueText(const std::string& bytes)
{
    // Strict UTF-8 is tried on the whole text, and one error sends all of it to Latin-1, which
    // accepts any byte. "Caf" followed by the byte E9 ends in an incomplete UTF-8 sequence and so
    // becomes "Café".
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(QByteArray::fromStdString(bytes));
    return decoder.hasError() ? QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())) : text;
}

// The cue sheet of "<album.cue>/TrackNN.cda" fills what CD-TEXT did not give: everything for a
// single-file album (libcdio reads only disc images), and REM DATE / REM GENRE always, which
// libcdio skips.
void addCueSheetTexts(const QString& path, TagRecord& record)
{
    const auto ref = sw::engine::parseCdTrackPath(QFile::encodeName(path).toStdString());
    // Drives and images opened without a cue sheet have nothing to add here.
    if (!ref || !sw::engine::isCueSheetPath(ref->source))
        return;
    const auto sheet = sw::engine::readCueSheet(ref->source);
    if (!sheet)
        return;
    const sw::engine::CueTrackEntry* track = sw::engine::findCueTrack(*sheet, ref->track);
    if (!track)
        return;
    // Writes only into empty fields, so CD-TEXT keeps precedence over the sheet.
    const auto fill = [&record](Field f, const std::string& value) {
        if (record.value(f).isEmpty())
            record.set(f, cueText(value));
    };
    fill(Field::Title, track->title);
    // The track's own entry comes first and the sheet's general one stands in for it, as with the
    // songwriter below.
    fill(Field::Artist, track->performer.empty() ? sheet->performer : track->performer);
    fill(Field::Composer, track->songwriter.empty() ? sheet->songwriter : track->songwriter);
    fill(Field::Album, sheet->title);
    fill(Field::AlbumArtist, sheet->performer);
    fill(Field::Date, sheet->date);
    fill(Field::Genre, sheet->genre);
    fill(Field::TrackNumber, std::to_string(track->number));
    // The total counts the tracks under all the sheet's files: two files with 5 and 6 tracks give
    // 11.
    std::size_t tracks = 0;
    for (const auto& file : sheet->files)
        tracks += file.tracks.size();
    fill(Field::TrackTotal, std::to_string(tracks));
}

// A single-file album's own audio file often carries the album's tags and cover (a ripper tags
// the image before the sheet is used). A track takes what neither CD-TEXT nor the sheet gave,
// but for what belongs to the whole file rather than to one track of it.
void addAlbumFileTags(const QString& path, TagRecord& record)
{
    const auto ref = sw::engine::parseCdTrackPath(QFile::encodeName(path).toStdString());
    if (!ref || !sw::engine::isCueSheetPath(ref->source))
        return;
    const auto sheet = sw::engine::readCueSheet(ref->source);
    if (!sheet)
        return;
    const auto span = sw::engine::cueTrackSpan(*sheet, ref->source, ref->track);
    // Goes on only if the track lies in an ordinary audio file; raw image types are left out.
    if (!span || sw::engine::CueSheet::isRawImageType(span->fileType))
        return;
    const QString audio = QFile::decodeName(QByteArray::fromStdString(span->audioPath));
    // The file is read into a record of its own, so that the readers cannot overwrite what the
    // track already has; the loops below choose what to take over.
    TagRecord file;
    bool known = false;
    // Same fallback as in readTags, but without a note: an album file that cannot be read simply
    // adds nothing.
    if (!readWithTagLib(audio, file, known) || file.empty())
        readWithFfmpeg(audio, file);
    // These would be wrong on a single track. If the sheet names no title for track 3, the title
    // stays empty rather than taking the album file's.
    static constexpr Field perTrack[] = {
        Field::Title, Field::TrackNumber, Field::TrackTotal, Field::Lyrics, Field::Isrc,
        Field::TitleSort, Field::Bpm, Field::ReplayGainTrackGain, Field::ReplayGainTrackPeak,
        Field::MusicBrainzTrackId,
    };
    for (const auto& [field, value] : file.text) {
        if (std::find(std::begin(perTrack), std::end(perTrack), field) == std::end(perTrack)
            && record.value(field).isEmpty())
            record.set(field, value);
    }
    // No test for existing extras is needed: the CD-TEXT and cue sheet steps before this one set
    // none.
    for (const auto& [name, value] : file.extra) {
        // The sheet itself, embedded, and the whole file's own log describe the file, not a track.
        if (name != QLatin1String("CUESHEET") && name != QLatin1String("LOG"))
            record.setExtra(name, value);
    }
    if (!record.cover)
        record.cover = file.cover;
}

} // namespace

// Returns a record in every case handled here, possibly an empty one; failures are told through
// notes, not to the caller as exceptions derived from std::exception.
TagRecord readTags(const QString& path, TagNotes& notes)
{
    TagRecord record;
    try {
        if (sw::engine::isCdTrackPath(QFile::encodeName(path).toStdString())) {
            // The order is the precedence, as each later step fills gaps. The result is ignored on
            // purpose: libcdio cannot open a single-file album, yet the sheet and the audio file
            // can still describe its tracks.
            readCdText(path, record);
            addCueSheetTexts(path, record);
            addAlbumFileTags(path, record);
            return record;
        }
        bool known = false;
        if (readWithTagLib(path, record, known) && !record.empty())
            return record;
        // TagLib does not read this format, could not read this file, or took a container it
        // does not know for one it does (its detection by contents) and found nothing: FFmpeg may.
        if (!readWithFfmpeg(path, record) && known && record.empty())
            notes.add(Note::ReadFailed);
    } catch (const std::exception&) {
        // Drops a half-filled record, so the caller gets either a complete read or an empty record
        // with a note.
        record = TagRecord{};
        notes.add(Note::ReadFailed);
    }
    return record;
}

} // namespace sw::tags

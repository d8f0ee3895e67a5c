/*
 * Replaces the loudness tags of a finished audio file and leaves its other tags in place.
 * writeLoudnessTags picks a writer by container; the writer opens the file with TagLib, removes
 * fields that isLoudnessName recognises, adds the new ones and saves. The ReplayGain texts come
 * from replayGainFields for all containers, so they differ only in where they are stored, while
 * Opus takes integers from r128Gain. It has to run after copyTags, which may put the source's own
 * REPLAYGAIN fields into the output.
 */
#include "tags/LoudnessTags.h"

#include <QFile>
#include <QLocale>

#include <taglib/asffile.h>
#include <taglib/asftag.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <vector>

namespace sw::tags {

namespace {

constexpr const char* kTrackGain = "REPLAYGAIN_TRACK_GAIN";
constexpr const char* kTrackPeak = "REPLAYGAIN_TRACK_PEAK";
constexpr const char* kAlbumGain = "REPLAYGAIN_ALBUM_GAIN";
constexpr const char* kAlbumPeak = "REPLAYGAIN_ALBUM_PEAK";
constexpr const char* kReference = "REPLAYGAIN_REFERENCE_LOUDNESS";
constexpr const char* kR128Track = "R128_TRACK_GAIN";
constexpr const char* kR128Album = "R128_ALBUM_GAIN";

// A name of a loudness tag, whatever its case: those of the source are replaced, not doubled.
bool isLoudnessName(const QString& name)
{
    // Both prefixes are matched in any container, so an R128_TRACK_GAIN copied from an Opus source
    // also leaves an MP3. A new loudness name must start with one of them, or a second run would
    // add another TXXX frame beside the first.
    return name.startsWith(QLatin1String("REPLAYGAIN_"), Qt::CaseInsensitive)
        || name.startsWith(QLatin1String("R128_"), Qt::CaseInsensitive);
}

QString toQ(const TagLib::String& s)
{
    return QString::fromUtf8(s.toCString(true));
}

TagLib::String toT(const QString& s)
{
    return TagLib::String(s.toUtf8().constData(), TagLib::String::UTF8);
}

// The ReplayGain fields in the order they are written, with their texts.
std::vector<std::pair<const char*, QString>> replayGainFields(const LoudnessValues& v)
{
    // With no value set the list stays empty, and a writer then only removes the old tags.
    std::vector<std::pair<const char*, QString>> fields;
    if (v.trackGain)
        fields.emplace_back(kTrackGain, gainText(*v.trackGain));
    if (v.trackPeak)
        fields.emplace_back(kTrackPeak, peakText(*v.trackPeak));
    if (v.albumGain)
        fields.emplace_back(kAlbumGain, gainText(*v.albumGain));
    if (v.albumPeak)
        fields.emplace_back(kAlbumPeak, peakText(*v.albumPeak));
    // The reference explains a gain; peaks do not depend on it, so peaks alone go without.
    if (v.trackGain || v.albumGain)
        fields.emplace_back(kReference, QStringLiteral("-18.00 LUFS"));
    return fields;
}

void fillXiph(TagLib::Ogg::XiphComment& comment, const LoudnessValues& v, bool opus)
{
    // Names are gathered first because removeFields changes the map being walked and would
    // invalidate the loop's iterator. The other writers collect before removing for the same
    // reason.
    std::vector<TagLib::String> old;
    for (const auto& [name, values] : comment.fieldListMap()) {
        if (isLoudnessName(toQ(name)))
            old.push_back(name);
    }
    for (const TagLib::String& name : old)
        comment.removeFields(name);
    if (opus) {
        if (v.trackGain)
            comment.addField(kR128Track, TagLib::String::number(r128Gain(*v.trackGain)), true);
        if (v.albumGain)
            comment.addField(kR128Album, TagLib::String::number(r128Gain(*v.albumGain)), true);
        // Old REPLAYGAIN fields are already gone here, so without the option an Opus file keeps
        // R128 gains only, and no peaks.
        if (!v.opusReplayGainToo)
            return;
    }
    for (const auto& [name, text] : replayGainFields(v))
        comment.addField(name, toT(text), true);
}

void fillId3v2(TagLib::ID3v2::Tag& tag, const LoudnessValues& v)
{
    std::vector<TagLib::ID3v2::Frame*> old;
    for (TagLib::ID3v2::Frame* frame : tag.frameList("TXXX")) {
        const auto* txxx = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
        if (txxx && isLoudnessName(toQ(txxx->description())))
            old.push_back(frame);
    }
    for (TagLib::ID3v2::Frame* frame : old)
        tag.removeFrame(frame);
    for (const auto& [name, text] : replayGainFields(v)) {
        auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        frame->setDescription(name);
        frame->setText(toT(text));
        // The tag owns the frame from here on and deletes it.
        tag.addFrame(frame);
    }
}

bool writeMp3(const QString& path, const LoudnessValues& v, bool id3v23)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::MPEG::File file(name.constData(), false);
    if (!file.isValid())
        return false;
    fillId3v2(*file.ID3v2Tag(true), v);
    // The ID3v1 tag the tag copy wrote (if any) stays as it is.
    const int tags = TagLib::MPEG::File::ID3v2 | (file.hasID3v1Tag() ? TagLib::MPEG::File::ID3v1 : 0);
    // StripNone leaves tags outside the mask in the file. DoNotDuplicate stops TagLib from filling
    // one ID3 version from the other, which would put fields into ID3v1 that the tag copy had left
    // out.
    return file.save(tags, TagLib::File::StripNone, id3v23 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4,
                     TagLib::File::DoNotDuplicate);
}

bool writeWav(const QString& path, const LoudnessValues& v)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::RIFF::WAV::File file(name.constData(), false);
    if (!file.isValid())
        return false;
    fillId3v2(*file.ID3v2Tag(), v);
    return file.save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripNone, TagLib::ID3v2::v4);
}

// The flag must agree with OggFile: both file types hand out the same XiphComment, so fillXiph
// cannot tell them apart.
template <typename OggFile>
bool writeOgg(const QString& path, const LoudnessValues& v, bool opus)
{
    const QByteArray name = QFile::encodeName(path);
    OggFile file(name.constData(), false);
    if (!file.isValid() || !file.tag())
        return false;
    fillXiph(*file.tag(), v, opus);
    return file.save();
}

bool writeFlac(const QString& path, const LoudnessValues& v)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::FLAC::File file(name.constData(), false);
    if (!file.isValid())
        return false;
    TagLib::Ogg::XiphComment* comment = file.xiphComment(true);
    if (!comment)
        return false;
    fillXiph(*comment, v, false);
    return file.save();
}

bool writeMp4(const QString& path, const LoudnessValues& v)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::MP4::File file(name.constData(), false);
    if (!file.isValid() || !file.tag())
        return false;
    TagLib::MP4::Tag& tag = *file.tag();
    static const QString freeform = QStringLiteral("----:com.apple.iTunes:");
    std::vector<TagLib::String> old;
    for (const auto& [key, item] : tag.itemMap()) {
        const QString k = toQ(key);
        // The prefix is compared with case, the name after it without:
        // "----:com.apple.iTunes:replaygain_track_gain" leaves "replaygain_track_gain", which
        // matches. Freeform items under another prefix stay.
        if (k.startsWith(freeform) && isLoudnessName(k.mid(freeform.size())))
            old.push_back(key);
    }
    for (const TagLib::String& key : old)
        tag.removeItem(key);
    // Lower case, as iTunes-minded taggers write them (readers compare without case).
    for (const auto& [fieldName, text] : replayGainFields(v))
        tag.setItem(toT(freeform + QString::fromLatin1(fieldName).toLower()),
                    TagLib::MP4::Item(TagLib::StringList(toT(text))));
    return file.save();
}

bool writeAsf(const QString& path, const LoudnessValues& v)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::ASF::File file(name.constData(), false);
    if (!file.isValid() || !file.tag())
        return false;
    TagLib::ASF::Tag& tag = *file.tag();
    std::vector<TagLib::String> old;
    for (const auto& [key, list] : tag.attributeListMap()) {
        if (isLoudnessName(toQ(key)))
            old.push_back(key);
    }
    for (const TagLib::String& key : old)
        tag.removeItem(key);
    for (const auto& [fieldName, text] : replayGainFields(v))
        tag.setAttribute(fieldName, TagLib::ASF::Attribute(toT(text)));
    return file.save();
}

} // namespace

QString gainText(double gainDb)
{
    // "-0.00" reads oddly; a gain that rounds to nothing is "0.00".
    const double rounded = std::round(gainDb * 100.0) / 100.0;
    // The C locale keeps the decimal point whatever the user's language. For example, -7.034
    // becomes -703.4, rounds to -703 and is written as "-7.03 dB".
    return QLocale::c().toString(rounded == 0.0 ? 0.0 : rounded, 'f', 2) + QStringLiteral(" dB");
}

QString peakText(double peak)
{
    // Negative peaks become 0; peaks above full scale are kept, so 1.25 gives "1.250000".
    return QLocale::c().toString(std::max(0.0, peak), 'f', 6);
}

int r128Gain(double replayGainDb)
{
    // ReplayGain aims at -18 LUFS, R128 gains at -23: 5 dB lower.
    const double q78 = std::round((replayGainDb - 5.0) * 256.0);
    // Q7.8 counts in 1/256 dB: -7.03 gives -12.03 * 256 = -3079.68, stored as -3080. Clamping
    // comes before the cast, since converting a double outside int's range is undefined.
    return static_cast<int>(std::clamp(q78, -32768.0, 32767.0));
}

bool writeLoudnessTags(const QString& path, Container container, const LoudnessValues& values, bool id3v23)
{
    try {
        switch (container) {
        case Container::Wav: return writeWav(path, values);
        case Container::Wma: return writeAsf(path, values);
        case Container::Mp3: return writeMp3(path, values, id3v23);
        case Container::Ogg: return writeOgg<TagLib::Ogg::Vorbis::File>(path, values, false);
        case Container::Flac: return writeFlac(path, values);
        case Container::Opus: return writeOgg<TagLib::Ogg::Opus::File>(path, values, true);
        case Container::M4a: return writeMp4(path, values);
        }
    } catch (const std::exception&) {
    }
    // Reached after an exception or for a container value outside the enum; the caller sees the
    // same false as for a file that would not open or save.
    return false;
}

} // namespace sw::tags

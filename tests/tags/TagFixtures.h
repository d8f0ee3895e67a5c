/*
 * Builds small audio files with known tags for the tests, then reads files back in two independent
 * ways so the two results can be compared. A source starts as a generated tone, is encoded by a
 * command-line tool, and is then opened with TagLib, which writes one shared set of properties
 * and, except for Ogg, a front cover. The cue builders write a sheet beside its audio instead and
 * leave the audio untagged. Reading back goes through ffprobe's JSON or through TagLib, and both
 * paths end in Qt strings. The builders report failure as an empty path, so callers check that
 * before using the result.
 */
#pragma once
// Tagged sources made at test time: audio from ffmpeg, lame and oggenc, tags and covers put in
// with TagLib the way other programs put them there.
#include "common/TestUtil.h"
#include "tags/TagReader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <gtest/gtest.h>

namespace tagtest {

// Quotes, an apostrophe, a dash and text outside Latin-1.
inline const QString kTitle = QString::fromUtf8("Say \"Hi\" \xe2\x80\x94 it's Zo\xc3\xab's \xe2\x98\x82 \xe6\x9d\xb1\xe4\xba\xac");

// A cue sheet quotes its texts, so its title cannot hold a double quote.
inline const QString kCueTitle = QString::fromUtf8("It's Zo\xc3\xab's \xe2\x98\x82 \xe6\x9d\xb1\xe4\xba\xac");

// Goes through UTF-8 and names the encoding, because TagLib reads a plain char pointer as Latin-1
// by default and would split each character outside ASCII into several.
inline TagLib::String ts(const QString& s)
{
    return TagLib::String(s.toUtf8().constData(), TagLib::String::UTF8);
}

inline QString qs(const TagLib::String& s)
{
    // The true asks for UTF-8. The pointer belongs to the TagLib string, so fromUtf8 copies the
    // text at once.
    return QString::fromUtf8(s.toCString(true));
}

inline TagLib::ByteVector bv(const QByteArray& b)
{
    // The size is passed along because image data holds zero bytes, and a length taken from the
    // pointer alone would stop at the first one.
    return TagLib::ByteVector(b.constData(), static_cast<unsigned>(b.size()));
}

// Returns a fresh map on each call, so a test can add or replace entries without touching
// another's. The loudness tests compare against the track gain written here, so a change to that
// text must be made there too.
inline TagLib::PropertyMap sourceProperties()
{
    TagLib::PropertyMap p;
    p["TITLE"] = ts(kTitle);
    p["ARTIST"] = ts(QStringLiteral("The Artist"));
    p["ALBUM"] = ts(QStringLiteral("The Album"));
    p["ALBUMARTIST"] = ts(QStringLiteral("Various"));
    // Number and total share one value: track 3 of 12, and below it disc 1 of 2.
    p["TRACKNUMBER"] = TagLib::String("3/12");
    p["DISCNUMBER"] = TagLib::String("1/2");
    p["DATE"] = TagLib::String("2021");
    p["GENRE"] = TagLib::String("Jazz");
    p["COMPOSER"] = ts(QStringLiteral("A Composer"));
    p["COMMENT"] = ts(QStringLiteral("A comment"));
    p["REPLAYGAIN_TRACK_GAIN"] = TagLib::String("-6.50 dB");
    p["MUSICBRAINZ_TRACKID"] = TagLib::String("0b9c1d8e-1d3f-4a8f-9d3c-2a1b0c9d8e7f");
    return p;
}

// A PNG of some kilobytes (noise does not compress).
inline QByteArray coverPng(int side = 64)
{
    QImage image(side, side, QImage::Format_RGB32);
    // The fixed seed makes the picture the same on every run.
    quint32 seed = 12345;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // Unsigned arithmetic wraps at 32 bits, which the generator relies on. Shifting by 8
            // drops the low bits, the least random ones, and leaves 24 for red, green and blue.
            // The first step gives 87628868, so the first pixel is 0x05391C: red 5, green 57, blue
            // 28.
            seed = seed * 1664525u + 1013904223u;
            image.setPixel(x, y, seed >> 8);
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline bool makeWav(const QString& path, double seconds = 1.5)
{
    // With the default length the filter text holds duration=1.5. The sine source is mono, so -ac
    // 2 puts the same tone in both channels.
    return testutil::makeAudio(path, QStringLiteral("sine=frequency=440:duration=%1:sample_rate=44100").arg(seconds),
                               {"-ac", "2", "-sample_fmt", "s16"});
}

// Each kind of source the table converts; the file is made in `dir`. Empty on failure.
inline QString makeSource(const QString& kind, const QDir& dir, const QByteArray& cover)
{
    // The kind is part of the name, so sources of several kinds can be made in one folder without
    // overwriting each other's base file, which stays there afterwards.
    const QString wav = dir.filePath(kind + "-base.wav");
    if (!makeWav(wav))
        return {};
    // The kind doubles as the extension, as in src-flac.flac, and ffmpeg picks the container from
    // it.
    const QString path = dir.filePath("src-" + kind + "." + kind);
    // The codec options come after -i and so apply to the output. An empty list leaves the encoder
    // to ffmpeg's choice for the extension.
    const auto ffmpeg = [&](const QStringList& codec) {
        return testutil::run("ffmpeg", QStringList{"-v", "error", "-y", "-i", wav} + codec + QStringList{path}) == 0;
    };
    const QByteArray name = QFile::encodeName(path);
    if (kind == "flac") {
        if (!ffmpeg({}))
            return {};
        // The false skips reading the audio properties, since only tags are changed here.
        TagLib::FLAC::File f(name.constData(), false);
        f.setProperties(sourceProperties());
        auto* pic = new TagLib::FLAC::Picture;
        pic->setType(TagLib::FLAC::Picture::FrontCover);
        pic->setMimeType("image/png");
        pic->setData(bv(cover));
        // The file takes ownership of the picture, so it is made with new and not deleted here.
        f.addPicture(pic);
        return f.save() ? path : QString();
    }
    if (kind == "mp3") {
        if (testutil::run("lame", {"--quiet", wav, path}) != 0)
            return {};
        TagLib::MPEG::File f(name.constData(), false);
        // The true creates the ID3v2 tag if the encoder wrote none; without it the pointer could
        // be null. The later call without an argument then finds this tag.
        f.ID3v2Tag(true)->setProperties(sourceProperties());
        auto* apic = new TagLib::ID3v2::AttachedPictureFrame;
        apic->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        apic->setMimeType("image/png");
        apic->setPicture(bv(cover));
        // The tag now owns the frame and deletes it.
        f.ID3v2Tag()->addFrame(apic);
        // Saves an ID3v2.3 tag alone: StripOthers removes any ID3v1 or APE tag, so a reader cannot
        // take its values from those.
        return f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v3) ? path : QString();
    }
    if (kind == "m4a") {
        if (!ffmpeg({"-c:a", "aac", "-b:a", "96k"}))
            return {};
        TagLib::MP4::File f(name.constData(), false);
        f.setProperties(sourceProperties());
        TagLib::MP4::CoverArtList covers;
        covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::PNG, bv(cover)));
        // The covr item holds a list of pictures, so even a single cover is wrapped in one.
        f.tag()->setItem("covr", TagLib::MP4::Item(covers));
        return f.save() ? path : QString();
    }
    if (kind == "ogg") {
        if (testutil::run("oggenc", {"-Q", wav, "-o", path}) != 0)
            return {};
        TagLib::Ogg::Vorbis::File f(name.constData(), false);
        f.tag()->setProperties(sourceProperties());
        return f.save() ? path : QString();  // no cover: the table has one Ogg source without
    }
    if (kind == "wma") {
        if (!ffmpeg({"-c:a", "wmav2", "-b:a", "128k"}))
            return {};
        TagLib::ASF::File f(name.constData(), false);
        f.setProperties(sourceProperties());
        TagLib::ASF::Picture pic;
        pic.setType(TagLib::ASF::Picture::FrontCover);
        pic.setMimeType("image/png");
        pic.setPicture(bv(cover));
        f.tag()->setAttribute("WM/Picture", TagLib::ASF::Attribute(pic));
        return f.save() ? path : QString();
    }
    // An unknown kind also ends in an empty path, though its base WAV has been made by then.
    return {};
}

// A cue/bin image of one two-second track with CD-TEXT lines; returns "<cue>/Track01.cda".
inline QString makeCueTrack(const QDir& dir)
{
    // Headerless 16-bit little-endian stereo, as a BINARY entry in a cue sheet expects. Two
    // seconds at 44100 Hz are 352800 bytes, exactly 150 CD sectors of 2352 bytes.
    QByteArray pcm;
    if (testutil::run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=2", "-ac", "2", "-f",
                                 "s16le", "-"}, &pcm) != 0)
        return {};
    QFile bin(dir.filePath("disc.bin"));
    QFile cue(dir.filePath("disc.cue"));
    if (!bin.open(QIODevice::WriteOnly) || !cue.open(QIODevice::WriteOnly))
        return {};
    bin.write(pcm);
    cue.write("REM DATE 1999\n"
              "PERFORMER \"Disc Artist\"\n"
              "TITLE \"Disc Title\"\n"
              "FILE \"disc.bin\" BINARY\n"
              "  TRACK 01 AUDIO\n"
              "    TITLE \"" + kCueTitle.toUtf8() + "\"\n"
              "    PERFORMER \"Track Artist\"\n"
              "    SONGWRITER \"Track Writer\"\n"
              "    INDEX 01 00:00:00\n");
    // The sheet is treated as a folder here: disc.cue is a real file, and Track01.cda exists only
    // as a name for its first track.
    return dir.filePath("disc.cue/Track01.cda");
}

// A single-file album: one untagged four-second FLAC and a cue sheet of two tracks, the album's
// texts in its head (REM DATE, a quoted REM GENRE); the second track names no performer of its
// own. Returns the cue sheet's path ("<it>/Track02.cda" is the second track).
inline QString makeFlacAlbum(const QDir& dir)
{
    if (!testutil::makeAudio(dir.filePath("album.flac"), "sine=frequency=330:duration=4", {"-ac", "2"}))
        return {};
    QFile cue(dir.filePath("album.cue"));
    if (!cue.open(QIODevice::WriteOnly))
        return {};
    // Lines end in CR LF here and in LF alone in disc.cue, so the two sheets cover both endings.
    // INDEX counts minutes, seconds and frames: 00:02:00 starts the second track halfway through
    // the four seconds.
    cue.write("REM GENRE \"Progressive Rock\"\r\n"
              "REM DATE 1987\r\n"
              "REM COMMENT \"ExactAudioCopy v1.0\"\r\n"
              "PERFORMER \"Album Band\"\r\n"
              "TITLE \"Album Title\"\r\n"
              "FILE \"album.flac\" WAVE\r\n"
              "  TRACK 01 AUDIO\r\n"
              "    TITLE \"First\"\r\n"
              "    PERFORMER \"Guest Singer\"\r\n"
              "    INDEX 01 00:00:00\r\n"
              "  TRACK 02 AUDIO\r\n"
              "    TITLE \"" + kCueTitle.toUtf8() + "\"\r\n"
              "    INDEX 01 00:02:00\r\n");
    return dir.filePath("album.cue");
}

// ffprobe's view: every format and stream tag (keys in lower case), and whether a stream is a
// cover picture.
struct Probe {
    QMap<QString, QString> tags;
    bool attachedPicture = false;
};

inline Probe ffprobe(const QString& path)
{
    QByteArray out;
    // The exit code is not looked at. If ffprobe prints no JSON, the result has no tags and no
    // cover, just like a file that has neither.
    testutil::run("ffprobe", {"-v", "error", "-show_entries",
                              "format_tags:stream_tags:stream=codec_type:stream_disposition=attached_pic",
                              "-of", "json", path}, &out);
    Probe p;
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    const auto take = [&p](const QJsonObject& tags) {
        // Inserting replaces an earlier value under the same lower-case key, so TITLE and title
        // become one entry and the last one read stays.
        for (auto it = tags.begin(); it != tags.end(); ++it)
            p.tags.insert(it.key().toLower(), it.value().toString());
    };
    // The format's tags go in first, so a stream's tag of the same name wins over them.
    take(root.value("format").toObject().value("tags").toObject());
    for (const QJsonValue& s : root.value("streams").toArray()) {
        take(s.toObject().value("tags").toObject());
        // A cover shows up as a stream marked attached_pic. A missing field reads as 0 and leaves
        // the flag alone.
        if (s.toObject().value("disposition").toObject().value("attached_pic").toInt() == 1)
            p.attachedPicture = true;
    }
    return p;
}

// TagLib's view: the format-neutral properties and the cover.
struct Read {
    TagLib::PropertyMap properties;
    sw::tags::TagRecord record;
};

inline Read taglibRead(const QString& path)
{
    Read r;
    bool known = false;
    // Fills the record through the program's own reader, while the properties below come straight
    // from TagLib. The known flag is required by the call and not used here.
    sw::tags::readWithTagLib(path, r.record, known);
    TagLib::FileRef ref(QFile::encodeName(path).constData(), false);
    // The file pointer is null when TagLib cannot open the file or tell its type; the properties
    // then stay empty.
    if (ref.file())
        r.properties = ref.file()->properties();
    return r;
}

inline QString prop(const Read& r, const char* key)
{
    // Uses find because the map is const and a lookup must not add the key. Only the first of
    // several values is returned, and a missing key, an empty list and an empty text all give an
    // empty string.
    const auto it = r.properties.find(key);
    return it == r.properties.end() || it->second.isEmpty() ? QString() : qs(it->second.front());
}

} // namespace tagtest

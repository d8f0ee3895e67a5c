// MP3: ID3v2.4 (or 2.3) with every field and the cover, plus ID3v1 for the fields whose text
// fits it.
#include "tags/TagWriters.h"

#include <QFile>

#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

namespace sw::tags {

namespace {

// ID3v1 holds Latin-1 only, in fixed widths; a text that does not fit is left to ID3v2 rather
// than cut or garbled.
bool fitsV1(const QString& s, int width)
{
    if (s.isEmpty() || s.size() > width)
        return false;
    for (const QChar c : s) {
        if (c.unicode() > 0xFF || c.unicode() < 0x20)
            return false;
    }
    return true;
}

TagLib::String latin1(const QString& s)
{
    return TagLib::String(s.toLatin1().constData(), TagLib::String::Latin1);
}

// True when some field went into the ID3v1 tag.
bool fillId3v1(TagLib::ID3v1::Tag& v1, const TagRecord& r)
{
    bool any = false;
    const auto text = [&any](const QString& s, int width, auto set) {
        if (fitsV1(s, width)) {
            set(latin1(s));
            any = true;
        }
    };
    text(r.value(Field::Title), 30, [&v1](const TagLib::String& s) { v1.setTitle(s); });
    text(r.value(Field::Artist), 30, [&v1](const TagLib::String& s) { v1.setArtist(s); });
    text(r.value(Field::Album), 30, [&v1](const TagLib::String& s) { v1.setAlbum(s); });
    // No comment: readers that merge ID3v1 into ID3v2 (mutagen, and so beets and Picard) would
    // show it as a second comment frame ("ID3v1 Comment") beside the ID3v2 one.
    const int track = r.value(Field::TrackNumber).toInt();
    const bool hasTrack = track > 0 && track < 256;
    if (hasTrack) {
        v1.setTrack(static_cast<unsigned>(track));
        any = true;
    }
    const QString date = r.value(Field::Date);
    if (date.size() >= 4 && date.left(4).toInt() > 0) {
        v1.setYear(static_cast<unsigned>(date.left(4).toInt()));
        any = true;
    }
    const QString genre = r.value(Field::Genre);
    if (!genre.isEmpty() && TagLib::ID3v1::genreIndex(latin1(genre)) < 255) {
        v1.setGenre(latin1(genre));
        any = true;
    }
    return any;
}

} // namespace

bool writeMp3Tags(const QString& path, const TagRecord& record, bool v23)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::MPEG::File file(name.constData(), false);
    if (!file.isValid())
        return false;
    fillId3v2(*file.ID3v2Tag(true), record, v23);
    const bool v1 = fillId3v1(*file.ID3v1Tag(true), record);
    const int tags = TagLib::MPEG::File::ID3v2 | (v1 ? TagLib::MPEG::File::ID3v1 : 0);
    return file.save(tags, TagLib::File::StripOthers, v23 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4,
                     TagLib::File::DoNotDuplicate);
}

} // namespace sw::tags

// Vorbis comments: Ogg Vorbis and Opus keep the cover in the comment (METADATA_BLOCK_PICTURE),
// FLAC as a PICTURE block of its own. One comment per field, by the mapping table.
#include "tags/TagMapping.h"
#include "tags/TagWriters.h"

#include <QFile>

#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/opusfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

namespace sw::tags {

namespace {

TagLib::String utf8(const QString& text)
{
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

void fillXiphText(TagLib::Ogg::XiphComment& comment, const TagRecord& record)
{
    for (const auto& [field, value] : record.text)
        comment.addField(mappingOf(field).vorbis, utf8(value), true);
    // A name a comment cannot hold is left out (the row's note names it).
    for (const auto& [name, value] : record.extra) {
        if (isVorbisFieldName(name))
            comment.addField(utf8(name), utf8(value), true);
    }
}

// The record's cover as a front-cover picture; null without one. The caller owns it.
TagLib::FLAC::Picture* coverPicture(const TagRecord& record)
{
    if (!record.cover)
        return nullptr;
    auto* picture = new TagLib::FLAC::Picture;
    picture->setType(TagLib::FLAC::Picture::FrontCover);
    picture->setMimeType(utf8(record.cover->mimeType));
    picture->setDescription(utf8(record.cover->description));
    picture->setData(TagLib::ByteVector(record.cover->data.constData(),
                                        static_cast<unsigned>(record.cover->data.size())));
    return picture;
}

// Ogg files keep everything in the one comment.
template <typename OggFile>
bool writeOggComment(const QString& path, const TagRecord& record)
{
    const QByteArray name = QFile::encodeName(path);
    OggFile file(name.constData(), false);
    if (!file.isValid() || !file.tag())
        return false;
    TagLib::Ogg::XiphComment& comment = *file.tag();
    fillXiphText(comment, record);
    if (TagLib::FLAC::Picture* picture = coverPicture(record))
        comment.addPicture(picture);  // owned by the comment from here on
    return file.save();
}

} // namespace

bool isVorbisFieldName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7D || c == QLatin1Char('='))
            return false;
    }
    return true;
}

bool writeOggTags(const QString& path, const TagRecord& record)
{
    return writeOggComment<TagLib::Ogg::Vorbis::File>(path, record);
}

bool writeOpusTags(const QString& path, const TagRecord& record)
{
    return writeOggComment<TagLib::Ogg::Opus::File>(path, record);
}

bool writeFlacTags(const QString& path, const TagRecord& record)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::FLAC::File file(name.constData(), false);
    if (!file.isValid())
        return false;
    TagLib::Ogg::XiphComment* comment = file.xiphComment(true);
    if (!comment)
        return false;
    fillXiphText(*comment, record);
    if (TagLib::FLAC::Picture* picture = coverPicture(record))
        file.addPicture(picture);  // owned by the file from here on
    return file.save();
}

} // namespace sw::tags

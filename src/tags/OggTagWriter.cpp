// Ogg Vorbis: one Vorbis comment per field, the cover as METADATA_BLOCK_PICTURE.
#include "tags/TagMapping.h"
#include "tags/TagWriters.h"

#include <QFile>

#include <taglib/flacpicture.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

namespace sw::tags {

bool writeOggTags(const QString& path, const TagRecord& record)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::Ogg::Vorbis::File file(name.constData(), false);
    if (!file.isValid() || !file.tag())
        return false;
    TagLib::Ogg::XiphComment& comment = *file.tag();
    for (const auto& [field, value] : record.text) {
        comment.addField(mappingOf(field).vorbis,
                         TagLib::String(value.toUtf8().constData(), TagLib::String::UTF8), true);
    }
    if (record.cover) {
        auto* picture = new TagLib::FLAC::Picture;  // owned by the comment from here on
        picture->setType(TagLib::FLAC::Picture::FrontCover);
        picture->setMimeType(TagLib::String(record.cover->mimeType.toUtf8().constData(), TagLib::String::UTF8));
        picture->setDescription(TagLib::String(record.cover->description.toUtf8().constData(), TagLib::String::UTF8));
        picture->setData(TagLib::ByteVector(record.cover->data.constData(),
                                            static_cast<unsigned>(record.cover->data.size())));
        comment.addPicture(picture);
    }
    return file.save();
}

} // namespace sw::tags

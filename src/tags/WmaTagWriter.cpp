// WMA: ASF attributes (title, artist and comment in the content description), the cover as
// WM/Picture. The encoder has already written the panel's tags; fields the record does not hold
// (rating, copyright) stay as it wrote them.
#include "tags/TagMapping.h"
#include "tags/TagWriters.h"

#include <QFile>

#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/asftag.h>
#include <taglib/tpropertymap.h>

namespace sw::tags {

bool writeWmaTags(const QString& path, const TagRecord& record)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::ASF::File file(name.constData(), false);
    if (!file.isValid() || !file.tag())
        return false;
    TagLib::ASF::Tag& tag = *file.tag();
    const auto ts = [](const QString& s) { return TagLib::String(s.toUtf8().constData(), TagLib::String::UTF8); };
    for (const auto& [field, value] : record.text) {
        const QByteArray key(mappingOf(field).asf);
        if (field == Field::DiscNumber || field == Field::DiscTotal)
            continue;  // one attribute for both, below
        if (key == "Title")
            tag.setTitle(ts(value));
        else if (key == "Author")
            tag.setArtist(ts(value));
        else if (key == "Description")
            tag.setComment(ts(value));
        else if (field == Field::TrackNumber)
            tag.setAttribute(key.constData(), TagLib::ASF::Attribute(static_cast<unsigned>(value.toUInt())));
        else if (field == Field::Compilation)
            tag.setAttribute(key.constData(), TagLib::ASF::Attribute(isTrue(value)));
        else
            tag.setAttribute(key.constData(), TagLib::ASF::Attribute(ts(value)));
    }
    // The other fields: the WM/ attribute TagLib knows for the name (WM/Mood for MOOD, ...),
    // an attribute of the field's own name for the rest.
    TagLib::PropertyMap extras;
    for (const auto& [name, value] : record.extra)
        extras[ts(name)] = TagLib::StringList(ts(value));
    TagLib::ASF::Tag known;
    const TagLib::PropertyMap rest = known.setProperties(extras);
    for (const auto& [name, list] : known.attributeListMap())
        tag.setAttribute(name, list);
    // TagLib keeps COPYRIGHT in the content description; a copyright the encoder wrote from the
    // WMA panel stays, as the panel's fields replace the source's.
    if (!known.copyright().isEmpty() && tag.copyright().isEmpty())
        tag.setCopyright(known.copyright());
    for (const auto& [name, values] : rest) {
        if (!values.isEmpty())
            tag.setAttribute(name, TagLib::ASF::Attribute(values.toString("; ")));
    }
    const QString disc = numberPair(record, Field::DiscNumber, Field::DiscTotal);
    if (!disc.isEmpty())
        tag.setAttribute(mappingOf(Field::DiscNumber).asf, TagLib::ASF::Attribute(ts(disc)));
    if (record.cover) {
        TagLib::ASF::Picture picture;
        picture.setType(TagLib::ASF::Picture::FrontCover);
        picture.setMimeType(ts(record.cover->mimeType));
        picture.setDescription(ts(record.cover->description));
        picture.setPicture(TagLib::ByteVector(record.cover->data.constData(),
                                              static_cast<unsigned>(record.cover->data.size())));
        tag.setAttribute("WM/Picture", TagLib::ASF::Attribute(picture));
    }
    return file.save();
}

} // namespace sw::tags

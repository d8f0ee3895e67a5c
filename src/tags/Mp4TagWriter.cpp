// M4A: one iTunes-style item per field by the mapping table, number pairs as trkn/disk, the cover
// as covr.
#include "tags/TagMapping.h"
#include "tags/TagWriters.h"

#include <QFile>

#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>
#include <taglib/tpropertymap.h>

namespace sw::tags {

namespace {

// The cover's format as MP4 names it; JPEG for what it has no name for (players sniff the bytes).
TagLib::MP4::CoverArt::Format coverFormat(const QString& mimeType)
{
    using F = TagLib::MP4::CoverArt;
    if (mimeType.compare(QLatin1String("image/png"), Qt::CaseInsensitive) == 0)
        return F::PNG;
    if (mimeType.compare(QLatin1String("image/bmp"), Qt::CaseInsensitive) == 0)
        return F::BMP;
    if (mimeType.compare(QLatin1String("image/gif"), Qt::CaseInsensitive) == 0)
        return F::GIF;
    return F::JPEG;
}

} // namespace

bool isTrue(const QString& value)
{
    const QString v = value.trimmed().toLower();
    return !v.isEmpty() && v != QLatin1String("0") && v != QLatin1String("false") && v != QLatin1String("no");
}

bool writeMp4Tags(const QString& path, const TagRecord& record)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::MP4::File file(name.constData(), false);
    if (!file.isValid() || !file.tag())
        return false;
    TagLib::MP4::Tag& tag = *file.tag();
    const auto pair = [&](Field number, Field total) {
        return TagLib::MP4::Item(record.value(number).toInt(), record.value(total).toInt());
    };
    const auto text = [](const QString& value) {
        return TagLib::MP4::Item(TagLib::StringList(TagLib::String(value.toUtf8().constData(), TagLib::String::UTF8)));
    };
    for (const auto& [field, value] : record.text) {
        const char* item = mappingOf(field).mp4;
        if (field == Field::TrackNumber || field == Field::TrackTotal) {
            tag.setItem(item, pair(Field::TrackNumber, Field::TrackTotal));
        } else if (field == Field::DiscNumber || field == Field::DiscTotal) {
            tag.setItem(item, pair(Field::DiscNumber, Field::DiscTotal));
        } else if (field == Field::Compilation) {
            tag.setItem(item, TagLib::MP4::Item(isTrue(value)));
        } else if (field == Field::Bpm) {
            // tmpo holds a whole number; a tempo with a fraction keeps its text in a freeform item.
            bool whole = false;
            const int bpm = value.toInt(&whole);
            if (whole && bpm > 0 && bpm < 65536)
                tag.setItem(item, TagLib::MP4::Item(bpm));
            else
                tag.setItem("----:com.apple.iTunes:BPM", text(value));
        } else {
            tag.setItem(item, text(value));
        }
    }
    // The other fields: the item TagLib knows for the name (LABEL, CATALOGNUMBER, ...), an
    // iTunes freeform item for the rest.
    TagLib::PropertyMap extras;
    for (const auto& [name, value] : record.extra)
        extras[TagLib::String(name.toUtf8().constData(), TagLib::String::UTF8)] =
            TagLib::StringList(TagLib::String(value.toUtf8().constData(), TagLib::String::UTF8));
    TagLib::MP4::Tag known;
    const TagLib::PropertyMap rest = known.setProperties(extras);
    for (const auto& [key, item] : known.itemMap())
        tag.setItem(key, item);
    for (const auto& [key, values] : rest) {
        const QString name = QString::fromUtf8(key.toCString(true));
        if (!values.isEmpty())
            tag.setItem(TagLib::String(("----:com.apple.iTunes:" + name).toUtf8().constData(), TagLib::String::UTF8),
                        text(QString::fromUtf8(values.toString("; ").toCString(true))));
    }
    if (record.cover) {
        TagLib::MP4::CoverArtList covers;
        covers.append(TagLib::MP4::CoverArt(
            coverFormat(record.cover->mimeType),
            TagLib::ByteVector(record.cover->data.constData(), static_cast<unsigned>(record.cover->data.size()))));
        tag.setItem("covr", covers);
    }
    return file.save();
}

} // namespace sw::tags

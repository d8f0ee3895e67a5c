// M4A: one iTunes-style item per field by the mapping table, number pairs as trkn/disk, the cover
// as covr.
#include "tags/TagMapping.h"
#include "tags/TagWriters.h"

#include <QFile>

#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4item.h>
#include <taglib/mp4tag.h>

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
    for (const auto& [field, value] : record.text) {
        const char* item = mappingOf(field).mp4;
        if (field == Field::TrackNumber || field == Field::TrackTotal)
            tag.setItem(item, pair(Field::TrackNumber, Field::TrackTotal));
        else if (field == Field::DiscNumber || field == Field::DiscTotal)
            tag.setItem(item, pair(Field::DiscNumber, Field::DiscTotal));
        else
            tag.setItem(item, TagLib::StringList(TagLib::String(value.toUtf8().constData(), TagLib::String::UTF8)));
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

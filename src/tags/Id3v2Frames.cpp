// ID3v2.4 frames from the record, all text in UTF-8.
#include "tags/TagMapping.h"
#include "tags/TagWriters.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/textidentificationframe.h>
#include <taglib/uniquefileidentifierframe.h>
#include <taglib/unsynchronizedlyricsframe.h>

namespace sw::tags {

namespace {

TagLib::String ts(const QString& s)
{
    return TagLib::String(s.toUtf8().constData(), TagLib::String::UTF8);
}

} // namespace

QString numberPair(const TagRecord& record, Field number, Field total)
{
    const QString n = record.value(number);
    if (n.isEmpty())
        return QString();
    const QString t = record.value(total);
    return t.isEmpty() ? n : n + QLatin1Char('/') + t;
}

void fillId3v2(TagLib::ID3v2::Tag& tag, const TagRecord& record)
{
    using namespace TagLib::ID3v2;
    const auto enc = TagLib::String::UTF8;
    for (const FieldMapping& m : mappingTable()) {
        QString value;
        if (m.field == Field::TrackNumber)
            value = numberPair(record, Field::TrackNumber, Field::TrackTotal);
        else if (m.field == Field::DiscNumber)
            value = numberPair(record, Field::DiscNumber, Field::DiscTotal);
        else if (m.field == Field::TrackTotal || m.field == Field::DiscTotal)
            continue;  // joined with the number
        else
            value = record.value(m.field);
        if (value.isEmpty())
            continue;
        const QByteArray frame(m.id3v2);
        if (frame.startsWith("TXXX:")) {
            auto* f = new UserTextIdentificationFrame(enc);
            f->setDescription(ts(QString::fromUtf8(frame.mid(5))));
            f->setText(ts(value));
            tag.addFrame(f);
        } else if (frame.startsWith("UFID:")) {
            tag.addFrame(new UniqueFileIdentifierFrame(frame.mid(5).constData(),
                                                       TagLib::ByteVector(value.toUtf8().constData())));
        } else if (frame == "COMM") {
            auto* f = new CommentsFrame(enc);
            f->setLanguage("eng");
            f->setText(ts(value));
            tag.addFrame(f);
        } else if (frame == "USLT") {
            auto* f = new UnsynchronizedLyricsFrame(enc);
            f->setLanguage("eng");
            f->setText(ts(value));
            tag.addFrame(f);
        } else {
            auto* f = new TextIdentificationFrame(TagLib::ByteVector(frame.constData(), 4), enc);
            f->setText(ts(value));
            tag.addFrame(f);
        }
    }
    if (record.cover) {
        auto* f = new AttachedPictureFrame;
        f->setTextEncoding(enc);
        f->setType(AttachedPictureFrame::FrontCover);
        f->setMimeType(ts(record.cover->mimeType));
        f->setDescription(ts(record.cover->description));
        f->setPicture(TagLib::ByteVector(record.cover->data.constData(),
                                         static_cast<unsigned>(record.cover->data.size())));
        tag.addFrame(f);
    }
}

} // namespace sw::tags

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

// Frames TagLib leaves out of an ID3v2.3 tag (v2.4's own, which v2.3 has no equivalent for):
// there they go into TXXX under their Vorbis name. The sort orders it keeps (iTunes writes them
// in v2.3 too); TDRC and TDOR it turns into their v2.3 frames itself, TDOR into TORY with the
// year only, so an original date more precise than a year goes into TXXX as well.
bool onlyInV24(const QByteArray& frame, const QString& value = QString())
{
    static const char* const ids[] = {"TSST", "TMOO", "TDRL", "TDTG", "TPRO", "TDEN"};
    for (const char* id : ids) {
        if (frame == id)
            return true;
    }
    return frame == "TDOR" && value.size() > 4;
}

TagLib::ID3v2::Frame* userText(const QString& description, const QString& value)
{
    auto* f = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
    f->setDescription(ts(description));
    f->setText(ts(value));
    return f;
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

void fillId3v2(TagLib::ID3v2::Tag& tag, const TagRecord& record, bool v23)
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
            tag.addFrame(userText(QString::fromUtf8(frame.mid(5)), value));
        } else if (v23 && onlyInV24(frame, value)) {
            tag.addFrame(userText(QString::fromLatin1(m.vorbis), value));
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
            if (m.field == Field::Grouping && !record.extra.count(QStringLiteral("WORK"))) {
                // iTunes reads GRP1, most other players the older TIT1 (which iTunes now takes
                // for the work, written below when the source has one).
                auto* older = new TextIdentificationFrame("TIT1", enc);
                older->setText(ts(value));
                tag.addFrame(older);
            }
        }
    }
    // The other fields: the frame TagLib knows for the name (TMOO for MOOD, COMM for
    // "COMMENT:description", ...), TXXX for the rest.
    for (const auto& [name, value] : record.extra) {
        Frame* f = Frame::createTextualFrame(ts(name), TagLib::StringList(ts(value)));
        if (!f)
            continue;
        if (v23 && onlyInV24(QByteArray(f->frameID().data(), f->frameID().size()), value)) {
            delete f;
            f = userText(name, value);
        }
        if (auto* text = dynamic_cast<TextIdentificationFrame*>(f))
            text->setTextEncoding(enc);
        else if (auto* comment = dynamic_cast<CommentsFrame*>(f))
            comment->setTextEncoding(enc);
        else if (auto* lyrics = dynamic_cast<UnsynchronizedLyricsFrame*>(f))
            lyrics->setTextEncoding(enc);
        tag.addFrame(f);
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

#include "tags/TagNotes.h"

#include "lang/CaptionLookup.h"

#include <QStringList>

namespace sw::tags {

namespace {

QString text(int id, const char* english)
{
    return SetCaptionfromINI(QString::number(id), QString::fromUtf8(english));
}

// The field names a note can mention (message ids 40140..).
QString fieldLabel(int id)
{
    static const char* const names[] = {
        "Title", "Artist", "Album", "Album artist", "Track number", "Disc number", "Date",
        "Genre", "Composer", "Comment", "Lyrics", "ReplayGain", "MusicBrainz identifiers",
    };
    const int i = id - 40140;
    if (i < 0 || i >= int(std::size(names)))
        return QString();
    return text(id, names[i]);
}

QString one(const NoteItem& item)
{
    switch (item.kind) {
    case Note::TextTooLong:
        return text(40134, "%1 not copied: the text is longer than a million characters.")
            .arg(item.label >= 0 ? fieldLabel(item.label) : item.name);
    case Note::PictureTooLarge:
        return text(40131, "Cover picture not copied: it is larger than 16 MB (%1 MB).")
            .arg(item.number);
    case Note::ReadFailed:
        return text(40132, "Tags not copied: the tags of the source could not be read.");
    case Note::WriteFailed:
        return text(40133, "Tags not written: the output file could not be tagged; its audio is complete.");
    case Note::NotCarried:
        return text(40460, "Not kept, this format has no place for: %1.").arg(item.name);
    }
    return QString();
}

} // namespace

void TagNotes::add(Note kind, int label, int number, const QString& name)
{
    for (NoteItem& i : items) {
        if (i.kind != kind || i.label != label)
            continue;
        if (kind == Note::NotCarried) {
            // One note names every field the output could not keep.
            if (!i.name.split(QStringLiteral(", ")).contains(name))
                i.name += QStringLiteral(", ") + name;
            return;
        }
        if (i.name == name)
            return;  // one note per kind and field is enough
    }
    items.push_back({kind, label, number, name});
}

QString noteText(const TagNotes& notes)
{
    QStringList parts;
    for (const NoteItem& item : notes.items)
        parts << one(item);
    QString joined = parts.join(QLatin1Char(' '));
    // Translations come from files a user may edit: keep the line a single field.
    for (QChar& c : joined) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return joined;
}

} // namespace sw::tags

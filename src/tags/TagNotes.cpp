#include "tags/TagNotes.h"

#include "lang/MessageTable.h"

#include <QStringList>

namespace sw::tags {

namespace {

// The field names a note can mention: message ids 40140 (Title) to 40152 (MusicBrainz
// identifiers).
QString fieldLabel(int id)
{
    constexpr int kFirstField = 40140;
    constexpr int kLastField = 40152;
    if (id < kFirstField || id > kLastField)
        return QString();
    return lang::caption(id);
}

QString one(const NoteItem& item)
{
    switch (item.kind) {
    case Note::TextTooLong:
        return lang::caption(40134).arg(item.label >= 0 ? fieldLabel(item.label) : item.name);
    case Note::PictureTooLarge:
        return lang::caption(40131).arg(item.number);
    case Note::ReadFailed:
        return lang::caption(40132);
    case Note::WriteFailed:
        return lang::caption(40133);
    case Note::NotCarried:
        return lang::caption(40460).arg(item.name);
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

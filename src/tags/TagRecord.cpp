/*
 * Cleans text on its way into a record and later removes what is too big to copy. set() and
 * setExtra() trim values and strip NULs, and setNumberPair() stores through set(), so none of them
 * leaves an empty value in the maps. The setters check no length, so applyLimits() has to run
 * after the last store.
 */
#include "tags/TagRecord.h"

#include "tags/TagMapping.h"

namespace sw::tags {

void TagRecord::set(Field f, const QString& value)
{
    // A NUL would split an ID3v2 text into several values; nothing in a tag needs one.
    QString v = value.trimmed();
    v.remove(QChar(0));
    // An empty value also clears a text stored earlier.
    if (v.isEmpty())
        text.erase(f);
    else
        text[f] = v;
}

void TagRecord::setExtra(const QString& name, const QString& value)
{
    const QString key = name.trimmed().toUpper();
    QString v = value.trimmed();
    v.remove(QChar(0));
    // The first value wins: "Mood" after "MOOD" is dropped.
    if (key.isEmpty() || v.isEmpty() || extra.count(key))
        return;
    extra[key] = v;
}

void setNumberPair(TagRecord& record, Field number, Field total, const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype slash = t.indexOf(QLatin1Char('/'));
    const auto apply = [&record](Field f, const QString& part) {
        bool ok = false;
        const int n = part.trimmed().toInt(&ok);
        if (ok && n > 0)
            record.set(f, QString::number(n));
    };
    // "03/12" gives "3" and "12"; "/12" sets only the total, and a zero leaves the field as it
    // was.
    apply(number, slash < 0 ? t : t.left(slash));
    if (slash >= 0)
        apply(total, t.mid(slash + 1));
}

void applyLimits(TagRecord& record, TagNotes& notes)
{
    for (auto it = record.text.begin(); it != record.text.end();) {
        if (it->second.size() > kMaxTextChars) {
            const FieldMapping& m = mappingOf(it->first);
            notes.add(Note::TextTooLong, m.noteLabel, 0,
                      m.noteLabel < 0 ? QString::fromLatin1(m.vorbis) : QString());
            it = record.text.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = record.extra.begin(); it != record.extra.end();) {
        if (it->second.size() > kMaxTextChars) {
            notes.add(Note::TextTooLong, -1, 0, it->first);
            it = record.extra.erase(it);
        } else {
            ++it;
        }
    }
    if (record.cover && record.cover->data.size() > kMaxPictureBytes) {
        // Rounded to the nearest MiB: 20.6 MiB is noted as 21.
        notes.add(Note::PictureTooLarge, -1,
                  static_cast<int>((record.cover->data.size() + 512 * 1024) / (1024 * 1024)));
        record.cover.reset();
    }
    // A picture without bytes goes without a note.
    if (record.cover && record.cover->data.isEmpty())
        record.cover.reset();
}

} // namespace sw::tags

#pragma once
// What could not be kept of a row's tags. Collected on the worker thread as plain items; turned
// into the user's language on the window's thread (noteText), where the language files live.
#include <QString>
#include <vector>

namespace sw::tags {

enum class Note {
    TextTooLong,      // label: the field's message id
    PictureTooLarge,  // number: its size in MB
    ReadFailed,       // the source's tags could not be read
    WriteFailed,      // the output's tags could not be written (the audio is kept)
    NotCarried,       // name: a field the output's container has no place for
};

struct NoteItem {
    Note kind;
    int label = -1;   // message id of a field name, or -1
    int number = 0;
    QString name;     // a field's own name (an extra field, or one without a message id)
};

struct TagNotes {
    std::vector<NoteItem> items;
    void add(Note kind, int label = -1, int number = 0, const QString& name = QString());
    bool empty() const { return items.empty(); }
};

// One line of text for the status cell's tooltip and the command line's fourth field: never
// holds a tab or a line break. Empty when nothing was lost.
QString noteText(const TagNotes& notes);

} // namespace sw::tags

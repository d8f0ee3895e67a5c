#pragma once
// Starting the audio engine: the message box shown when it cannot start, and whether the
// program may go on after it.
#include <QString>
#include <QStringList>

namespace sw::app {

struct EngineInitFailure {
    QString text;
    QString title;
    bool ends = true;   // the program ends once the box is closed
};

// The fixed English box for a failed BASS_Init with engine error `code`.
EngineInitFailure engineInitFailure(int code);

// The WMA tag names, index i for the tag box txtWMATags(i).
QStringList wmaTagNamesList();

} // namespace sw::app

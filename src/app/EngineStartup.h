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
    // There is no sound device: once the box is closed the program goes on with the engine's
    // no-sound device (converting works; nothing can be played).
    bool goesOnWithoutSound = false;
};

// The fixed English box for a failed BASS_Init with engine error `code`.
EngineInitFailure engineInitFailure(int code);

} // namespace sw::app

/*
 * Maps an engine error code to the text, title and go-on flags of a message box, and leaves
 * showing the box and ending the program to the caller.
 */
#include "app/EngineStartup.h"

#include "engine/bass.h"

namespace sw::app {

EngineInitFailure engineInitFailure(int code)
{
    static const QString kLong = QStringLiteral(
        "Error: Couldn't Initialize Digital Output, The program will not work correclty.\r\n"
        "The sound device may not be installed correclty.\r\n");
    static const QString kShort = QStringLiteral("Error: Couldn't Initialize Digital Output.\r\n");

    EngineInitFailure f;
    f.title = QStringLiteral("Digital output");
    QString codeName;
    switch (code) {
    case BASS_ERROR_MEM: codeName = QStringLiteral("BASS_ERROR_MEM"); break;
    case BASS_ERROR_DRIVER: codeName = QStringLiteral("BASS_ERROR_DRIVER"); break;
    case BASS_ERROR_FORMAT: codeName = QStringLiteral("BASS_ERROR_FORMAT"); break;
    case BASS_ERROR_ALREADY:
        codeName = QStringLiteral("BASS_ERROR_ALREADY");
        // `goesOnWithoutSound` stays false here, so the program goes on without being told to use
        // the no-sound device.
        f.ends = false;
        break;
    case BASS_ERROR_NO3D: codeName = QStringLiteral("BASS_ERROR_NO3D"); break;
    case BASS_ERROR_DEVICE:
        codeName = QStringLiteral("BASS_ERROR_DEVICE");
        f.title = QStringLiteral("Initialaization Error");
        // A machine without a sound device (a headless box, a container) can still convert.
        f.ends = false;
        f.goesOnWithoutSound = true;
        break;
    case BASS_ERROR_UNKNOWN: codeName = QStringLiteral("BASS_ERROR_UNKNOWN"); break;
    default: codeName = QStringLiteral("BASS_ERROR_UNKNOWN2"); break;
    }
    // Both texts end in a line break, so the code gets its own line: BASS_ERROR_ALREADY gives the
    // short text and then "Error Code:BASS_ERROR_ALREADY".
    f.text = (code == BASS_ERROR_ALREADY ? kShort : kLong) + QStringLiteral("Error Code:") + codeName;
    return f;
}

} // namespace sw::app

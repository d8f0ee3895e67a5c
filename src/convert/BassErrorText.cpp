/*
 * Looks up a fixed English text for an error code of the BASS audio library.
 */
#include "convert/BassErrorText.h"

#include <utility>

namespace sw::convert {

QString GetBassErrorText(int code)
{
    // Each text is paired with its code instead of being placed by index, because the codes have
    // gaps and include -1. A new entry can go anywhere, but its code must not be in the table
    // already, since the search stops at the first match. Texts must stay within Latin-1, which is
    // how they are decoded.
    static constexpr std::pair<int, const char*> kTexts[] = {
        {0, "All is OK"},
        {1, "Memory Error"},
        {2, "Can't Open the File"},
        {3, "Can't Find a Free Sound Driver"},
        {4, "The Sample Buffer Was Lost - Please Report This!"},
        {5, "Invalid Handle"},
        {6, "Unsupported Format"},
        {7, "Invalid Playback Position"},
        {8, "BASS_Init Has Not Been Successfully Called"},
        {9, "BASS_Start Has Not Been Successfully Called"},
        {14, "Already Initialized"},
        {18, "Can't Get a Free Channel"},
        {19, "An Illegal Type Was Specified"},
        {20, "An Illegal Parameter Was Specified"},
        {21, "No 3D Support"},
        {22, "No EAX Support"},
        {23, "Illegal Device Number"},
        {24, "Not Playing"},
        {25, "Illegal Sample Rate"},
        {27, "The Stream is Not a File Stream (WAV/MP3)"},
        {29, "No Hardware Voices Available"},
        {31, "The MOD music has no sequence data"},
        {32, "No Internet connection could be opened"},
        {33, "Couldn't create the file"},
        {34, "Effects are not enabled"},
        {37, "The requested data is not available"},
        {38, "The channel is a 'decoding channel'"},
        {-1, "Some Other Mystery Error"},
    };
    for (const auto& [c, text] : kTexts)
        if (c == code)
            return QString::fromLatin1(text);
    // A code with no entry, such as 10, gives a null QString, for which isEmpty() is true.
    return {};
}

} // namespace sw::convert

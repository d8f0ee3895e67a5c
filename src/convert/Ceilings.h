#pragma once
// Output ceilings: the highest sample rate, the most bits per sample and the most channels an
// output gets, whatever the source has. A ceiling only ever lowers; each format adds its own
// (AAC and WMA carry at most 48 kHz).
#include "settings/OutputOptions.h"

#include <QString>

namespace sw::convert {

struct Ceilings {
    unsigned maxRate = 0;      // Hz; 0: none
    unsigned maxBits = 0;      // 16 or 24; 0: none
    unsigned maxChannels = 0;  // 1 or 2; 0: none
    bool any() const { return maxRate || maxBits || maxChannels; }
    static Ceilings of(const settings::OutputOptions& options);
};

// The rate a source at `rate` gets under `ceiling` (0: none). A rate at or under the ceiling
// stays; a higher one goes to the largest rate of its family (44.1 kHz times a power of two, or
// else 48 kHz times one) at or under the ceiling, and a 48 kHz family source under a 44.1 kHz
// ceiling to 44.1 kHz.
unsigned ceiledRate(unsigned rate, unsigned ceiling);

// What an output holds, for the row's note.
struct OutputShape {
    unsigned rate = 0;
    unsigned chans = 0;
    unsigned bits = 0;     // 0 for a lossy format (no bit depth of its own)
    bool shown = false;    // the note tells it (a ceiling was asked for or the format lowered the rate)
};

// "44.1 kHz, 16 bit, stereo" in the current language.
QString outputShapeNote(const OutputShape& shape);

} // namespace sw::convert

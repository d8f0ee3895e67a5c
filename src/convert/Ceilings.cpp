/*
 * Limits sample rate, bit depth and channel count to the chosen ceilings, and words the resulting
 * shape as a translated note for the row.
 */
#include "convert/Ceilings.h"

#include "lang/MessageTable.h"

#include <QLocale>

namespace sw::convert {

Ceilings Ceilings::of(const settings::OutputOptions& options)
{
    return Ceilings{settings::maxRateHz(options.cmbMaxRate), settings::maxBitsOf(options.cmbMaxBits),
                    settings::maxChannelsOf(options.cmbChannels)};
}

unsigned ceiledRate(unsigned rate, unsigned ceiling)
{
    if (ceiling == 0 || rate <= ceiling)
        return rate;
    const bool cdFamily = rate % 11025 == 0;
    const unsigned base = cdFamily ? 44100 : 48000;
    if (base > ceiling)
        return 44100;  // only a 48 kHz family source under a 44.1 kHz ceiling gets here
    unsigned chosen = base;
    // Doubling keeps the result in the source's family: 176400 under 96000 starts at 44100, goes
    // to 88200 and stops, as 176400 would pass the ceiling.
    while (chosen * 2 <= ceiling && chosen * 2 < rate)
        chosen *= 2;
    return chosen;
}

QString outputShapeNote(const OutputShape& shape)
{
    QStringList parts;
    // The C locale keeps a decimal point in every language; six digits are enough for 11.025.
    parts << lang::caption(40950).arg(QLocale::c().toString(shape.rate / 1000.0, 'g', 6));
    if (shape.bits > 0)
        parts << lang::caption(40951).arg(shape.bits);
    if (shape.chans == 1)
        parts << lang::caption(40952);
    else if (shape.chans == 2)
        parts << lang::caption(40953);
    else
        parts << lang::caption(40954).arg(shape.chans);
    return parts.join(QStringLiteral(", "));
}

} // namespace sw::convert

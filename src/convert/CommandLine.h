#pragma once
// The lame / oggenc command line for the output options. The engine splits it into an argument
// vector and starts the encoder without a shell; the text itself also goes into the error log.
#include "settings/OutputOptions.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace sw::convert {

// True when the chosen format is MP3; the shared MP3/Ogg converter takes Ogg Vorbis otherwise.
bool encodesMp3(const settings::OutputOptions& options);

// MP3 or Ogg Vorbis (any other format) command line, e.g.
// lame.exe --cbr -b 128 -m j --resample 0 -q 4 - "out.mp3".
QString buildEncoderCommandLine(const settings::OutputOptions& options, const QString& outFile,
                                const QLocale& locale);

// The number at the start of a list item's text, read with a full stop as the decimal point
// ("320 Kbps" -> 320, "44.1 KHz" -> 44.1); 0 when the text does not start with a number.
double leadingNumber(const QString& text);

// Shortest decimal form: no trailing zeros, no group separators, the locale's decimal separator.
QString shortNumber(double value, const QLocale& locale);

// A double-quoted word for the command line. A quote inside the text is written as \" (with
// the backslashes before it doubled), so a file name can never split into more arguments.
QString quoteArgument(const QString& text);

// The text of item `index` of `items`, or an empty text when the index is outside the list.
QString itemText(const QStringList& items, int index);

} // namespace sw::convert

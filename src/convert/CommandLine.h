#pragma once
// The lame / oggenc command for the output options: the argument vector the encoder is started
// with (without a shell), and the same as one line of text for the error log.
#include "settings/OutputOptions.h"

#include <QLocale>
#include <QString>
#include <QStringList>

namespace sw::convert {

struct EncoderCommand {
    QStringList arguments;  // the program's name first ("lame"), the output file last
    QString text;           // lame.exe --cbr -b 128 -m j --resample 0 -q 4 - "out.mp3"
};

EncoderCommand mp3EncoderCommand(const settings::OutputOptions& options, const QString& outFile,
                                 const QLocale& locale);
EncoderCommand oggEncoderCommand(const settings::OutputOptions& options, const QString& outFile,
                                 const QLocale& locale);

// True when the chosen format is MP3; the shared MP3/Ogg converter takes Ogg Vorbis otherwise.
bool encodesMp3(const settings::OutputOptions& options);

// The text of the MP3 or Ogg Vorbis (any other format) command, e.g.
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

/*
 * Turns the output options into a lame or oggenc command, in two forms built side by side. List
 * item texts are looked up by index, reduced to their leading number and printed again as option
 * values. Both encoder builders end in makeCommand, which appends the output file, so their word
 * lists must stop just where that file belongs. The argument vector carries the file name raw,
 * while only the log text has it quoted.
 */
#include "convert/CommandLine.h"

#include "settings/FormatRegistry.h"

#include <algorithm>

namespace sw::convert {

double leadingNumber(const QString& text)
{
    // Like reading a number from the front of a text: optional blanks, sign, digits, one point.
    int i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    const int start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    bool digits = false;
    // isDigit also accepts digits of other scripts, so the ASCII check keeps those out of the
    // number.
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        ++i;
        digits = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
            ++i;
            digits = true;
        }
    }
    // A lone sign or point, or an item that starts with a word, counts as no number.
    if (!digits)
        return 0.0;
    bool ok = false;
    const double v = QLocale::c().toDouble(text.mid(start, i - start), &ok);
    return ok ? v : 0.0;
}

QString shortNumber(double value, const QLocale& locale)
{
    // Works on a copy, so the caller's locale keeps its own number options.
    QLocale l(locale);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // Fifteen significant digits print 44.1 as typed, without the tail of its binary value, and
    // 128.0 as 128.
    return l.toString(value, 'g', 15);
}

QString itemText(const QStringList& items, int index)
{
    return index >= 0 && index < items.size() ? items.at(index) : QString();
}

QString quoteArgument(const QString& text)
{
    QString out(QLatin1Char('"'));
    // Backslashes are held back until the next character shows whether they must be doubled: they
    // matter only before a quote.
    int backslashes = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
        } else if (c == QLatin1Char('"')) {
            // One backslash before a quote becomes three: two stand for the backslash itself, the
            // third escapes the quote.
            out += QString(backslashes * 2 + 1, QLatin1Char('\\'));
            backslashes = 0;
            out += c;
            continue;
        } else {
            out += QString(backslashes, QLatin1Char('\\'));
            backslashes = 0;
        }
        if (c != QLatin1Char('\\'))
            out += c;
    }
    // Trailing backslashes are doubled, or the last one would escape the closing quote.
    out += QString(backslashes * 2, QLatin1Char('\\'));
    out += QLatin1Char('"');
    return out;
}

bool encodesMp3(const settings::OutputOptions& options)
{
    // An index without a format gives false, which sends buildEncoderCommandLine to the Ogg
    // command.
    const settings::OutputFormat* format = settings::formatAt(options.optFileFormat);
    return format && QLatin1String(format->id) == QLatin1String("mp3");
}

namespace {

// The command for `words` (the output file last): the argument vector, and the text the log shows
// with the program named as the user knows it and the file quoted. A word left empty (a list
// index outside its list) has no place in the vector.
EncoderCommand makeCommand(const char* program, const char* shownProgram, const QStringList& words,
                           const QString& outFile)
{
    EncoderCommand command;
    command.arguments << QString::fromLatin1(program);
    QStringList shown{QString::fromLatin1(shownProgram)};
    for (const QString& w : words) {
        if (!w.isEmpty())
            command.arguments << w;
        shown << w;
    }
    command.arguments << outFile;
    shown << quoteArgument(outFile);
    command.text = shown.join(QLatin1Char(' '));
    return command;
}

} // namespace

EncoderCommand mp3EncoderCommand(const settings::OutputOptions& o, const QString& outFile, const QLocale& locale)
{
    using namespace settings;
    const QString m = itemText(mp3StereoModeItems(), o.cmbMP3StereoMode).left(1).toLower();
    const QString f = shortNumber(leadingNumber(itemText(mp3FreqItems(), o.cmbMP3Freq)), locale);
    // lame counts down to its best quality, 0, so the slider is inverted: position 5 gives -q 4.
    const QString q = QString::number(9 - o.SliderMP3EncoderQuality);
    QStringList words;
    // CBR is tested first and wins if both flags are set; with neither, the row is encoded as VBR.
    if (o.optMP3CBR)
        words << "--cbr" << "-b" << shortNumber(leadingNumber(itemText(mp3CBitrateItems(), o.cmbMP3CBitrate)), locale);
    else if (o.optMP3ABR)
        words << "--abr" << shortNumber(leadingNumber(itemText(mp3ABitrateItems(), o.cmbMP3ABitrate)), locale);
    else
        words << "-V" << QString::number(9 - o.SliderMP3VBR);
    // The final dash makes lame read the audio from standard input; the output file follows it.
    words << "-m" << m << "--resample" << f << "-q" << q << "-";
    return makeCommand("lame", "lame.exe", words, outFile);
}

EncoderCommand oggEncoderCommand(const settings::OutputOptions& o, const QString& outFile, const QLocale& locale)
{
    using namespace settings;
    QStringList words;
    if (o.optOGGVBR) {
        // The slider reaches -2, but oggenc refuses any quality below -1 (and then writes
        // nothing), so its lowest step asks for the lowest quality oggenc takes.
        constexpr int kLowestOggencQuality = -1;
        const int quality = std::max(o.sliderOGG, kLowestOggencQuality);
        words << "-b" << shortNumber(leadingNumber(itemText(oggBitrateItems(), o.cmbOGGVBitrate)), locale)
              << "--quality" << QString::number(quality);
    } else {
        words << "--managed" << "-b" << shortNumber(leadingNumber(itemText(oggBitrateItems(), o.cmbOGGCBitrate)), locale);
    }
    // "-o" has to stay last, because makeCommand puts the output file right after it as its value.
    words << "-" << "-o";
    return makeCommand("oggenc", "oggenc.exe", words, outFile);
}

QString buildEncoderCommandLine(const settings::OutputOptions& o, const QString& outFile,
                                const QLocale& locale)
{
    return (encodesMp3(o) ? mp3EncoderCommand(o, outFile, locale) : oggEncoderCommand(o, outFile, locale)).text;
}

} // namespace sw::convert

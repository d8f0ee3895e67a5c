#include "convert/CommandLine.h"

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
    if (!digits)
        return 0.0;
    bool ok = false;
    const double v = QLocale::c().toDouble(text.mid(start, i - start), &ok);
    return ok ? v : 0.0;
}

QString shortNumber(double value, const QLocale& locale)
{
    QLocale l(locale);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(value, 'g', 15);
}

QString itemText(const QStringList& items, int index)
{
    return index >= 0 && index < items.size() ? items.at(index) : QString();
}

QString quoteArgument(const QString& text)
{
    QString out(QLatin1Char('"'));
    int backslashes = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
        } else if (c == QLatin1Char('"')) {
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
    out += QString(backslashes * 2, QLatin1Char('\\'));
    out += QLatin1Char('"');
    return out;
}

QString buildEncoderCommandLine(const settings::OutputOptions& o, const QString& outFile,
                                const QLocale& locale)
{
    using namespace settings;
    if (o.optFileFormat == 2) {
        const QString m = itemText(mp3StereoModeItems(), o.cmbMP3StereoMode).left(1).toLower();
        const QString f = shortNumber(leadingNumber(itemText(mp3FreqItems(), o.cmbMP3Freq)), locale);
        const QString q = QString::number(9 - o.SliderMP3EncoderQuality);
        QString line;
        if (o.optMP3CBR)
            line = "lame.exe --cbr -b "
                   + shortNumber(leadingNumber(itemText(mp3CBitrateItems(), o.cmbMP3CBitrate)), locale);
        else if (o.optMP3ABR)
            line = "lame.exe --abr "
                   + shortNumber(leadingNumber(itemText(mp3ABitrateItems(), o.cmbMP3ABitrate)), locale);
        else
            line = "lame.exe -V " + QString::number(9 - o.SliderMP3VBR);
        return line + " -m " + m + " --resample " + f + " -q " + q + " - " + quoteArgument(outFile);
    }
    if (o.optOGGVBR) {
        // The slider reaches -2, but oggenc refuses any quality below -1 (and then writes
        // nothing), so its lowest step asks for the lowest quality oggenc takes.
        constexpr int kLowestOggencQuality = -1;
        const int quality = std::max(o.sliderOGG, kLowestOggencQuality);
        return "oggenc.exe -b "
               + shortNumber(leadingNumber(itemText(oggBitrateItems(), o.cmbOGGVBitrate)), locale)
               + " --quality " + QString::number(quality) + " - -o " + quoteArgument(outFile);
    }
    return "oggenc.exe --managed -b "
           + shortNumber(leadingNumber(itemText(oggBitrateItems(), o.cmbOGGCBitrate)), locale) + " - -o "
           + quoteArgument(outFile);
}

} // namespace sw::convert

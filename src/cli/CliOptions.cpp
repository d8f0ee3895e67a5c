#include "cli/CliOptions.h"

#include "convert/CommandLine.h"
#include "settings/FormatRegistry.h"
#include "settings/SettingsStore.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <functional>

namespace sw::convert {

namespace {

using settings::OutputOptions;

// "wav, wma, mp3 or ogg"
QString formatChoices()
{
    QStringList ids = settings::formatIds();
    const QString last = ids.takeLast();
    return ids.join(QLatin1String(", ")) + QLatin1String(" or ") + last;
}

const QStringList& channelModeNames()
{
    static const QStringList names{"mono", "stereo", "joint", "forced-joint", "dual"};  // list order
    return names;
}

QString kbpsList(const QStringList& items)
{
    QStringList numbers;
    for (const QString& item : items)
        numbers << QString::number(static_cast<int>(leadingNumber(item)));
    return numbers.join(QLatin1String(", "));
}

// Index of the list item whose number is `kbps`; -1 when none is.
int bitrateIndex(const QStringList& items, int kbps)
{
    for (int i = 0; i < items.size(); ++i) {
        if (static_cast<int>(leadingNumber(items.at(i))) == kbps)
            return i;
    }
    return -1;
}

std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// cmbMP3Freq index for "auto" or a rate in kHz as the list writes it ("44.1", "8").
std::optional<int> resampleIndex(const QString& text)
{
    if (text.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
        return 0;
    bool ok = false;
    const double khz = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    const QStringList& items = settings::mp3FreqItems();
    for (int i = 1; i < items.size(); ++i) {
        if (std::abs(leadingNumber(items.at(i)) - khz) < 1e-9)
            return i;
    }
    return std::nullopt;
}

QString rangeError(const QString& option, int lo, int hi)
{
    return QStringLiteral("%1 needs a whole number from %2 to %3").arg(option).arg(lo).arg(hi);
}

// One option that takes a value: checks and stores it, returning an error text or nothing.
using ValueHandler = std::function<QString(const QString& option, const QString& value, CliRequest& r)>;

ValueHandler rangedInt(std::optional<int> CliRequest::*field, int lo, int hi)
{
    return [field, lo, hi](const QString& option, const QString& value, CliRequest& r) {
        const auto v = wholeNumber(value);
        if (!v || *v < lo || *v > hi)
            return rangeError(option, lo, hi) + QStringLiteral(", not '%1'").arg(value);
        r.*field = *v;
        return QString();
    };
}

ValueHandler positiveKbps(std::optional<int> CliRequest::*field)
{
    return [field](const QString& option, const QString& value, CliRequest& r) {
        const auto v = wholeNumber(value);
        if (!v || *v <= 0)
            return QStringLiteral("%1 needs a bitrate in kbps, not '%2'").arg(option, value);
        r.*field = *v;
        return QString();
    };
}

const std::map<QString, ValueHandler>& valueOptions()
{
    static const std::map<QString, ValueHandler> handlers{
        {"--format",
         [](const QString&, const QString& v, CliRequest& r) {
             const settings::OutputFormat* format = settings::formatById(v);
             if (!format)
                 return QStringLiteral("unknown format '%1' (%2)").arg(v, formatChoices());
             r.format = format->index;
             return QString();
         }},
        {"--out",
         [](const QString&, const QString& v, CliRequest& r) {
             if (v.isEmpty())
                 return QStringLiteral("--out needs a folder");
             r.outDir = QFileInfo(v).absoluteFilePath();
             return QString();
         }},
        {"--mp3-mode",
         [](const QString&, const QString& v, CliRequest& r) {
             const QString m = v.toLower();
             if (m == QLatin1String("cbr"))
                 r.mp3Mode = CliMp3Mode::Cbr;
             else if (m == QLatin1String("abr"))
                 r.mp3Mode = CliMp3Mode::Abr;
             else if (m == QLatin1String("vbr"))
                 r.mp3Mode = CliMp3Mode::Vbr;
             else
                 return QStringLiteral("unknown MP3 mode '%1' (cbr, abr or vbr)").arg(v);
             return QString();
         }},
        {"--mp3-bitrate", positiveKbps(&CliRequest::mp3BitrateKbps)},
        {"--mp3-vbr", rangedInt(&CliRequest::mp3Vbr, 0, 9)},
        {"--mp3-quality", rangedInt(&CliRequest::mp3Quality, 0, 9)},
        {"--channel-mode",
         [](const QString&, const QString& v, CliRequest& r) {
             const int index = channelModeNames().indexOf(v.toLower());
             if (index < 0)
                 return QStringLiteral("unknown channel mode '%1' (%2)")
                     .arg(v, channelModeNames().join(QLatin1String(", ")));
             r.channelMode = index;
             return QString();
         }},
        {"--resample",
         [](const QString&, const QString& v, CliRequest& r) {
             const auto index = resampleIndex(v);
             if (!index)
                 return QStringLiteral("unknown sampling rate '%1' (auto, 8, 11.025, 12, 16, 22.05, "
                                       "24, 32, 44.1 or 48)").arg(v);
             r.resample = *index;
             return QString();
         }},
        {"--ogg-mode",
         [](const QString&, const QString& v, CliRequest& r) {
             const QString m = v.toLower();
             if (m == QLatin1String("cbr"))
                 r.oggMode = CliOggMode::Cbr;
             else if (m == QLatin1String("vbr"))
                 r.oggMode = CliOggMode::Vbr;
             else
                 return QStringLiteral("unknown Ogg Vorbis mode '%1' (cbr or vbr)").arg(v);
             return QString();
         }},
        {"--ogg-bitrate", positiveKbps(&CliRequest::oggBitrateKbps)},
        {"--ogg-quality", rangedInt(&CliRequest::oggQuality, -2, 10)},
        {"--wma-quality", rangedInt(&CliRequest::wmaQuality, 0, 100)},
        {"--wma-tag",
         [](const QString&, const QString& v, CliRequest& r) {
             const int eq = v.indexOf(QLatin1Char('='));
             const int index = eq < 0 ? -1 : cliWmaTagNames().indexOf(v.left(eq).toLower());
             if (index < 0)
                 return QStringLiteral("--wma-tag needs NAME=TEXT with NAME one of %1, not '%2'")
                     .arg(cliWmaTagNames().join(QLatin1String(", ")), v);
             r.wmaTags[index] = v.mid(eq + 1);
             return QString();
         }},
        {"--flac-level", rangedInt(&CliRequest::flacLevel, 0, 8)},
        {"--opus-bitrate", rangedInt(&CliRequest::opusBitrateKbps, 6, 256)},
        {"--opus-application",
         [](const QString&, const QString& v, CliRequest& r) {
             const QString m = v.toLower();
             if (m == QLatin1String("music"))
                 r.opusSpeech = false;
             else if (m == QLatin1String("speech"))
                 r.opusSpeech = true;
             else
                 return QStringLiteral("unknown Opus application '%1' (music or speech)").arg(v);
             return QString();
         }},
        {"--aac-bitrate", rangedInt(&CliRequest::aacBitrateKbps, 64, 320)},
        {"--lang",
         [](const QString&, const QString& v, CliRequest& r) {
             if (v.isEmpty())
                 return QStringLiteral("--lang needs a language file");
             r.langFile = v;
             return QString();
         }},
        {"--jobs", rangedInt(&CliRequest::jobs, 1, settings::kMaxSimultaneousConversions)},
    };
    return handlers;
}

} // namespace

const QStringList& cliWmaTagNames()
{
    static const QStringList names{"title",  "artist",    "album", "description",
                                   "rating", "copyright", "genre", "year"};
    return names;
}

CliParseResult parseCliArguments(const QStringList& args)
{
    CliParseResult result;
    CliRequest& r = result.request;

    // --help wins over everything else, so it can be added to any command line that went wrong.
    for (const QString& a : args) {
        if (a == QLatin1String("--"))
            break;
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            r.help = true;
            return result;
        }
    }

    bool optionsDone = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (!optionsDone && (a == QLatin1String("-r") || a == QLatin1String("--recursive"))) {
            r.recursive = true;
            continue;
        }
        if (optionsDone || !a.startsWith(QLatin1String("--"))) {
            r.inputs << a;
            continue;
        }
        if (a == QLatin1String("--")) {
            optionsDone = true;
            continue;
        }
        if (a == QLatin1String("--same-folder")) {
            r.sameFolder = true;
            continue;
        }
        if (a == QLatin1String("--no-tags")) {
            r.noTags = true;
            continue;
        }
        if (a == QLatin1String("--id3v2.3")) {
            r.id3v23 = true;
            continue;
        }
        if (a == QLatin1String("--strict")) {
            r.strict = true;
            continue;
        }
        // "--name value" or "--name=value".
        const int eq = a.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? a : a.left(eq);
        const auto handler = valueOptions().find(name);
        if (handler == valueOptions().end()) {
            result.error = QStringLiteral("unknown option %1 (see --help)").arg(name);
            return result;
        }
        QString value;
        if (eq >= 0) {
            value = a.mid(eq + 1);
        } else {
            // A following option is a forgotten value, not a value that looks like an option.
            if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1String("--"))) {
                result.error = QStringLiteral("%1 needs a value").arg(name);
                return result;
            }
            value = args.at(++i);
        }
        result.error = handler->second(name, value, r);
        if (!result.error.isEmpty())
            return result;
    }
    if (r.outDir && r.sameFolder)
        result.error = QStringLiteral("--out and --same-folder cannot be used together");
    else if (r.inputs.isEmpty())
        result.error = QStringLiteral("no file or folder to convert (see --help)");
    return result;
}

QString applyCliRequest(const CliRequest& r, OutputOptions& o)
{
    if (r.format)
        o.optFileFormat = *r.format;
    if (r.outDir) {
        o.optOtherFolder = true;
        o.optSameFolder = false;
        o.txtOutPath = *r.outDir;
    } else if (r.sameFolder) {
        o.optOtherFolder = false;
        o.optSameFolder = true;
    }
    // A tree walked from the command line keeps its structure in the output folder; without
    // --recursive every output goes flat into it, whatever the window stored.
    o.chkKeepFolderStructure = r.recursive;

    // MP3: the mode first, since it decides which list a bitrate is looked up in.
    if (r.mp3Mode) {
        o.optMP3CBR = *r.mp3Mode == CliMp3Mode::Cbr;
        o.optMP3ABR = *r.mp3Mode == CliMp3Mode::Abr;
        o.optMP3VBR = *r.mp3Mode == CliMp3Mode::Vbr;
    }
    if (r.mp3BitrateKbps) {
        const int kbps = *r.mp3BitrateKbps;
        if (o.optMP3CBR) {
            const int index = bitrateIndex(settings::mp3CBitrateItems(), kbps);
            if (index < 0)
                return QStringLiteral("--mp3-bitrate %1 is not a CBR bitrate (%2)")
                    .arg(kbps).arg(kbpsList(settings::mp3CBitrateItems()));
            o.cmbMP3CBitrate = index;
        } else if (o.optMP3ABR) {
            const int index = bitrateIndex(settings::mp3ABitrateItems(), kbps);
            if (index < 0)
                return QStringLiteral("--mp3-bitrate %1 is not an ABR bitrate (%2)")
                    .arg(kbps).arg(kbpsList(settings::mp3ABitrateItems()));
            o.cmbMP3ABitrate = index;
        } else {
            return QStringLiteral("--mp3-bitrate applies to CBR and ABR, and the MP3 mode is VBR "
                                  "(add --mp3-mode cbr or abr, or use --mp3-vbr)");
        }
    }
    if (r.mp3Vbr) {
        if (!o.optMP3VBR)
            return QStringLiteral("--mp3-vbr applies to VBR, and the MP3 mode is %1 (add --mp3-mode vbr)")
                .arg(o.optMP3ABR ? QStringLiteral("ABR") : QStringLiteral("CBR"));
        o.SliderMP3VBR = *r.mp3Vbr;
    }
    if (r.mp3Quality)
        o.SliderMP3EncoderQuality = *r.mp3Quality;
    if (r.channelMode)
        o.cmbMP3StereoMode = *r.channelMode;
    if (r.resample)
        o.cmbMP3Freq = *r.resample;

    // Ogg Vorbis: CBR (oggenc --managed) or VBR; each mode has its own bitrate list.
    if (r.oggMode) {
        o.optOGGCBR = *r.oggMode == CliOggMode::Cbr;
        o.optOGGVBR = *r.oggMode == CliOggMode::Vbr;
    }
    // The same test as the converter's: anything but VBR writes the CBR line.
    const bool oggVbr = o.optOGGVBR;
    if (r.oggBitrateKbps) {
        const int index = bitrateIndex(settings::oggBitrateItems(), *r.oggBitrateKbps);
        if (index < 0)
            return QStringLiteral("--ogg-bitrate %1 is not an Ogg Vorbis bitrate (%2)")
                .arg(*r.oggBitrateKbps).arg(kbpsList(settings::oggBitrateItems()));
        (oggVbr ? o.cmbOGGVBitrate : o.cmbOGGCBitrate) = index;
    }
    if (r.oggQuality) {
        if (!oggVbr)
            return QStringLiteral("--ogg-quality applies to VBR, and the Ogg Vorbis mode is CBR "
                                  "(add --ogg-mode vbr)");
        o.sliderOGG = *r.oggQuality;
    }

    if (r.wmaQuality)
        o.sliderWMA = *r.wmaQuality;
    if (!r.wmaTags.empty()) {
        // Only the tags given are written: the panel's placeholder texts ("Title", "Artist"...)
        // must not end up in the files.
        o.chkWMAFileTags = true;
        for (QString& text : o.txtWMATags)
            text.clear();
        for (const auto& [index, text] : r.wmaTags)
            o.txtWMATags[static_cast<std::size_t>(index)] = text;
    }

    if (r.flacLevel)
        o.sliderFLACLevel = *r.flacLevel;
    if (r.opusBitrateKbps)
        o.sliderOpusBitrate = *r.opusBitrateKbps;
    if (r.opusSpeech) {
        o.optOpusSpeech = *r.opusSpeech;
        o.optOpusMusic = !*r.opusSpeech;
    }
    if (r.aacBitrateKbps)
        o.sliderAACBitrate = *r.aacBitrateKbps;

    if (r.noTags)
        o.chkCopyTags = false;
    if (r.id3v23)
        o.chkMP3Id3v23 = true;
    if (r.strict)
        o.chkDamagedInputError = true;
    o.simultaneousConversions = r.jobs ? *r.jobs : defaultCliJobs();
    return {};
}

int defaultCliJobs()
{
    return std::clamp(QThread::idealThreadCount(), 1, settings::kMaxSimultaneousConversions);
}

QString cliUsage()
{
    const QString formats = formatChoices();
    return QStringLiteral(
        "Usage: sonwright --convert [options] FILE_OR_FOLDER...\n"
        "\n"
        "Converts the files (and the audio files directly inside the folders, in natural order)\n"
        "with the output options of the window's formats panel; the options below override\n"
        "them for this run only and are never stored.\n"
        "\n"
        "Output:\n"
        "  --format FORMAT            output format: %1\n"
        "  --out DIR                  write every output into DIR (created when missing)\n"
        "  --same-folder              write each output beside its input\n"
        "  -r, --recursive            take folders with all their sub-folders; with --out the\n"
        "                             outputs keep the tree below each folder given\n"
        "MP3:\n"
        "  --mp3-mode cbr|abr|vbr     encoding mode\n"
        "  --mp3-bitrate KBPS         CBR: 320 288 256 224 192 160 128 96 64 32\n"
        "                             ABR: 310 288 256 224 192 160 128 96 64 32\n"
        "  --mp3-vbr 0..9             VBR quality (9 = best, biggest files)\n"
        "  --mp3-quality 0..9         encoder quality (9 = best, slowest)\n"
        "  --channel-mode mono|stereo|joint|forced-joint|dual\n"
        "  --resample auto|8|11.025|12|16|22.05|24|32|44.1|48   sampling rate in kHz\n"
        "  --id3v2.3                  write the tags as ID3v2.3 (for car radios and players\n"
        "                             that do not read ID3v2.4)\n"
        "Ogg Vorbis:\n"
        "  --ogg-mode cbr|vbr         CBR (managed bitrate) or VBR\n"
        "  --ogg-bitrate KBPS         bitrate of the mode in force: 320 288 256 224 192 160 128 96 64\n"
        "  --ogg-quality -2..10       VBR quality\n"
        "WMA:\n"
        "  --wma-quality 0..100       encoding quality\n"
        "  --wma-tag NAME=TEXT        set a tag (repeatable); NAME: title, artist, album,\n"
        "                             description, rating, copyright, genre, year.\n"
        "                             Each one replaces that field of the source's tags.\n"
        "FLAC:\n"
        "  --flac-level 0..8          compression level (8 = smallest files, slowest)\n"
        "Opus:\n"
        "  --opus-bitrate 6..256      VBR bitrate in kbps per stereo pair\n"
        "  --opus-application music|speech\n"
        "                             what the encoder is tuned for\n"
        "AAC (M4A):\n"
        "  --aac-bitrate 64..320      bitrate in kbps\n"
        "Tags:\n"
        "  --no-tags                  do not copy the source's tags and cover into the outputs\n"
        "Damaged input:\n"
        "  --strict                   a file whose decoding skipped audio or that ended short of\n"
        "                             its length fails (its output is removed) instead of\n"
        "                             ending \"Complete\" with a note\n"
        "Run:\n"
        "  --jobs N                   convert up to N files at once (1..16; default: one per\n"
        "                             processor core)\n"
        "  --lang FILE                language file for the status texts (a path, or a file\n"
        "                             name in the program's Lang folder)\n"
        "  --help                     show this text\n"
        "  --                         everything after it is a file or folder\n"
        "Options that take a value also accept --name=value. A bitrate must be one of the list\n"
        "of the mode in force (as given, or as stored); --mp3-bitrate needs CBR or ABR,\n"
        "--mp3-vbr needs VBR and --ogg-quality needs Ogg VBR.\n"
        "\n"
        "Output: one line per file on standard output, \"STATUS<TAB>OUTPUT<TAB>INPUT<TAB>NOTE\"\n"
        "(NOTE: the damage decoding found in the input, and what of the tags could not be kept;\n"
        "empty when nothing was lost), then a summary line on standard error. A progress bar is\n"
        "drawn on standard error when it is a terminal. Ctrl+C stops like the Stop button: the\n"
        "files being converted end \"Cancelled\" (their partial output stays playable) and no\n"
        "further file is started.\n"
        "\n"
        "Exit status: 0 every file converted; 1 some file failed, was cancelled, not started,\n"
        "refused or had damaged input; 2 bad arguments (nothing is touched).\n")
        .arg(formats);
}

} // namespace sw::convert

/*
 * Turns command-line words into a request and lays that request over the stored output options.
 * parseCliArguments checks what can be judged from the words alone and stops at the first error.
 * applyCliRequest then writes the given values into the options and makes the checks that depend
 * on the mode or policy in force, stored or given. Both report through a text that is empty on
 * success. The formats' own options are looked up in the settings registry and handled by kind,
 * the others in a table of handlers, and the help text takes its format options from the same
 * registry.
 */
#include "cli/CliOptions.h"

#include "convert/CommandLine.h"
#include "settings/FormatRegistry.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <functional>

namespace sw::cli {

namespace {

using settings::CliOption;
using settings::CliWord;
using settings::OutputFormat;
using settings::OutputOptions;
using settings::StoredSetting;

// "a, b or c"
QString orList(QStringList words)
{
    if (words.size() < 2)
        return words.join(QString());
    const QString last = words.takeLast();
    return words.join(QLatin1String(", ")) + QLatin1String(" or ") + last;
}

// "wav, wma, mp3 or ogg"
QString formatChoices()
{
    return orList(settings::formatIds());
}

QStringList wordList(std::span<const CliWord> words)
{
    QStringList list;
    for (const CliWord& w : words)
        list << QString::fromLatin1(w.word);
    return list;
}

QString kbpsList(const QStringList& items)
{
    QStringList numbers;
    for (const QString& item : items)
        numbers << QString::number(static_cast<int>(convert::leadingNumber(item)));
    return numbers.join(QLatin1String(", "));
}

// Index of the list item whose number is `kbps`; -1 when none is.
int bitrateIndex(const QStringList& items, int kbps)
{
    // Items are compared by the number leadingNumber finds in them, cut to an int, and not by
    // their text. When two items share a number the first one is taken.
    for (int i = 0; i < items.size(); ++i) {
        if (static_cast<int>(convert::leadingNumber(items.at(i))) == kbps)
            return i;
    }
    return -1;
}

// The ok flag tells a real 0 from a text that is no number: "0" gives 0, while "12k", "1.5", an
// empty text and a number too large for an int give nullopt. Base 10 is fixed, so "0x10" is
// refused as well.
std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// The word `value` is, in any case, or the number it writes ("44.10" for "44.1"); -1 for none.
int wordIndex(std::span<const CliWord> words, const QString& value)
{
    // Names are tried before numbers, so an exact word wins even if an earlier word has an equal
    // number.
    for (size_t i = 0; i < words.size(); ++i)
        if (value.compare(QLatin1String(words[i].word), Qt::CaseInsensitive) == 0)
            return int(i);
    bool ok = false;
    // The C locale keeps the point as decimal separator whatever the user's language is.
    const double number = QLocale::c().toDouble(value, &ok);
    if (!ok)
        return -1;
    // With the words 44.1 and 48, the value 44.10 differs from the first by less than 1e-9 and
    // yields index 0. Words that are not numbers are passed over through isNumber.
    for (size_t i = 0; i < words.size(); ++i) {
        bool isNumber = false;
        const double w = QLocale::c().toDouble(QLatin1String(words[i].word), &isNumber);
        if (isNumber && std::abs(w - number) < 1e-9)
            return int(i);
    }
    return -1;
}

QString rangeError(const QString& option, int lo, int hi)
{
    return QStringLiteral("%1 needs a whole number from %2 to %3").arg(option).arg(lo).arg(hi);
}

// Where a bitrate goes depends on the format's mode in force; each bitrate option knows its lists.
struct BitrateOption {
    // Compared with the registry option's name by bitrateOption, so both spellings must agree,
    // dashes included.
    const char* name;
    // The lists for --help.
    QString (*describe)();
    // Sets the list item for `kbps`, or returns the one-line error.
    QString (*apply)(int kbps, OutputOptions& o);
};

QString numbers(const QStringList& items)
{
    return kbpsList(items).replace(QLatin1String(", "), QLatin1String(" "));
}

// The lambdas capture nothing, which lets them convert to the plain function pointers of
// BitrateOption. Each apply returns an empty text on success and leaves the options as they were
// when it returns an error.
const BitrateOption kBitrateOptions[] = {
    {"--mp3-bitrate",
     [] {
         return QStringLiteral("CBR: ") + numbers(settings::mp3CBitrateItems()) + QStringLiteral("\nABR: ")
                + numbers(settings::mp3ABitrateItems());
     },
     [](int kbps, OutputOptions& o) {
         // The flags read here already include a mode given on the command line, because
         // applyCliRequest goes through the options in registry order. With CBR in force the
         // number is looked up in the CBR list only; CBR is tested first, should both flags be on.
         if (o.optMP3CBR) {
             const int index = bitrateIndex(settings::mp3CBitrateItems(), kbps);
             if (index < 0)
                 return QStringLiteral("--mp3-bitrate %1 is not a CBR bitrate (%2)")
                     .arg(kbps).arg(kbpsList(settings::mp3CBitrateItems()));
             // The position in the list is stored, not the kbps, so the order of the list is part
             // of the meaning of the stored value. ABR keeps its position in a field of its own.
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
         return QString();
     }},
    {"--ogg-bitrate",
     [] { return QStringLiteral("bitrate of the mode in force: ") + numbers(settings::oggBitrateItems()); },
     [](int kbps, OutputOptions& o) {
         // The same test as the converter's: anything but VBR writes the CBR line.
         const int index = bitrateIndex(settings::oggBitrateItems(), kbps);
         // Must come before the assignment below, since -1 is no list position. The assignment
         // picks its target by mode: the VBR bitrate when optOGGVBR is on, otherwise the CBR one,
         // and the other field keeps its value.
         if (index < 0)
             return QStringLiteral("--ogg-bitrate %1 is not an Ogg Vorbis bitrate (%2)")
                 .arg(kbps).arg(kbpsList(settings::oggBitrateItems()));
         (o.optOGGVBR ? o.cmbOGGVBitrate : o.cmbOGGCBitrate) = index;
         return QString();
     }},
};

// Null means that the registry has a Bitrate option without an entry in the table:
// applyFormatValue then reports that it cannot be used, and formatUsage falls back to the option's
// own help.
const BitrateOption* bitrateOption(const char* name)
{
    for (const BitrateOption& b : kBitrateOptions)
        if (qstrcmp(b.name, name) == 0)
            return &b;
    return nullptr;
}

// The format option called `name`, or null.
const CliOption* formatOption(const QString& name, const OutputFormat** format = nullptr)
{
    // The first match over all formats wins, so an option name has to be unique across the
    // registry for each format's option to be reachable. The result points at the registry's own
    // entry, which must outlive its use.
    for (const OutputFormat& f : settings::outputFormats()) {
        for (const CliOption& option : f.cliOptions) {
            if (name == QLatin1String(option.name)) {
                if (format)
                    *format = &f;
                return &option;
            }
        }
    }
    return nullptr;
}

// Checks a format option's value and keeps it in the request; an error text or nothing.
QString parseFormatValue(const CliOption& option, const QString& value, CliRequest& r)
{
    // What is kept under the name depends on the kind: the number itself for Range and Bitrate,
    // the position in the option's word list for Mode and Item. Tags go to wmaTags instead.
    // applyFormatValue reads the values by the same kinds, so the two switches must change
    // together. An option given twice keeps its last value.
    const QString name = QString::fromLatin1(option.name);
    switch (option.kind) {
    case CliOption::Kind::Range: {
        // The limits come from the stored setting the option writes to, so the registry entry must
        // name an existing one for lo and hi to be readable. Both ends are allowed.
        const StoredSetting* s = settings::storedSetting(option.setting);
        const auto v = wholeNumber(value);
        if (!v || *v < s->lo || *v > s->hi)
            return rangeError(name, s->lo, s->hi) + QStringLiteral(", not '%1'").arg(value);
        r.formatValues[name] = *v;
        return QString();
    }
    case CliOption::Kind::Mode:
    case CliOption::Kind::Item: {
        // For a Mode, applyFormatValue uses this position to find the word again; for an Item it
        // becomes the setting's number as it is. An Item's words must therefore stand in the order
        // of the setting's own values.
        const int index = wordIndex(option.words, value);
        if (index < 0) {
            const QStringList words = wordList(option.words);
            const bool withOr = option.kind == CliOption::Kind::Mode || option.listWithOr;
            return QStringLiteral("unknown %1 '%2' (%3)")
                .arg(QString::fromLatin1(option.what), value,
                     withOr ? orList(words) : words.join(QLatin1String(", ")));
        }
        r.formatValues[name] = index;
        return QString();
    }
    case CliOption::Kind::Bitrate: {
        // Whether the number is in a list cannot be told yet: the list depends on the mode in
        // force, which may come from the stored options or from a later argument.
        // BitrateOption::apply makes that check.
        const auto v = wholeNumber(value);
        if (!v || *v <= 0)
            return QStringLiteral("%1 needs a bitrate in kbps, not '%2'").arg(name, value);
        r.formatValues[name] = *v;
        return QString();
    }
    case CliOption::Kind::Tag: {
        // The first equals sign splits name and text, so Title=a=b sets the title to a=b. Without
        // a sign the index is -1 and the name lookup is skipped.
        const int eq = value.indexOf(QLatin1Char('='));
        const int index = eq < 0 ? -1 : cliWmaTagNames().indexOf(value.left(eq).toLower());
        if (index < 0)
            return QStringLiteral("%1 needs NAME=TEXT with NAME one of %2, not '%3'")
                .arg(name, cliWmaTagNames().join(QLatin1String(", ")), value);
        // An empty text is accepted: title= still makes an entry, which is enough for
        // applyCliRequest to switch the tags on.
        r.wmaTags[index] = value.mid(eq + 1);
        return QString();
    }
    // Flags take no value and parseCliArguments records them itself, so this case just leads to
    // the unknown-option text.
    case CliOption::Kind::Flag:
        break;
    }
    return QStringLiteral("unknown option %1 (see --help)").arg(name);
}

// Switches on the option `setting` of `format` and off the format's other options.
void switchOn(const OutputFormat& format, const char* setting, OutputOptions& o)
{
    // The options of a format act as one radio group: each flag is set to whether its name
    // matches, and settings of other kinds are untouched. A name that is not among them switches
    // the whole group off.
    for (const StoredSetting& s : format.settings)
        if (s.kind == StoredSetting::Kind::Option)
            o.*s.flag = qstrcmp(s.name, setting) == 0;
}

// The format's Mode option whose words include the option `setting`.
const CliOption* modeOf(const OutputFormat& format, const char* setting, const CliWord** word)
{
    for (const CliOption& option : format.cliOptions) {
        if (option.kind != CliOption::Kind::Mode)
            continue;
        for (const CliWord& w : option.words) {
            // word is written just when a match is found, so a caller may read it only after
            // testing the returned pointer.
            if (qstrcmp(w.setting, setting) == 0) {
                *word = &w;
                return &option;
            }
        }
    }
    return nullptr;
}

// The word of a Mode option in force: the first whose option is on (the first of all when none is).
const CliWord& modeInForce(const CliOption& mode, const OutputFormat& format, const OutputOptions& o)
{
    for (const CliWord& w : mode.words)
        if (const StoredSetting* s = format.setting(w.setting); s && o.*s->flag)
            return w;
    // front() needs at least one word, so a Mode option must not have an empty word list.
    return mode.words.front();
}

// Lays one given format option over `o`; an error text or nothing.
QString applyFormatValue(const OutputFormat& format, const CliOption& option, int value, OutputOptions& o)
{
    switch (option.kind) {
    case CliOption::Kind::Range: {
        // needs names the setting that must be on before the number is accepted; going by the
        // help, --mp3-vbr needs VBR. If CBR is on instead, the message names the mode in force and
        // the option to add. When no Mode option controls the needed setting, the number is stored
        // without this test.
        if (option.needs) {
            const CliWord* needed = nullptr;
            const CliOption* mode = modeOf(format, option.needs, &needed);
            if (mode && !(o.*format.setting(option.needs)->flag))
                return QStringLiteral("%1 applies to %2, and the %3 is %4 (add %5 %6)")
                    .arg(QLatin1String(option.name), QLatin1String(needed->label), QLatin1String(mode->what),
                         QLatin1String(modeInForce(*mode, format, o).label), QLatin1String(mode->name),
                         QLatin1String(needed->word));
        }
        o.*settings::storedSetting(option.setting)->number = value;
        return QString();
    }
    case CliOption::Kind::Mode:
        // Rewrites the whole group, since leaving the old mode's flag on would put two modes in
        // force at once.
        switchOn(format, option.words[size_t(value)].setting, o);
        return QString();
    case CliOption::Kind::Item:
        o.*settings::storedSetting(option.setting)->number = value;
        return QString();
    // Sets true whatever value holds, so a flag can be switched on for a run, but a stored true
    // cannot be switched off this way.
    case CliOption::Kind::Flag:
        o.*settings::storedSetting(option.setting)->flag = true;
        return QString();
    case CliOption::Kind::Bitrate:
        // Without a table entry control leaves the switch and reaches the error at the bottom, so
        // the value is not dropped silently.
        if (const BitrateOption* b = bitrateOption(option.name))
            return b->apply(value, o);
        break;
    case CliOption::Kind::Tag:
        return QString();  // the tags are laid over as a whole (applyCliRequest)
    }
    return QStringLiteral("%1 cannot be used").arg(QLatin1String(option.name));
}

using ValueHandler = std::function<QString(const QString& option, const QString& value, CliRequest& r)>;

// Makes a handler that checks a whole number and stores it in the given field of the request.
// Field and limits are captured by value because the handler lives on in the static table after
// this call has returned. Both limits are themselves valid values.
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

// The options that are not a format's own.
const std::map<QString, ValueHandler>& valueOptions()
{
    // Built once, on the first call. The key is the option with its dashes and without any =value
    // part. A handler returns an empty text once it has stored its value. Several store a word's
    // position in their own small list, which ends up unchanged in the output options, so
    // reordering such a list changes what its words mean.
    static const std::map<QString, ValueHandler> handlers{
        {"--format",
         [](const QString&, const QString& v, CliRequest& r) {
             // A comma list: the first is the primary format, the others are made from the same
             // decode.
             QList<int> chosen;
             // split gives at least one item even for an empty text, so front() below has
             // something to return once the loop has passed each id.
             for (const QString& id : v.split(QLatin1Char(','))) {
                 const settings::OutputFormat* format = settings::formatById(id.trimmed());
                 if (!format)
                     return QStringLiteral("unknown format '%1' (%2)").arg(id.trimmed(), formatChoices());
                 // Compared by the format's index and not by text; flac,mp3,flac stops at its
                 // third id.
                 if (chosen.contains(format->index))
                     return QStringLiteral("format '%1' is given twice").arg(id.trimmed());
                 chosen << format->index;
             }
             r.format = chosen.front();
             // With a single id this is an empty list, yet the field counts as given:
             // applyCliRequest then clears any further formats that were stored, so --format mp3
             // makes mp3 alone.
             r.alsoFormats = chosen.mid(1);
             return QString();
         }},
        {"--out",
         [](const QString&, const QString& v, CliRequest& r) {
             if (v.isEmpty())
                 return QStringLiteral("--out needs a folder");
             // Made absolute against the current folder at parse time, so a later change of the
             // working directory does not move the output.
             r.outDir = QFileInfo(v).absoluteFilePath();
             return QString();
         }},
        {"--lang",
         [](const QString&, const QString& v, CliRequest& r) {
             if (v.isEmpty())
                 return QStringLiteral("--lang needs a language file");
             r.langFile = v;
             return QString();
         }},
        {"--jobs", rangedInt(&CliRequest::jobs, 1, settings::kMaxSimultaneousConversions)},
        {"--name-pattern",
         [](const QString&, const QString& v, CliRequest& r) {
             if (v.trimmed().isEmpty())
                 return QStringLiteral("--name-pattern needs a pattern");
             r.namePattern = v;
             return QString();
         }},
        {"--replaygain",
         [](const QString&, const QString& v, CliRequest& r) {
             static const QStringList modes{QStringLiteral("off"), QStringLiteral("track"), QStringLiteral("album"),
                                            QStringLiteral("album-tags")};
             // The position becomes cmbReplayGain: off 0, track 1, album 2, album-tags 3. Giving
             // off therefore differs from leaving the option out, which keeps the stored mode.
             const qsizetype mode = modes.indexOf(v.toLower());
             if (mode < 0)
                 return QStringLiteral("unknown ReplayGain mode '%1' (off, track, album or album-tags)").arg(v);
             r.replayGain = static_cast<int>(mode);
             return QString();
         }},
        {"--max-rate",
         [](const QString&, const QString& v, CliRequest& r) {
             static const QStringList rates{QStringLiteral("off"),  QStringLiteral("44.1"), QStringLiteral("48"),
                                            QStringLiteral("88.2"), QStringLiteral("96"),   QStringLiteral("176.4"),
                                            QStringLiteral("192")};
             // Compared as text, so 44.1 gives 1 and 192 gives 6, while 44.10 is refused although
             // wordIndex would match it for a format option.
             const qsizetype rate = rates.indexOf(v.toLower());
             if (rate < 0)
                 return QStringLiteral("unknown --max-rate '%1' (44.1, 48, 88.2, 96, 176.4, 192 or off)").arg(v);
             r.maxRate = static_cast<int>(rate);
             return QString();
         }},
        {"--normalize",
         [](const QString& option, const QString& v, CliRequest& r) {
             if (v.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0) {
                 // 0 stands for off. It does not clash with a level because the range accepted
                 // below, -30 to -5 in the help, ends under zero.
                 r.normalizeLufs = 0;
                 return QString();
             }
             // A level such as -14 can follow as a separate argument, because parseCliArguments
             // refuses only a value with a leading double dash.
             const auto lufs = wholeNumber(v);
             if (!lufs || *lufs < settings::kNormalizeLufsLowest || *lufs > settings::kNormalizeLufsHighest)
                 return rangeError(option, settings::kNormalizeLufsLowest, settings::kNormalizeLufsHighest)
                        + QStringLiteral(" (LUFS) or off, not '%1'").arg(v);
             r.normalizeLufs = *lufs;
             return QString();
         }},
        {"--max-bits",
         [](const QString&, const QString& v, CliRequest& r) {
             static const QStringList depths{QStringLiteral("off"), QStringLiteral("16"), QStringLiteral("24")};
             // off, 16 and 24 become 0, 1 and 2: the position is stored, not the number of bits.
             const qsizetype depth = depths.indexOf(v.toLower());
             if (depth < 0)
                 return QStringLiteral("unknown --max-bits '%1' (16, 24 or off)").arg(v);
             r.maxBits = static_cast<int>(depth);
             return QString();
         }},
        {"--channels",
         [](const QString&, const QString& v, CliRequest& r) {
             static const QStringList counts{QStringLiteral("off"), QStringLiteral("1"), QStringLiteral("2")};
             const qsizetype count = counts.indexOf(v.toLower());
             if (count < 0)
                 return QStringLiteral("unknown --channels '%1' (1, 2 or off)").arg(v);
             r.channels = static_cast<int>(count);
             return QString();
         }},
        {"--sources",
         [](const QString&, const QString& v, CliRequest& r) {
             if (v.toLower() != QLatin1String("keep") && v.toLower() != QLatin1String("trash"))
                 return QStringLiteral("unknown --sources '%1' (keep or trash)").arg(v);
             // keep stores false rather than leaving the field unset, so it overrides a stored
             // choice of the Trash for this run.
             r.sourcesToTrash = v.toLower() == QLatin1String("trash");
             return QString();
         }},
        {"--existing",
         [](const QString&, const QString& v, CliRequest& r) {
             const auto policy = settings::existingOutputsOfWord(v);
             // "ask" is the window's: there is nobody to ask here.
             if (!policy || *policy == settings::ExistingOutputs::Ask)
                 return QStringLiteral("unknown --existing '%1' (rename, skip, overwrite or update)").arg(v);
             r.existing = *policy;
             return QString();
         }},
        {"--files-from",
         [](const QString&, const QString& v, CliRequest& r) {
             if (v.isEmpty())
                 return QStringLiteral("--files-from needs a file (- for standard input)");
             r.filesFrom = v;
             return QString();
         }},
        {"--base",
         [](const QString&, const QString& v, CliRequest& r) {
             if (v.isEmpty())
                 return QStringLiteral("--base needs a folder");
             // cleanPath drops a trailing slash and resolves "." and ".." by text alone: /music/
             // and /music/x/.. both become /music.
             r.baseDir = QDir::cleanPath(QFileInfo(v).absoluteFilePath());
             return QString();
         }},
        {"--shard",
         [](const QString&, const QString& v, CliRequest& r) {
             const int slash = v.indexOf(QLatin1Char('/'));
             // The slash must have something before it, so /4 fails at once. 2/4 gives the pair 2
             // and 4; 5/4 and 0/4 fail the range test below, and 1/2/3 fails because 2/3 is not a
             // whole number.
             const auto k = slash > 0 ? wholeNumber(v.left(slash)) : std::nullopt;
             const auto n = slash > 0 ? wholeNumber(v.mid(slash + 1)) : std::nullopt;
             if (!k || !n || *n < 1 || *k < 1 || *k > *n)
                 return QStringLiteral("--shard needs K/N with 1 <= K <= N, not '%1'").arg(v);
             r.shard = std::make_pair(*k, *n);
             return QString();
         }},
    };
    return handlers;
}

// One option's line(s) of --help: the name and value, then its help from column 29.
QString usageLines(const QString& head, const QString& help)
{
    // A head of 20 characters gets 9 blanks; one of 29 or more stands alone on its line and the
    // help begins on the next. Without help text just the head is printed.
    constexpr int kColumn = 29;
    const QStringList lines = help.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QString text = head;
    for (int i = 0; i < lines.size(); ++i) {
        if (i == 0 && head.size() < kColumn)
            text += QString(kColumn - head.size(), QLatin1Char(' '));
        else
            text += QLatin1Char('\n') + QString(kColumn, QLatin1Char(' '));
        text += lines.at(i);
    }
    return text + QLatin1Char('\n');
}

// The formats' own options, a heading per format that has any, in the registry's order.
QString formatUsage()
{
    QString text;
    for (const OutputFormat& format : settings::outputFormats()) {
        if (format.cliOptions.empty())
            continue;
        text += QString::fromLatin1(format.title) + QStringLiteral(":\n");
        for (const CliOption& option : format.cliOptions) {
            const QString value = option.valueText();
            QString help = QString::fromLatin1(option.help);
            // A bitrate's help comes from the table, where describe and apply read the same item
            // lists, so the help shows what the check accepts.
            if (option.kind == CliOption::Kind::Bitrate)
                if (const BitrateOption* b = bitrateOption(option.name))
                    help = b->describe();
            text += usageLines(QStringLiteral("  ") + QLatin1String(option.name)
                                   + (value.isEmpty() ? QString() : QLatin1Char(' ') + value),
                               help);
        }
    }
    return text;
}

// The mirror's switches: each takes no value and sets its field of the request.
bool CliRequest::*mirrorFlag(const QString& arg)
{
    // A further switch needs a line here besides its field, and applyCliRequest still has to carry
    // the field over into the options.
    static const std::pair<const char*, bool CliRequest::*> kFlags[] = {
        {"--keep-times", &CliRequest::keepTimes},
        {"--copy-if-same-format", &CliRequest::copyIfSameFormat},
        {"--never-lossy-to-lossy", &CliRequest::neverLossyToLossy},
        {"--cover-files", &CliRequest::coverFiles},
        {"--playlist", &CliRequest::playlist},
    };
    for (const auto& [name, field] : kFlags)
        if (arg == QLatin1String(name))
            return field;
    // A null member pointer tests false in the caller's if, while a pointer to a real field tests
    // true, even to the first one in the struct.
    return nullptr;
}

} // namespace

// The order is a contract: parseFormatValue stores a tag under its position here and
// applyCliRequest uses that position as the index into txtWMATags, so title is 0 and year is 7. A
// name added or moved needs the same change there. Names must be lower case because the typed name
// is lowered before the lookup.
const QStringList& cliWmaTagNames()
{
    static const QStringList names{"title",  "artist",    "album", "description",
                                   "rating", "copyright", "genre", "year"};
    return names;
}

// Looks for --help first, then reads the arguments from left to right, and ends with the checks on
// combinations. On an error the request is only partly filled, so error has to be tested before
// request is used. With help set, neither the other arguments nor missing inputs are judged.
CliParseResult parseCliArguments(const QStringList& args)
{
    CliParseResult result;
    CliRequest& r = result.request;

    // --help wins over everything else, so it can be added to any command line that went wrong.
    for (const QString& a : args) {
        // Behind a lone double dash a file called --help is an ordinary input.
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
        // An argument with a single dash, such as -x, counts as an input too, which is why -r has
        // to be caught before this test.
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
        // The whole argument is compared, so a flag with =value attached does not match here;
        // further down formatValue is reset for it and it ends as an unknown option. The 1 just
        // marks the flag as given.
        if (const CliOption* flag = formatOption(a); flag && flag->kind == CliOption::Kind::Flag) {
            r.formatValues[a] = 1;
            continue;
        }
        if (a == QLatin1String("--strict")) {
            r.strict = true;
            continue;
        }
        if (a == QLatin1String("--safe-names")) {
            r.safeNames = true;
            continue;
        }
        if (a == QLatin1String("--dry-run")) {
            r.dryRun = true;
            continue;
        }
        if (bool CliRequest::*flag = mirrorFlag(a)) {
            r.*flag = true;
            continue;
        }
        if (a == QLatin1String("--true-peak")) {
            r.truePeak = true;
            continue;
        }
        if (a == QLatin1String("--normalize-album")) {
            r.normalizeAlbum = true;
            continue;
        }
        if (a == QLatin1String("--prune")) {
            r.prune = true;
            continue;
        }
        if (a == QLatin1String("--null")) {
            r.nullSeparated = true;
            continue;
        }
        if (a == QLatin1String("--json")) {
            r.json = true;
            continue;
        }
        // "--name value" or "--name=value".
        const int eq = a.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? a : a.left(eq);
        const auto handler = valueOptions().find(name);
        const CliOption* formatValue = formatOption(name);
        if (formatValue && formatValue->kind == CliOption::Kind::Flag)
            formatValue = nullptr;  // takes no value
        // The switches above compare the whole argument, so --json=1 passes them by and is refused
        // here.
        if (handler == valueOptions().end() && !formatValue) {
            result.error = QStringLiteral("unknown option %1 (see --help)").arg(name);
            return result;
        }
        QString value;
        if (eq >= 0) {
            // Only the first equals sign splits, so --name-pattern=a=b has the value a=b. The
            // value may be empty, as in --out=, and its handler decides whether that is an error.
            // One that begins with a double dash can be given in this form only.
            value = a.mid(eq + 1);
        } else {
            // A following option is a forgotten value, not a value that looks like an option.
            if (i + 1 >= args.size() || args.at(i + 1).startsWith(QLatin1String("--"))) {
                result.error = QStringLiteral("%1 needs a value").arg(name);
                return result;
            }
            // The index moves on so that the loop does not take the value for an input as well.
            value = args.at(++i);
        }
        // At least one of the two lookups succeeded, so handler is valid whenever formatValue is
        // null. If both knew the name, the format option would win.
        result.error = formatValue ? parseFormatValue(*formatValue, value, r) : handler->second(name, value, r);
        if (!result.error.isEmpty())
            return result;
    }
    // These checks wait for the whole command line because the options may come in any order. The
    // chain reports the first problem that applies. --files-from counts as input, so it can stand
    // without a file argument.
    if (r.outDir && r.sameFolder)
        result.error = QStringLiteral("--out and --same-folder cannot be used together");
    else if (r.inputs.isEmpty() && !r.filesFrom)
        result.error = QStringLiteral("no file or folder to convert (see --help)");
    else if (r.nullSeparated && !r.filesFrom)
        result.error = QStringLiteral("--null needs --files-from");
    else if (r.baseDir && !r.outDir)
        result.error = QStringLiteral("--base needs --out");
    return result;
}

// Lays the request over o, where an option not given leaves the value already there; the folder
// structure and the number of jobs are set regardless. Parts of o may already be changed when an
// error comes back, so o should be dropped then. The order of steps matters where a check reads
// what an earlier step wrote, as --prune does with the policy and the folder.
QString applyCliRequest(const CliRequest& r, OutputOptions& o)
{
    if (r.format)
        o.optFileFormat = *r.format;
    if (r.alsoFormats)
        o.alsoFormats = *r.alsoFormats;
    // The two folder flags are set as a pair so that they stay opposite. With neither option
    // given, the stored choice stands.
    if (r.outDir) {
        o.optOtherFolder = true;
        o.optSameFolder = false;
        o.txtOutPath = *r.outDir;
    } else if (r.sameFolder) {
        o.optOtherFolder = false;
        o.optSameFolder = true;
    }
    // A tree walked from the command line (or the tree below --base) keeps its structure in the
    // output folder; without either every output goes flat into it, whatever the window stored.
    o.chkKeepFolderStructure = r.recursive || r.baseDir.has_value();

    // Each format's options in the registry's order (a mode before the values that depend on it).
    for (const OutputFormat& format : settings::outputFormats()) {
        // Walks the registry and not the arguments, so --mp3-vbr works the same before --mp3-mode
        // as after it. Values for formats that are not chosen for output are applied and checked
        // too.
        for (const CliOption& option : format.cliOptions) {
            const auto given = r.formatValues.find(QString::fromLatin1(option.name));
            if (given == r.formatValues.end())
                continue;
            if (QString error = applyFormatValue(format, option, given->second, o); !error.isEmpty())
                return error;
        }
    }
    if (!r.wmaTags.empty()) {
        // Only the tags given are written: the panel's placeholder texts ("Title", "Artist"...)
        // must not end up in the files.
        o.chkWMAFileTags = true;
        // Clearing has to come first, as it would otherwise erase the given texts as well.
        for (QString& text : o.txtWMATags)
            text.clear();
        // The index comes from cliWmaTagNames, so txtWMATags must have a slot for each name there.
        // title=X alone fills slot 0 and leaves the others empty.
        for (const auto& [index, text] : r.wmaTags)
            o.txtWMATags[static_cast<std::size_t>(index)] = text;
    }

    // The plain switches work in one direction: given, they set their option; absent, they leave
    // it. A stored chkSafeNames thus stays on without --safe-names.
    if (r.noTags)
        o.chkCopyTags = false;
    if (r.strict)
        o.chkDamagedInputError = true;
    if (r.namePattern) {
        // Switched on together with the pattern, because the pattern alone would leave a stored
        // off in force.
        o.chkNameFromTags = true;
        o.txtNamePattern = *r.namePattern;
    }
    if (r.safeNames)
        o.chkSafeNames = true;
    if (r.keepTimes)
        o.chkKeepTimes = true;
    if (r.copyIfSameFormat)
        o.chkCopyIfSameFormat = true;
    if (r.neverLossyToLossy)
        o.chkNeverLossyToLossy = true;
    if (r.coverFiles)
        o.chkCoverFiles = true;
    if (r.playlist)
        o.chkPlaylist = true;
    if (r.existing)
        o.existingOutputs = *r.existing;
    // Tested on o and not on r, after the policy and folder have been laid over it, so a stored
    // update policy and a stored output folder satisfy it as well as --existing and --out do.
    if (r.prune && (o.existingOutputs != settings::ExistingOutputs::Update || o.optSameFolder))
        return QStringLiteral("--prune needs --existing update and an output folder (--out)");
    // The stored number is not used: without --jobs the processor count decides.
    o.simultaneousConversions = r.jobs ? *r.jobs : defaultCliJobs();
    if (r.replayGain)
        o.cmbReplayGain = *r.replayGain;
    if (r.truePeak)
        o.chkReplayGainTruePeak = true;
    if (r.maxRate)
        o.cmbMaxRate = *r.maxRate;
    if (r.maxBits)
        o.cmbMaxBits = *r.maxBits;
    if (r.channels)
        o.cmbChannels = *r.channels;
    // Album levelling needs normalising to be on, through --normalize or a stored setting.
    // --normalize off together with --normalize-album passes this test, because a value was given,
    // and ends as off below.
    if (r.normalizeAlbum && !r.normalizeLufs && o.cmbNormalize == 0)
        return QStringLiteral("--normalize-album needs --normalize LUFS");
    if (r.normalizeLufs) {
        // 0 is off, 1 levels each file and 2 each album: -16 gives 1, and -16 with
        // --normalize-album gives 2. For off the stored level is left alone.
        o.cmbNormalize = *r.normalizeLufs == 0 ? 0 : (r.normalizeAlbum ? 2 : 1);
        if (*r.normalizeLufs != 0)
            o.spnNormalizeLufs = *r.normalizeLufs;
    } else if (r.normalizeAlbum) {
        // Reached only when normalising was already on in o, so the level stored there is used.
        o.cmbNormalize = 2;
    }
    if (r.sourcesToTrash)
        o.sourcesToTrash = *r.sourcesToTrash;
    return {};
}

// The lower bound keeps at least one job, the upper is the one --jobs has too: with the 16 given
// in the help, 32 threads yield 16 jobs and 4 yield 4.
int defaultCliJobs()
{
    return std::clamp(QThread::idealThreadCount(), 1, settings::kMaxSimultaneousConversions);
}

// The fixed text is written by hand, so the ranges and choices in it, such as -30..-5 for
// --normalize or 1..16 for --jobs, have to change together with the constants and word lists the
// handlers use. The list of formats and the formats' own options are filled in from the registry.
QString cliUsage()
{
    const QString formats = formatChoices();
    // Both texts go in through one arg call, which fills the places in a single pass; with chained
    // calls a percent sign and digit inside the first text could be taken for the second place.
    return QStringLiteral(
        "Usage: sonwright --convert [options] FILE_OR_FOLDER...\n"
        "\n"
        "Converts the files (and the audio files directly inside the folders, in natural order)\n"
        "with the output options of the window's formats panel; the options below override\n"
        "them for this run only and are never stored.\n"
        "\n"
        "Output:\n"
        "  --format FORMAT            output format: %1\n"
        "                             a comma list (flac,opus,mp3) makes every format from one\n"
        "                             decode, one result line per output; the first is the primary\n"
        "  --out DIR                  write every output into DIR (created when missing)\n"
        "  --same-folder              write each output beside its input\n"
        "  -r, --recursive            take folders with all their sub-folders; with --out the\n"
        "                             outputs keep the tree below each folder given\n"
        "%2"
        "Output names:\n"
        "  --name-pattern PATTERN     name the outputs from the sources' tags, e.g.\n"
        "                             \"{albumartist|artist}/{album}/[{track:02} - ]{title}\";\n"
        "                             the path is below the output folder (with -r too; use\n"
        "                             {folder} for the kept tree). Fields: title, artist,\n"
        "                             album, albumartist, track, tracktotal, disc, disctotal,\n"
        "                             date, year, genre, composer, filename, folder, format.\n"
        "                             {a|b|\"text\"} takes the first that is not empty,\n"
        "                             {track:02} pads a number, [ ... ] is left out when a\n"
        "                             field in it is empty, / makes a folder\n"
        "  --safe-names               names FAT cards and Windows shares accept (also chosen\n"
        "                             by itself on such a file system)\n"
        "  --dry-run                  print each file's planned output as\n"
        "                             \"Planned<TAB>OUTPUT<TAB>INPUT\" and convert nothing\n"
        "Existing outputs:\n"
        "  --existing POLICY          what to do when an output exists: rename (default: the\n"
        "                             new output is numbered \"_Converted\"...), skip (keep it,\n"
        "                             \"Up to date\"), overwrite (replace it once the new one is\n"
        "                             complete), update (keep it when it was made from the\n"
        "                             source's current audio and tags with these options,\n"
        "                             re-tag it when only the tags changed, else replace it;\n"
        "                             an output this program did not make is never replaced)\n"
        "  --prune                    with update: after the run, move the outputs below the\n"
        "                             output folder whose source (in a folder given) no longer\n"
        "                             exists to the Trash\n"
        "                             (only files this program made; each is printed as\n"
        "                             \"Pruned<TAB>OUTPUT<TAB>SOURCE<TAB>\")\n"
        "Sources:\n"
        "  --sources WHAT             keep (default) or trash: move each source to the desktop's\n"
        "                             Trash once every output of it is complete (never one that\n"
        "                             failed, was stopped or had damaged input, nor one an output\n"
        "                             replaced; a cue album's audio file and sheet after its\n"
        "                             last track); its note says so, the summary counts them.\n"
        "                             Where there is no Trash the source is kept with a note\n"
        "Tags:\n"
        "  --no-tags                  do not copy the source's tags and cover into the outputs\n"
        "Loudness:\n"
        "  --replaygain MODE          off, track, album or album-tags: measure each output's\n"
        "                             loudness while converting and tag it with ReplayGain 2.0\n"
        "                             (-18 LUFS; Opus: R128 gains); album: the files sharing an\n"
        "                             output folder, album-tags: the files sharing album artist\n"
        "                             (or artist) and album tags, tagged when the run ends. The\n"
        "                             source's loudness tags are replaced\n"
        "  --true-peak                the peak tags hold the true peak instead of the sample peak\n"
        "  --normalize LUFS           change the audio: raise or lower each file to this\n"
        "                             integrated loudness (-30..-5, or off), with a look-ahead\n"
        "                             limiter that keeps the true peak at or under -1 dBTP;\n"
        "                             each file is read once more first to measure it. Its\n"
        "                             note gives the gain\n"
        "  --normalize-album          with --normalize: level each album as a whole (its files\n"
        "                             keep their levels to each other); albums as --replaygain\n"
        "                             tells them (the files of an output folder, or album-tags)\n"
        "Ceilings:\n"
        "  --max-rate KHZ             44.1, 48, 88.2, 96, 176.4, 192 or off: the highest sample\n"
        "                             rate; a higher source goes down within its family (88.2\n"
        "                             and 176.4 to 44.1 multiples, 96 and 192 to 48 multiples;\n"
        "                             48 family under 44.1 to 44.1), never up. AAC and WMA carry\n"
        "                             at most 48 kHz anyway; Opus is 48 kHz; --resample wins\n"
        "                             for MP3\n"
        "  --max-bits BITS            16, 24 or off: the most bits per sample of FLAC and WAV;\n"
        "                             deeper samples are reduced with TPDF dither, never raised\n"
        "  --channels N               1, 2 or off: the most channels; 5.1 and 7.1 are mixed to\n"
        "                             stereo (ITU-R BS.775, LFE left out), stereo to mono by\n"
        "                             averaging; never more channels than the source. With a\n"
        "                             ceiling, each file's note gives its rate, bits, channels\n"
        "Damaged input:\n"
        "  --strict                   a file whose decoding skipped audio or that ended short of\n"
        "                             its length fails (its output is removed) instead of\n"
        "                             ending \"Complete\" with a note\n"
        "Library mirror:\n"
        "  --copy-if-same-format      copy a file already in the output format byte for byte\n"
        "                             (tags as they are) instead of converting it; its note\n"
        "                             says \"copied\"\n"
        "  --never-lossy-to-lossy     copy a lossy file (MP3, Ogg, Opus, AAC, WMA) as it is,\n"
        "                             keeping its own format and extension, when the output\n"
        "                             format is lossy too\n"
        "  --cover-files              copy folder.jpg, cover.jpg/png and front.jpg/png beside\n"
        "                             the files into their output folders (once; a file\n"
        "                             already there is never replaced)\n"
        "  --playlist                 after the run, write \"<folder name>.m3u8\" in each output\n"
        "                             folder that got files, listing its outputs in track order\n"
        "  --keep-times               give each output its source's modification time\n"
        "Run:\n"
        "  --jobs N                   convert up to N files at once (1..16; default: one per\n"
        "                             processor core)\n"
        "  --lang FILE                language file for the status texts (a path, or a file\n"
        "                             name in the program's Lang folder)\n"
        "  --help                     show this text\n"
        "  --                         everything after it is a file or folder\n"
        "Several machines:\n"
        "  --files-from FILE          convert the files and folders named in FILE too, one a\n"
        "                             line (- reads standard input); read as a stream and\n"
        "                             converted 500 names at a time, so any length of list\n"
        "                             keeps memory flat (with --prune, --playlist or\n"
        "                             --replaygain album the whole list is one run)\n"
        "  --null                     the names in FILE end with a NUL byte (find -print0)\n"
        "  --base DIR                 with --out: every output keeps its path below DIR, as\n"
        "                             one -r run over DIR would place it\n"
        "                             (OUT/<name of DIR>/<folders below DIR>/), whatever\n"
        "                             files are given; a file outside DIR is refused\n"
        "  --shard K/N                take only the files of shard K of N (1 <= K <= N): the\n"
        "                             64-bit FNV-1a hash of the bytes of the file's path below\n"
        "                             --base (without --base: the path as given, \".\" and\n"
        "                             doubled slashes removed; a folder's files as the folder\n"
        "                             given joined with their path below it), modulo N, is K-1;\n"
        "                             the same on every machine, shards 1..N take every file\n"
        "                             once\n"
        "  --json                     print one JSON object a line instead of the tab lines:\n"
        "                             status (complete, up_to_date, error, cancelled,\n"
        "                             not_started, codec_not_supported, refused, pruned),\n"
        "                             status_text (in the language of the run), input, output,\n"
        "                             format, note, reason, audio_seconds, seconds_taken,\n"
        "                             loudness ({lufs, gain, peak} or null); then\n"
        "                             {\"summary\": {converted, up_to_date, failed, cancelled,\n"
        "                             not_started, refused, damaged, text}}. A name that is not\n"
        "                             valid UTF-8 has each such byte as \\udcXX (XX: the byte,\n"
        "                             80..ff), as Python's surrogateescape; such a file is\n"
        "                             refused\n"
        "Options that take a value also accept --name=value. A bitrate must be one of the list\n"
        "of the mode in force (as given, or as stored); --mp3-bitrate needs CBR or ABR,\n"
        "--mp3-vbr needs VBR and --ogg-quality needs Ogg VBR.\n"
        "\n"
        "Output: one line per file on standard output, \"STATUS<TAB>OUTPUT<TAB>INPUT<TAB>NOTE\"\n"
        "(NOTE: the damage decoding found in the input, what of the tags could not be kept, and\n"
        "with --replaygain the loudness measured; empty when there is nothing to say), then a summary line on standard error. A progress bar is\n"
        "drawn on standard error when it is a terminal. Ctrl+C stops like the Stop button: the\n"
        "files being converted end \"Cancelled\" (their partial output stays playable) and no\n"
        "further file is started.\n"
        "\n"
        "Exit status: 0 every file converted or up to date (with --dry-run: every name\n"
        "planned); 1 some file failed, was cancelled, not started, refused or had damaged input;\n"
        "2 bad arguments or a bad name pattern (nothing is touched); 3 stopped by SIGINT or\n"
        "SIGTERM.\n"
        "\n"
        "Several processes (or hosts sharing the output folder) may convert the same files at\n"
        "once with --existing update or skip: each output is written once, through a hidden\n"
        "temporary file the writer holds locked; the others wait for it and report \"Up to\n"
        "date\". The temporary file of a process that was killed is removed by the next run.\n")
        .arg(formats, formatUsage());
}

} // namespace sw::cli

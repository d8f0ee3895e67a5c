/*
 * Defines the fixed table of seven output formats and answers lookups on it. Small builder
 * functions turn each format's settings into entries that point at the matching OutputOptions
 * fields, and each table entry joins these with the format's command-line options, audio limits
 * and description function. Command-line options refer to settings by name, so valueText() goes
 * back through storedSetting() to find a slider's range. The entries hold only spans and pointers
 * into the arrays above them, and all of these live as long as the program.
 */
#include "settings/FormatRegistry.h"

#include "lang/MessageTable.h"

#include <array>

namespace sw::settings {
namespace {

using K = StoredSetting::Kind;
using O = OutputOptions;

// An index past the end also gives an empty text, so a description never reads outside its list.
// Index 6 of mp3CBitrateItems() gives "128 Kbps".
QString itemText(const QStringList& items, int index)
{
    // A list with no selection shows (and describes) an empty text.
    return index >= 0 && index < items.size() ? items[index] : QString();
}

// The parameter is there only to fit the describe pointer that every format fills in; the text
// does not depend on any option.
QString describeWav(const O&)
{
    return QStringLiteral("WAV, Bitrate will be as input");
}

QString describeWma(const O& o)
{
    return QStringLiteral("WMA,Encoding Quality= ") + QString::number(o.sliderWMA);
}

// Joins the two list texts with the mode's own value. The default options give "MP3,Joint
// Stereo,Auto Sampling,Constant Bitrate 128 Kbps". The flags are tested in turn, so if several
// were on, CBR would win over ABR and ABR over VBR.
QString describeMp3(const O& o)
{
    const QString head = QStringLiteral("MP3,") + itemText(mp3StereoModeItems(), o.cmbMP3StereoMode)
                         + QLatin1Char(',') + itemText(mp3FreqItems(), o.cmbMP3Freq);
    if (o.optMP3CBR)
        return head + QStringLiteral(",Constant Bitrate ") + itemText(mp3CBitrateItems(), o.cmbMP3CBitrate);
    if (o.optMP3ABR)
        return head + QStringLiteral(",Average Bitrate ") + itemText(mp3ABitrateItems(), o.cmbMP3ABitrate);
    if (o.optMP3VBR)
        return head + QStringLiteral(",VBR Quality=") + QString::number(o.SliderMP3VBR);
    return QString();  // no mode chosen: the description stays as it was
}

// Variable bitrate is the fallback whenever CBR is off, so unlike MP3 this always returns a text.
// The defaults give "OGG,Variable Bitrate 128 Kbps,Quality=3".
QString describeOgg(const O& o)
{
    if (o.optOGGCBR)
        return QStringLiteral("OGG,Constant Bitrate ") + itemText(oggBitrateItems(), o.cmbOGGCBitrate)
               + QStringLiteral(",Quality=") + QString::number(o.sliderOGG);
    return QStringLiteral("OGG,Variable Bitrate ") + itemText(oggBitrateItems(), o.cmbOGGVBitrate)
           + QStringLiteral(",Quality=") + QString::number(o.sliderOGG);
}

// The three later formats describe themselves in the user's language.
QString describeFlac(const O& o)
{
    // arg() puts the number where the caption has its place marker, so every translation of the
    // caption has to keep that marker.
    return lang::caption(40220).arg(o.sliderFLACLevel);
}

QString describeOpus(const O& o)
{
    return lang::caption(40221).arg(o.sliderOpusBitrate);
}

QString describeAac(const O& o)
{
    return lang::caption(40222).arg(o.sliderAACBitrate);
}

// The values are matched to StoredSetting's members by position, so reordering the struct's
// members means changing these four builders too. Members left out keep the defaults of the
// struct.
StoredSetting option(const char* name, const char* def, bool O::*flag)
{
    return {name, K::Option, def, flag};
}

StoredSetting check(const char* name, const char* def, bool O::*flag)
{
    return {name, K::Check, def, flag};
}

// The nullptr fills the place of the flag member, which a number setting does not use.
StoredSetting slider(const char* name, const char* def, int O::*number, int lo, int hi)
{
    return {name, K::Slider, def, nullptr, number, lo, hi};
}

// Takes the list function itself, not its result, so the list is first built when somebody asks
// for its items. The two zeros stand in for lo and hi, which only sliders use.
StoredSetting index(const char* name, const char* def, int O::*number, const QStringList& (*items)(),
                    const char* savedAs = nullptr)
{
    return {name, K::Index, def, nullptr, number, 0, 0, items, savedAs};
}

// WAV takes everything from its input and keeps nothing.
const std::array<StoredSetting, 0> kWavSettings{};
const std::array<CliOption, 0> kWavCli{};

const std::array kWmaSettings{
    slider("sliderWMA", "50", &O::sliderWMA, 0, 100),
};

using CK = CliOption::Kind;

// The quality option shows "0..100", taken from its slider. A tag has no stored setting to take
// its text from, so it brings its own valueName.
const std::array kWmaCli{
    CliOption{.name = "--wma-quality", .kind = CK::Range, .setting = "sliderWMA", .help = "encoding quality"},
    CliOption{.name = "--wma-tag",
              .kind = CK::Tag,
              .help = "set a tag (repeatable); NAME: title, artist, album,\n"
                      "description, rating, copyright, genre, year.\n"
                      "Each one replaces that field of the source's tags.",
              .valueName = "NAME=TEXT"},
};

// Exactly one of the three mode options defaults to on. Default index 6 means 128 Kbps in both
// bitrate lists, although their first items differ.
const std::array kMp3Settings{
    index("cmbMP3StereoMode", "2", &O::cmbMP3StereoMode, mp3StereoModeItems),
    index("cmbMP3Freq", "0", &O::cmbMP3Freq, mp3FreqItems),
    slider("SliderMP3EncoderQuality", "5", &O::SliderMP3EncoderQuality, 0, 9),
    option("optMP3CBR", "True", &O::optMP3CBR),
    option("optMP3ABR", "False", &O::optMP3ABR),
    option("optMP3VBR", "False", &O::optMP3VBR),
    slider("SliderMP3VBR", "5", &O::SliderMP3VBR, 0, 9),
    index("cmbMP3CBitrate", "6", &O::cmbMP3CBitrate, mp3CBitrateItems),
    index("cmbMP3ABitrate", "6", &O::cmbMP3ABitrate, mp3ABitrateItems),
    check("chkMP3Id3v23", "False", &O::chkMP3Id3v23),
};

// The second text must equal a setting name in kMp3Settings, letter for letter, because settings
// are looked up with exact case. The words also make the help text "cbr|abr|vbr".
const std::array kMp3Modes{
    CliWord{"cbr", "optMP3CBR", "CBR"},
    CliWord{"abr", "optMP3ABR", "ABR"},
    CliWord{"vbr", "optMP3VBR", "VBR"},
};

// In the order of the lists' items.
const std::array kMp3ChannelModes{CliWord{"mono"}, CliWord{"stereo"}, CliWord{"joint"},
                                  CliWord{"forced-joint"}, CliWord{"dual"}};
// The position is the stored index: "44.1" is word 8 and chooses item 8, "44.1 KHz". A rate added
// to only one of the two lists would shift the meaning of all rates after it.
const std::array kMp3Rates{CliWord{"auto"}, CliWord{"8"},  CliWord{"11.025"}, CliWord{"12"},
                           CliWord{"16"},   CliWord{"22.05"}, CliWord{"24"},   CliWord{"32"},
                           CliWord{"44.1"}, CliWord{"48"}};

// The mode first: it decides which list a bitrate is looked up in.
const std::array kMp3Cli{
    CliOption{.name = "--mp3-mode", .kind = CK::Mode, .words = kMp3Modes, .help = "encoding mode",
              .what = "MP3 mode"},
    CliOption{.name = "--mp3-bitrate", .kind = CK::Bitrate, .valueName = "KBPS"},
    CliOption{.name = "--mp3-vbr", .kind = CK::Range, .setting = "SliderMP3VBR",
              .help = "VBR quality (9 = best, biggest files)", .needs = "optMP3VBR"},
    CliOption{.name = "--mp3-quality", .kind = CK::Range, .setting = "SliderMP3EncoderQuality",
              .help = "encoder quality (9 = best, slowest)"},
    CliOption{.name = "--channel-mode", .kind = CK::Item, .setting = "cmbMP3StereoMode",
              .words = kMp3ChannelModes, .what = "channel mode", .listWithOr = false},
    CliOption{.name = "--resample", .kind = CK::Item, .setting = "cmbMP3Freq", .words = kMp3Rates,
              .help = "sampling rate in kHz", .what = "sampling rate"},
    CliOption{.name = "--id3v2.3", .kind = CK::Flag, .setting = "chkMP3Id3v23",
              .help = "write the tags as ID3v2.3 (for car radios and players\n"
                      "that do not read ID3v2.4)"},
};

// The mode defaults are written "0" and "1" here instead of "False" and "True"; defaultValue()
// understands both forms. The quality slider starts below zero, so its lower bound cannot be taken
// as 0.
const std::array kOggSettings{
    slider("sliderOGG", "3", &O::sliderOGG, -2, 10),
    option("optOGGCBR", "0", &O::optOGGCBR),
    option("optOGGVBR", "1", &O::optOGGVBR),
    index("cmbOGGCBitrate", "6", &O::cmbOGGCBitrate, oggBitrateItems),
    // Written with a lower-case "v" ever since; names are read without regard to case.
    index("cmbOGGVBitrate", "6", &O::cmbOGGVBitrate, oggBitrateItems, "cmbOGGvBitrate"),
};

const std::array kOggModes{
    CliWord{"cbr", "optOGGCBR", "CBR"},
    CliWord{"vbr", "optOGGVBR", "VBR"},
};

// As with MP3, the mode stands before the bitrate, because options are applied in this order and
// the bitrate is looked up in the list of the mode in force.
const std::array kOggCli{
    CliOption{.name = "--ogg-mode", .kind = CK::Mode, .words = kOggModes,
              .help = "CBR (managed bitrate) or VBR", .what = "Ogg Vorbis mode"},
    CliOption{.name = "--ogg-bitrate", .kind = CK::Bitrate, .valueName = "KBPS"},
    CliOption{.name = "--ogg-quality", .kind = CK::Range, .setting = "sliderOGG", .help = "VBR quality",
              .needs = "optOGGVBR"},
};

const std::array kFlacSettings{
    slider("sliderFLACLevel", "5", &O::sliderFLACLevel, 0, 8),
};

const std::array kFlacCli{
    CliOption{.name = "--flac-level", .kind = CK::Range, .setting = "sliderFLACLevel",
              .help = "compression level (8 = smallest files, slowest)"},
};

// Music and speech are of kind Option and so exclude each other, while the ReplayGain box is a
// Check and stays out of that group.
const std::array kOpusSettings{
    slider("sliderOpusBitrate", "128", &O::sliderOpusBitrate, 6, 256),
    option("optOpusMusic", "True", &O::optOpusMusic),
    option("optOpusSpeech", "False", &O::optOpusSpeech),
    check("chkOpusReplayGainTags", "False", &O::chkOpusReplayGainTags),
};

const std::array kOpusApplications{
    CliWord{"music", "optOpusMusic", "music"},
    CliWord{"speech", "optOpusSpeech", "speech"},
};

// The bitrate is a Range and not a Bitrate, since Opus has a slider and no list of rates; its help
// value is "6..256".
const std::array kOpusCli{
    CliOption{.name = "--opus-bitrate", .kind = CK::Range, .setting = "sliderOpusBitrate",
              .help = "VBR bitrate in kbps per stereo pair"},
    CliOption{.name = "--opus-application", .kind = CK::Mode, .words = kOpusApplications,
              .help = "what the encoder is tuned for", .what = "Opus application"},
    CliOption{.name = "--opus-replaygain-tags", .kind = CK::Flag, .setting = "chkOpusReplayGainTags",
              .help = "with --replaygain, REPLAYGAIN_* tags too, beside the R128\n"
                      "gains (for players that read only those)"},
};

const std::array kAacSettings{
    slider("sliderAACBitrate", "192", &O::sliderAACBitrate, 64, 320),
};

const std::array kAacCli{
    CliOption{.name = "--aac-bitrate", .kind = CK::Range, .setting = "sliderAACBitrate",
              .help = "bitrate in kbps"},
};

// The rates lame writes, and the ones AAC (its sampling frequency index) allows.
constexpr std::array kMp3OutputRates{8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
// Listed in the order of the standard's index, 96000 as 0 down to 7350 as 12, so it runs opposite
// to the MP3 list. The AAC entry also sets maxRate to 48000, which holds an output below the
// higher rates here when no ceiling is chosen.
constexpr std::array kAacOutputRates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                     22050, 16000, 12000, 11025, 8000, 7350};

// WAV, WMA and MP3 get a stereo mix of a bigger layout; FLAC and Opus take up to 8 channels,
// AAC up to 5.1, and more becomes stereo (FLAC, Opus) or 5.1 (AAC).
const std::array kFormats{
    OutputFormat{0, "wav", "WAV", "WAV", "wav", true, ConverterSlot::Wav, TagContainer::Wav,
                 {.maxChannels = 2}, kWavSettings, kWavCli, describeWav},
    OutputFormat{1, "wma", "WMA", "WMA", "wma", false, ConverterSlot::Wma, TagContainer::Wma,
                 {.maxChannels = 2, .refusesSomeInputs = true, .maxRate = 48000}, kWmaSettings, kWmaCli, describeWma},
    OutputFormat{2, "mp3", "MP3", "MP3", "mp3", false, ConverterSlot::Mp3Ogg, TagContainer::Mp3,
                 {.maxChannels = 2, .rates = kMp3OutputRates}, kMp3Settings, kMp3Cli, describeMp3},
    OutputFormat{3, "ogg", "OGG", "Ogg Vorbis", "ogg", false, ConverterSlot::Mp3Ogg, TagContainer::Ogg,
                 {}, kOggSettings, kOggCli, describeOgg},
    OutputFormat{4, "flac", "FLAC", "FLAC", "flac", true, ConverterSlot::Flac, TagContainer::Flac,
                 {.maxChannels = 8}, kFlacSettings, kFlacCli, describeFlac},
    OutputFormat{5, "opus", "Opus", "Opus", "opus", false, ConverterSlot::Opus, TagContainer::Opus,
                 {.maxChannels = 8, .fixedRate = 48000}, kOpusSettings, kOpusCli, describeOpus},
    OutputFormat{6, "m4a", "AAC (M4A)", "AAC (M4A)", "m4a", false, ConverterSlot::Aac, TagContainer::M4a,
                 {.maxChannels = 6, .rates = kAacOutputRates, .maxRate = 48000}, kAacSettings, kAacCli, describeAac},
};

} // namespace

std::span<const OutputFormat> outputFormats()
{
    return kFormats;
}

// Uses the number as a position, which is right only while entry i carries index i. The number is
// also what the store keeps, so a new format belongs at the end. Both -1 and 7 give null.
const OutputFormat* formatAt(int index)
{
    return index >= 0 && index < int(kFormats.size()) ? &kFormats[size_t(index)] : nullptr;
}

// Compares the id, not the label or title: "FLAC" finds "flac", but "aac" finds nothing because
// that entry's id is "m4a".
const OutputFormat* formatById(const QString& id)
{
    for (const OutputFormat& f : kFormats)
        if (id.compare(QLatin1String(f.id), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// The first match in table order wins, so setting names have to stay unique across all formats.
// CliOption::valueText() depends on this, as an option does not know its format.
const StoredSetting* storedSetting(const char* name)
{
    for (const OutputFormat& f : kFormats)
        if (const StoredSetting* s = f.setting(name))
            return s;
    return nullptr;
}

// Matches `name` only; the differing spelling in savedAs is not found here. A null name matches
// nothing, since qstrcmp accepts null and every entry has a name.
const StoredSetting* OutputFormat::setting(const char* name) const
{
    for (const StoredSetting& s : settings)
        if (qstrcmp(s.name, name) == 0)
            return &s;
    return nullptr;
}

int StoredSetting::defaultValue() const
{
    const QString text = QString::fromLatin1(defaultText);
    // "True" in any case counts as on, and otherwise a nonzero number does. "1" gives 1, while
    // "False" is no number, so toInt() returns 0 and the state is off.
    if (kind == Kind::Option || kind == Kind::Check)
        return text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || text.toInt() != 0;
    return text.toInt();
}

QString CliOption::valueText() const
{
    switch (kind) {
    case Kind::Range:
        // The range is read from the setting itself, so help and slider cannot disagree:
        // "--ogg-quality" gives "-2..10". An unknown setting name gives an empty text.
        if (const StoredSetting* s = storedSetting(setting))
            return QStringLiteral("%1..%2").arg(s->lo).arg(s->hi);
        return {};
    case Kind::Mode:
    case Kind::Item: {
        QStringList list;
        for (const CliWord& w : words)
            list << QString::fromLatin1(w.word);
        return list.join(QLatin1Char('|'));
    }
    case Kind::Flag:
        return {};
    // These two leave the switch for the shared return of valueName. With no default label, a
    // compiler can warn when a new kind is not handled.
    case Kind::Bitrate:
    case Kind::Tag:
        break;
    }
    return QString::fromLatin1(valueName);
}

QStringList formatIds()
{
    QStringList ids;
    for (const OutputFormat& f : kFormats)
        ids << QString::fromLatin1(f.id);
    return ids;
}

} // namespace sw::settings

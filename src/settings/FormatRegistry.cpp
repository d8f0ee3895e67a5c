#include "settings/FormatRegistry.h"

#include "lang/MessageTable.h"

#include <array>

namespace sw::settings {
namespace {

using K = StoredSetting::Kind;
using O = OutputOptions;

QString itemText(const QStringList& items, int index)
{
    // A list with no selection shows (and describes) an empty text.
    return index >= 0 && index < items.size() ? items[index] : QString();
}

QString describeWav(const O&)
{
    return QStringLiteral("WAV, Bitrate will be as input");
}

QString describeWma(const O& o)
{
    return QStringLiteral("WMA,Encoding Quality= ") + QString::number(o.sliderWMA);
}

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

StoredSetting option(const char* name, const char* def, bool O::*flag)
{
    return {name, K::Option, def, flag};
}

StoredSetting check(const char* name, const char* def, bool O::*flag)
{
    return {name, K::Check, def, flag};
}

StoredSetting slider(const char* name, const char* def, int O::*number, int lo, int hi)
{
    return {name, K::Slider, def, nullptr, number, lo, hi};
}

StoredSetting index(const char* name, const char* def, int O::*number, const QStringList& (*items)(),
                    const char* savedAs = nullptr)
{
    return {name, K::Index, def, nullptr, number, 0, 0, items, savedAs};
}

// WAV takes everything from its input and keeps nothing.
const std::array<StoredSetting, 0> kWavSettings{};

const std::array kWmaSettings{
    slider("sliderWMA", "50", &O::sliderWMA, 0, 100),
};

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

const std::array kOggSettings{
    slider("sliderOGG", "3", &O::sliderOGG, -2, 10),
    option("optOGGCBR", "0", &O::optOGGCBR),
    option("optOGGVBR", "1", &O::optOGGVBR),
    index("cmbOGGCBitrate", "6", &O::cmbOGGCBitrate, oggBitrateItems),
    // Written with a lower-case "v" ever since; names are read without regard to case.
    index("cmbOGGVBitrate", "6", &O::cmbOGGVBitrate, oggBitrateItems, "cmbOGGvBitrate"),
};

const std::array kFlacSettings{
    slider("sliderFLACLevel", "5", &O::sliderFLACLevel, 0, 8),
};

const std::array kOpusSettings{
    slider("sliderOpusBitrate", "128", &O::sliderOpusBitrate, 6, 256),
    option("optOpusMusic", "True", &O::optOpusMusic),
    option("optOpusSpeech", "False", &O::optOpusSpeech),
};

const std::array kAacSettings{
    slider("sliderAACBitrate", "192", &O::sliderAACBitrate, 64, 320),
};

const std::array kFormats{
    OutputFormat{0, "wav", "WAV", "wav", true, ConverterSlot::Wav, kWavSettings, describeWav},
    OutputFormat{1, "wma", "WMA", "wma", false, ConverterSlot::Wma, kWmaSettings, describeWma},
    OutputFormat{2, "mp3", "MP3", "mp3", false, ConverterSlot::Mp3Ogg, kMp3Settings, describeMp3},
    OutputFormat{3, "ogg", "OGG", "ogg", false, ConverterSlot::Mp3Ogg, kOggSettings, describeOgg},
    OutputFormat{4, "flac", "FLAC", "flac", true, ConverterSlot::Flac, kFlacSettings, describeFlac},
    OutputFormat{5, "opus", "Opus", "opus", false, ConverterSlot::Opus, kOpusSettings, describeOpus},
    OutputFormat{6, "m4a", "AAC (M4A)", "m4a", false, ConverterSlot::Aac, kAacSettings, describeAac},
};

} // namespace

std::span<const OutputFormat> outputFormats()
{
    return kFormats;
}

const OutputFormat* formatAt(int index)
{
    return index >= 0 && index < int(kFormats.size()) ? &kFormats[size_t(index)] : nullptr;
}

const OutputFormat* formatById(const QString& id)
{
    for (const OutputFormat& f : kFormats)
        if (id.compare(QLatin1String(f.id), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QStringList formatIds()
{
    QStringList ids;
    for (const OutputFormat& f : kFormats)
        ids << QString::fromLatin1(f.id);
    return ids;
}

} // namespace sw::settings

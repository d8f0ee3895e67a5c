// WMA output, encoded in-process: the bitrate the quality slider picks among those the encoder
// offers for the input, and the panel's tags ahead of the audio.
#include "convert/ConvertSteps.h"
#include "convert/LibrarySink.h"
#include "convert/WmaBitrate.h"
#include "engine/WmaRates.h"

#include <QStringList>
#include <array>

namespace sw::convert {

namespace {

// The highest rate of the WMA v2 encoder's rate table.
constexpr unsigned kWmaMaxRate = 48000;

// The panel's tag names, index i for txtWMATags(i).
const std::array<QString, 8>& wmaTagNames()
{
    static const std::array<QString, 8> names = [] {
        const QStringList list = QStringLiteral(
            "Title,Author,WM/AlbumTitle,Description,Rating,Copyright,WM/Genre,WM/Year").split(QLatin1Char(','));
        std::array<QString, 8> a;
        for (int i = 0; i < 8; ++i)
            a[i] = list.at(i);
        return a;
    }();
    return names;
}

std::unique_ptr<Sink> makeWmaSink(const settings::OutputOptions& options)
{
    BASS_SetConfig(BASS_CONFIG_WMA_BASSFILE, 1);
    engine::EncoderSetup setup;
    setup.format = engine::EncodedFormat::Wma;
    if (options.chkWMAFileTags) {
        for (std::size_t i = 0; i < wmaTagNames().size(); ++i) {
            const QString& text = options.txtWMATags[i];
            if (!text.isEmpty())
                setup.tags.emplace_back(wmaTagNames()[i].toStdString(), text.toStdString());
        }
    }
    const int quality = options.sliderWMA;
    auto prepare = [quality](const SinkInput& input, engine::EncoderSetup& s, ConversionResult& result) {
        const int bitrate = GetWMABitRateFromQuality(static_cast<int>(input.info.freq),
                                                     static_cast<int>(input.info.chans), quality);
        if (bitrate <= 0 || !engine::wmaEncoderAccepts(input.info.freq, input.info.chans, static_cast<DWORD>(bitrate))) {
            result.fail(encoderFailureReason({}, BASS_ERROR_FORMAT));
            return false;
        }
        s.bitrateBps = bitrate;
        return true;
    };
    // The encoder takes 16-bit samples and at most two channels, so larger inputs are mixed down.
    return std::make_unique<LibrarySink>(LibrarySink::Shape{BASS_SW_DOWNMIX_STEREO, 20000, 2, kWmaMaxRate}, setup, prepare);
}

void wmaTagOverrides(const settings::OutputOptions& options, tags::CopyRequest& request)
{
    if (options.chkWMAFileTags)
        request.overrides = tags::wmaPanelOverrides(options.txtWMATags);
}

const SinkMaker kWma{"wma", makeWmaSink, tags::Container::Wma, wmaTagOverrides};
const SinkRegistration kRegistered(kWma);

} // namespace

} // namespace sw::convert

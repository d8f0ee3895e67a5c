// FLAC, Opus and AAC (M4A) output: the decoded input goes block by block to FFmpeg's encoder in
// this process, with the same progress, Stop and outcomes as the WMA converter. The input is
// decoded at its full depth (32-bit samples from a source deeper than 16 bits), so FLAC stays
// lossless and the lossy encoders get everything the source has.
#include "convert/ConvertSteps.h"
#include "convert/ConverterApi.h"
#include "engine/AudioFileEncoder.h"

#include <QFileInfo>
#include <vector>

namespace sw::convert {

namespace {

using engine::AudioFileEncoder;
using engine::EncodedFormat;
using engine::EncoderSetup;

// About a third of a second of CD audio per block (whole frames of up to 8 channels of 32 bits):
// progress and Stop follow closely, and the per-block cost stays small.
constexpr DWORD kBlockBytes = 64 * 1024;
constexpr DWORD kReadFailed = static_cast<DWORD>(-1);
// More channels than FLAC, Opus and the encoder take: such an input is mixed down to stereo.
constexpr DWORD kMaxChannels = 8;

RowOutcome convertThroughFfmpeg(const QString& origfile, const QString& outFile, EncoderSetup setup,
                                JobContext& ctx)
{
    auto stream = std::make_unique<ConvertStream>(origfile, BASS_SW_SAMPLE_32BIT, ctx);
    if (!stream->handle())
        return RowOutcome::Error;
    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(stream->handle(), &info))
        return RowOutcome::Error;
    if (info.chans > kMaxChannels) {
        stream = std::make_unique<ConvertStream>(origfile, BASS_SW_SAMPLE_32BIT | BASS_SW_DOWNMIX_STEREO, ctx);
        if (!stream->handle() || !BASS_ChannelGetInfo(stream->handle(), &info))
            return RowOutcome::Error;
    }
    if (outFile.isEmpty())
        return RowOutcome::Error;
    setup.rate = info.freq;
    setup.chans = info.chans;
    setup.sampleBytes = (info.flags & BASS_SW_SAMPLE_32BIT) ? 4 : 2;

    std::unique_ptr<AudioFileEncoder> encoder =
        AudioFileEncoder::open(setup, QFileInfo(outFile).absoluteFilePath().toUtf8().toStdString());
    if (!encoder)
        return RowOutcome::Error;

    std::vector<char> buffer(kBlockBytes);
    RowOutcome outcome = RowOutcome::Complete;
    for (;;) {
        if (BASS_ChannelIsActive(stream->handle()) == BASS_ACTIVE_STOPPED)
            break;
        const DWORD n = BASS_ChannelGetData(stream->handle(), buffer.data(), kBlockBytes);
        if (n == kReadFailed && BASS_ErrorGetCode() == BASS_ERROR_ENDED)
            break;
        if (n == 0 || n == kReadFailed) {
            outcome = RowOutcome::Error;
            break;
        }
        if (!encoder->write(buffer.data(), n)) {
            outcome = RowOutcome::Error;
            break;
        }
        if (reportProgress(stream->handle(), ctx, true) == ProgressStep::Failed) {
            outcome = RowOutcome::Error;
            break;
        }
        if (ctx.stopped()) {
            outcome = RowOutcome::Cancelled;
            break;
        }
    }
    // Finished on every way out, so a stopped file is complete and playable; a file that cannot
    // be finished (a full disk) is no success.
    if (!encoder->close() && outcome == RowOutcome::Complete)
        outcome = RowOutcome::Error;
    return outcome;
}

} // namespace

RowOutcome ConvertToFLAC(const QString& origfile, const QString& outFile,
                         const settings::OutputOptions& options, JobContext& ctx)
{
    EncoderSetup setup;
    setup.format = EncodedFormat::Flac;
    setup.flacLevel = options.sliderFLACLevel;
    return convertThroughFfmpeg(origfile, outFile, setup, ctx);
}

RowOutcome ConvertToOpus(const QString& origfile, const QString& outFile,
                         const settings::OutputOptions& options, JobContext& ctx)
{
    EncoderSetup setup;
    setup.format = EncodedFormat::Opus;
    setup.bitrateKbps = options.sliderOpusBitrate;
    setup.opusSpeech = options.optOpusSpeech && !options.optOpusMusic;
    return convertThroughFfmpeg(origfile, outFile, setup, ctx);
}

RowOutcome ConvertToAAC(const QString& origfile, const QString& outFile,
                        const settings::OutputOptions& options, JobContext& ctx)
{
    EncoderSetup setup;
    setup.format = EncodedFormat::Aac;
    setup.bitrateKbps = options.sliderAACBitrate;
    return convertThroughFfmpeg(origfile, outFile, setup, ctx);
}

} // namespace sw::convert

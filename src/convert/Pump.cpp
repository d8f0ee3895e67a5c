#include "convert/Pump.h"

#include "convert/ConvertSteps.h"
#include "convert/Loudness.h"
#include "engine/DecodingStream.h"

#include <cstring>
#include <memory>
#include <vector>

namespace sw::convert {

namespace {

constexpr DWORD kReadFailed = static_cast<DWORD>(-1);

std::vector<const SinkMaker*>& sinkMakers()
{
    static std::vector<const SinkMaker*> makers;
    return makers;
}

// Every tap a conversion runs, one line each.
std::vector<std::unique_ptr<Tap>> conversionTaps(const TapChoice& choice)
{
    std::vector<std::unique_ptr<Tap>> taps;
    taps.push_back(std::make_unique<SampleCounter>());
    if (choice.loudness)
        taps.push_back(std::make_unique<LoudnessTap>(choice.truePeak));
    return taps;
}

} // namespace

SinkRegistration::SinkRegistration(const SinkMaker& maker)
{
    sinkMakers().push_back(&maker);
}

const SinkMaker* sinkMakerFor(const settings::OutputFormat& format)
{
    for (const SinkMaker* maker : sinkMakers()) {
        if (std::strcmp(maker->formatId, format.id) == 0)
            return maker;
    }
    return nullptr;
}

void SampleCounter::start(HSTREAM /*stream*/, const BASS_CHANNELINFO& info)
{
    frameBytes_ = info.chans * ((info.flags & BASS_SW_SAMPLE_32BIT) ? 4u : 2u);
    rate_ = info.freq;
}

void SampleCounter::end(ConversionResult& result)
{
    result.samplesDelivered = frameBytes_ ? bytes_ / frameBytes_ : 0;
    if (result.decode && rate_ > 0)
        result.decode->deliveredSeconds = static_cast<double>(result.samplesDelivered) / rate_;
}

ConversionResult pump(const QString& origfile, const QString& outFile, Sink& sink, JobContext& ctx,
                      const TapChoice& choice)
{
    ConversionResult result;
    engine::DecodingStream stream(origfile, sink.streamFlags());
    BASS_CHANNELINFO info;
    if (!stream.handle() || !BASS_ChannelGetInfo(stream.handle(), &info)) {
        result.fail(inputFailureReason(BASS_ErrorGetCode()));
        return result;
    }
    if (const DWORD again = sink.reopenFlags(info)) {
        if (!stream.reopen(sink.streamFlags() | again) || !BASS_ChannelGetInfo(stream.handle(), &info)) {
            result.fail(inputFailureReason(BASS_ErrorGetCode()));
            return result;
        }
    }
    if (outFile.isEmpty())
        return result;  // never asked by the run, which names every output first
    if (!sink.open(SinkInput{origfile, outFile, stream.handle(), info, &ctx}, result))
        return result;

    std::vector<std::unique_ptr<Tap>> taps = conversionTaps(choice);
    for (const auto& tap : taps)
        tap->start(stream.handle(), info);

    const DWORD blockBytes = sink.blockBytes();
    std::vector<char> buffer(blockBytes);
    RowOutcome outcome = RowOutcome::Complete;
    PumpEnd end;
    for (;;) {
        if (BASS_ChannelIsActive(stream.handle()) == BASS_ACTIVE_STOPPED)
            break;
        const DWORD n = BASS_ChannelGetData(stream.handle(), buffer.data(), blockBytes);
        if (n == kReadFailed && BASS_ErrorGetCode() == BASS_ERROR_ENDED)
            break;  // the end showed through the read, not the check
        if (n == 0 || n == kReadFailed) {
            end = {PumpEnd::Cause::ReadFailed, BASS_ErrorGetCode()};
            outcome = RowOutcome::Error;
            break;
        }
        for (const auto& tap : taps)
            tap->block(buffer.data(), n);
        if (!sink.write(buffer.data(), n, result)) {
            end = {PumpEnd::Cause::WriteFailed, 0};
            outcome = RowOutcome::Error;
            break;
        }
        if (reportProgress(stream.handle(), ctx, sink.needsLength()) == ProgressStep::Failed) {
            end = {PumpEnd::Cause::NoLength, BASS_ErrorGetCode()};
            outcome = RowOutcome::Error;
            break;
        }
        if (ctx.stopped()) {
            end.cause = PumpEnd::Cause::Stopped;
            outcome = RowOutcome::Cancelled;
            break;
        }
    }
    outcome = sink.close(outcome, end, result);
    if (outcome == RowOutcome::Error && end.cause == PumpEnd::Cause::ReadFailed)
        result.fail(inputFailureReason(end.code));
    else if (outcome == RowOutcome::Error && end.cause == PumpEnd::Cause::NoLength)
        result.fail(inputFailureReason(end.code > 0 ? end.code : BASS_ERROR_POSITION));
    result.decode = stream.release();
    for (const auto& tap : taps)
        tap->end(result);
    result.outcome = outcome;
    return result;
}

ConversionResult convertFile(const QString& origfile, const QString& outFile,
                             const settings::OutputOptions& options, JobContext& ctx)
{
    const settings::OutputFormat* format = settings::formatAt(options.optFileFormat);
    const SinkMaker* maker = format ? sinkMakerFor(*format) : nullptr;
    std::unique_ptr<Sink> sink = maker ? maker->make(options) : nullptr;
    if (!sink)
        return RowOutcome::Error;
    return pump(origfile, outFile, *sink, ctx,
                TapChoice{options.cmbReplayGain > 0, options.chkReplayGainTruePeak});
}

} // namespace sw::convert

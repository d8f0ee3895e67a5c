#include "convert/Pump.h"

#include "convert/ConvertSteps.h"
#include "convert/Loudness.h"
#include "engine/DecodingStream.h"
#include "engine/PcmShaper.h"

#include <algorithm>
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

// Every tap a conversion runs besides the sample counter, one line each.
std::vector<std::unique_ptr<Tap>> conversionTaps(const TapChoice& choice)
{
    std::vector<std::unique_ptr<Tap>> taps;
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

namespace {

// The bits that carry the signal in what the stream delivers.
unsigned deliveredBits(const BASS_CHANNELINFO& info)
{
    if (!(info.flags & BASS_SW_SAMPLE_32BIT))
        return 16;
    return info.origres > 16 && info.origres <= 32 ? info.origres : 32;
}

// What the sink is fed under the ceilings (and the format's own rate ceiling), and the shaper that
// makes it; no shaper when the stream's blocks already suit.
struct Reshape {
    BASS_CHANNELINFO info{};
    std::unique_ptr<engine::PcmShaper> shaper;
    bool failed = false;
    bool rateLowered = false;
};

Reshape planReshape(const BASS_CHANNELINFO& info, const Sink& sink, const Ceilings& ceilings)
{
    Reshape plan;
    plan.info = info;
    const unsigned rate = ceiledRate(ceiledRate(info.freq, ceilings.maxRate), sink.rateCeiling());
    const unsigned chans =
        ceilings.maxChannels && info.chans > ceilings.maxChannels ? ceilings.maxChannels : info.chans;
    const unsigned inBytes = (info.flags & BASS_SW_SAMPLE_32BIT) ? 4 : 2;
    const unsigned inBits = deliveredBits(info);
    unsigned outBits = inBits;
    unsigned outBytes = inBytes;
    // Under a bit-depth ceiling, what the format keeps is reached here too, with dither.
    const unsigned limit = std::min(ceilings.maxBits, sink.keptBits());
    if (ceilings.maxBits && limit && inBits > limit) {
        outBits = limit;
        outBytes = outBits > 16 ? 4 : 2;
    }
    if (rate == info.freq && chans == info.chans && outBits == inBits)
        return plan;
    plan.rateLowered = rate != info.freq;
    plan.shaper = engine::PcmShaper::open(engine::PcmShape{info.freq, info.chans, inBytes, inBits},
                                          engine::PcmShape{rate, chans, outBytes, outBits});
    plan.failed = !plan.shaper;
    plan.info.freq = rate;
    plan.info.chans = chans;
    plan.info.origres = outBits;
    plan.info.flags = outBytes == 4 ? (info.flags | BASS_SW_SAMPLE_32BIT) : (info.flags & ~BASS_SW_SAMPLE_32BIT);
    return plan;
}

} // namespace

namespace {

// The part of a levelled row's bar that its measuring read takes.
constexpr float kMeasureShare = 0.2f;

// The flags the input is decoded with for this sink under these ceilings.
DWORD inputFlags(const Sink& sink, const Ceilings& ceilings)
{
    DWORD flags = sink.streamFlags();
    // A channel ceiling mixes down here (BS.775), not in the stream.
    if (ceilings.maxChannels)
        flags &= ~static_cast<DWORD>(BASS_SW_DOWNMIX_STEREO);
    // A bit-depth ceiling reduces with dither from the source's full depth.
    if (ceilings.maxBits && sink.keptBits())
        flags |= BASS_SW_SAMPLE_32BIT;
    return flags;
}

// Describes the open stream, opening it again when what it decodes to does not suit the sink;
// false when it cannot be read (the thread's error code says why).
bool describeInput(engine::DecodingStream& stream, DWORD flags, const Sink& sink, const Ceilings& ceilings,
                   BASS_CHANNELINFO& info)
{
    if (!stream.handle() || !BASS_ChannelGetInfo(stream.handle(), &info))
        return false;
    BASS_CHANNELINFO asked = info;
    if (ceilings.maxChannels && asked.chans > ceilings.maxChannels)
        asked.chans = ceilings.maxChannels;
    if (const DWORD again = sink.reopenFlags(asked))
        return stream.reopen(flags | again) && BASS_ChannelGetInfo(stream.handle(), &info);
    return true;
}

unsigned sampleBytesOf(const BASS_CHANNELINFO& info)
{
    return (info.flags & BASS_SW_SAMPLE_32BIT) ? 4u : 2u;
}

} // namespace

std::shared_ptr<LoudnessMeasure> measureInput(const QString& origfile, const Sink& sink, const Ceilings& ceilings,
                                   JobContext& ctx, ConversionResult& result)
{
    const DWORD flags = inputFlags(sink, ceilings);
    engine::DecodingStream stream(origfile, flags);
    BASS_CHANNELINFO info;
    if (!describeInput(stream, flags, sink, ceilings, info)) {
        result.fail(inputFailureReason(BASS_ErrorGetCode()));
        return nullptr;
    }
    Reshape reshape = planReshape(info, sink, ceilings);
    if (reshape.failed) {
        result.fail(encoderFailureReason({}, BASS_ERROR_FORMAT));
        return nullptr;
    }
    const BASS_CHANNELINFO& fed = reshape.info;
    auto measure = std::make_shared<LoudnessMeasure>(fed.chans, fed.freq, false);
    LoudnessMeasure& meter = *measure;
    const unsigned sampleBytes = sampleBytesOf(fed);
    const auto add = [&](const void* data, std::size_t bytes) {
        meter.add(data, static_cast<unsigned>(bytes), sampleBytes);
    };
    constexpr DWORD kBlock = 1 << 16;
    std::vector<char> buffer(kBlock);
    for (;;) {
        if (BASS_ChannelIsActive(stream.handle()) == BASS_ACTIVE_STOPPED)
            break;
        const DWORD n = BASS_ChannelGetData(stream.handle(), buffer.data(), kBlock);
        if (n == kReadFailed && BASS_ErrorGetCode() == BASS_ERROR_ENDED)
            break;
        if (n == 0 || n == kReadFailed) {
            result.fail(inputFailureReason(BASS_ErrorGetCode()));
            return nullptr;
        }
        if (reshape.shaper) {
            if (!reshape.shaper->convert(buffer.data(), n)) {
                result.fail(encoderFailureReason({}, BASS_ERROR_FORMAT));
                return nullptr;
            }
            add(reshape.shaper->data(), reshape.shaper->size());
        } else {
            add(buffer.data(), n);
        }
        reportProgress(stream.handle(), ctx, false);
        if (ctx.stopped()) {
            result.outcome = RowOutcome::Cancelled;
            return nullptr;
        }
    }
    if (reshape.shaper && reshape.shaper->drain())
        add(reshape.shaper->data(), reshape.shaper->size());
    meter.finish();
    return measure;
}

ConversionResult pump(const QString& origfile, const QString& outFile, Sink& sink, JobContext& outerCtx,
                      const TapChoice& choice, const Ceilings& ceilings, const Normalisation& normalisation)
{
    ConversionResult result;
    const DWORD flags = inputFlags(sink, ceilings);
    engine::DecodingStream stream(origfile, flags);
    BASS_CHANNELINFO info;
    if (!describeInput(stream, flags, sink, ceilings, info)) {
        result.fail(inputFailureReason(BASS_ErrorGetCode()));
        return result;
    }
    if (outFile.isEmpty())
        return result;  // never asked by the run, which names every output first
    Reshape reshape = planReshape(info, sink, ceilings);
    if (reshape.failed) {
        result.fail(encoderFailureReason({}, BASS_ERROR_FORMAT));
        return result;
    }
    const BASS_CHANNELINFO& fed = reshape.info;

    // A levelled row's bar: its measuring read first, then the conversion.
    const bool measuring = normalisation.on && !normalisation.knownLufs;
    JobContext ctx{outerCtx.stopRequested, outerCtx.progress, outerCtx.levelFrom};
    if (measuring && outerCtx.progress) {
        ctx.progress = [&outerCtx](float percent) { outerCtx.progress(100.0f * kMeasureShare + percent * (1.0f - kMeasureShare)); };
    }
    std::unique_ptr<Leveler> leveler;
    if (normalisation.on) {
        std::optional<double> lufs = normalisation.knownLufs;
        if (measuring) {
            JobContext measureCtx{outerCtx.stopRequested, {}, {}};
            if (outerCtx.progress)
                measureCtx.progress = [&outerCtx](float percent) { outerCtx.progress(percent * kMeasureShare); };
            const std::shared_ptr<LoudnessMeasure> measure = measureInput(origfile, sink, ceilings, measureCtx, result);
            if (!measure) {
                if (result.outcome != RowOutcome::Cancelled)
                    result.outcome = RowOutcome::Error;
                return result;
            }
            lufs = measure->lufs();
        }
        LevelingReport report{normalisation.targetLufs, *lufs, 0.0, 0.0};
        if (!report.silent()) {
            report.gainDb = normalisation.targetLufs - *lufs;
            leveler = std::make_unique<Leveler>(fed.chans, fed.freq, sampleBytesOf(fed), deliveredBits(fed), report.gainDb);
        }
        result.leveling = report;
    }

    if (!sink.open(SinkInput{origfile, outFile, stream.handle(), fed, &ctx, reshape.shaper != nullptr}, result))
        return result;
    result.shape = OutputShape{fed.freq, fed.chans, 0, ceilings.any() || reshape.rateLowered};
    sink.describe(result.shape);

    // The sample counter sees the input as decoded (its count is held against the input's
    // length); every other tap sees the blocks as the sink gets them.
    SampleCounter counter;
    counter.start(stream.handle(), info);
    std::vector<std::unique_ptr<Tap>> taps = conversionTaps(choice);
    for (const auto& tap : taps)
        tap->start(stream.handle(), fed);

    const auto deliver = [&](const void* data, DWORD bytes) {
        if (bytes == 0)
            return true;
        for (const auto& tap : taps)
            tap->block(data, bytes);
        return sink.write(data, bytes, result);
    };
    const auto feed = [&](const void* data, DWORD bytes) {
        if (!leveler)
            return deliver(data, bytes);
        leveler->process(data, bytes);
        return deliver(leveler->data(), static_cast<DWORD>(leveler->size()));
    };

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
        counter.block(buffer.data(), n);
        bool written = false;
        if (reshape.shaper) {
            written = reshape.shaper->convert(buffer.data(), n)
                      && feed(reshape.shaper->data(), static_cast<DWORD>(reshape.shaper->size()));
        } else {
            written = feed(buffer.data(), n);
        }
        if (!written) {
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
    // The resampler's tail belongs to the end of the input.
    if (outcome == RowOutcome::Complete && reshape.shaper
        && !(reshape.shaper->drain() && feed(reshape.shaper->data(), static_cast<DWORD>(reshape.shaper->size())))) {
        end = {PumpEnd::Cause::WriteFailed, 0};
        outcome = RowOutcome::Error;
    }
    // So is what the limiter still holds back; a stopped file ends where its input stopped.
    if (leveler && outcome != RowOutcome::Error) {
        leveler->drain();
        if (!deliver(leveler->data(), static_cast<DWORD>(leveler->size()))) {
            end = {PumpEnd::Cause::WriteFailed, 0};
            outcome = RowOutcome::Error;
        }
    }
    if (leveler && result.leveling)
        result.leveling->limitedDb = leveler->largestReductionDb();
    outcome = sink.close(outcome, end, result);
    if (outcome == RowOutcome::Error && end.cause == PumpEnd::Cause::ReadFailed)
        result.fail(inputFailureReason(end.code));
    else if (outcome == RowOutcome::Error && end.cause == PumpEnd::Cause::NoLength)
        result.fail(inputFailureReason(end.code > 0 ? end.code : BASS_ERROR_POSITION));
    result.decode = stream.release();
    counter.end(result);
    for (const auto& tap : taps)
        tap->end(result);
    result.outcome = outcome;
    return result;
}

std::shared_ptr<LoudnessMeasure> measureFile(const QString& origfile, const settings::OutputOptions& options,
                                             JobContext& ctx)
{
    const settings::OutputFormat* format = settings::formatAt(options.optFileFormat);
    const SinkMaker* maker = format ? sinkMakerFor(*format) : nullptr;
    const std::unique_ptr<Sink> sink = maker ? maker->make(options) : nullptr;
    if (!sink)
        return nullptr;
    ConversionResult ignored;
    return measureInput(origfile, *sink, Ceilings::of(options), ctx, ignored);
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
                TapChoice{options.cmbReplayGain > 0, options.chkReplayGainTruePeak}, Ceilings::of(options),
                Normalisation{options.cmbNormalize > 0, double(options.spnNormalizeLufs), ctx.levelFrom});
}

} // namespace sw::convert

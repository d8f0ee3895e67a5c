#include "convert/Pump.h"

#include "convert/ConvertSteps.h"
#include "convert/Leveler.h"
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
// makes it; no shaper when the stream's blocks already suit. A sink sharing a stream opened for
// another may also want 16-bit samples where the stream gives 32 (`to16`) or a stereo downmix the
// stream does not make (`downmix`).
struct Reshape {
    BASS_CHANNELINFO info{};
    std::unique_ptr<engine::PcmShaper> shaper;
    bool failed = false;
    bool rateLowered = false;
};

Reshape planReshape(const BASS_CHANNELINFO& info, const Sink& sink, const Ceilings& ceilings, bool to16 = false,
                    bool downmix = false)
{
    Reshape plan;
    plan.info = info;
    const unsigned rate = ceiledRate(ceiledRate(info.freq, ceilings.maxRate), sink.rateCeiling());
    unsigned chans =
        ceilings.maxChannels && info.chans > ceilings.maxChannels ? ceilings.maxChannels : info.chans;
    if (downmix && chans > 2)
        chans = 2;
    const unsigned inBytes = (info.flags & BASS_SW_SAMPLE_32BIT) ? 4 : 2;
    unsigned inBits = deliveredBits(info);
    unsigned outBits = inBits;
    unsigned outBytes = inBytes;
    if (to16 && inBytes == 4) {
        // A source of 16 bits or fewer comes out exactly as a 16-bit stream would give it;
        // a deeper one is reduced with dither.
        if (info.origres > 0 && info.origres <= 16)
            inBits = 16;
        outBits = 16;
        outBytes = 2;
    }
    // Under a bit-depth ceiling, what the format keeps is reached here too, with dither.
    const unsigned limit = std::min(ceilings.maxBits, sink.keptBits());
    if (ceilings.maxBits && limit && outBits > limit) {
        outBits = limit;
        outBytes = outBits > 16 ? 4 : 2;
    }
    if (rate == info.freq && chans == info.chans && outBits == inBits && outBytes == inBytes)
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

// The flags a sink asks of the stream under the ceilings.
DWORD askedFlags(const Sink& sink, const Ceilings& ceilings)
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

// One output of a decode, from its open to its close.
struct Feed {
    Sink* sink = nullptr;
    ConversionResult result;
    Reshape reshape;
    std::unique_ptr<Leveler> leveler;  // with normalisation: the gain and the true-peak limiter
    std::vector<std::unique_ptr<Tap>> taps;
    bool open = false;   // opened, not yet closed
    bool live = false;   // still fed
    PumpEnd end;
    RowOutcome outcome = RowOutcome::Complete;

    bool feed(const void* data, DWORD bytes)
    {
        if (bytes == 0)
            return true;
        for (const auto& tap : taps)
            tap->block(data, bytes);
        return sink->write(data, bytes, result);
    }
    // A block as the sink takes it, levelled first when normalising.
    bool level(const void* data, DWORD bytes)
    {
        if (!leveler)
            return feed(data, bytes);
        leveler->process(data, bytes);
        return feed(leveler->data(), static_cast<DWORD>(leveler->size()));
    }
    // One block of the stream, lowered as this output wants it.
    bool take(const void* data, DWORD bytes)
    {
        if (reshape.shaper)
            return reshape.shaper->convert(data, bytes)
                   && level(reshape.shaper->data(), static_cast<DWORD>(reshape.shaper->size()));
        return level(data, bytes);
    }
    void fail(PumpEnd why)
    {
        end = why;
        outcome = RowOutcome::Error;
        live = false;
    }
};

} // namespace

namespace {

// The part of a levelled row's bar that its measuring read takes.
constexpr float kMeasureShare = 0.2f;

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
    const DWORD flags = askedFlags(sink, ceilings);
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
    const unsigned sampleBytes = sampleBytesOf(fed);
    const auto add = [&](const void* data, std::size_t bytes) {
        measure->add(data, static_cast<unsigned>(bytes), sampleBytes);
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
    measure->finish();
    return measure;
}

std::vector<ConversionResult> pumpAll(const QString& origfile, const std::vector<PumpOutput>& outputs,
                                      JobContext& outerCtx, const TapChoice& choice, const Ceilings& ceilings,
                                      const Normalisation& normalisation)
{
    // A levelled row's bar: its measuring read first, then the conversion.
    const bool measuring = normalisation.on && !normalisation.knownLufs && !outputs.empty();
    JobContext ctx{outerCtx.stopRequested, outerCtx.progress, outerCtx.levelFrom};
    if (measuring && outerCtx.progress) {
        ctx.progress = [&outerCtx](float percent) {
            outerCtx.progress(100.0f * kMeasureShare + percent * (1.0f - kMeasureShare));
        };
    }
    std::vector<Feed> feeds(outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i)
        feeds[i].sink = outputs[i].sink;
    const auto everyResult = [&]() {
        std::vector<ConversionResult> results;
        for (Feed& f : feeds)
            results.push_back(std::move(f.result));
        return results;
    };
    if (feeds.empty())
        return {};
    // One stream for every output: 32-bit samples when any sink wants them (a 16-bit sink gets
    // them converted), a stereo downmix in the stream only when every sink asks for one (the
    // others are mixed down by their shaper).
    DWORD wide = 0;
    DWORD common = ~DWORD(0);
    for (const Feed& f : feeds) {
        const DWORD asked = askedFlags(*f.sink, ceilings);
        wide |= asked & BASS_SW_SAMPLE_32BIT;
        common &= asked;
    }
    const DWORD flags = wide | (common & BASS_SW_DOWNMIX_STEREO) | (common & ~(BASS_SW_SAMPLE_32BIT | BASS_SW_DOWNMIX_STEREO));
    engine::DecodingStream stream(origfile, flags);
    BASS_CHANNELINFO info;
    const auto failAll = [&](const QString& reason) {
        for (Feed& f : feeds) {
            f.result.fail(reason);
            f.result.outcome = RowOutcome::Error;
        }
        return everyResult();
    };
    if (!stream.handle() || !BASS_ChannelGetInfo(stream.handle(), &info))
        return failAll(inputFailureReason(BASS_ErrorGetCode()));
    BASS_CHANNELINFO asked = info;
    if (ceilings.maxChannels && asked.chans > ceilings.maxChannels)
        asked.chans = ceilings.maxChannels;
    // The stream is opened again only with what every sink asks; a sink alone in asking for a
    // downmix gets it from its shaper.
    DWORD again = ~DWORD(0);
    for (const Feed& f : feeds)
        again &= f.sink->reopenFlags(asked);
    if (again) {
        if (!stream.reopen(flags | again) || !BASS_ChannelGetInfo(stream.handle(), &info))
            return failAll(inputFailureReason(BASS_ErrorGetCode()));
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (outputs[i].outFile.isEmpty())
            return everyResult();  // never asked by the run, which names every output first
    }
    // The gain is known before the first block is encoded: the input is read once first, as
    // the first sink would be fed, unless the run measured it already (an album's).
    std::optional<LevelingReport> leveling;
    if (normalisation.on) {
        std::optional<double> lufs = normalisation.knownLufs;
        if (measuring) {
            JobContext measureCtx{outerCtx.stopRequested, {}, {}};
            if (outerCtx.progress)
                measureCtx.progress = [&outerCtx](float percent) { outerCtx.progress(percent * kMeasureShare); };
            ConversionResult measured;
            const std::shared_ptr<LoudnessMeasure> measure = measureInput(origfile, *feeds.front().sink, ceilings,
                                                                          measureCtx, measured);
            if (!measure) {
                for (Feed& f : feeds) {
                    f.result.fail(measured.reason);
                    f.result.outcome = measured.outcome == RowOutcome::Cancelled ? RowOutcome::Cancelled : RowOutcome::Error;
                }
                return everyResult();
            }
            lufs = measure->lufs();
        }
        leveling = LevelingReport{normalisation.targetLufs, *lufs, 0.0, 0.0};
        if (!leveling->silent())
            leveling->gainDb = normalisation.targetLufs - *lufs;
    }
    bool needsLength = false;
    for (size_t i = 0; i < feeds.size(); ++i) {
        Feed& f = feeds[i];
        Sink& sink = *f.sink;
        const DWORD own = askedFlags(sink, ceilings);
        const bool to16 = (info.flags & BASS_SW_SAMPLE_32BIT) && !(own & BASS_SW_SAMPLE_32BIT);
        const bool downmix = ((own & BASS_SW_DOWNMIX_STEREO) && !(flags & BASS_SW_DOWNMIX_STEREO))
                             || ((sink.reopenFlags(asked) & BASS_SW_DOWNMIX_STEREO) && !(again & BASS_SW_DOWNMIX_STEREO));
        f.reshape = planReshape(info, sink, ceilings, to16, downmix);
        if (f.reshape.failed) {
            f.result.fail(encoderFailureReason({}, BASS_ERROR_FORMAT));
            f.result.outcome = RowOutcome::Error;
            continue;
        }
        const BASS_CHANNELINFO& fed = f.reshape.info;
        if (!sink.open(SinkInput{origfile, outputs[i].outFile, stream.handle(), fed, &ctx, f.reshape.shaper != nullptr},
                       f.result)) {
            f.result.outcome = RowOutcome::Error;
            continue;
        }
        f.open = true;
        f.live = true;
        if (leveling) {
            f.result.leveling = leveling;
            if (!leveling->silent())
                f.leveler = std::make_unique<Leveler>(fed.chans, fed.freq, sampleBytesOf(fed), deliveredBits(fed),
                                                      leveling->gainDb);
        }
        needsLength = needsLength || sink.needsLength();
        f.result.shape = OutputShape{fed.freq, fed.chans, 0, ceilings.any() || f.reshape.rateLowered};
        sink.describe(f.result.shape);
        // Every output has its own taps: a loudness meter measures what its sink gets.
        f.taps = conversionTaps(choice);
        for (const auto& tap : f.taps)
            tap->start(stream.handle(), fed);
    }
    const auto anyLive = [&]() {
        return std::any_of(feeds.begin(), feeds.end(), [](const Feed& f) { return f.live; });
    };
    if (!std::any_of(feeds.begin(), feeds.end(), [](const Feed& f) { return f.open; }))
        return everyResult();

    // The sample counter sees the input as decoded (its count is held against the input's
    // length); every other tap sees the blocks as its sink gets them.
    SampleCounter counter;
    counter.start(stream.handle(), info);

    DWORD blockBytes = 0;
    for (const Feed& f : feeds)
        blockBytes = std::max(blockBytes, f.sink->blockBytes());
    std::vector<char> buffer(blockBytes);
    PumpEnd stopped;  // why the stream stopped for every output still fed
    RowOutcome outcome = RowOutcome::Complete;
    while (anyLive()) {
        if (BASS_ChannelIsActive(stream.handle()) == BASS_ACTIVE_STOPPED)
            break;
        const DWORD n = BASS_ChannelGetData(stream.handle(), buffer.data(), blockBytes);
        if (n == kReadFailed && BASS_ErrorGetCode() == BASS_ERROR_ENDED)
            break;  // the end showed through the read, not the check
        if (n == 0 || n == kReadFailed) {
            stopped = {PumpEnd::Cause::ReadFailed, BASS_ErrorGetCode()};
            outcome = RowOutcome::Error;
            break;
        }
        counter.block(buffer.data(), n);
        // A sink that refuses a block ends its own output only.
        for (Feed& f : feeds) {
            if (f.live && !f.take(buffer.data(), n))
                f.fail({PumpEnd::Cause::WriteFailed, 0});
        }
        if (!anyLive())
            break;
        if (reportProgress(stream.handle(), ctx, needsLength) == ProgressStep::Failed) {
            stopped = {PumpEnd::Cause::NoLength, BASS_ErrorGetCode()};
            outcome = RowOutcome::Error;
            break;
        }
        if (ctx.stopped()) {
            stopped.cause = PumpEnd::Cause::Stopped;
            outcome = RowOutcome::Cancelled;
            break;
        }
    }
    for (Feed& f : feeds) {
        if (!f.open)
            continue;
        if (f.live) {
            f.end = stopped;
            f.outcome = outcome;
        }
        // The resampler's tail belongs to the end of the input.
        if (f.outcome == RowOutcome::Complete && f.reshape.shaper
            && !(f.reshape.shaper->drain()
                 && f.level(f.reshape.shaper->data(), static_cast<DWORD>(f.reshape.shaper->size()))))
            f.fail({PumpEnd::Cause::WriteFailed, 0});
        // So is what the limiter still holds back; a stopped file ends where its input stopped.
        if (f.leveler && f.outcome != RowOutcome::Error) {
            f.leveler->drain();
            if (!f.feed(f.leveler->data(), static_cast<DWORD>(f.leveler->size())))
                f.fail({PumpEnd::Cause::WriteFailed, 0});
        }
        if (f.leveler && f.result.leveling)
            f.result.leveling->limitedDb = f.leveler->largestReductionDb();
        f.outcome = f.sink->close(f.outcome, f.end, f.result);
        if (f.outcome == RowOutcome::Error && f.end.cause == PumpEnd::Cause::ReadFailed)
            f.result.fail(inputFailureReason(f.end.code));
        else if (f.outcome == RowOutcome::Error && f.end.cause == PumpEnd::Cause::NoLength)
            f.result.fail(inputFailureReason(f.end.code > 0 ? f.end.code : BASS_ERROR_POSITION));
    }
    const std::optional<engine::DecodeReport> decode = stream.release();
    for (Feed& f : feeds) {
        if (!f.open)
            continue;
        f.result.decode = decode;
        counter.end(f.result);
        for (const auto& tap : f.taps)
            tap->end(f.result);
        f.result.outcome = f.outcome;
    }
    return everyResult();
}

ConversionResult pump(const QString& origfile, const QString& outFile, Sink& sink, JobContext& ctx,
                      const TapChoice& choice, const Ceilings& ceilings, const Normalisation& normalisation)
{
    std::vector<ConversionResult> results =
        pumpAll(origfile, {PumpOutput{&sink, outFile}}, ctx, choice, ceilings, normalisation);
    return std::move(results.front());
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

} // namespace sw::convert

namespace sw::convert {

std::vector<ConversionResult> convertFileToMany(const QString& origfile, const std::vector<FormatOutput>& outputs,
                                                const settings::OutputOptions& options, JobContext& ctx)
{
    std::vector<std::unique_ptr<Sink>> sinks;
    std::vector<PumpOutput> fed;
    std::vector<int> slot(outputs.size(), -1);
    for (size_t i = 0; i < outputs.size(); ++i) {
        const settings::OutputFormat* format = settings::formatAt(outputs[i].format);
        const SinkMaker* maker = format ? sinkMakerFor(*format) : nullptr;
        settings::OutputOptions own = options;
        own.optFileFormat = outputs[i].format;
        std::unique_ptr<Sink> sink = maker ? maker->make(own) : nullptr;
        if (!sink)
            continue;
        slot[i] = static_cast<int>(fed.size());
        fed.push_back(PumpOutput{sink.get(), outputs[i].outFile});
        sinks.push_back(std::move(sink));
    }
    std::vector<ConversionResult> made = fed.empty() ? std::vector<ConversionResult>{}
                                                     : pumpAll(origfile, fed, ctx,
                                                               TapChoice{options.cmbReplayGain > 0, options.chkReplayGainTruePeak},
                                                               Ceilings::of(options),
                                                               Normalisation{options.cmbNormalize > 0,
                                                                             double(options.spnNormalizeLufs), ctx.levelFrom});
    std::vector<ConversionResult> results;
    for (size_t i = 0; i < outputs.size(); ++i)
        results.push_back(slot[i] >= 0 ? std::move(made[size_t(slot[i])]) : ConversionResult(RowOutcome::Error));
    return results;
}

} // namespace sw::convert

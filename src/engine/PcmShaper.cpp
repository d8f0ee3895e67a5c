/*
 * Wraps one libswresample context that remixes, resamples and dithers PCM in a single pass.
 * Opening checks both shapes, then sets every option and the matrix before initialising the
 * context, because that is when they take effect. Each block is joined with the bytes left from
 * the one before, and its whole frames go to run; draining calls run without input. run reuses one
 * output buffer and records its filled length separately.
 */
#include "engine/PcmShaper.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace sw::engine {

namespace {

// 1/sqrt(2), the amplitude factor that halves a signal's power.
constexpr double kMinus3dB = 0.70710678118654752;

AVSampleFormat sampleFormatOf(unsigned sampleBytes)
{
    // open lets only 2 and 4 through, so anything that is not 4 is 2 here. Both formats are
    // packed, which is why run passes a single buffer pointer.
    return sampleBytes == 4 ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
}

// Where a channel goes in a stereo downmix: its weights into left and right.
struct StereoWeights {
    double left;
    double right;
};

StereoWeights stereoWeightsOf(AVChannel channel)
{
    switch (channel) {
    case AV_CHAN_FRONT_LEFT:
    case AV_CHAN_FRONT_LEFT_OF_CENTER:
    case AV_CHAN_WIDE_LEFT:
        return {1.0, 0.0};
    case AV_CHAN_FRONT_RIGHT:
    case AV_CHAN_FRONT_RIGHT_OF_CENTER:
    case AV_CHAN_WIDE_RIGHT:
        return {0.0, 1.0};
    case AV_CHAN_FRONT_CENTER:
        return {kMinus3dB, kMinus3dB};
    case AV_CHAN_LOW_FREQUENCY:
    case AV_CHAN_LOW_FREQUENCY_2:
        return {0.0, 0.0};
    case AV_CHAN_SIDE_LEFT:
    case AV_CHAN_BACK_LEFT:
    case AV_CHAN_SURROUND_DIRECT_LEFT:
    case AV_CHAN_TOP_FRONT_LEFT:
    case AV_CHAN_TOP_BACK_LEFT:
        return {kMinus3dB, 0.0};
    case AV_CHAN_SIDE_RIGHT:
    case AV_CHAN_BACK_RIGHT:
    case AV_CHAN_SURROUND_DIRECT_RIGHT:
    case AV_CHAN_TOP_FRONT_RIGHT:
    case AV_CHAN_TOP_BACK_RIGHT:
        return {0.0, kMinus3dB};
    default:  // centred channels behind or above: half into each side
        return {0.5, 0.5};
    }
}

} // namespace

std::vector<double> PcmShaper::downmixWeights(unsigned inChans, unsigned outChans)
{
    // With 6 inputs and 2 outputs, left takes weights[0] to weights[5] and right weights[6] to
    // weights[11].
    std::vector<double> weights(static_cast<std::size_t>(inChans) * outChans, 0.0);
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, static_cast<int>(inChans));
    for (unsigned i = 0; i < inChans; ++i) {
        StereoWeights w{0.5, 0.5};
        if (inChans == 1)
            w = {1.0, 1.0};  // never reached for a real downmix; keeps a mono input whole
        else if (inChans == 2)
            w = i == 0 ? StereoWeights{1.0, 0.0} : StereoWeights{0.0, 1.0};
        else
            w = stereoWeightsOf(av_channel_layout_channel_from_index(&layout, i));
        // In a six-channel input, front left gives 0.5 * (1 + 0) = 0.5 and the centre 0.5 * (0.707
        // + 0.707) = 0.707.
        if (outChans == 1) {
            // Mono is the average of the stereo downmix.
            weights[i] = inChans == 1 ? 1.0 : 0.5 * (w.left + w.right);
        } else {
            weights[i] = w.left;
            weights[inChans + i] = w.right;
        }
    }
    av_channel_layout_uninit(&layout);
    return weights;
}

std::unique_ptr<PcmShaper> PcmShaper::open(const PcmShape& in, const PcmShape& out)
{
    // The carried bits must fit their container: 24 bits pass with 4-byte samples but fail with
    // 2-byte ones, where the limit is 16.
    const auto shapeOk = [](const PcmShape& s) {
        return s.rate > 0 && s.chans > 0 && s.chans <= 8 && (s.sampleBytes == 2 || s.sampleBytes == 4) && s.bits > 0
               && s.bits <= s.sampleBytes * 8;
    };
    // Channels may stay or drop but not grow, while the rate may change either way.
    if (!shapeOk(in) || !shapeOk(out) || out.chans > in.chans)
        return nullptr;
    std::unique_ptr<PcmShaper> shaper(new PcmShaper);
    shaper->in_ = in;
    shaper->outShape_ = out;

    AVChannelLayout inLayout{};
    AVChannelLayout outLayout{};
    av_channel_layout_default(&inLayout, static_cast<int>(in.chans));
    av_channel_layout_default(&outLayout, static_cast<int>(out.chans));
    int rc = swr_alloc_set_opts2(&shaper->swr_, &outLayout, sampleFormatOf(out.sampleBytes), static_cast<int>(out.rate),
                                 &inLayout, sampleFormatOf(in.sampleBytes), static_cast<int>(in.rate), 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // Returning is enough to clean up, here and below: the unique_ptr destroys the shaper, whose
    // destructor frees the context.
    if (rc < 0)
        return nullptr;
    SwrContext* swr = shaper->swr_;
    // Mixing, resampling and dither in floating point: a 24-bit sample is exact in a float.
    av_opt_set_sample_fmt(swr, "internal_sample_fmt", AV_SAMPLE_FMT_FLTP, 0);
    if (out.chans != in.chans) {
        // This matrix replaces libswresample's default mix. The stride passed with it is the input
        // count, matching the row layout.
        const std::vector<double> weights = downmixWeights(in.chans, out.chans);
        if (swr_set_matrix(swr, weights.data(), static_cast<int>(in.chans)) < 0)
            return nullptr;
    }
    // Dither only where bits are lost: fewer carried bits out than in.
    if (out.bits < in.bits) {
        av_opt_set_int(swr, "dither_method", SWR_DITHER_TRIANGULAR, 0);
        // Sizes the dither for the lowest carried bit: with 24 bits in a 32-bit sample, noise
        // scaled for all 32 would be too faint.
        if (out.sampleBytes == 4 && out.bits < 32)
            av_opt_set_int(swr, "output_sample_bits", out.bits, 0);
    }
    bool ready = false;
    if (out.rate != in.rate) {
        // The resampler the encoders use: SoX's at very high precision, else FFmpeg's own with
        // a long filter.
        av_opt_set_int(swr, "resampler", SWR_ENGINE_SOXR, 0);
        av_opt_set_int(swr, "precision", 28, 0);
        // A libswresample built without SoX refuses this engine at init, so failure is not final:
        // the options are switched and init runs again below.
        ready = swr_init(swr) >= 0;
        if (!ready) {
            av_opt_set_int(swr, "resampler", SWR_ENGINE_SWR, 0);
            av_opt_set_int(swr, "filter_size", 64, 0);
            av_opt_set_int(swr, "phase_shift", 14, 0);
        }
    }
    // With equal rates this is the first init; after a failed SoX attempt it is the second.
    if (!ready && swr_init(swr) < 0)
        return nullptr;
    return shaper;
}

PcmShaper::~PcmShaper()
{
    swr_free(&swr_);
}

bool PcmShaper::run(const std::uint8_t* in, int frames)
{
    // An upper bound that includes what the context still buffers, so out_ has room for whatever
    // comes out.
    const int maxOut = swr_get_out_samples(swr_, frames);
    outBytes_ = 0;
    // Zero is a success with an empty result; a negative value is an error code.
    if (maxOut <= 0)
        return maxOut == 0;
    const std::size_t outFrameBytes = static_cast<std::size_t>(outShape_.chans) * outShape_.sampleBytes;
    out_.resize(static_cast<std::size_t>(maxOut) * outFrameBytes);
    std::uint8_t* dst = out_.data();
    const std::uint8_t* src = in;
    // A null input makes swr_convert flush its buffered samples.
    const int got = swr_convert(swr_, &dst, maxOut, in ? &src : nullptr, frames);
    if (got < 0)
        return false;
    // The resampler may give fewer frames than the bound, so the length comes from got and not
    // from out_.size().
    outBytes_ = static_cast<std::size_t>(got) * outFrameBytes;
    return true;
}

bool PcmShaper::convert(const void* pcm, std::size_t bytes)
{
    const std::size_t frameBytes = static_cast<std::size_t>(in_.chans) * in_.sampleBytes;
    const auto* p = static_cast<const std::uint8_t*>(pcm);
    // A frame split over two blocks is put together first.
    if (!partial_.empty()) {
        // Example with 4-byte frames, 3 bytes kept and 10 new: 1 byte completes the old frame, and
        // the other 9 make 2 whole frames plus 1 byte to keep, so run gets 3 frames.
        const std::size_t need = frameBytes - partial_.size();
        const std::size_t take = std::min(need, bytes);
        partial_.insert(partial_.end(), p, p + take);
        p += take;
        bytes -= take;
        if (partial_.size() < frameBytes) {
            // Clears the length so that the previous block's output is not taken a second time.
            outBytes_ = 0;
            return true;
        }
    }
    const std::size_t frames = bytes / frameBytes;
    // Declared at this level because whole may point into it until run returns.
    std::vector<std::uint8_t> joined;
    const std::uint8_t* whole = p;
    std::size_t wholeFrames = frames;
    if (!partial_.empty()) {
        joined.reserve(frameBytes * (frames + 1));
        joined.insert(joined.end(), partial_.begin(), partial_.end());
        joined.insert(joined.end(), p, p + frames * frameBytes);
        whole = joined.data();
        wholeFrames = frames + 1;
        // Must come after the copy into joined and before the new remainder is stored.
        partial_.clear();
    }
    const std::size_t rest = bytes - frames * frameBytes;
    if (rest > 0)
        partial_.assign(p + frames * frameBytes, p + bytes);
    if (wholeFrames == 0) {
        outBytes_ = 0;
        return true;
    }
    return run(whole, static_cast<int>(wholeFrames));
}

bool PcmShaper::drain()
{
    // Bytes of an incomplete last frame in partial_ are not converted.
    return run(nullptr, 0);
}

} // namespace sw::engine

#include "convert/Loudness.h"

#include "lang/MessageTable.h"

#include <QLocale>

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace sw::convert {

struct LoudnessMeasure::State {
    ebur128_state* meter = nullptr;
    ~State()
    {
        if (meter)
            ebur128_destroy(&meter);
    }
};

namespace {

constexpr double kNoLoudness = -std::numeric_limits<double>::infinity();

// Channel weights by the decoder's order (FL FR FC LFE BL BR SL SR): the LFE does not count,
// every surround channel weighs as a side one.
void mapChannels(ebur128_state* meter, unsigned channels)
{
    if (channels < 6)
        return;  // L R C Ls Rs is the meter's own order
    for (unsigned c = 0; c < channels; ++c) {
        int role = EBUR128_UNUSED;
        switch (c) {
        case 0: role = EBUR128_LEFT; break;
        case 1: role = EBUR128_RIGHT; break;
        case 2: role = EBUR128_CENTER; break;
        case 3: role = EBUR128_UNUSED; break;
        default: role = (c % 2 == 0) ? EBUR128_LEFT_SURROUND : EBUR128_RIGHT_SURROUND; break;
        }
        ebur128_set_channel(meter, c, role);
    }
}

} // namespace

LoudnessMeasure::LoudnessMeasure(unsigned channels, unsigned rate, bool truePeak)
    : state_(std::make_unique<State>()), truePeak_(truePeak), lufs_(kNoLoudness)
{
    const int mode = EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK | (truePeak ? EBUR128_MODE_TRUE_PEAK : 0);
    if (channels > 0 && rate > 0)
        state_->meter = ebur128_init(channels, rate, mode);
    if (state_->meter)
        mapChannels(state_->meter, channels);
}

LoudnessMeasure::~LoudnessMeasure() = default;

bool LoudnessMeasure::valid() const
{
    return state_->meter != nullptr;
}

void LoudnessMeasure::add(const void* data, unsigned bytes, unsigned sampleBytes)
{
    if (!state_->meter || sampleBytes == 0)
        return;
    const size_t frames = bytes / (sampleBytes * state_->meter->channels);
    if (frames == 0)
        return;
    if (sampleBytes == 4)
        ebur128_add_frames_int(state_->meter, static_cast<const int*>(data), frames);
    else
        ebur128_add_frames_short(state_->meter, static_cast<const short*>(data), frames);
}

void LoudnessMeasure::finish()
{
    lufs_ = kNoLoudness;
    peak_ = 0;
    if (!state_->meter)
        return;
    double lufs = kNoLoudness;
    if (ebur128_loudness_global(state_->meter, &lufs) == EBUR128_SUCCESS && std::isfinite(lufs))
        lufs_ = lufs;
    for (unsigned c = 0; c < state_->meter->channels; ++c) {
        double p = 0;
        const int got = truePeak_ ? ebur128_true_peak(state_->meter, c, &p)
                                  : ebur128_sample_peak(state_->meter, c, &p);
        if (got == EBUR128_SUCCESS && std::isfinite(p))
            peak_ = std::max(peak_, p);
    }
}

bool LoudnessMeasure::measured() const
{
    return std::isfinite(lufs_);
}

double LoudnessMeasure::albumLufs(const std::vector<const LoudnessMeasure*>& tracks)
{
    std::vector<ebur128_state*> states;
    for (const LoudnessMeasure* t : tracks) {
        if (t && t->state_->meter)
            states.push_back(t->state_->meter);
    }
    double lufs = kNoLoudness;
    if (states.empty()
        || ebur128_loudness_global_multiple(states.data(), states.size(), &lufs) != EBUR128_SUCCESS
        || !std::isfinite(lufs))
        return kNoLoudness;
    return lufs;
}

void LoudnessTap::start(HSTREAM /*stream*/, const BASS_CHANNELINFO& info)
{
    sampleBytes_ = (info.flags & BASS_SW_SAMPLE_32BIT) ? 4u : 2u;
    measure_ = std::make_shared<LoudnessMeasure>(info.chans, info.freq, truePeak_);
}

void LoudnessTap::block(const void* data, DWORD bytes)
{
    if (measure_)
        measure_->add(data, bytes, sampleBytes_);
}

void LoudnessTap::end(ConversionResult& result)
{
    if (!measure_ || !measure_->valid())
        return;
    measure_->finish();
    result.loudness = std::move(measure_);
}

QString loudnessNote(const LoudnessMeasure& measure)
{
    if (!measure.measured())
        return lang::caption(40801);
    const QLocale c = QLocale::c();
    return lang::caption(40800)
        .arg(c.toString(measure.lufs(), 'f', 1), c.toString(measure.gain(), 'f', 2),
             c.toString(measure.peak(), 'f', 2));
}

} // namespace sw::convert

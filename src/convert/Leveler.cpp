#include "convert/Leveler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <numbers>

namespace sw::convert {

namespace {

// Taps each side of an interpolated point, for the true-peak estimate at four times the rate.
constexpr int kHalfTaps = 8;
constexpr int kPhases = 4;
// The limiter aims this far under the ceiling: what it estimates between samples and what a
// meter's own interpolation finds differ by less than this, and so does the dither.
constexpr double kMarginDb = 0.15;
constexpr double kLookAheadSeconds = 0.003;
constexpr double kReleaseSeconds = 0.1;

// Windowed-sinc taps for the points a quarter, a half and three quarters of the way from one
// sample to the next: taps[p - 1][k + kHalfTaps - 1] weighs x[n + k], k = -kHalfTaps+1..kHalfTaps.
using PhaseTaps = std::array<std::array<float, 2 * kHalfTaps>, kPhases - 1>;

PhaseTaps interpolationTaps()
{
    PhaseTaps taps{};
    for (int p = 1; p < kPhases; ++p) {
        const double frac = double(p) / kPhases;
        double sum = 0;
        for (int k = -kHalfTaps + 1; k <= kHalfTaps; ++k) {
            const double t = frac - k;  // distance from the point to the sample x[n + k]
            const double sinc = std::sin(std::numbers::pi * t) / (std::numbers::pi * t);
            // Blackman window over the taps' span.
            const double u = (t + kHalfTaps) / (2.0 * kHalfTaps);
            const double window = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * u) + 0.08 * std::cos(4 * std::numbers::pi * u);
            const double w = sinc * window;
            taps[size_t(p - 1)][size_t(k + kHalfTaps - 1)] = float(w);
            sum += w;
        }
        for (float& w : taps[size_t(p - 1)])
            w = float(w / sum);
    }
    return taps;
}

// A small fast generator for the dither.
struct XorShift {
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    double uniform()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return double(state >> 11) * (1.0 / 9007199254740992.0);
    }
};

} // namespace

struct Leveler::State {
    unsigned chans = 0;
    unsigned sampleBytes = 2;
    double fullScale = 32768.0;
    double lsb = 1.0;  // the step the output keeps, in full-scale units of its sample
    float gain = 1.0f;
    float ceiling = 1.0f;
    int lookAhead = 1;
    float release = 1.0f;
    PhaseTaps taps = interpolationTaps();
    // Under this level no point between samples can reach the ceiling (the ceiling over the
    // largest sum of a phase's taps' magnitudes); spans whose samples all stay under it are
    // not interpolated.
    float quiet = 0.0f;
    std::int64_t lastLoud = -(std::int64_t(1) << 40);  // the last frame with a sample at or over `quiet`

    // The gained input: the last `ringFrames` frames, frame n at (n % ringFrames).
    std::vector<float> ring;
    std::int64_t ringFrames = 0;
    std::int64_t pushed = 0;   // frames pushed, real and virtual
    std::int64_t realIn = 0;   // real frames pushed
    std::int64_t realOut = 0;  // frames handed out

    float previousSpan = 1.0f;  // the gain the span before the current one allows
    std::deque<std::pair<std::int64_t, float>> window;  // rising minimum of the last lookAhead gains
    float held = 1.0f;          // the gain after release
    std::vector<float> boxcar;  // the last lookAhead held gains
    double boxcarSum = 0;
    std::int64_t boxcarAt = 0;
    float smallestGain = 1.0f;
    XorShift noise;

    float at(std::int64_t frame, unsigned c) const
    {
        if (frame < 0)
            return 0.0f;
        return ring[size_t((frame % ringFrames) * chans + c)];
    }
};

Leveler::Leveler(unsigned channels, unsigned rate, unsigned sampleBytes, unsigned bits, double gainDb,
                 double ceilingDbtp)
    : s_(std::make_unique<State>())
{
    State& s = *s_;
    s.chans = std::max(1u, channels);
    s.sampleBytes = sampleBytes == 4 ? 4 : 2;
    s.fullScale = s.sampleBytes == 4 ? 2147483648.0 : 32768.0;
    const unsigned kept = std::clamp(bits, 8u, s.sampleBytes * 8);
    s.lsb = std::ldexp(1.0, int(s.sampleBytes * 8 - kept));
    s.gain = float(std::pow(10.0, gainDb / 20.0));
    s.ceiling = float(std::pow(10.0, (ceilingDbtp - kMarginDb) / 20.0));
    s.lookAhead = std::max(1, int(std::lround(kLookAheadSeconds * std::max(1u, rate))));
    s.release = float(1.0 - std::exp(-1.0 / (kReleaseSeconds * std::max(1u, rate))));
    float widest = 1.0f;
    for (const auto& phase : s.taps) {
        float sum = 0.0f;
        for (float w : phase)
            sum += std::fabs(w);
        widest = std::max(widest, sum);
    }
    s.quiet = s.ceiling / widest;
    s.ringFrames = 2 * kHalfTaps + s.lookAhead + 2;
    s.ring.assign(size_t(s.ringFrames * s.chans), 0.0f);
    s.boxcar.assign(size_t(s.lookAhead), 1.0f);
    s.boxcarSum = s.lookAhead;
}

Leveler::~Leveler() = default;

unsigned Leveler::latencyFrames() const
{
    return unsigned(kHalfTaps + s_->lookAhead - 1);
}

double Leveler::largestReductionDb() const
{
    return s_->smallestGain < 1.0f ? -20.0 * std::log10(double(s_->smallestGain)) : 0.0;
}

void Leveler::process(const void* pcm, std::size_t bytes)
{
    out_.clear();
    State& s = *s_;
    const size_t frameBytes = size_t(s.sampleBytes) * s.chans;
    const auto* in = static_cast<const std::uint8_t*>(pcm);
    std::vector<float> frame(s.chans);
    const auto take = [&](const std::uint8_t* p) {
        for (unsigned c = 0; c < s.chans; ++c) {
            double v = 0;
            if (s.sampleBytes == 4) {
                std::int32_t x;
                std::memcpy(&x, p + size_t(c) * 4, 4);
                v = x;
            } else {
                std::int16_t x;
                std::memcpy(&x, p + size_t(c) * 2, 2);
                v = x;
            }
            frame[c] = float(v / s.fullScale) * s.gain;
        }
        push(frame.data(), true);
    };
    if (!partial_.empty()) {
        const size_t need = std::min(frameBytes - partial_.size(), bytes);
        partial_.insert(partial_.end(), in, in + need);
        in += need;
        bytes -= need;
        if (partial_.size() < frameBytes)
            return;
        take(partial_.data());
        partial_.clear();
    }
    for (; bytes >= frameBytes; in += frameBytes, bytes -= frameBytes)
        take(in);
    partial_.assign(in, in + bytes);
}

void Leveler::drain()
{
    out_.clear();
    partial_.clear();
    const std::vector<float> silence(s_->chans, 0.0f);
    while (s_->realOut < s_->realIn)
        push(silence.data(), false);
}

void Leveler::push(const float* frame, bool real)
{
    State& s = *s_;
    const std::int64_t n = s.pushed++;
    if (real)
        ++s.realIn;
    std::memcpy(&s.ring[size_t((n % s.ringFrames) * s.chans)], frame, s.chans * sizeof(float));
    for (unsigned ch = 0; ch < s.chans; ++ch) {
        if (std::fabs(frame[ch]) >= s.quiet) {
            s.lastLoud = n;
            break;
        }
    }

    // The span from frame c to c + 1, now that every tap around it is in.
    const std::int64_t c = n - kHalfTaps;
    if (c < 0)
        return;
    float peak = 0.0f;
    // Every tap around the span is quiet: nothing between its samples can reach the ceiling.
    const bool quiet = n - s.lastLoud >= 2 * kHalfTaps;
    for (unsigned ch = 0; ch < s.chans && !quiet; ++ch) {
        peak = std::max({peak, std::fabs(s.at(c, ch)), std::fabs(s.at(c + 1, ch))});
        for (const auto& phase : s.taps) {
            float v = 0.0f;
            for (int k = -kHalfTaps + 1; k <= kHalfTaps; ++k)
                v += phase[size_t(k + kHalfTaps - 1)] * s.at(c + k, ch);
            peak = std::max(peak, std::fabs(v));
        }
    }
    const float span = peak > s.ceiling ? s.ceiling / peak : 1.0f;
    // Frame c lies in the span before it and in this one.
    const float allowed = std::min(span, s.previousSpan);
    s.previousSpan = span;

    // The smallest gain allowed over the look-ahead, recovering slowly after it.
    while (!s.window.empty() && s.window.back().second >= allowed)
        s.window.pop_back();
    s.window.emplace_back(c, allowed);
    while (s.window.front().first <= c - s.lookAhead)
        s.window.pop_front();
    s.held = std::min(s.window.front().second, s.held + (1.0f - s.held) * s.release);
    // Averaged over the look-ahead: every held gain in the average is at most what the frame
    // leaving the delay allows, so it never passes the ceiling, and the gain moves smoothly.
    const size_t slot = size_t(s.boxcarAt++ % s.lookAhead);
    s.boxcarSum += double(s.held) - double(s.boxcar[slot]);
    s.boxcar[slot] = s.held;
    const float gain = float(s.boxcarSum / s.lookAhead);

    const std::int64_t o = c - s.lookAhead + 1;
    if (o < 0 || s.realOut >= s.realIn)
        return;
    putOut(o, std::min(gain, 1.0f));
}

void Leveler::putOut(std::int64_t frame, float gain)
{
    State& s = *s_;
    s.smallestGain = std::min(s.smallestGain, gain);
    ++s.realOut;
    const size_t at = out_.size();
    out_.resize(at + size_t(s.sampleBytes) * s.chans);
    const double top = s.fullScale - s.lsb;
    for (unsigned ch = 0; ch < s.chans; ++ch) {
        const double dither = s.noise.uniform() - s.noise.uniform();
        double v = double(s.at(frame, ch)) * gain * s.fullScale / s.lsb + dither;
        v = std::clamp(std::floor(v + 0.5) * s.lsb, -s.fullScale, top);
        if (s.sampleBytes == 4) {
            const auto x = std::int32_t(v);
            std::memcpy(&out_[at + size_t(ch) * 4], &x, 4);
        } else {
            const auto x = std::int16_t(v);
            std::memcpy(&out_[at + size_t(ch) * 2], &x, 2);
        }
    }
}

} // namespace sw::convert

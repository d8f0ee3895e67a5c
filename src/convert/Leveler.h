#pragma once
// Loudness normalisation's second half: a fixed gain, then a look-ahead limiter that keeps the
// true peak (the peak between samples too, estimated at four times the rate) under a ceiling,
// so a quiet track raised to its target never clips. The gain comes down smoothly before a peak
// and recovers slowly after it. Works on interleaved signed PCM of 2 or 4 bytes per sample and
// gives back the same format, requantised with triangular dither; the output lags the input by
// latencyFrames() and drain() hands out the rest, so as many frames come out as went in.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace sw::convert {

// What the options ask of loudness normalisation for one conversion.
struct Normalisation {
    bool on = false;
    double targetLufs = -18.0;
    // The loudness to level from, when the run measured it already (an album's, its tracks taken
    // together); unset: the conversion reads its input once first to measure it.
    std::optional<double> knownLufs;
};

class Leveler {
public:
    // `bits`: the bits that carry the signal (24 in a 4-byte sample, say), where dither goes.
    Leveler(unsigned channels, unsigned rate, unsigned sampleBytes, unsigned bits, double gainDb,
            double ceilingDbtp = -1.0);
    ~Leveler();
    Leveler(const Leveler&) = delete;
    Leveler& operator=(const Leveler&) = delete;

    // Takes one block (whole frames, or the rest kept for the next call); what came out is at
    // data()/size() until the next call.
    void process(const void* pcm, std::size_t bytes);
    // Once the input has ended: hands out the frames still held.
    void drain();
    const std::uint8_t* data() const { return out_.data(); }
    std::size_t size() const { return out_.size(); }

    unsigned latencyFrames() const;
    // The most the limiter took off, in dB (0 when it never acted).
    double largestReductionDb() const;

private:
    struct State;
    void push(const float* frame, bool real);
    void putOut(std::int64_t frame, float gain);

    std::unique_ptr<State> s_;
    std::vector<std::uint8_t> partial_;
    std::vector<std::uint8_t> out_;
};

} // namespace sw::convert

#pragma once
// Reshapes interleaved signed PCM on its way to an encoder: a lower sample rate (SoX's resampler,
// as the encoders use it), fewer channels (ITU-R BS.775 downmix, LFE dropped; stereo to mono by
// averaging) and fewer bits per sample (with triangular dither). Blocks may end inside a sample
// frame; the rest is kept for the next one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct SwrContext;

namespace sw::engine {

struct PcmShape {
    unsigned rate = 0;
    unsigned chans = 0;
    unsigned sampleBytes = 2;  // 2: signed 16-bit; 4: signed 32-bit
    unsigned bits = 16;        // the bits that carry the signal (24 in a 32-bit sample, say)
};

class PcmShaper {
public:
    // nullptr when libswresample cannot make this conversion (or the shapes are not PCM it takes).
    static std::unique_ptr<PcmShaper> open(const PcmShape& in, const PcmShape& out);
    ~PcmShaper();
    PcmShaper(const PcmShaper&) = delete;
    PcmShaper& operator=(const PcmShaper&) = delete;

    // Converts one block; what came out is at data()/size() until the next call. False on failure.
    bool convert(const void* pcm, std::size_t bytes);
    // Hands out what the resampler still holds, once the input has ended.
    bool drain();
    const std::uint8_t* data() const { return out_.data(); }
    std::size_t size() const { return outBytes_; }

    // The downmix weights of each input channel (default order for its count) into `outChans`
    // (1 or 2) outputs, row by row: weights[out * inChans + in].
    static std::vector<double> downmixWeights(unsigned inChans, unsigned outChans);

private:
    PcmShaper() = default;
    bool run(const std::uint8_t* in, int frames);

    SwrContext* swr_ = nullptr;
    PcmShape in_;
    PcmShape outShape_;
    std::vector<std::uint8_t> partial_;
    std::vector<std::uint8_t> out_;
    std::size_t outBytes_ = 0;
};

} // namespace sw::engine

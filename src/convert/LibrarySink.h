#pragma once
// The sink of every format the engine encodes in this process (engine/AudioFileEncoder): the
// format's file says how its encoder is set up; opening, feeding, finishing the container
// (trailer, flush, close) and the failure reasons are here, once for all of them.
#include "convert/Sink.h"
#include "engine/AudioFileEncoder.h"

#include <functional>
#include <memory>

namespace sw::convert {

class LibrarySink final : public Sink {
public:
    struct Shape {
        DWORD streamFlags = 0;   // BASS_SW_SAMPLE_32BIT for the source's full depth, BASS_SW_DOWNMIX_STEREO
        DWORD blockBytes = 64 * 1024;
        unsigned maxChannels = 8;  // an input with more is decoded again as a stereo downmix
        unsigned maxRate = 0;      // the highest rate the format carries; 0: any
    };
    // Completes the encoder's setup for the decoded stream (setup.rate, chans and sampleBytes are
    // filled in already); false when the format cannot take this input, with the reason in
    // `result`.
    using Prepare = std::function<bool(const SinkInput& input, engine::EncoderSetup& setup, ConversionResult& result)>;

    LibrarySink(Shape shape, engine::EncoderSetup setup, Prepare prepare = {});
    ~LibrarySink() override;

    DWORD streamFlags() const override { return shape_.streamFlags; }
    DWORD reopenFlags(const BASS_CHANNELINFO& info) const override;
    DWORD blockBytes() const override { return shape_.blockBytes; }
    bool open(const SinkInput& input, ConversionResult& result) override;
    bool write(const void* data, DWORD bytes, ConversionResult& result) override;
    RowOutcome close(RowOutcome outcome, const PumpEnd& end, ConversionResult& result) override;
    unsigned rateCeiling() const override { return shape_.maxRate; }
    unsigned keptBits() const override { return setup_.format == engine::EncodedFormat::Flac ? 24 : 0; }
    void describe(OutputShape& shape) const override;

private:
    Shape shape_;
    engine::EncoderSetup setup_;
    Prepare prepare_;
    std::unique_ptr<engine::AudioFileEncoder> encoder_;
};

} // namespace sw::convert

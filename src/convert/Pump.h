#pragma once
// The one loop of every conversion: opens the input as a decoding stream, moves its blocks to the
// sink, shows each block to the taps, reports progress, honours Stop, and gives every failure a
// reason. A tap sees every decoded block without changing it (a sample counter, a loudness
// meter); adding one is a Tap class and one line in Pump.cpp's tap list.
#include "convert/ConverterApi.h"
#include "convert/Leveler.h"
#include "convert/Sink.h"

#include <memory>
#include <vector>

namespace sw::convert {

class Tap {
public:
    virtual ~Tap() = default;
    // Before the first block, with the stream open and described.
    virtual void start(HSTREAM /*stream*/, const BASS_CHANNELINFO& /*info*/) {}
    virtual void block(const void* data, DWORD bytes) = 0;
    // After the stream was released (result.decode is set when it was read to its end).
    virtual void end(ConversionResult& /*result*/) {}
};

// Counts the sample frames decoded; what the input delivered goes into the result and into its
// decode report, where the damaged-input check (convert/InputDamage) holds it against the
// length the input stated.
class SampleCounter final : public Tap {
public:
    void start(HSTREAM stream, const BASS_CHANNELINFO& info) override;
    void block(const void*, DWORD bytes) override { bytes_ += bytes; }
    void end(ConversionResult& result) override;

private:
    quint64 bytes_ = 0;
    unsigned frameBytes_ = 0;
    unsigned rate_ = 0;
};

// The taps a conversion runs besides the sample counter, as its options ask.
struct TapChoice {
    bool loudness = false;  // a loudness meter (convert/Loudness.h)
    bool truePeak = false;  // the meter's peak is the true peak
};

// With ceilings, the blocks are lowered in rate, channels or bits (engine/PcmShaper) between the
// stream and the sink; the sink and the taps other than the sample counter see them lowered.
// With normalisation, the input is read once first (decoded only, as fast as it goes) to measure
// its loudness, unless the run knows it; a gain and the true-peak limiter (convert/Leveler) then
// sit between the ceilings and the sink, and the taps see the levelled blocks.
ConversionResult pump(const QString& origfile, const QString& outFile, Sink& sink, JobContext& ctx,
                      const TapChoice& choice = {}, const Ceilings& ceilings = {},
                      const Normalisation& normalisation = {});

// The loudness of an input as `sink` would be fed it under `ceilings`, read once without
// encoding. Null when it cannot be read, or Stop was pressed (`result` then says which).
std::shared_ptr<LoudnessMeasure> measureInput(const QString& origfile, const Sink& sink, const Ceilings& ceilings,
                                   JobContext& ctx, ConversionResult& result);

// One output of a decode that feeds several: its sink and the file it writes.
struct PumpOutput {
    Sink* sink = nullptr;
    QString outFile;
};

// The fan-out: one decoding stream feeds every sink at once, a result per output in their order.
// The stream is opened in the widest shape the sinks ask (32-bit samples when any wants them;
// a downmix only when all want it) and each sink gets its blocks converted to what it asked
// (engine/PcmShaper), so no input is decoded twice. Each output has its own ceilings, shaper
// and taps; a sink that fails ends its own output only, Stop ends every one "Cancelled". With
// normalisation the input is measured once (as the first sink is fed) and every output gets
// the same gain through a limiter of its own.
std::vector<ConversionResult> pumpAll(const QString& origfile, const std::vector<PumpOutput>& outputs,
                                      JobContext& ctx, const TapChoice& choice = {}, const Ceilings& ceilings = {},
                                      const Normalisation& normalisation = {});

} // namespace sw::convert

#pragma once
// Loudness measured while a file is encoded (EBU R128 / ITU-R BS.1770 gated integrated loudness
// and the peak), and what becomes of it: ReplayGain 2.0 gains against -18 LUFS, the album's
// loudness over several tracks taken together, and the row's note.
#include "convert/Pump.h"

#include <QString>
#include <memory>
#include <vector>

namespace sw::convert {

// The ReplayGain 2.0 reference: a track at this loudness gets a gain of 0 dB.
inline constexpr double kReplayGainReference = -18.0;

// One output's measure. The meter's state is kept so an album can be measured as a whole
// without reading its tracks again.
class LoudnessMeasure {
public:
    LoudnessMeasure(unsigned channels, unsigned rate, bool truePeak);
    ~LoudnessMeasure();
    LoudnessMeasure(const LoudnessMeasure&) = delete;
    LoudnessMeasure& operator=(const LoudnessMeasure&) = delete;

    bool valid() const;  // false when the meter could not be set up (a rate or layout it refuses)
    // Interleaved signed PCM of 2 or 4 bytes per sample.
    void add(const void* data, unsigned bytes, unsigned sampleBytes);
    // Reads the results once every block was added.
    void finish();

    // Integrated loudness in LUFS; -infinity for silence or audio shorter than one gating block.
    double lufs() const { return lufs_; }
    // The largest sample (or true) peak over all channels, 1.0 at full scale.
    double peak() const { return peak_; }
    bool measured() const;
    double gain() const { return kReplayGainReference - lufs_; }

    // The loudness of these tracks taken together (-infinity when none has any).
    static double albumLufs(const std::vector<const LoudnessMeasure*>& tracks);

private:
    struct State;
    std::unique_ptr<State> state_;
    bool truePeak_ = false;
    double lufs_ = 0;
    double peak_ = 0;
};

// The tap measuring the blocks as the sink gets them; its measure goes into the result. The
// meter runs on a thread of its own, fed copies of the blocks, so on a machine with a free core
// measuring adds next to nothing to the conversion's time.
class LoudnessTap final : public Tap {
public:
    explicit LoudnessTap(bool truePeak);
    ~LoudnessTap() override;
    void start(HSTREAM stream, const BASS_CHANNELINFO& info) override;
    void block(const void* data, DWORD bytes) override;
    void end(ConversionResult& result) override;

private:
    class Feeder;
    bool truePeak_;
    std::shared_ptr<LoudnessMeasure> measure_;
    std::unique_ptr<Feeder> feeder_;
};

// The row's note: "-14.2 LUFS, gain -3.80 dB, peak 0.98", or that nothing could be measured.
QString loudnessNote(const LoudnessMeasure& measure);
// "Normalised to -18 LUFS: gain +4.20 dB" (and how far the limiter went), or that a silent
// input was left as it was.
QString levelingNote(const LevelingReport& report);

} // namespace sw::convert

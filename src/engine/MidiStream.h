#pragma once
// A Standard MIDI File played through FluidSynth with a General MIDI SoundFont.
#include "engine/Channel.h"

#include <memory>
#include <string>

struct _fluid_hashtable_t;
struct _fluid_synth_t;
struct _fluid_player_t;

namespace sw::engine {

class MidiStream final : public FrameChannel {
public:
    // True when the file starts like a Standard MIDI File.
    static bool looksLikeMidi(const std::string& path);
    static std::unique_ptr<MidiStream> open(const std::string& path, int& error);
    ~MidiStream() override;

    QWORD lengthBytes() const override { return lengthFrames_ * format_.bytesPerFrame(); }

protected:
    std::size_t render(std::int16_t* dst, std::size_t frames) override;
    bool restart() override;

private:
    MidiStream() = default;
    bool startPlayer();

    std::string path_;
    _fluid_hashtable_t* settings_ = nullptr;
    _fluid_synth_t* synth_ = nullptr;
    _fluid_player_t* player_ = nullptr;
    QWORD lengthFrames_ = 0;
    QWORD rendered_ = 0;
};

} // namespace sw::engine

#pragma once
// Sound output through SDL2: one device at 44100 Hz stereo 16-bit, mixing every playing channel.
#include "engine/ChannelTable.h"

#include <SDL2/SDL_audio.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace sw::engine {

class AudioOutput {
public:
    static AudioOutput& instance();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // device: -1 default, 0 no sound, n >= 1 the n-th output device. Returns a BASS error code.
    int init(int device, DWORD freq);
    // False when not initialised.
    bool free();
    bool initialised() const;

private:
    AudioOutput() = default;
    static void SDLCALL callback(void* self, Uint8* stream, int len);
    void mix(std::int16_t* out, std::size_t frames);
    void mixChannel(ChannelEntry& e, std::size_t frames);

    mutable std::mutex lock_;
    bool initialised_ = false;
    bool sdlStarted_ = false;
    SDL_AudioDeviceID device_ = 0;
    int rate_ = 44100;
    // Used only on the audio thread; kept between callbacks so mixing does not allocate.
    std::vector<std::shared_ptr<ChannelEntry>> playing_;
    std::vector<std::int32_t> acc_;
    std::vector<std::int16_t> tmp_;
    std::vector<std::uint8_t> in_;
};

} // namespace sw::engine

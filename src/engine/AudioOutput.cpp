/*
 * Opens one SDL output device and mixes the playing channels into it. init() and free() run on the
 * caller's thread under lock_, while SDL calls callback() on its audio thread, which passes to
 * mix() and then to mixChannel() for each playing entry. The mixing side does not take lock_; it
 * takes each entry's own lock instead, so a channel can be paused, moved or stopped between two
 * blocks.
 */
#include "engine/AudioOutput.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

namespace sw::engine {

namespace {
constexpr int kDefaultRate = 44100;
constexpr Uint16 kDeviceFrames = 2048;
constexpr std::size_t kInputChunkFrames = 1024;
} // namespace

AudioOutput& AudioOutput::instance()
{
    // The mixer reads the channel table, so the table must outlive the output at exit.
    ChannelTable::instance();
    static AudioOutput output;
    return output;
}

AudioOutput::~AudioOutput()
{
    free();
}

bool AudioOutput::initialised() const
{
    std::lock_guard guard(lock_);
    return initialised_;
}

int AudioOutput::init(int device, DWORD freq)
{
    std::lock_guard guard(lock_);
    if (initialised_)
        return BASS_ERROR_ALREADY;
    if (device < -1)
        return BASS_ERROR_DEVICE;
    // A rate outside 8000..192000 falls back to the default: 0 or 4000 gives 44100.
    rate_ = freq >= 8000 && freq <= 192000 ? static_cast<int>(freq) : kDefaultRate;
    // device_ stays 0 and sdlStarted_ false here, so free() has no SDL state to undo.
    if (device == 0) {
        // "No sound": channels can be created and played, nothing is heard.
        initialised_ = true;
        return BASS_OK;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return BASS_ERROR_DEVICE;
    // Drivers that cannot list devices (dummy, disk) still have their one default device.
    int count = SDL_GetNumAudioDevices(0);
    if (count < 0)
        count = 1;
    const int wanted = device == -1 ? 1 : device;
    // After the mapping above, -1 and 1 both want the first device; with two devices listed, 3 is
    // refused.
    if (count == 0 || wanted > count) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return BASS_ERROR_DEVICE;
    }
    // Device 1 is the system's default output; later numbers name the listed devices.
    const char* name = wanted == 1 ? nullptr : SDL_GetAudioDeviceName(wanted - 1, 0);
    SDL_AudioSpec want{};
    want.freq = rate_;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = &AudioOutput::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The 0 for allowed changes makes SDL convert to whatever the hardware uses, so callback() can
    // rely on 16-bit stereo at rate_.
    device_ = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return BASS_ERROR_DRIVER;
    }
    sdlStarted_ = true;
    initialised_ = true;
    // SDL opens a device paused; callbacks begin only with this call.
    SDL_PauseAudioDevice(device_, 0);
    return BASS_OK;
}

bool AudioOutput::free()
{
    std::lock_guard guard(lock_);
    if (!initialised_)
        return false;
    if (device_ != 0) {
        // Closing waits for a running callback to return.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (sdlStarted_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        sdlStarted_ = false;
    }
    initialised_ = false;
    return true;
}

void SDLCALL AudioOutput::callback(void* self, Uint8* stream, int len)
{
    // A stereo 16-bit frame takes 4 bytes: 8192 bytes are 2048 frames.
    static_cast<AudioOutput*>(self)->mix(reinterpret_cast<std::int16_t*>(stream),
                                         static_cast<std::size_t>(len) / 4);
}

void AudioOutput::mix(std::int16_t* out, std::size_t frames)
{
    // Sums are kept in 32 bits and clamped once at the end: two samples of 30000 add up to 60000
    // and come out as 32767. With nothing playing the zeros give silence.
    acc_.assign(frames * 2, 0);
    ChannelTable::instance().playing(playing_);
    for (const auto& entry : playing_)
        mixChannel(*entry, frames);
    playing_.clear(); // a freed channel must not live on in this list
    for (std::size_t i = 0; i < frames * 2; ++i)
        out[i] = static_cast<std::int16_t>(std::clamp(acc_[i], -32768, 32767));
}

void AudioOutput::mixChannel(ChannelEntry& e, std::size_t frames)
{
    std::lock_guard guard(e.lock);
    // The state may have changed since the list was taken, so it is tested again under the entry's
    // lock.
    if (e.state != PlayState::Playing)
        return;
    const ChannelFormat& f = e.source->format();
    const std::size_t need = frames * 4;
    tmp_.resize(frames * 2);
    std::size_t got = 0;
    if (static_cast<int>(f.freq) == rate_ && f.chans == 2) {
        got = e.pull(reinterpret_cast<std::uint8_t*>(tmp_.data()), need);
    } else {
        // The converter is tied to the output rate, so a later init() at another rate forces a new
        // one.
        if (!e.toDevice || e.toDeviceRate != rate_) {
            if (e.toDevice)
                SDL_FreeAudioStream(e.toDevice);
            e.toDevice = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(f.chans), static_cast<int>(f.freq),
                                            AUDIO_S16SYS, 2, rate_);
            e.toDeviceRate = rate_;
            if (!e.toDevice) {
                e.state = PlayState::Stopped;
                return;
            }
        }
        const std::size_t bpf = f.bytesPerFrame();
        in_.resize(kInputChunkFrames * bpf);
        while (SDL_AudioStreamAvailable(e.toDevice) < static_cast<int>(need) && !e.ended) {
            const std::size_t n = e.pull(in_.data(), in_.size()) / bpf * bpf;
            if (n > 0)
                SDL_AudioStreamPut(e.toDevice, in_.data(), static_cast<int>(n));
            // Without the flush the converter would hold back the last samples.
            if (e.ended)
                SDL_AudioStreamFlush(e.toDevice);
        }
        const int n = SDL_AudioStreamGet(e.toDevice, tmp_.data(), static_cast<int>(need));
        got = n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    const std::size_t samples = got / 2;
    for (std::size_t i = 0; i < samples; ++i)
        acc_[i] += tmp_[i];
    // A full final block keeps the channel playing; the next callback then gets too little and
    // stops it. Clearing the converter keeps leftovers out of a replay.
    if (e.ended && got < need) {
        e.state = PlayState::Stopped;
        if (e.toDevice)
            SDL_AudioStreamClear(e.toDevice);
    }
}

} // namespace sw::engine

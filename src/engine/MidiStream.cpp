/*
 * Plays a MIDI file by pulling 16-bit stereo samples out of FluidSynth. open() reads the file once
 * to work out its length, then builds settings, synth and player in that order, since each is
 * created from the one before. render() counts frames against that fixed length, and restart()
 * rewinds by replacing the player while the synth and its loaded SoundFont stay.
 */
#include "engine/MidiStream.h"

#include "engine/EngineConfig.h"
#include "engine/MidiLength.h"
#include "engine/Plugins.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace sw::engine {

namespace {

constexpr DWORD kMidiRate = 44100;
constexpr long kMaxMidiFileBytes = 16L * 1024 * 1024;

// On failure `out` tells the cause: still empty when the file could not be opened, filled when it
// passed the limit. open() picks its error code from this.
bool readWholeFile(const std::string& path, std::string& out, long limit)
{
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp)
        return false;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> guard(fp, &std::fclose);
    char buf[65536];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) {
        out.append(buf, n);
        if (static_cast<long>(out.size()) > limit)
            return false;
    }
    return true;
}

// The log handlers belong to the whole process, so they are set once, however many streams open.
// Error and panic levels keep their handlers.
void quietFluidSynth()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG})
            fluid_set_log_function(level, nullptr, nullptr);
    });
}

} // namespace

bool MidiStream::looksLikeMidi(const std::string& path)
{
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp)
        return false;
    char head[4] = {};
    const std::size_t n = std::fread(head, 1, 4, fp);
    std::fclose(fp);
    // A file shorter than four bytes fails on the count. Only the signature is tested here; open()
    // may still reject the file.
    return n == 4 && std::equal(head, head + 4, "MThd");
}

std::unique_ptr<MidiStream> MidiStream::open(const std::string& path, int& error)
{
    std::string data;
    if (!readWholeFile(path, data, kMaxMidiFileBytes)) {
        error = data.empty() ? BASS_ERROR_FILEOPEN : BASS_ERROR_FILEFORM;
        return nullptr;
    }
    const std::optional<double> seconds = midiFileSeconds(data);
    if (!seconds || *seconds <= 0.0) {
        error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    const std::string soundFont = soundFontFile();
    if (soundFont.empty()) {
        error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    quietFluidSynth();
    // From here the stream owns what gets created, so an early return frees the parts built so far
    // through the destructor, which skips null members.
    std::unique_ptr<MidiStream> m(new MidiStream);
    m->path_ = path;
    m->format_.freq = kMidiRate;
    m->format_.chans = 2;
    m->format_.ctype = BASS_CTYPE_STREAM_MIDI;
    m->format_.origres = 16;
    m->format_.plugin = pluginHandleOf(Family::Midi);
    // The length is capped before rounding, which keeps the conversion to frames in range.
    m->lengthFrames_ = static_cast<QWORD>(std::llround(std::min(*seconds, kMaxSynthSeconds) * kMidiRate));

    m->settings_ = new_fluid_settings();
    if (!m->settings_) {
        error = BASS_ERROR_MEM;
        return nullptr;
    }
    // The settings have to be in place before new_fluid_synth, which takes its sample rate from
    // them.
    fluid_settings_setnum(m->settings_, "synth.sample-rate", kMidiRate);
    // Timing by rendered samples, so a song renders as fast as the CPU allows and the same every time.
    fluid_settings_setstr(m->settings_, "player.timing-source", "sample");
    fluid_settings_setint(m->settings_, "synth.lock-memory", 0);
    m->synth_ = new_fluid_synth(m->settings_);
    if (!m->synth_) {
        error = BASS_ERROR_MEM;
        return nullptr;
    }
    if (fluid_synth_sfload(m->synth_, soundFont.c_str(), 1) == FLUID_FAILED) {
        error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    if (!m->startPlayer()) {
        error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    error = BASS_OK;
    return m;
}

// Takes things down in reverse order of creation: the player uses the synth, and the synth uses
// the settings.
MidiStream::~MidiStream()
{
    if (player_) {
        fluid_player_stop(player_);
        delete_fluid_player(player_);
    }
    if (synth_)
        delete_fluid_synth(synth_);
    if (settings_)
        delete_fluid_settings(settings_);
}

// Needs synth_ to exist with its SoundFont loaded. If adding or playing fails, player_ stays set
// and is deleted by the next call or the destructor.
bool MidiStream::startPlayer()
{
    if (player_) {
        fluid_player_stop(player_);
        delete_fluid_player(player_);
        player_ = nullptr;
    }
    // Silences notes still sounding and resets the controllers, so a replay does not inherit the
    // state of the previous run.
    fluid_synth_system_reset(synth_);
    player_ = new_fluid_player(synth_);
    if (!player_)
        return false;
    // The player is given the path, not the bytes open() read, so the file must still be there
    // when the song is restarted.
    if (fluid_player_add(player_, path_.c_str()) != FLUID_OK || fluid_player_play(player_) != FLUID_OK)
        return false;
    rendered_ = 0;
    return true;
}

std::size_t MidiStream::render(std::int16_t* dst, std::size_t frames)
{
    // The song lasts until its last event; notes still sounding then are cut, as the length says.
    const QWORD left = lengthFrames_ > rendered_ ? lengthFrames_ - rendered_ : 0;
    // With 100000 frames in the song and 98304 rendered, a request for 4096 is cut to 1696; past
    // the end it becomes 0.
    std::size_t want = static_cast<std::size_t>(std::min<QWORD>(left, frames));
    std::size_t done = 0;
    while (done < want) {
        const int chunk = static_cast<int>(std::min<std::size_t>(want - done, 4096));
        std::int16_t* at = dst + done * 2;
        // Both channels go to the same buffer with a stride of 2, left from offset 0 and right
        // from offset 1, which interleaves them.
        if (fluid_synth_write_s16(synth_, chunk, at, 0, 2, at, 1, 2) != FLUID_OK)
            break;
        done += static_cast<std::size_t>(chunk);
    }
    // Only chunks that succeeded are counted, so a failure midway returns a short count and the
    // position stays in step with it.
    rendered_ += done;
    return done;
}

bool MidiStream::restart()
{
    return startPlayer();
}

} // namespace sw::engine

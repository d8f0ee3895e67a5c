// The classic call set on top of the channel table, the back-ends and the SDL output.
#include "engine/bass.h"

#include "engine/AudioOutput.h"
#include "engine/CdTrack.h"
#include "engine/ChannelTable.h"
#include "engine/EngineConfig.h"
#include "engine/FfmpegLog.h"
#include "engine/FfmpegStream.h"
#include "engine/CueSheet.h"
#include "engine/CueTrack.h"
#include "engine/MidiStream.h"
#include "engine/ModuleMusic.h"
#include "engine/PathArg.h"
#include "engine/Plugins.h"

#include <memory>

using namespace sw::engine;

namespace {

// The all-ones value marks failure where 0 is a valid length, position or byte count.
constexpr QWORD kFailQword = static_cast<QWORD>(-1);
constexpr DWORD kFailDword = static_cast<DWORD>(-1);

// Sets the error code and passes the value through, so an entry point can report and return in one
// statement. ok() is its counterpart and resets the code, so a successful call wipes an earlier
// error.
template <typename T>
T fail(int code, T value)
{
    setError(code);
    return value;
}

template <typename T>
T ok(T value)
{
    setError(BASS_OK);
    return value;
}

// The returned shared pointer keeps the entry alive for the whole call, even if another thread
// frees the handle meanwhile. The error is already set on null, so callers just return their
// failure value.
std::shared_ptr<ChannelEntry> lookup(DWORD handle)
{
    auto entry = ChannelTable::instance().find(handle);
    if (!entry)
        setError(BASS_ERROR_HANDLE);
    return entry;
}

DWORD addChannel(std::unique_ptr<Channel> channel, DWORD flags, bool music, const std::string& path)
{
    // Only a stream that really delivers 32-bit samples says so.
    if (channel->format().bytesPerSample != 4)
        flags &= ~BASS_SW_SAMPLE_32BIT;
    // BASS_UNICODE describes the path argument of the creating call, not the channel, so it is not
    // stored with the flags.
    auto entry = std::make_shared<ChannelEntry>(std::move(channel), flags & ~BASS_UNICODE, music, path);
    return ok(ChannelTable::instance().add(std::move(entry)));
}

// Picks the back-end for a path: CD track, then MIDI, then FFmpeg for everything else. A disabled
// family ends in an error and does not fall through to the next back-end.
std::unique_ptr<Channel> openStream(const std::string& path, DWORD flags, int& error)
{
    // This test comes before the check for an existing file because a path such as
    // /music/album.cue/track03.cda names a track inside a source and need not exist on disk
    // itself.
    if (isCdTrackPath(path)) {
        if (!familyEnabled(Family::Cd)) {
            error = BASS_ERROR_FILEFORM;
            return nullptr;
        }
        const std::optional<CdTrackRef> ref = parseCdTrackPath(path);
        if (!ref) {
            // An existing .cda file that yields no track has the wrong format; a path that is no
            // file at all could not be opened.
            error = pathKind(path) == PathKind::File ? BASS_ERROR_FILEFORM : BASS_ERROR_FILEOPEN;
            return nullptr;
        }
        // A cue sheet that names an audio file is a single-file album; one naming a raw image
        // is a disc, read like any other.
        if (isCueSheetPath(ref->source) && pathKind(ref->source) == PathKind::File) {
            // When the sheet turns out to name a raw image, the result of CueTrack::open is
            // dropped and CdTrack reads the sheet. Otherwise its result is final, null included,
            // with the reason in error.
            bool rawImage = false;
            std::unique_ptr<CueTrack> cue = CueTrack::open(*ref, flags, error, rawImage);
            if (!rawImage)
                return cue;
        }
        return CdTrack::open(*ref, error);
    }
    if (pathKind(path) != PathKind::File) {
        error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    if (MidiStream::looksLikeMidi(path)) {
        if (!familyEnabled(Family::Midi)) {
            error = BASS_ERROR_FILEFORM;
            return nullptr;
        }
        return MidiStream::open(path, error);
    }
    return FfmpegStream::open(path, flags, error);
}

} // namespace

BOOL BASS_Init(int device, DWORD freq, DWORD /*flags*/, void* /*win*/, const void* /*clsid*/)
{
    // From the first engine call on, FFmpeg's log goes through the router, never to the terminal.
    installFfmpegLogRouting();
    // The init code is passed on unchanged, so the caller can tell an output that is already open
    // from a bad device number or a driver failure.
    const int rc = AudioOutput::instance().init(device, freq);
    return rc == BASS_OK ? ok(TRUE) : fail(rc, FALSE);
}

// The output goes first: closing the device waits for a running callback, so the mixer is no
// longer at work when the channels are released. If the output was not initialised, the call fails
// and leaves the channels in the table.
BOOL BASS_Free()
{
    if (!AudioOutput::instance().free())
        return fail(BASS_ERROR_INIT, FALSE);
    for (const auto& entry : ChannelTable::instance().takeAll())
        releaseEntry(entry);
    return ok(TRUE);
}

int BASS_ErrorGetCode()
{
    return lastError();
}

BOOL BASS_SetConfig(DWORD option, DWORD value)
{
    return storeConfig(option, value) ? ok(TRUE) : fail(BASS_ERROR_ILLTYPE, FALSE);
}

DWORD BASS_GetConfig(DWORD option)
{
    DWORD value = 0;
    // A stored value of 0xFFFFFFFF looks the same as a failure; only the error code tells them
    // apart.
    return loadConfig(option, value) ? ok(value) : fail(BASS_ERROR_ILLTYPE, kFailDword);
}

// Turns the name into a family handle and enables that family. openStream() refuses CD tracks and
// MIDI files while their family is disabled, so this has to come before opening them.
HPLUGIN BASS_PluginLoad(const char* file, DWORD /*flags*/)
{
    if (!file)
        return fail(BASS_ERROR_FILEOPEN, HPLUGIN{0});
    const HPLUGIN handle = pluginHandleForName(file);
    if (handle == 0)
        return fail(BASS_ERROR_FILEOPEN, HPLUGIN{0});
    enableFamily(handle);
    return ok(handle);
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags)
{
    if (mem || offset != 0 || length != 0)
        return fail(BASS_ERROR_NOTAVAIL, HSTREAM{0}); // only whole local files are supported
    const std::string path = localPath(file, flags);
    if (path.empty())
        return fail(BASS_ERROR_FILEOPEN, HSTREAM{0});
    int error = BASS_OK;
    std::unique_ptr<Channel> channel = openStream(path, flags, error);
    // A back-end that returns null without giving a reason is reported as a format error, so a
    // failed open never leaves BASS_OK as the code.
    if (!channel)
        return fail(error == BASS_OK ? BASS_ERROR_FILEFORM : error, HSTREAM{0});
    return addChannel(std::move(channel), flags, false, path);
}

HMUSIC BASS_MusicLoad(BOOL mem, const void* file, QWORD offset, DWORD length, DWORD flags, DWORD freq)
{
    if (mem || offset != 0 || length != 0)
        return fail(BASS_ERROR_NOTAVAIL, HMUSIC{0});
    const std::string path = localPath(file, flags);
    if (pathKind(path) != PathKind::File)
        return fail(BASS_ERROR_FILEOPEN, HMUSIC{0});
    int error = BASS_OK;
    // Unlike a stream, a module takes its rate from the caller, so freq goes on to the back-end.
    std::unique_ptr<Channel> channel = ModuleMusic::open(path, freq, error);
    if (!channel)
        return fail(error == BASS_OK ? BASS_ERROR_FILEFORM : error, HMUSIC{0});
    return addChannel(std::move(channel), flags, true, path);
}

// Either call frees any kind of channel; a handle that is not open fails.
BOOL BASS_StreamFree(HSTREAM handle)
{
    // Taking the entry out of the table first makes a second free of the same handle fail. A call
    // on another thread that already looked it up still holds its own reference.
    const auto entry = ChannelTable::instance().take(handle);
    if (!entry)
        return fail(BASS_ERROR_HANDLE, FALSE);
    releaseEntry(entry);
    return ok(TRUE);
}

BOOL BASS_MusicFree(HMUSIC handle)
{
    return BASS_StreamFree(handle);
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode)
{
    const auto e = lookup(handle);
    if (!e)
        return kFailQword;
    if (mode != BASS_POS_BYTE)
        return fail(BASS_ERROR_NOTAVAIL, kFailQword);
    std::lock_guard guard(e->lock);
    return ok(e->length());
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode)
{
    const auto e = lookup(handle);
    if (!e)
        return kFailQword;
    if (mode != BASS_POS_BYTE)
        return fail(BASS_ERROR_NOTAVAIL, kFailQword);
    std::lock_guard guard(e->lock);
    return ok(e->position);
}

BOOL BASS_ChannelSetPosition(DWORD handle, QWORD pos, DWORD mode)
{
    const auto e = lookup(handle);
    if (!e)
        return FALSE;
    if (mode != BASS_POS_BYTE)
        return fail(BASS_ERROR_NOTAVAIL, FALSE);
    std::lock_guard guard(e->lock);
    // The end itself is a valid target: with a length of 1000 bytes, 1000 is passed on to seek()
    // and 1001 is refused.
    if (pos > e->length())
        return fail(BASS_ERROR_POSITION, FALSE);
    return e->seek(pos) ? ok(TRUE) : fail(BASS_ERROR_POSITION, FALSE);
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos)
{
    const auto e = lookup(handle);
    if (!e)
        return -1.0;
    const ChannelFormat& f = e->source->format();
    // CD audio has 44100 frames of 4 bytes a second, 176400 bytes, so position 88200 is 0.5
    // seconds. The guard below avoids dividing by zero for a format without a rate or frame size.
    const double bytesPerSecond = static_cast<double>(f.freq) * f.bytesPerFrame();
    if (bytesPerSecond <= 0.0)
        return fail(BASS_ERROR_NOTAVAIL, -1.0);
    return ok(static_cast<double>(pos) / bytesPerSecond);
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info)
{
    const auto e = lookup(handle);
    if (!e)
        return FALSE;
    if (!info)
        return fail(BASS_ERROR_ILLPARAM, FALSE);
    const ChannelFormat& f = e->source->format();
    info->freq = f.freq;
    info->chans = f.chans;
    info->flags = e->flags;
    info->ctype = f.ctype;
    info->origres = f.origres;
    info->plugin = f.plugin;
    info->sample = 0;
    info->filename = e->filename.c_str(); // lives as long as the channel
    return ok(TRUE);
}

BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value)
{
    const auto e = lookup(handle);
    if (!e)
        return FALSE;
    if (!value)
        return fail(BASS_ERROR_ILLPARAM, FALSE);
    if (attrib != BASS_ATTRIB_FREQ)
        return fail(BASS_ERROR_ILLTYPE, FALSE);
    *value = static_cast<float>(e->source->format().freq);
    return ok(TRUE);
}

DWORD BASS_ChannelIsActive(DWORD handle)
{
    const auto e = lookup(handle);
    if (!e)
        return BASS_ACTIVE_STOPPED;
    std::lock_guard guard(e->lock);
    // A decoding channel is never started by BASS_ChannelPlay, so its state says nothing; it
    // counts as playing until its data is finished.
    if (e->flags & BASS_STREAM_DECODE)
        return ok(e->finished() ? BASS_ACTIVE_STOPPED : BASS_ACTIVE_PLAYING);
    switch (e->state.load()) {
    case PlayState::Playing:
        return ok(BASS_ACTIVE_PLAYING);
    case PlayState::Paused:
        return ok(BASS_ACTIVE_PAUSED);
    case PlayState::Stopped:
        break;
    }
    return ok(BASS_ACTIVE_STOPPED);
}

// Pulls decoded bytes for the caller and copies them to the attached sink, if there is one. A
// short block is still a success: asked for 8192 bytes with 3000 left, it returns 3000, and the
// call after that fails with BASS_ERROR_ENDED. A length of 0 on a channel that has not ended
// returns 0 without an error.
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length)
{
    const auto e = lookup(handle);
    if (!e)
        return kFailDword;
    if (!buffer && length > 0)
        return fail(BASS_ERROR_ILLPARAM, kFailDword);
    // A unique_lock, because the lock has to be released before the sink is written, well ahead of
    // the end of the function.
    std::unique_lock guard(e->lock);
    if (e->state.load() != PlayState::Stopped)
        return fail(BASS_ERROR_NOTAVAIL, kFailDword); // the output owns a channel while it plays
    if (e->ended)
        return fail(BASS_ERROR_ENDED, kFailDword);
    const std::size_t n = e->pull(static_cast<std::uint8_t*>(buffer), length);
    if (n == 0 && length > 0)
        return fail(BASS_ERROR_ENDED, kFailDword);
    // The local shared pointer keeps the sink alive during the write even if the channel lets go
    // of it once its lock is released.
    if (const std::shared_ptr<PcmSink> sink = n > 0 ? e->sink : nullptr) {
        // The encoder sets the pace and its write may block: it must not hold the channel's
        // lock, which the position, length and stop calls of other threads need. The sink's own
        // lock keeps the blocks in the order they were pulled.
        const std::lock_guard inOrder(e->sinkLock);
        guard.unlock();
        sink->write(buffer, n); // a failing encoder reports itself when it is stopped
    }
    return ok(static_cast<DWORD>(n));
}

// Only sets the state; the audio callback does the pulling once it finds the channel playing. A
// paused or stopped channel goes on from its position unless restart is set or it has ended.
BOOL BASS_ChannelPlay(DWORD handle, BOOL restart)
{
    const auto e = lookup(handle);
    if (!e)
        return FALSE;
    if (e->flags & BASS_STREAM_DECODE)
        return fail(BASS_ERROR_DECODE, FALSE);
    if (!AudioOutput::instance().initialised())
        return fail(BASS_ERROR_INIT, FALSE);
    std::lock_guard guard(e->lock);
    // A channel that played to its end starts again from the beginning.
    if ((restart || e->ended) && !e->seek(0))
        return fail(BASS_ERROR_FILEFORM, FALSE);
    e->state = PlayState::Playing;
    return ok(TRUE);
}

BOOL BASS_ChannelPause(DWORD handle)
{
    const auto e = lookup(handle);
    if (!e)
        return FALSE;
    if (e->flags & BASS_STREAM_DECODE)
        return fail(BASS_ERROR_DECODE, FALSE);
    std::lock_guard guard(e->lock);
    // Only a playing channel can be paused, so a second pause fails with BASS_ERROR_NOPLAY.
    if (e->state.load() != PlayState::Playing)
        return fail(BASS_ERROR_NOPLAY, FALSE);
    e->state = PlayState::Paused;
    return ok(TRUE);
}

// Stopping keeps the position: a later play without restart goes on from there.
BOOL BASS_ChannelStop(DWORD handle)
{
    const auto e = lookup(handle);
    if (!e)
        return FALSE;
    std::lock_guard guard(e->lock);
    e->state = PlayState::Stopped;
    return ok(TRUE);
}

// Compares what the source stated with what was really delivered, both in seconds, and adds the
// decoder's errors. The entry's lock is held throughout, so the position and the error counts
// belong to the same moment.
BOOL sw::engine::channelDecodeReport(DWORD handle, DecodeReport* report)
{
    const auto e = lookup(handle);
    if (!e)
        return FALSE;
    if (!report)
        return fail(BASS_ERROR_ILLPARAM, FALSE);
    std::lock_guard guard(e->lock);
    const ChannelFormat& f = e->source->format();
    const double bytesPerSecond = static_cast<double>(f.freq) * f.bytesPerFrame();
    const double framesPerSecond = static_cast<double>(f.freq);
    if (bytesPerSecond <= 0.0)
        return fail(BASS_ERROR_NOTAVAIL, FALSE);
    DecodeIssues issues = e->source->decodeIssues();
    report->ended = e->ended;
    report->statedSeconds = static_cast<double>(e->statedLength) / bytesPerSecond;
    report->deliveredSeconds = static_cast<double>(e->position) / bytesPerSecond;
    report->errors = issues.errors;
    // The first error is counted in frames, not bytes, so it is divided by the rate alone: frame
    // 22050 at 44100 Hz is 0.5 seconds. Without errors it is -1, since 0 would mean an error at
    // the very start.
    report->firstErrorSeconds =
        issues.errors > 0 ? static_cast<double>(issues.firstErrorFrame) / framesPerSecond : -1.0;
    report->messages = std::move(issues.messages);
    report->messageCount = issues.messageCount;
    report->firstErrorMessage = std::move(issues.firstErrorMessage);
    return ok(TRUE);
}

void sw::engine::setUnownedLogSink(void (*sink)(int level, const char* text))
{
    // Routing is installed here too, so a sink set before BASS_Init already gets messages.
    installFfmpegLogRouting();
    setUnownedFfmpegLogSink(sink);
}

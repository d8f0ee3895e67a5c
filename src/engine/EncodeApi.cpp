// The encoder calls of the engine: process encoders fed through the channel's PCM sink, and the
// WMA encoder (the in-process file encoder, in WMA).
#include "engine/AudioFileEncoder.h"
#include "engine/EncodeApi.h"
#include "engine/EncoderSink.h"
#include "engine/ProcessEncoder.h"
#include "engine/WmaRates.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

using sw::engine::setError;

namespace {

// One lock for both tables. The WMA calls hold it just to find, add or remove an entry, so a long
// write or close of one encoder does not hold up the others.
std::mutex& tableMutex()
{
    static std::mutex m;
    return m;
}

// Process encoders by channel, kept beside the channel's sink so their state can be asked.
std::map<DWORD, std::weak_ptr<sw::engine::ProcessEncoder>>& processEncoders()
{
    // Weak references, so an entry left behind does not keep its encoder alive: lock() then gives
    // null and the queries answer as for a channel without an encoder.
    static std::map<DWORD, std::weak_ptr<sw::engine::ProcessEncoder>> table;
    return table;
}

// These references are owning: between two calls it is the table that keeps an open encoder alive,
// until BASS_WMA_EncodeClose takes it out.
std::map<HWMENCODE, std::shared_ptr<sw::engine::AudioFileEncoder>>& wmaEncoders()
{
    static std::map<HWMENCODE, std::shared_ptr<sw::engine::AudioFileEncoder>> table;
    return table;
}

// Atomic because it is advanced outside the lock. Numbers are not put back on close: the first
// file gets 0x50000001, the next 0x50000002, so a stale handle does not reach the file opened
// next.
std::atomic<HWMENCODE> nextWmaHandle{0x50000001u};

// Written by BASS_Encode_Stop for its own thread, so both queries must be made on the thread that
// stopped the encoder.
thread_local std::string lastOutput;
thread_local bool lastStoppedOnRequest = false;

// Copies the reference out under the lock, so the encoder outlives the caller's use of it even if
// another thread closes the handle meanwhile.
std::shared_ptr<sw::engine::AudioFileEncoder> findWma(HWMENCODE handle)
{
    std::lock_guard lock(tableMutex());
    const auto it = wmaEncoders().find(handle);
    return it == wmaEncoders().end() ? nullptr : it->second;
}

} // namespace

namespace sw::engine {

bool encoderAlive(DWORD handle)
{
    std::lock_guard lock(tableMutex());
    const auto it = processEncoders().find(handle);
    if (it == processEncoders().end())
        return false;
    const auto enc = it->second.lock();
    return enc && !enc->failed();
}

bool setEncoderStopFlag(DWORD handle, const std::atomic<bool>* stop)
{
    std::lock_guard lock(tableMutex());
    const auto it = processEncoders().find(handle);
    const auto enc = it == processEncoders().end() ? nullptr : it->second.lock();
    if (!enc)
        return false;
    enc->setStopFlag(stop);
    return true;
}

std::string lastEncoderOutput()
{
    return lastOutput;
}

bool lastEncoderStoppedOnRequest()
{
    return lastStoppedOnRequest;
}

} // namespace sw::engine

// The encoder handle returned is the channel handle itself, which is why the stop and the queries
// look up by channel and a channel has one encoder at a time.
HENCODE BASS_Encode_Start(DWORD handle, const char* cmdline, DWORD /*flags*/, void* /*proc*/, void* /*user*/)
{
    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(handle, &info))
        return 0; // the channel call set the error
    if (!cmdline) {
        setError(BASS_ERROR_ILLPARAM);
        return 0;
    }
    int error = BASS_OK;
    auto enc = sw::engine::ProcessEncoder::start(cmdline, info.freq, info.chans, error);
    if (!enc) {
        setError(error);
        return 0;
    }
    // The process is already running here, so when the channel cannot take it, it is finished at
    // once instead of being left waiting for input.
    if (!sw::engine::attachSink(handle, enc)) {
        enc->finish();
        setError(BASS_ERROR_HANDLE);
        return 0;
    }
    {
        std::lock_guard lock(tableMutex());
        processEncoders()[handle] = enc;
    }
    setError(BASS_OK);
    return handle;
}

BOOL BASS_Encode_Stop(DWORD handle)
{
    {
        std::lock_guard lock(tableMutex());
        // Taken out before finish(), so encoderAlive answers false from here on and the lock is
        // not held while the encoder winds up.
        processEncoders().erase(handle);
    }
    const auto sink = sw::engine::detachSink(handle);
    if (!sink) {
        setError(BASS_ERROR_HANDLE);
        return FALSE;
    }
    const bool ok = sink->finish();
    // Reset first, so the answer of an earlier stop does not linger when this sink is no process
    // encoder.
    lastStoppedOnRequest = false;
    if (const auto* proc = dynamic_cast<const sw::engine::ProcessEncoder*>(sink.get())) {
        // Saved before the result is checked, so a failed encoder's output can be logged too.
        lastOutput = proc->outputTail();
        lastStoppedOnRequest = proc->stoppedOnRequest();
    }
    if (!ok) {
        setError(BASS_ERROR_ENCODER);
        return FALSE;
    }
    setError(BASS_OK);
    return TRUE;
}

const DWORD* BASS_WMA_EncodeGetRates(DWORD freq, DWORD chans, DWORD /*flags*/)
{
    const DWORD* rates = sw::engine::wmaAcceptedRates(freq, chans);
    setError(rates ? BASS_OK : BASS_ERROR_FORMAT);
    return rates;
}

HWMENCODE BASS_WMA_EncodeOpenFile(DWORD freq, DWORD chans, DWORD /*flags*/, DWORD bitrate, const char* file)
{
    // The bit rate is stored as an int below, so a value above 0x7FFFFFFF, the largest int, is
    // refused here.
    if (!file || !*file || bitrate == 0 || bitrate > 0x7FFFFFFFu) {
        setError(BASS_ERROR_ILLPARAM);
        return 0;
    }
    if (!sw::engine::wmaEncoderAccepts(freq, chans, bitrate)) {
        setError(BASS_ERROR_FORMAT);
        return 0;
    }
    sw::engine::EncoderSetup setup;
    setup.format = sw::engine::EncodedFormat::Wma;
    setup.rate = freq;
    setup.chans = chans;
    // Two bytes a sample: BASS_WMA_EncodeWrite passes its buffer on unconverted, so callers must
    // supply 16-bit PCM.
    setup.sampleBytes = 2;
    setup.bitrateBps = static_cast<int>(bitrate);
    std::shared_ptr<sw::engine::AudioFileEncoder> enc = sw::engine::AudioFileEncoder::open(setup, file);
    if (!enc) {
        setError(BASS_ERROR_CREATE);
        return 0;
    }
    const HWMENCODE h = nextWmaHandle++;
    {
        std::lock_guard lock(tableMutex());
        wmaEncoders()[h] = std::move(enc);
    }
    setError(BASS_OK);
    return h;
}

BOOL BASS_WMA_EncodeSetTag(HWMENCODE handle, const char* tag, const char* text, DWORD /*form*/)
{
    const auto enc = findWma(handle);
    if (!enc) {
        setError(BASS_ERROR_HANDLE);
        return FALSE;
    }
    if (!enc->setTag(tag ? tag : "", text ? text : "")) {
        setError(BASS_ERROR_ILLPARAM);
        return FALSE;
    }
    setError(BASS_OK);
    return TRUE;
}

BOOL BASS_WMA_EncodeWrite(HWMENCODE handle, const void* buffer, DWORD length)
{
    const auto enc = findWma(handle);
    if (!enc) {
        setError(BASS_ERROR_HANDLE);
        return FALSE;
    }
    // A null buffer is accepted with length 0 and goes on to the encoder.
    if (!buffer && length) {
        setError(BASS_ERROR_ILLPARAM);
        return FALSE;
    }
    if (!enc->write(buffer, length)) {
        setError(BASS_ERROR_CREATE);
        return FALSE;
    }
    setError(BASS_OK);
    return TRUE;
}

BOOL BASS_WMA_EncodeClose(HWMENCODE handle)
{
    std::shared_ptr<sw::engine::AudioFileEncoder> enc;
    {
        std::lock_guard lock(tableMutex());
        const auto it = wmaEncoders().find(handle);
        if (it != wmaEncoders().end()) {
            // Moved out and erased under the lock, then closed outside it. The handle is gone even
            // when close() fails, so a second close reports a bad handle.
            enc = std::move(it->second);
            wmaEncoders().erase(it);
        }
    }
    if (!enc) {
        setError(BASS_ERROR_HANDLE);
        return FALSE;
    }
    if (!enc->close()) {
        setError(BASS_ERROR_CREATE);
        return FALSE;
    }
    setError(BASS_OK);
    return TRUE;
}

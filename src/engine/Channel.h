#pragma once
// One decoding back-end behind a channel handle: produces interleaved signed 16-bit PCM (32-bit
// for a deep source opened with BASS_SW_SAMPLE_32BIT).
#include "engine/bass.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sw::engine {

int lastError();

// What decoding had to skip so far: data the decoder refused, and what the codec libraries said.
struct DecodeIssues {
    unsigned errors = 0;          // packets or frames that could not be decoded
    QWORD firstErrorFrame = 0;    // frames delivered before the first of them
    std::vector<std::string> messages;  // the first few distinct messages, warnings and worse
    unsigned messageCount = 0;    // every message, also those not kept
    std::string firstErrorMessage;  // the first message logged as an error
};

struct ChannelFormat {
    DWORD freq = 44100;
    DWORD chans = 2;
    DWORD ctype = BASS_CTYPE_STREAM;
    DWORD origres = 16;
    HPLUGIN plugin = 0;
    DWORD bytesPerSample = 2;  // 4 only for a stream opened with BASS_SW_SAMPLE_32BIT
    DWORD bytesPerFrame() const { return chans * bytesPerSample; }
};

class Channel {
public:
    virtual ~Channel() = default;
    Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    // Fills up to `bytes` bytes (any count, also partial frames); fewer only at the end.
    virtual std::size_t read(std::uint8_t* dst, std::size_t bytes) = 0;
    // True when no byte is left; may decode ahead (kept for the next read).
    virtual bool atEnd() = 0;
    // Moves to a frame index; frame 0 restarts the source exactly.
    virtual bool seekFrame(QWORD frame) = 0;
    // Length in bytes as the source knows it before decoding (0 when unknown).
    virtual QWORD lengthBytes() const = 0;
    // What decoding skipped since the source was opened (or last rewound). Synthesised sources
    // skip nothing.
    virtual DecodeIssues decodeIssues() const { return {}; }
    // Read without the channel's lock from any thread: the format is set once while the channel
    // is opened, before its handle is published, and never written again. A rewind that reopens
    // the source keeps it (a reopen that would decode to another rate or channel count fails).
    const ChannelFormat& format() const { return format_; }

protected:
    ChannelFormat format_;
};

// A back-end that renders whole frames; this class cuts them into any byte count.
class FrameChannel : public Channel {
public:
    std::size_t read(std::uint8_t* dst, std::size_t bytes) override;
    bool atEnd() override;
    bool seekFrame(QWORD frame) override;

protected:
    // Renders up to `frames` frames into dst; returns the count, 0 at the end.
    virtual std::size_t render(std::int16_t* dst, std::size_t frames) = 0;
    // Back to the first frame.
    virtual bool restart() = 0;
    // Drops what was decoded ahead (after a seek by the subclass).
    void clearCarry() { carry_.clear(); carryPos_ = 0; }

private:
    bool fillCarry();
    std::vector<std::uint8_t> carry_;
    std::size_t carryPos_ = 0;
    bool ended_ = false;
};

} // namespace sw::engine

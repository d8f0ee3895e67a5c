#pragma once
// The table of open channels. Handles count up from a fixed base and are never reused; the
// table lock is held only to find or change entries, never while decoding, so a worker thread
// can decode one channel while another thread uses other handles.
#include "engine/Channel.h"
#include "engine/EncoderSink.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

typedef struct _SDL_AudioStream SDL_AudioStream;

namespace sw::engine {

enum class PlayState { Stopped, Playing, Paused };

// One open channel: its back-end plus the state the classic calls expose. `lock` guards all of it.
struct ChannelEntry {
    ChannelEntry(std::unique_ptr<Channel> src, DWORD flagsIn, bool music, std::string name);
    ~ChannelEntry();
    ChannelEntry(const ChannelEntry&) = delete;
    ChannelEntry& operator=(const ChannelEntry&) = delete;

    // Reads up to `len` bytes, looping when the channel has the loop flag. Sets `ended` at the end.
    std::size_t pull(std::uint8_t* dst, std::size_t len);
    // True once a channel without the loop flag has nothing more to give (may decode ahead).
    bool finished();
    QWORD length() const;
    bool seek(QWORD bytePos);

    std::mutex lock;
    std::unique_ptr<Channel> source;
    const DWORD flags;
    const bool isMusic;
    const std::string filename;
    QWORD position = 0;
    QWORD knownLength = 0;
    // The length the source stated when it was opened, kept to compare with what it delivered.
    const QWORD statedLength;
    bool ended = false;
    std::atomic<PlayState> state{PlayState::Stopped};
    std::shared_ptr<PcmSink> sink;
    // Held while a pulled block is written to the sink, after `lock` is released (taken while
    // holding `lock`, never the other way round).
    std::mutex sinkLock;
    SDL_AudioStream* toDevice = nullptr; // rate/channel conversion for output, made on first play
    int toDeviceRate = 0;
};

class ChannelTable {
public:
    static ChannelTable& instance();
    DWORD add(std::shared_ptr<ChannelEntry> entry);
    std::shared_ptr<ChannelEntry> find(DWORD handle) const;
    std::shared_ptr<ChannelEntry> take(DWORD handle);
    std::vector<std::shared_ptr<ChannelEntry>> takeAll();
    // Channels currently playing, appended to `out` (cleared first; kept to avoid allocations).
    void playing(std::vector<std::shared_ptr<ChannelEntry>>& out) const;

private:
    ChannelTable() = default;
    mutable std::mutex lock_;
    std::map<DWORD, std::shared_ptr<ChannelEntry>> entries_;
    DWORD next_ = 0x80000001u;
};

// Finishes the sink of an entry being freed (outside the entry lock).
void releaseEntry(const std::shared_ptr<ChannelEntry>& entry);

} // namespace sw::engine

/*
 * Keeps open channels under numeric handles and runs the playback state of each: position,
 * looping, known length and attached sink. Entries are shared pointers, so one that a thread has
 * found stays alive after another thread takes it out of the table. The table lock covers map
 * access, the entry lock covers the swap of a sink, and a replaced or released sink is finished
 * after the entry lock is dropped. pull(), finished() and seek() take no lock themselves, so their
 * caller must hold the entry's.
 */
#include "engine/ChannelTable.h"

#include <SDL2/SDL_audio.h>

#include <algorithm>
#include <utility>

namespace sw::engine {

// The stated length is read through source because src has already been moved from; this relies on
// source being declared before statedLength in the struct.
ChannelEntry::ChannelEntry(std::unique_ptr<Channel> src, DWORD flagsIn, bool music, std::string name)
    : source(std::move(src)), flags(flagsIn), isMusic(music), filename(std::move(name)),
      statedLength(source->lengthBytes())
{
    knownLength = statedLength;
}

ChannelEntry::~ChannelEntry()
{
    if (toDevice)
        SDL_FreeAudioStream(toDevice);
}

std::size_t ChannelEntry::pull(std::uint8_t* dst, std::size_t len)
{
    std::size_t done = 0;
    bool justRewound = false;
    while (done < len && !ended) {
        // Channel::read() returns less than asked only at the end, so a short count below is taken
        // as the end of the source.
        const std::size_t got = source->read(dst + done, len - done);
        done += got;
        position += got;
        if (done == len) {
            knownLength = std::max(knownLength, position);
            break;
        }
        // The source has ended: everything was decoded, so the true length is known now.
        knownLength = position;
        // A source that gives nothing right after a rewind would loop forever.
        if (!(flags & BASS_SAMPLE_LOOP) || (justRewound && got == 0) || !source->seekFrame(0)) {
            ended = true;
            break;
        }
        // Position counts within the current pass: a looping 1000-byte source asked for 2500 bytes
        // delivers 1000, 1000 and 500, and position ends at 500.
        position = 0;
        justRewound = true;
    }
    return done;
}

bool ChannelEntry::finished()
{
    if (ended)
        return true;
    if (flags & BASS_SAMPLE_LOOP)
        return false;
    if (source->atEnd()) {
        knownLength = position;
        ended = true;
    }
    return ended;
}

QWORD ChannelEntry::length() const
{
    return std::max(knownLength, position);
}

bool ChannelEntry::seek(QWORD bytePos)
{
    // Rounds down to a whole frame: with 4-byte frames, byte 10 seeks to frame 2 and position
    // becomes 8.
    const QWORD frame = bytePos / source->format().bytesPerFrame();
    if (!source->seekFrame(frame))
        return false;
    position = frame * source->format().bytesPerFrame();
    ended = false;
    // Drops converted audio from before the seek, which would otherwise come out first.
    if (toDevice)
        SDL_AudioStreamClear(toDevice);
    return true;
}

ChannelTable& ChannelTable::instance()
{
    // Never destroyed: a pool worker may still free a channel while statics are torn down at exit.
    static auto* table = new ChannelTable;
    return *table;
}

DWORD ChannelTable::add(std::shared_ptr<ChannelEntry> entry)
{
    std::lock_guard guard(lock_);
    const DWORD handle = next_++;
    entries_.emplace(handle, std::move(entry));
    return handle;
}

std::shared_ptr<ChannelEntry> ChannelTable::find(DWORD handle) const
{
    std::lock_guard guard(lock_);
    const auto it = entries_.find(handle);
    return it == entries_.end() ? nullptr : it->second;
}

std::shared_ptr<ChannelEntry> ChannelTable::take(DWORD handle)
{
    std::lock_guard guard(lock_);
    const auto it = entries_.find(handle);
    if (it == entries_.end())
        return nullptr;
    auto entry = std::move(it->second);
    entries_.erase(it);
    return entry;
}

std::vector<std::shared_ptr<ChannelEntry>> ChannelTable::takeAll()
{
    std::lock_guard guard(lock_);
    std::vector<std::shared_ptr<ChannelEntry>> all;
    all.reserve(entries_.size());
    for (auto& [handle, entry] : entries_)
        all.push_back(std::move(entry));
    entries_.clear();
    return all;
}

void ChannelTable::playing(std::vector<std::shared_ptr<ChannelEntry>>& out) const
{
    // Cleared before locking: this may release the last reference to an entry, and its destructor
    // should not run while the table is blocked.
    out.clear();
    std::lock_guard guard(lock_);
    for (const auto& [handle, entry] : entries_) {
        // The state is only a hint here; the mixer checks it again under the entry lock.
        if (entry->state.load() == PlayState::Playing)
            out.push_back(entry);
    }
}

void releaseEntry(const std::shared_ptr<ChannelEntry>& entry)
{
    std::shared_ptr<PcmSink> sink;
    {
        std::lock_guard guard(entry->lock);
        entry->state = PlayState::Stopped;
        // Moving the pointer out under the lock leaves null behind, so a second release of the
        // same entry finds no sink to finish.
        sink = std::move(entry->sink);
    }
    if (sink)
        sink->finish();
}

bool attachSink(DWORD handle, std::shared_ptr<PcmSink> sink)
{
    const auto entry = ChannelTable::instance().find(handle);
    if (!entry) {
        setError(BASS_ERROR_HANDLE);
        return false;
    }
    std::shared_ptr<PcmSink> previous;
    {
        std::lock_guard guard(entry->lock);
        previous = std::exchange(entry->sink, std::move(sink));
    }
    if (previous)
        previous->finish();
    return true;
}

std::shared_ptr<PcmSink> detachSink(DWORD handle)
{
    const auto entry = ChannelTable::instance().find(handle);
    if (!entry)
        return nullptr;
    std::lock_guard guard(entry->lock);
    // The entry is left without a sink, and finish() is not called here; that passes to the
    // caller.
    return std::move(entry->sink);
}

} // namespace sw::engine

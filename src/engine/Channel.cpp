/*
 * Cuts the whole frames a subclass renders into reads of any byte count. read() drains the carry
 * buffer first, then renders straight into the caller's memory, and uses fillCarry() for a tail
 * shorter than a frame or a misaligned address. atEnd() may also decode ahead into the carry, so
 * those bytes come before whatever render() gives next, and a seek has to drop them. Once set, the
 * end flag holds until seekFrame() clears it.
 */
#include "engine/Channel.h"

#include <algorithm>
#include <cstring>

namespace sw::engine {

namespace {
constexpr std::size_t kCarryFrames = 1024;
}

bool FrameChannel::fillCarry()
{
    if (ended_)
        return false;
    const std::size_t bpf = format_.bytesPerFrame();
    carry_.resize(kCarryFrames * bpf);
    const std::size_t got = render(reinterpret_cast<std::int16_t*>(carry_.data()), kCarryFrames);
    carry_.resize(got * bpf);
    carryPos_ = 0;
    if (got == 0)
        ended_ = true;
    return got > 0;
}

std::size_t FrameChannel::read(std::uint8_t* dst, std::size_t bytes)
{
    const std::size_t bpf = format_.bytesPerFrame();
    std::size_t done = 0;
    while (done < bytes) {
        if (carryPos_ < carry_.size()) {
            const std::size_t n = std::min(bytes - done, carry_.size() - carryPos_);
            std::memcpy(dst + done, carry_.data() + carryPos_, n);
            carryPos_ += n;
            done += n;
            continue;
        }
        if (ended_)
            break;
        // With 4-byte frames, a 10-byte request on an aligned buffer renders 2 frames directly,
        // then copies the last 2 bytes from a carry block and keeps the rest for later.
        const std::size_t whole = (bytes - done) / bpf;
        // Whole frames go straight into the caller's buffer when it is aligned for samples.
        if (whole > 0 && (reinterpret_cast<std::uintptr_t>(dst + done) % alignof(std::int16_t)) == 0) {
            const std::size_t got = render(reinterpret_cast<std::int16_t*>(dst + done), whole);
            if (got == 0) {
                ended_ = true;
                break;
            }
            done += got * bpf;
            continue;
        }
        if (!fillCarry())
            break;
    }
    return done;
}

bool FrameChannel::atEnd()
{
    if (carryPos_ < carry_.size())
        return false;
    return !fillCarry();
}

bool FrameChannel::seekFrame(QWORD frame)
{
    clearCarry();
    ended_ = false;
    if (!restart())
        return false;
    // Synthesised sources have no random access: render and drop up to the target.
    std::vector<std::int16_t> scratch(kCarryFrames * format_.chans);
    while (frame > 0) {
        const std::size_t want = static_cast<std::size_t>(std::min<QWORD>(frame, kCarryFrames));
        const std::size_t got = render(scratch.data(), want);
        if (got == 0) {
            // A target past the end still returns true and leaves the channel at its end.
            ended_ = true;
            break;
        }
        frame -= got;
    }
    return true;
}

} // namespace sw::engine

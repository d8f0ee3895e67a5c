/*
 * Computes how long a Standard MIDI File plays, without synthesising it. midiFileSeconds checks
 * the header, then walks the track chunks with a bounded Reader, counting ticks from zero in each
 * track. All tracks feed one tempo map and one last tick, because a tempo set in one track governs
 * the others too. Only after the last track is read are ticks turned into seconds, either at a
 * fixed SMPTE rate or piecewise between tempo changes.
 */
#include "engine/MidiLength.h"

#include <algorithm>
#include <cstdint>
#include <map>

namespace sw::engine {

namespace {

constexpr std::uint32_t kDefaultTempo = 500000; // microseconds per quarter note (120 bpm)

// Cursor over one chunk that never reads past its end. A failed read clears ok_ for good and
// yields 0, so callers may read several values and test ok() once afterwards. It keeps a reference
// to the data, which must outlive it, and needs pos <= end, or the subtraction in skip() would
// wrap.
class Reader {
public:
    Reader(const std::string& d, std::size_t pos, std::size_t end) : d_(d), pos_(pos), end_(end) {}
    bool atEnd() const { return pos_ >= end_; }
    bool ok() const { return ok_; }
    std::uint8_t byte()
    {
        if (pos_ >= end_) {
            ok_ = false;
            return 0;
        }
        return static_cast<std::uint8_t>(d_[pos_++]);
    }
    // Seven bits per byte, high bit set while more follow: 0x81 0x48 gives (1 << 7) | 0x48 = 200.
    // A fourth byte that still has its high bit set counts as an error, which bounds the value to
    // 28 bits.
    std::uint32_t varLen()
    {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t b = byte();
            v = (v << 7) | (b & 0x7f);
            if (!(b & 0x80))
                return v;
        }
        ok_ = false;
        return v;
    }
    void skip(std::uint32_t n)
    {
        // Comparing with the bytes left, instead of adding n to pos_ first, keeps the test free of
        // overflow.
        if (n > end_ - pos_) {
            ok_ = false;
            pos_ = end_;
        } else {
            pos_ += n;
        }
    }

private:
    const std::string& d_;
    std::size_t pos_;
    std::size_t end_;
    bool ok_ = true;
};

std::uint32_t be32(const std::string& d, std::size_t at)
{
    return (std::uint32_t(std::uint8_t(d[at])) << 24) | (std::uint32_t(std::uint8_t(d[at + 1])) << 16) |
           (std::uint32_t(std::uint8_t(d[at + 2])) << 8) | std::uint32_t(std::uint8_t(d[at + 3]));
}

std::uint16_t be16(const std::string& d, std::size_t at)
{
    return static_cast<std::uint16_t>((std::uint8_t(d[at]) << 8) | std::uint8_t(d[at + 1]));
}

} // namespace

std::optional<double> midiFileSeconds(const std::string& data)
{
    if (data.size() < 14 || data.compare(0, 4, "MThd") != 0)
        return std::nullopt;
    const std::uint32_t headerLen = be32(data, 4);
    if (headerLen < 6 || 8 + static_cast<std::size_t>(headerLen) > data.size())
        return std::nullopt;
    const std::uint16_t tracks = be16(data, 10);
    const std::uint16_t division = be16(data, 12);
    if (division == 0)
        return std::nullopt;

    std::map<std::uint64_t, std::uint32_t> tempos; // tick -> tempo from there on
    std::uint64_t lastTick = 0;
    // Starts from the declared header length, so a header longer than six bytes is stepped over
    // correctly.
    std::size_t pos = 8 + headerLen;
    int tracksRead = 0;
    while (tracksRead < tracks && pos + 8 <= data.size()) {
        const std::uint32_t len = be32(data, pos + 4);
        const bool isTrack = data.compare(pos, 4, "MTrk") == 0;
        const std::size_t body = pos + 8;
        // A chunk claiming more bytes than the file holds is cut at the end of the data, so a
        // truncated last track still counts.
        const std::size_t end = std::min<std::size_t>(data.size(), body + len);
        // Moves on before the type test, so that `continue` on a foreign chunk cannot loop on the
        // same one.
        pos = end;
        if (!isTrack)
            continue;
        ++tracksRead;
        Reader r(data, body, end);
        std::uint64_t tick = 0;
        std::uint8_t status = 0;
        while (!r.atEnd() && r.ok()) {
            tick += r.varLen();
            std::uint8_t b = r.byte();
            if (b == 0xff) {
                const std::uint8_t type = r.byte();
                const std::uint32_t n = r.varLen();
                if (type == 0x51 && n == 3) {
                    const std::uint32_t t = (std::uint32_t(r.byte()) << 16) | (std::uint32_t(r.byte()) << 8) | r.byte();
                    // A zero tempo is ignored. A second tempo at the same tick replaces the first,
                    // also when it comes from a later track.
                    if (t > 0)
                        tempos[tick] = t;
                } else {
                    r.skip(n);
                }
                lastTick = std::max(lastTick, tick);
                if (type == 0x2f)
                    break;
                continue;
            }
            if (b == 0xf0 || b == 0xf7) {
                r.skip(r.varLen());
                lastTick = std::max(lastTick, tick);
                continue;
            }
            // With the high bit set, b is a new status and the first data byte follows. Otherwise
            // b already is that data byte and the previous status applies again.
            if (b & 0x80) {
                status = b;
                b = r.byte();
            } else if (status == 0) {
                return std::nullopt; // running status with nothing to run on
            }
            const std::uint8_t kind = status & 0xf0;
            // Program change (0xc0) and channel pressure (0xd0) carry one data byte, already
            // consumed; the others have a second one to read.
            if (kind != 0xc0 && kind != 0xd0)
                r.byte();
            // Leaves before lastTick is updated, so a channel event cut off by the chunk end does
            // not lengthen the song.
            if (!r.ok())
                break;
            lastTick = std::max(lastTick, tick);
        }
    }
    if (tracksRead == 0)
        return std::nullopt;

    // The high byte is a negative frame rate. For 0xE728, 0xE7 is -25 as a signed byte, so 25
    // frames times 0x28 = 40 ticks make 1000 ticks per second, and tick 5000 is 5 s.
    if (division & 0x8000) {
        // SMPTE time: frames per second times ticks per frame.
        const int fps = -static_cast<std::int8_t>(division >> 8);
        const int perFrame = division & 0xff;
        if (fps <= 0 || perFrame <= 0)
            return std::nullopt;
        return static_cast<double>(lastTick) / (fps * perFrame);
    }
    // Each stretch is charged at the tempo in force before the change that ends it. With division
    // 480, 960 ticks at 500000 give 1.0 s, and 960 more at 250000 give 0.5 s, 1.5 s in total.
    double seconds = 0.0;
    std::uint64_t at = 0;
    std::uint32_t tempo = kDefaultTempo;
    for (const auto& [tick, t] : tempos) {
        if (tick >= lastTick)
            break;
        seconds += static_cast<double>(tick - at) * tempo / (1e6 * division);
        at = tick;
        tempo = t;
    }
    seconds += static_cast<double>(lastTick - at) * tempo / (1e6 * division);
    return seconds;
}

} // namespace sw::engine

/*
 * Lays out the fixed PCM WAV header at its byte offsets, storing numbers low byte first whatever
 * the machine's own byte order is.
 */
#include "engine/WavHeader.h"

#include <cstring>

namespace sw::engine {

namespace {

void putLe(unsigned char* at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

} // namespace

std::array<unsigned char, kWavHeaderBytes> pcmWavHeader(std::uint32_t rate, std::uint32_t chans,
                                                        std::uint32_t bits, std::uint32_t riffSize,
                                                        std::uint32_t dataSize)
{
    std::array<unsigned char, kWavHeaderBytes> h{};
    // Bytes in one sample frame: 2 channels of 16 bits give 4, so the byte rate below is 176400 at
    // 44100 Hz.
    const std::uint32_t align = chans * bits / 8;
    std::memcpy(h.data(), "RIFF", 4);
    putLe(h.data() + kWavRiffSizeAt, riffSize, 4);
    std::memcpy(h.data() + 8, "WAVEfmt ", 8);
    // Length of the format fields that follow, bytes 20 to 35.
    putLe(h.data() + 16, 16, 4);
    putLe(h.data() + 20, 1, 2); // PCM
    putLe(h.data() + 22, chans, 2);
    putLe(h.data() + 24, rate, 4);
    putLe(h.data() + 28, rate * align, 4);
    putLe(h.data() + 32, align, 2);
    putLe(h.data() + 34, bits, 2);
    std::memcpy(h.data() + 36, "data", 4);
    putLe(h.data() + kWavDataSizeAt, dataSize, 4);
    return h;
}

} // namespace sw::engine

#pragma once
// The 44-byte header of PCM WAV data, written in one place for the WAV converter's
// files and for the WAV stream piped into the encoder programs.
#include <array>
#include <cstddef>
#include <cstdint>

namespace sw::engine {

inline constexpr std::size_t kWavHeaderBytes = 44;
// Where the two size fields sit, for patching them once the data is written.
inline constexpr std::size_t kWavRiffSizeAt = 4;
inline constexpr std::size_t kWavDataSizeAt = 40;

// "RIFF" <riffSize> "WAVE" "fmt " 16, PCM, channels, rate, bytes per second, block align, bits,
// "data" <dataSize>. The sizes are given as they are to be written (a file patches them at the
// end; a pipe of unknown length writes the largest ones).
std::array<unsigned char, kWavHeaderBytes> pcmWavHeader(std::uint32_t rate, std::uint32_t chans,
                                                        std::uint32_t bits, std::uint32_t riffSize,
                                                        std::uint32_t dataSize);

} // namespace sw::engine

#pragma once
// Internal seam between the channel table and the encoders: an encoder attached to a decoding
// stream receives every block BASS_ChannelGetData decodes from it.
#include "engine/bass.h"

#include <cstddef>
#include <memory>

namespace sw::engine {

class PcmSink {
public:
    virtual ~PcmSink() = default;
    // Receives decoded PCM; returns false when the encoder can no longer take data.
    virtual bool write(const void* data, std::size_t bytes) = 0;
    // End of input: finishes the output and reports whether the encoder succeeded.
    virtual bool finish() = 0;
};

// Attaches a sink to a channel (replacing and finishing any previous one). False for a bad handle.
bool attachSink(DWORD handle, std::shared_ptr<PcmSink> sink);
// Detaches and returns the channel's sink (nullptr when none).
std::shared_ptr<PcmSink> detachSink(DWORD handle);
// Sets the calling thread's error code.
void setError(int code);

} // namespace sw::engine

#pragma once
// A file opened for decoding from start to end (a conversion's input), owned: the stream is
// stopped and freed on every way out, so no failure leaves a stream (or anything attached to it)
// behind. A tracker module opens through the module loader when no stream back-end takes it.
#include "engine/bass.h"

#include <QString>
#include <optional>

namespace sw::engine {

class DecodingStream {
public:
    // Opens `path` with BASS_STREAM_DECODE plus `extraFlags` (BASS_SW_DOWNMIX_STEREO,
    // BASS_SW_SAMPLE_32BIT). handle() is 0 when the input cannot be decoded (the thread's error
    // code says why).
    DecodingStream(const QString& path, DWORD extraFlags);
    ~DecodingStream();
    DecodingStream(const DecodingStream&) = delete;
    DecodingStream& operator=(const DecodingStream&) = delete;

    HSTREAM handle() const { return handle_; }
    // Frees the stream and opens the file again with other flags (nothing of the first is kept).
    bool reopen(DWORD extraFlags);
    // Stops and frees the stream now (idempotent). A stream read to its end tells how its
    // decoding went; one released earlier (stopped half way, replaced) has nothing to tell.
    std::optional<DecodeReport> release();

private:
    void open(DWORD extraFlags);

    QString path_;
    HSTREAM handle_ = 0;
};

} // namespace sw::engine

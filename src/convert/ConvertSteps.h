#pragma once
// Steps the three converters share: opening the input as a decoding stream, freeing it on every
// way out, and reporting progress after a block.
#include "convert/ConverterApi.h"
#include "engine/bass.h"

#include <QString>

namespace sw::convert {

// Owns a decoding stream for one conversion; stops and frees it (and so any encoder on it) when
// it goes, so no failure leaves a stream or an encoder process behind.
class ConvertStream {
public:
    // Sets the engine options the converters rely on and opens `origfile` with
    // BASS_STREAM_DECODE plus `extraFlags`. handle() is 0 when the input cannot be decoded.
    ConvertStream(const QString& origfile, DWORD extraFlags);
    ~ConvertStream();
    ConvertStream(const ConvertStream&) = delete;
    ConvertStream& operator=(const ConvertStream&) = delete;

    HSTREAM handle() const { return handle_; }
    // Stops and frees the stream now (idempotent).
    void release();

private:
    HSTREAM handle_ = 0;
};

enum class ProgressStep { Reported, Skipped, Failed };

// After a block: position ÷ length as a percentage through ctx.progress. A failed position read
// skips the report; a length of 0 (or a failed length) is a failure when `zeroLengthFails`.
ProgressStep reportProgress(HSTREAM stream, JobContext& ctx, bool zeroLengthFails);

} // namespace sw::convert

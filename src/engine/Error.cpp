// The calling thread's engine error code: each thread sees only the result of its own calls.
#include "engine/EncoderSink.h"

namespace sw::engine {
namespace {
thread_local int tError = BASS_OK;
} // namespace

void setError(int code)
{
    tError = code;
}

int lastError()
{
    return tError;
}

} // namespace sw::engine

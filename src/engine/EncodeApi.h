#pragma once
// Encoder queries of our own, beside the classic calls in bass.h.
#include "engine/bass.h"

#include <string>

namespace sw::engine {

// False once the process encoder on this channel has stopped taking data (it closed its input
// or died); also false when the channel has no encoder.
bool encoderAlive(DWORD handle);

// What the process encoder last stopped on this thread printed at its end (standard error and
// output, at most about 2 KB), for the error log.
std::string lastEncoderOutput();

} // namespace sw::engine

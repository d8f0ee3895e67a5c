#pragma once
// Encoder queries of our own, beside the classic calls in bass.h.
#include "engine/bass.h"

#include <atomic>
#include <string>

namespace sw::engine {

// False once the process encoder on this channel has stopped taking data (it closed its input
// or died); also false when the channel has no encoder.
bool encoderAlive(DWORD handle);

// Gives the process encoder on this channel the flag that means "stop": once it is set, a write
// the encoder does not take gives up, and BASS_Encode_Stop ends an encoder that does not exit
// (input closed, SIGTERM after 2 s, SIGKILL after 2 s more) and counts that as stopped, not
// failed. The flag must outlive the encoder. False when the channel has no process encoder.
bool setEncoderStopFlag(DWORD handle, const std::atomic<bool>* stop);

// What the process encoder last stopped on this thread printed at its end (standard error and
// output, at most about 2 KB), for the error log.
std::string lastEncoderOutput();

// Whether the process encoder last stopped on this thread was cut short by its stop flag (a write
// given up on, or ended by a signal): its output is then incomplete even though
// BASS_Encode_Stop succeeded.
bool lastEncoderStoppedOnRequest();

} // namespace sw::engine

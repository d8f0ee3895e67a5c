#pragma once
// The bitrates the WMA v2 encoder accepts for one sample rate and channel count. Each pair is
// probed once, by opening the encoder with every candidate rate, and then kept for the session.
#include "engine/bass.h"

#include <vector>

namespace sw::engine {

// Rates tried, in bits per second, highest first.
const std::vector<DWORD>& wmaCandidateRates();

// Zero-ended list of accepted rates, highest first; nullptr when the encoder accepts none
// (or for more than two channels). The list lives as long as the program.
const DWORD* wmaAcceptedRates(DWORD freq, DWORD chans);

// Whether the encoder opens with these settings.
bool wmaEncoderAccepts(DWORD freq, DWORD chans, DWORD bitrate);

} // namespace sw::engine

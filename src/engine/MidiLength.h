#pragma once
// Playing time of a Standard MIDI File, worked out from its events and tempo changes.
#include <optional>
#include <string>

namespace sw::engine {

// Seconds from the start to the last event; nullopt when the data is no Standard MIDI File.
std::optional<double> midiFileSeconds(const std::string& data);

} // namespace sw::engine

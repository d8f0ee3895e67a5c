#pragma once
// ReplayGain 2.0 tags as the common scanners write them, per container: Vorbis comments (Ogg
// Vorbis, FLAC) REPLAYGAIN_TRACK_GAIN "-7.03 dB", REPLAYGAIN_TRACK_PEAK "0.988553", the album's
// likewise and REPLAYGAIN_REFERENCE_LOUDNESS "-18.00 LUFS"; ID3v2 TXXX frames (MP3, WAV's ID3
// chunk), iTunes freeform items (MP4) and ASF attributes under the same names. Opus carries
// R128_TRACK_GAIN / R128_ALBUM_GAIN instead: Q7.8 integers against -23 LUFS (its header's output
// gain is left at 0). Every loudness tag the file had before (the source's, copied) goes.
#include "tags/CopyTags.h"

#include <QString>
#include <optional>

namespace sw::tags {

struct LoudnessValues {
    // Gains in dB against -18 LUFS, peaks linear (1.0: full scale). Missing ones are not written.
    std::optional<double> trackGain;
    std::optional<double> trackPeak;
    std::optional<double> albumGain;
    std::optional<double> albumPeak;
    // Opus: the REPLAYGAIN_* fields too, beside the R128 gains.
    bool opusReplayGainToo = false;
};

// The texts the tags carry.
QString gainText(double gainDb);        // "-7.03 dB"
QString peakText(double peak);          // "0.988553"
// Opus: the gain against -23 LUFS as a Q7.8 integer ("-3072" for -12 dB), within 16 bits.
int r128Gain(double replayGainDb);

// Writes the values into the file at `path` (tags already there stay, loudness ones excepted).
// False when the file could not be tagged.
bool writeLoudnessTags(const QString& path, Container container, const LoudnessValues& values,
                       bool id3v23 = false);

} // namespace sw::tags

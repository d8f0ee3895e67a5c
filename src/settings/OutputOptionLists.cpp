// The output format panel's list items, in the order the panel shows them.
#include "settings/OutputOptions.h"

namespace sw::settings {

// The list is built on the first call and then shared, so the returned reference stays valid.
// Options store positions in it, so reordering items changes what a saved index means.
const QStringList& mp3StereoModeItems()
{
    static const QStringList items{"Mono", "Stereo", "Joint Stereo", "Forced Joint Stereo", "Dual Channels"};
    return items;
}

const QStringList& mp3FreqItems()
{
    static const QStringList items{"Auto Sampling", "8 KHz",  "11.025 KHz", "12 KHz",   "16 KHz",
                                   "22.05 KHz",     "24 KHz", "32 KHz",     "44.1 KHz", "48 KHz"};
    return items;
}

const QStringList& mp3CBitrateItems()
{
    static const QStringList items{"320 Kbps", "288 Kbps", "256 Kbps", "224 Kbps", "192 Kbps",
                                   "160 Kbps", "128 Kbps", "96 Kbps",  "64 Kbps",  "32 Kbps"};
    return items;
}

const QStringList& mp3ABitrateItems()
{
    // The first entry really is 310, not 320.
    static const QStringList items{"310 Kbps", "288 Kbps", "256 Kbps", "224 Kbps", "192 Kbps",
                                   "160 Kbps", "128 Kbps", "96 Kbps",  "64 Kbps",  "32 Kbps"};
    return items;
}

// Nine items, one fewer than the MP3 lists: there is no 32 Kbps, so index 9 is valid there but not
// here.
const QStringList& oggBitrateItems()
{
    static const QStringList items{"320 Kbps", "288 Kbps", "256 Kbps", "224 Kbps", "192 Kbps",
                                   "160 Kbps", "128 Kbps", "96 Kbps",  "64 Kbps"};
    return items;
}

} // namespace sw::settings

namespace sw::settings {

namespace {
// Must follow the order of ExistingOutputs, because both functions below convert by position.
constexpr const char* kExistingWords[] = {"rename", "skip", "overwrite", "update", "ask"};
}

// Does no range check; the policy must be one of the five enumerators.
const char* existingOutputsWord(ExistingOutputs policy)
{
    return kExistingWords[static_cast<int>(policy)];
}

// Spaces around the word and its case are ignored, so " Skip " gives Skip. The loop's 5 has to
// grow with the word list.
std::optional<ExistingOutputs> existingOutputsOfWord(const QString& word)
{
    for (int i = 0; i < 5; ++i)
        if (word.trimmed().compare(QLatin1String(kExistingWords[i]), Qt::CaseInsensitive) == 0)
            return static_cast<ExistingOutputs>(i);
    return std::nullopt;
}

// Index 3 gives 88200; -1 and 7 give 0, meaning no ceiling.
unsigned maxRateHz(int cmbMaxRate)
{
    static constexpr unsigned rates[kMaxRateItems] = {0, 44100, 48000, 88200, 96000, 176400, 192000};
    return cmbMaxRate > 0 && cmbMaxRate < kMaxRateItems ? rates[cmbMaxRate] : 0;
}

unsigned maxBitsOf(int cmbMaxBits)
{
    return cmbMaxBits == 1 ? 16 : cmbMaxBits == 2 ? 24 : 0;
}

// Here the index is the channel count itself, so 1 and 2 pass through and anything else means no
// ceiling.
unsigned maxChannelsOf(int cmbChannels)
{
    return cmbChannels == 1 || cmbChannels == 2 ? static_cast<unsigned>(cmbChannels) : 0;
}

} // namespace sw::settings

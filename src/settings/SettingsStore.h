#pragma once
// Persistence of the output options: loading them from the store at start-up (and after
// "Restore Defaults"), saving them when the window closes. The window's panel takes a snapshot,
// lets LoadSettings update it, and applies the result to its controls; every value the load
// would reject (a stored index outside its list, a text that is not a number) is left as it was.
#include "settings/OutputOptions.h"

#include <QString>
#include <optional>

namespace sw::settings {

class CRegister;

// Section (key path) of the output options.
inline constexpr const char* kSettingsSection = "Software\\Orvane Sonwright\\Settings";
// Extra value kept after the nineteen option values.
inline constexpr const char* kSimultaneousValueName = "SimultaneousConversions";
inline constexpr int kMaxSimultaneousConversions = 16;
// Extra value: "Copy tags from the source".
inline constexpr const char* kCopyTagsValueName = "chkCopyTags";
// Extra value: "Damaged input is an error".
inline constexpr const char* kDamagedInputErrorValueName = "chkDamagedInputError";
// Output names from tags: whether, by which pattern, and names every file system accepts.
inline constexpr const char* kNameFromTagsValueName = "chkNameFromTags";
inline constexpr const char* kNamePatternValueName = "txtNamePattern";
inline constexpr const char* kSafeNamesValueName = "chkSafeNames";
// A library mirror's extras: kept modification times, copies of sources that need no
// conversion, cover files carried over, a playlist per output folder.
inline constexpr const char* kKeepTimesValueName = "chkKeepTimes";
inline constexpr const char* kCopyIfSameFormatValueName = "chkCopyIfSameFormat";
inline constexpr const char* kNeverLossyToLossyValueName = "chkNeverLossyToLossy";
inline constexpr const char* kCoverFilesValueName = "chkCoverFiles";
inline constexpr const char* kPlaylistValueName = "chkPlaylist";
// Loudness tags: none, track, track and album (0..2); the true peak instead of the sample peak.
inline constexpr const char* kReplayGainValueName = "cmbReplayGain";
inline constexpr const char* kReplayGainTruePeakValueName = "chkReplayGainTruePeak";
// What a run does when an output exists: "rename", "skip", "overwrite" or "update".
inline constexpr const char* kExistingOutputsValueName = "ExistingOutputs";
// With Update, outputs of removed sources go to the Trash after a run.
inline constexpr const char* kPruneOutputsValueName = "chkPruneOutputs";
// Output ceilings: the highest sample rate, the most bits, the most channels (0: none).
inline constexpr const char* kMaxRateValueName = "cmbMaxRate";
inline constexpr const char* kMaxBitsValueName = "cmbMaxBits";
inline constexpr const char* kChannelsValueName = "cmbChannels";
// Loudness normalisation: off, each track, each album (0..2), and its target in LUFS.
inline constexpr const char* kNormalizeValueName = "cmbNormalize";
inline constexpr const char* kNormalizeLufsValueName = "spnNormalizeLufs";
// Sources after a complete conversion: "keep" or "trash".
inline constexpr const char* kSourcesAfterValueName = "SourcesAfter";
// The formats made besides the chosen one, as a comma list of their ids ("opus,mp3").
inline constexpr const char* kAlsoFormatsValueName = "AlsoFormats";

// Extra values kept beside the output options: whether outputs keep the tree they were added
// from, and whether Add Folder takes sub-folders too (not an output option, so "Restore
// Defaults" of the formats panel leaves it alone).
inline constexpr const char* kKeepStructureValueName = "chkKeepFolderStructure";
inline constexpr const char* kIncludeSubfoldersValueName = "chkIncludeSubfolders";

// "Include subfolders" as stored; off when nothing (or nothing readable) is stored.
bool LoadIncludeSubfolders(const CRegister& reg);
void SaveIncludeSubfolders(const CRegister& reg, bool on);

// Home folder + "/Converted Files".
QString defaultOutputFolder();

// The panel's state when nothing is stored (its design-time state).
OutputOptions defaultOutputOptions();

// Applies the stored values (or their defaults) to `options`, step by step; a step whose value
// cannot be applied is skipped. Writes "optSameFolder" and "txtOutPath" back to the store.
void LoadSettings(const CRegister& reg, OutputOptions& options);

// The same load without writing anything back: for readers that must never change the
// window's settings (the command line).
void LoadSettingsReadOnly(const CRegister& reg, OutputOptions& options);

// Writes the nineteen values in their fixed order, then the number of simultaneous
// conversions. A failed write is ignored.
void SaveSettings(const CRegister& reg, const OutputOptions& options);

// Deletes the stored output option values (and nothing else of the section), then loads (so
// every option takes its default).
void RestoreDefaults(const CRegister& reg, OutputOptions& options);

// "True"/"False" (any case) or a whole number (non-zero is on); nullopt for anything else.
std::optional<bool> parseOptionState(const QString& text);

} // namespace sw::settings

#pragma once
// A snapshot of the output format panel: taken when a row's conversion starts, so a change made
// during a run cannot reach a job already running. Field names are the panel's control names.
// A format's fields take their ranges, list items and stored defaults from its registry entry
// (FormatRegistry.cpp); the initial values here are those defaults (a test holds them equal).
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace sw::settings {

// What a run does when a row's output name is taken: rename (the naming rule: "_Converted", ...),
// skip (keep it), overwrite (replace it), update (replace it only when it was made from other
// audio or with other options; re-tag it when only the tags changed).
// Ask (the window only) puts the question before a run; a run that meets it renames.
enum class ExistingOutputs { Rename, Skip, Overwrite, Update, Ask };
// Their stored (and command-line) words: "rename", "skip", "overwrite", "update".
const char* existingOutputsWord(ExistingOutputs policy);
// The policy of a word (any case); empty for an unknown word.
std::optional<ExistingOutputs> existingOutputsOfWord(const QString& word);

struct OutputOptions {
    bool optOtherFolder = true;
    bool optSameFolder = false;
    QString txtOutPath;              // default: home folder + "/Converted Files"
    // With "Other folder": a file added from a folder's tree goes below the folder's name there.
    bool chkKeepFolderStructure = true;
    int optFileFormat = 2;           // an index of outputFormats(); -1 none
    int sliderWMA = 50;
    int cmbMP3StereoMode = 2;        // list index, -1 no selection
    int cmbMP3Freq = 0;
    int SliderMP3EncoderQuality = 5;
    bool optMP3CBR = true;
    bool optMP3ABR = false;
    bool optMP3VBR = false;
    int SliderMP3VBR = 5;
    int cmbMP3CBitrate = 6;
    int cmbMP3ABitrate = 6;
    bool chkMP3Id3v23 = false;       // MP3 tags as ID3v2.3 (players that read no v2.4)
    int sliderOGG = 3;
    bool optOGGCBR = false;
    bool optOGGVBR = true;
    int cmbOGGCBitrate = 6;
    int cmbOGGVBitrate = 6;
    int sliderFLACLevel = 5;         // compression level
    int sliderOpusBitrate = 128;     // kbps per stereo pair, VBR
    bool optOpusMusic = true;        // the Opus application: music or speech
    bool optOpusSpeech = false;
    int sliderAACBitrate = 192;      // kbps
    bool chkWMAFileTags = false;
    std::array<QString, 8> txtWMATags{"Title", "Artist", "Album Title", "Description",
                                      "Rating",  "Copyright", "Genere", "Year"};
    int simultaneousConversions = 1; // rows converted at once by the window
    bool chkCopyTags = true;         // copy the source's tags and cover into each output
    // A row whose input lost audio in decoding ends "Error" (its output removed) instead of
    // "Complete" with a note.
    bool chkDamagedInputError = false;
    // Output names built from the source's tags by a pattern ("{albumartist|artist}/{album}/...")
    // instead of the source's file name; off keeps the source names.
    bool chkNameFromTags = false;
    QString txtNamePattern = QStringLiteral("{albumartist|artist}/{album}/[{track:02} - ]{title}");
    // Names every file system accepts (FAT cards, Windows shares); also applied by itself when
    // the output folder is on such a file system.
    bool chkSafeNames = false;
    // A library mirror's extras. Each output takes its source's modification time.
    bool chkKeepTimes = false;
    // A source already in the output format is copied byte for byte instead of converted.
    bool chkCopyIfSameFormat = false;
    // A lossy source is copied as it is when the output format is lossy too (it keeps its own
    // format and extension) instead of losing more in a second lossy encoding.
    bool chkNeverLossyToLossy = false;
    // folder.jpg, cover.jpg/png, front.jpg/png beside a source are copied into its output folder.
    bool chkCoverFiles = false;
    // After a run, an M3U8 playlist in each output folder that received outputs.
    bool chkPlaylist = false;
    // Loudness tags measured while converting: 0 none, 1 track gain and peak, 2 track and album
    // (an album: the rows of a run that share an output folder), 3 track and album with the
    // albums told by their album artist (or artist) and album tags.
    int cmbReplayGain = 0;
    // The peak written is the true (inter-sample) peak instead of the sample peak.
    bool chkReplayGainTruePeak = false;
    // Opus outputs get REPLAYGAIN_* tags beside their R128 gains (for players that read only those).
    bool chkOpusReplayGainTags = false;
    // What a run does when an output exists (stored as ExistingOutputs).
    ExistingOutputs existingOutputs = ExistingOutputs::Rename;
    // With Update: after a run, outputs of removed sources (that carry our record) go to the Trash.
    bool chkPruneOutputs = false;
    // Output ceilings, each 0 for none (the output as the source and the format allow).
    // The highest sample rate: 1..6 for 44.1, 48, 88.2, 96, 176.4, 192 kHz; a higher source goes
    // down within its family (44.1 kHz or 48 kHz multiples), never up.
    int cmbMaxRate = 0;
    // The most bits per sample of a lossless output: 1 for 16, 2 for 24 (dithered when reduced).
    int cmbMaxBits = 0;
    // The most channels: 1 mono, 2 stereo (a surround source mixed down, LFE dropped).
    int cmbChannels = 0;
    // Loudness normalisation (it changes the audio): 0 off, 1 each track to the target, 2 each
    // album to the target as a whole (its tracks keep their levels to each other; albums as
    // cmbReplayGain tells them, by output folder unless it asks for tags).
    int cmbNormalize = 0;
    // The target's integrated loudness in LUFS, kNormalizeLufsLowest..kNormalizeLufsHighest.
    int spnNormalizeLufs = -18;
    // What happens to a source once every output made from it is complete: false keeps it,
    // true moves it to the desktop's Trash (never a plain delete).
    bool sourcesToTrash = false;
    // Formats made besides optFileFormat from the same decode (indexes of outputFormats(), each
    // with its own options above); empty: the one format.
    QList<int> alsoFormats;
};

inline constexpr int kNormalizeItems = 3;  // off, each track, each album
inline constexpr int kNormalizeLufsLowest = -30;
inline constexpr int kNormalizeLufsHighest = -5;

// The ceilings' values: in Hz, in bits, in channels; 0 for none (or an index out of range).
unsigned maxRateHz(int cmbMaxRate);
unsigned maxBitsOf(int cmbMaxBits);
unsigned maxChannelsOf(int cmbChannels);
inline constexpr int kMaxRateItems = 7;   // none and six rates
inline constexpr int kMaxBitsItems = 3;   // none, 16, 24
inline constexpr int kChannelsItems = 3;  // none, mono, stereo

// The panel's list items, in order (item texts are shown and parsed by the command-line builder).
const QStringList& mp3StereoModeItems();  // "Mono", "Stereo", "Joint Stereo", ...
const QStringList& mp3FreqItems();        // "Auto Sampling", "8 KHz", ... "48 KHz"
const QStringList& mp3CBitrateItems();    // "320 Kbps" ... "32 Kbps"
const QStringList& mp3ABitrateItems();    // "310 Kbps", "288 Kbps" ... "32 Kbps"
const QStringList& oggBitrateItems();     // "320 Kbps" ... "64 Kbps" (both Ogg lists)

} // namespace sw::settings

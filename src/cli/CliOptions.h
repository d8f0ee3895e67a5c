#pragma once
// The arguments of `sonwright --convert`: a pure parser (no files, no settings, no engine), and
// the step that lays the parsed options over the stored output options. Every option of the
// formats panel has a command-line form; whatever the command line does not say keeps the value
// the window stored.
#include "settings/OutputOptions.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>

namespace sw::convert {

enum class CliMp3Mode { Cbr, Abr, Vbr };
enum class CliOggMode { Cbr, Vbr };

// What the command line asked for; an empty optional means "as stored".
struct CliRequest {
    bool help = false;
    std::optional<int> format;             // optFileFormat: 0 WAV ... 6 AAC (M4A)
    std::optional<QString> outDir;         // absolute; selects optOtherFolder
    bool sameFolder = false;               // selects optSameFolder
    bool recursive = false;                // folders are walked with their sub-folders
    std::optional<CliMp3Mode> mp3Mode;
    std::optional<int> mp3BitrateKbps;    // checked against the list of the mode in force
    std::optional<int> mp3Vbr;             // SliderMP3VBR 0..9
    std::optional<int> mp3Quality;         // SliderMP3EncoderQuality 0..9
    std::optional<int> channelMode;        // cmbMP3StereoMode index
    std::optional<int> resample;           // cmbMP3Freq index
    std::optional<CliOggMode> oggMode;
    std::optional<int> oggBitrateKbps;    // checked against the Ogg list
    std::optional<int> oggQuality;         // sliderOGG -2..10
    std::optional<int> wmaQuality;         // sliderWMA 0..100
    std::map<int, QString> wmaTags;        // txtWMATags index -> text; any tag ticks chkWMAFileTags
    std::optional<int> flacLevel;          // sliderFLACLevel 0..8
    std::optional<int> opusBitrateKbps;    // sliderOpusBitrate 6..256
    std::optional<bool> opusSpeech;        // --opus-application speech (true) or music (false)
    std::optional<int> aacBitrateKbps;     // sliderAACBitrate 64..320
    QString langFile;
    std::optional<int> jobs;               // rows converted at once
    bool noTags = false;                   // --no-tags: clears chkCopyTags
    bool id3v23 = false;                   // --id3v2.3: sets chkMP3Id3v23
    bool strict = false;                   // --strict: sets chkDamagedInputError
    QStringList inputs;
};

struct CliParseResult {
    CliRequest request;
    QString error;  // one line, without the "sonwright: " prefix; empty when the arguments are fine
    bool ok() const { return error.isEmpty(); }
};

// Parses everything after "--convert". Relative --out folders are made absolute against the
// current folder; nothing is created or checked on disk.
CliParseResult parseCliArguments(const QStringList& args);

// Lays the request over `options` (the stored settings). Returns the one-line error for a
// combination the stored settings make impossible (a bitrate outside the list of the MP3 mode
// in force, for example), leaving `options` unspecified; empty on success.
QString applyCliRequest(const CliRequest& request, settings::OutputOptions& options);

// Rows converted at once when --jobs is not given: one per processor core (at most the largest
// number the window offers).
int defaultCliJobs();

// The text of --help.
QString cliUsage();

// The names --wma-tag accepts, in txtWMATags order.
const QStringList& cliWmaTagNames();

} // namespace sw::convert

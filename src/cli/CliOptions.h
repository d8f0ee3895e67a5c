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

namespace sw::cli {

// What the command line asked for; an empty optional means "as stored".
struct CliRequest {
    bool help = false;
    std::optional<int> format;             // optFileFormat (settings::formatById)
    std::optional<QString> outDir;         // absolute; selects optOtherFolder
    bool sameFolder = false;               // selects optSameFolder
    bool recursive = false;                // folders are walked with their sub-folders
    // The formats' own options (settings::OutputFormat::cliOptions) by name, each with the last
    // value given: a number in range, the index of the word chosen, a bitrate in kbps, or 1
    // for a flag. Laid over the stored options in the registry's order.
    std::map<QString, int> formatValues;
    std::map<int, QString> wmaTags;        // txtWMATags index -> text; any tag ticks chkWMAFileTags
    QString langFile;
    std::optional<int> jobs;               // rows converted at once
    bool noTags = false;                   // --no-tags: clears chkCopyTags
    bool strict = false;                   // --strict: sets chkDamagedInputError
    // --name-pattern: names the outputs from the sources' tags by this pattern (chkNameFromTags).
    std::optional<QString> namePattern;
    bool safeNames = false;                // --safe-names: sets chkSafeNames
    bool dryRun = false;                   // --dry-run: prints the planned outputs, converts nothing
    QStringList inputs;
    // A library mirror's extras, each switching its stored option on for this run.
    bool keepTimes = false;          // --keep-times: chkKeepTimes
    bool copyIfSameFormat = false;   // --copy-if-same-format: chkCopyIfSameFormat
    bool neverLossyToLossy = false;  // --never-lossy-to-lossy: chkNeverLossyToLossy
    bool coverFiles = false;         // --cover-files: chkCoverFiles
    bool playlist = false;           // --playlist: chkPlaylist
    std::optional<int> replayGain;         // --replaygain off|track|album|album-tags: cmbReplayGain 0..3
    bool truePeak = false;                 // --true-peak: sets chkReplayGainTruePeak
    // --existing rename|skip|overwrite|update: what a run does when an output exists.
    std::optional<settings::ExistingOutputs> existing;
    // --prune: after an update run, outputs (with this program's record) whose source is gone
    // are moved to the Trash.
    bool prune = false;
    // Running under GNU parallel, ssh hosts and cluster schedulers.
    std::optional<QString> filesFrom;      // --files-from FILE: more inputs, one a line ("-": stdin)
    bool nullSeparated = false;            // --null: the list's names end with NUL, not a newline
    std::optional<QString> baseDir;        // --base DIR (absolute): outputs keep their path below DIR
    std::optional<std::pair<int, int>> shard;  // --shard K/N: only the files of shard K (1..N)
    bool json = false;                     // --json: one JSON object per line on standard output
    // Output ceilings (0: none), as the stored indexes: --max-rate (cmbMaxRate), --max-bits
    // (cmbMaxBits), --channels (cmbChannels).
    std::optional<int> maxRate;
    std::optional<int> maxBits;
    std::optional<int> channels;
    // --normalize LUFS (0 for off: cmbNormalize 0) and --normalize-album (cmbNormalize 2).
    std::optional<int> normalizeLufs;
    bool normalizeAlbum = false;
    // --sources keep|trash: what happens to a source once every output of it is complete.
    std::optional<bool> sourcesToTrash;
    // The formats after the first of --format's list (OutputOptions::alsoFormats).
    std::optional<QList<int>> alsoFormats;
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

} // namespace sw::cli

#pragma once
// The output formats, one entry each: what the store keeps of it, what the run, the formats panel
// and the command line need to know, and how it describes itself in step 2. No code elsewhere
// switches on a format number; it asks this table. A new format is one entry here, its options
// widget (optionspanel/formats/, found by the entry's id) and its converter (convert/). Nothing
// here uses widgets.
#include "settings/OutputOptions.h"

#include <QString>
#include <QStringList>
#include <span>

namespace sw::settings {

// Which converter of the run's table a format is handed to (convert/ConverterTable::slot()).
enum class ConverterSlot { Wav, Wma, Mp3Ogg, Flac, Opus, Aac, Count };

// The tag layout written into a finished output; numbered as tags::Container, which the run
// hands the tag writer.
enum class TagContainer {
    Wav,  // an ID3v2.4 chunk beside RIFF INFO
    Wma,  // ASF attributes
    Mp3,  // ID3v2.4 (ID3v2.3 on request) and ID3v1
    Ogg,  // Vorbis comments
    Flac, // Vorbis comments and PICTURE blocks
    Opus, // Vorbis comments
    M4a,  // MP4 items
};

// One value the store keeps for a format, bound to its OutputOptions field.
struct StoredSetting {
    enum class Kind {
        Option, // "True"/"False"; switching one on switches off the others of its format
        Slider, // whole number, clamped to [lo, hi]
        Index,  // index into items(), or -1; anything else is refused
        Check,  // "True"/"False"; a check box, on or off by itself
    };
    const char* name;       // value name read from the store; the control's object name
    Kind kind;
    const char* defaultText; // what a load takes when nothing is stored
    bool OutputOptions::*flag = nullptr;  // Option, Check
    int OutputOptions::*number = nullptr; // Slider, Index
    int lo = 0, hi = 0;                   // Slider
    const QStringList& (*items)() = nullptr; // Index
    const char* savedAs = nullptr;        // name written, when it differs from `name`
    QString savedName() const { return QString::fromLatin1(savedAs ? savedAs : name); }
    // The default as a number (Slider, Index) or a state (Option, Check).
    int defaultValue() const;
};

// A word a command-line option takes, and what it chooses.
struct CliWord {
    const char* word;              // as typed, in any case: "cbr"
    const char* setting = nullptr; // Mode: the option it switches on ("optMP3CBR")
    const char* label = nullptr;   // Mode: how messages name that mode ("CBR")
};

// One option of `sonwright --convert` that sets a format's options. The value it takes is bound
// by the stored setting it writes (a slider's range, a list's items, an option group).
struct CliOption {
    enum class Kind {
        Range,   // a whole number within the range of `setting` (a Slider)
        Mode,    // one of `words`: switches on the word's option and off the format's others
        Item,    // one of `words`; word i chooses item i of `setting` (an Index). Numbers
                 // compare as numbers ("44.10" is "44.1")
        Flag,    // takes no value; switches on `setting` (a Check)
        Bitrate, // kbps, one of the list of the format's mode in force (the command line keeps
                 // which list belongs to which mode)
        Tag,     // NAME=TEXT, one of the format's tag fields
    };
    const char* name; // "--flac-level"
    Kind kind;
    const char* setting = nullptr;
    std::span<const CliWord> words = {};
    const char* help = "";             // what --help says after the value; '\n' breaks the line
    const char* valueName = nullptr;   // Bitrate, Tag: "KBPS"; otherwise made from the setting/words
    const char* what = nullptr;        // Mode, Item: how an error names the value ("MP3 mode")
    const char* needs = nullptr;       // Range: the Mode option it applies to ("optMP3VBR")
    bool listWithOr = true;            // Item: an error lists "a, b or c" (else "a, b, c")

    // How --help and the man page show the value: "0..9", "cbr|abr|vbr", "KBPS"; empty for a Flag.
    QString valueText() const;
};

// What the output can hold of its input's layout; more is mixed down or resampled.
struct AudioLimits {
    int maxChannels = 0;           // 0: as many as the input has
    int fixedRate = 0;             // every output at this rate; 0: as the input (or `rates`)
    std::span<const int> rates{};  // the only rates the format holds; empty: any
    // The encoder offers no setting for some layouts (WMA's rate table): such a row ends Error.
    bool refusesSomeInputs = false;
    // The highest rate an output gets without any ceiling (a higher input is lowered within its
    // family, convert/Ceilings); 0: any.
    int maxRate = 0;
};

struct OutputFormat {
    int index;             // optFileFormat(index); the stored optFileFormat value
    const char* id;        // command line name: "wav"
    const char* label;     // the option's text: "WAV" (a format's name, never translated)
    const char* title;     // its name in headings of --help and the man page: "Ogg Vorbis"
    const char* extension; // output file extension, without the dot
    bool lossless;
    ConverterSlot converter;
    TagContainer tags;
    AudioLimits limits;
    std::span<const StoredSetting> settings; // in the order they are saved and loaded
    std::span<const CliOption> cliOptions;   // in the order --help lists and a run applies them
    // lblFormat's text for `options` with this format chosen.
    QString (*describe)(const OutputOptions& options);

    // The stored setting `name` of this format, or null.
    const StoredSetting* setting(const char* name) const;
};

// Every format, in optFileFormat order (entry i has index i).
std::span<const OutputFormat> outputFormats();
// The entry for optFileFormat `index`, or null when no format has it (-1: none selected).
const OutputFormat* formatAt(int index);
// The entry whose id is `id` (any case), or null.
const OutputFormat* formatById(const QString& id);
// The ids in optFileFormat order: "wav", "wma", "mp3", "ogg", "flac", "opus", "m4a".
QStringList formatIds();
// The stored setting `name` of any format (exact case), or null.
const StoredSetting* storedSetting(const char* name);

} // namespace sw::settings

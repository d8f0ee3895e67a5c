#pragma once
// The output formats, one entry each: what the store keeps of it, what the run and the command
// line need to know, and how it describes itself in step 2. No code elsewhere switches on a
// format number; it asks this table. A new format is one entry here, its options widget
// (settings/formats/) and its converter (convert/ConverterTable). Nothing here uses widgets.
#include "settings/OutputOptions.h"

#include <QString>
#include <QStringList>
#include <span>

namespace sw::settings {

// Which converter of the run's table a format is handed to (convert/ConverterTable::slot()).
enum class ConverterSlot { Wav, Wma, Mp3Ogg, Flac, Opus, Aac, Count };

// One value the store keeps for a format, bound to its OutputOptions field.
struct StoredSetting {
    enum class Kind {
        Option, // "True"/"False"; switching one on switches off the others of its format
        Slider, // whole number, clamped to [lo, hi]
        Index,  // index into items(), or -1; anything else is refused
        Check,  // "True"/"False"; a check box, on or off by itself
    };
    const char* name;       // value name read from the store
    Kind kind;
    const char* defaultText; // what a load takes when nothing is stored
    bool OutputOptions::*flag = nullptr;  // Option, Check
    int OutputOptions::*number = nullptr; // Slider, Index
    int lo = 0, hi = 0;                   // Slider
    const QStringList& (*items)() = nullptr; // Index
    const char* savedAs = nullptr;        // name written, when it differs from `name`
    QString savedName() const { return QString::fromLatin1(savedAs ? savedAs : name); }
};

struct OutputFormat {
    int index;             // optFileFormat(index); the stored optFileFormat value
    const char* id;        // command line name: "wav"
    const char* label;     // the option's text: "WAV" (a format's name, never translated)
    const char* extension; // output file extension, without the dot
    bool lossless;
    ConverterSlot converter;
    std::span<const StoredSetting> settings; // in the order they are saved and loaded
    // lblFormat's text for `options` with this format chosen.
    QString (*describe)(const OutputOptions& options);
};

// Every format, in optFileFormat order (entry i has index i).
std::span<const OutputFormat> outputFormats();
// The entry for optFileFormat `index`, or null when no format has it (-1: none selected).
const OutputFormat* formatAt(int index);
// The entry whose id is `id` (any case), or null.
const OutputFormat* formatById(const QString& id);
// The ids in optFileFormat order: "wav", "wma", "mp3", "ogg", "flac", "opus", "m4a".
QStringList formatIds();

} // namespace sw::settings

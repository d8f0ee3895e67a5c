#pragma once
// What the conversion run hands a conversion, and what comes back. A conversion runs on a worker
// thread: it must not touch widgets or the FileList; it reports progress through the callback
// and returns the row's result as a value.
#include "convert/Ceilings.h"
#include "engine/bass.h"
#include "settings/OutputOptions.h"

#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sw::convert {

class LoudnessMeasure;

// UpToDate: the row's output was kept as it was (see settings::ExistingOutputs); no job ends so.
enum class RowOutcome { Complete, Cancelled, Error, UpToDate };
// Why a row's output could not be made, when the file system tells.
enum class OutputFailure { None, DiskFull, FolderGone, QuotaExceeded };

struct JobContext {
    // Set by Stop (from any thread); a conversion tests it after each block.
    const std::atomic<bool>* stopRequested = nullptr;
    // Percentage done (0..100) after each block, on the worker thread. May be empty.
    std::function<void(float percent)> progress;
    bool stopped() const { return stopRequested && stopRequested->load(); }
    // With album normalisation: the loudness (LUFS) of the row's album, its tracks taken
    // together, as the run measured it before converting them. Unset: the row measures its own.
    std::optional<double> levelFrom;
};

// What loudness normalisation did to a row: the gain it applied (dB) to the loudness it found
// (LUFS), and the most the true-peak limiter took off after it. A silent input gets no gain.
struct LevelingReport {
    double targetLufs = 0;
    double foundLufs = 0;   // -infinity: silent, or shorter than one gating block
    double gainDb = 0;
    double limitedDb = 0;
    bool silent() const { return !(foundLufs > -1e300); }
};

// How one file's conversion ended.
struct ConversionResult {
    RowOutcome outcome = RowOutcome::Error;
    // Why it ended "Error", in words the user can act on; the first reason given wins (it is the
    // nearest to the cause).
    QString reason;
    QString logPath;  // the error log that got the failure's line, if any
    // Sample frames (one sample of every channel) the input delivered.
    quint64 samplesDelivered = 0;
    // How decoding went, when the input was read to its end.
    std::optional<engine::DecodeReport> decode;
    // The output's loudness, when the options asked for loudness tags (convert/Loudness.h).
    std::shared_ptr<LoudnessMeasure> loudness;
    // What the output holds (its rate, bits and channels), and whether the row's note tells it.
    OutputShape shape;
    // Set when the options asked for loudness normalisation.
    std::optional<LevelingReport> leveling;

    ConversionResult() = default;
    ConversionResult(RowOutcome o) : outcome(o) {}  // NOLINT: a bare outcome is a result
    void fail(const QString& why)
    {
        if (reason.isEmpty())
            reason = why;
    }
};

// Converts `origfile` into `outFile` in the format options.optFileFormat names: the input is
// decoded block by block into that format's encoder (convert/Pump.h).
ConversionResult convertFile(const QString& origfile, const QString& outFile,
                             const settings::OutputOptions& options, JobContext& ctx);
// Measures the loudness `origfile` would have converted with these options (their ceilings
// applied), reading it once without encoding; null when it cannot be read or Stop was pressed.
std::shared_ptr<LoudnessMeasure> measureFile(const QString& origfile, const settings::OutputOptions& options,
                                             JobContext& ctx);

// One output of several made from one decode: the format (an index of outputFormats()) and the
// file it writes.
struct FormatOutput {
    int format = -1;
    QString outFile;
};
// Converts `origfile` into every output at once from one decode (convert/Pump.h's fan-out); each
// format takes its own options from `options`. A result per output, in their order.
std::vector<ConversionResult> convertFileToMany(const QString& origfile, const std::vector<FormatOutput>& outputs,
                                                const settings::OutputOptions& options, JobContext& ctx);

// The percentage as the status cell shows it: single precision, up to seven significant
// digits, no trailing zeros, the locale's decimal separator ("33.33333", "50").
QString formatPercent(float percent);

} // namespace sw::convert

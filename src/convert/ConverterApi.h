#pragma once
// What the conversion run hands a converter, and what comes back. A converter runs on a worker
// thread: it must not touch widgets or the FileList; it reports progress through the callback
// and returns the row's final outcome.
#include "settings/OutputOptions.h"

#include <QString>
#include <array>
#include <atomic>
#include <functional>

namespace sw::convert {

enum class RowOutcome { Complete, Cancelled, Error };
// Why a row's output could not be made, when the file system tells.
enum class OutputFailure { None, DiskFull, FolderGone };

struct JobContext {
    // Set by Stop (from any thread); a converter tests it after each block.
    const std::atomic<bool>* stopRequested = nullptr;
    // Percentage done (0..100) after each block, on the worker thread. May be empty.
    std::function<void(float percent)> progress;
    bool stopped() const { return stopRequested && stopRequested->load(); }
};

// WMA tag names, index i for txtWMATags(i).
const std::array<QString, 8>& wmaTagNames();

RowOutcome ConvertToWAV(const QString& origfile, const QString& outFile, JobContext& ctx);
RowOutcome ConvertToWMA(const QString& origfile, const QString& outFile,
                        const settings::OutputOptions& options, JobContext& ctx);
RowOutcome ConvertToMP3_OGG(const QString& origfile, const QString& outFile,
                            const settings::OutputOptions& options, JobContext& ctx);
// FLAC, Opus (.opus) and AAC in .m4a, encoded in-process by FFmpeg.
RowOutcome ConvertToFLAC(const QString& origfile, const QString& outFile,
                         const settings::OutputOptions& options, JobContext& ctx);
RowOutcome ConvertToOpus(const QString& origfile, const QString& outFile,
                         const settings::OutputOptions& options, JobContext& ctx);
RowOutcome ConvertToAAC(const QString& origfile, const QString& outFile,
                        const settings::OutputOptions& options, JobContext& ctx);

// The percentage as the status cell shows it: single precision, up to seven significant
// digits, no trailing zeros, the locale's decimal separator ("33.33333", "50").
QString formatPercent(float percent);

} // namespace sw::convert

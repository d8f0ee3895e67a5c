#pragma once
// What the conversion run hands a converter, and what comes back. A converter runs on a worker
// thread: it must not touch widgets or the FileList; it reports progress through the callback
// and returns the row's final outcome.
#include "engine/bass.h"
#include "settings/OutputOptions.h"

#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <memory>

namespace sw::convert {

enum class RowOutcome { Complete, Cancelled, Error };
// Why a row's output could not be made, when the file system tells.
enum class OutputFailure { None, DiskFull, FolderGone, QuotaExceeded };

// Why a row ended "Error", in words the user can act on, written by the converter (on its worker
// thread) before it returns; read by the run once the job has returned.
struct FailureNote {
    QString reason;
    QString logPath;  // the error log that got the failure's line, if any
};

struct JobContext {
    // Set by Stop (from any thread); a converter tests it after each block.
    const std::atomic<bool>* stopRequested = nullptr;
    // Percentage done (0..100) after each block, on the worker thread. May be empty.
    std::function<void(float percent)> progress;
    bool stopped() const { return stopRequested && stopRequested->load(); }
    // Shared, so a converter wrapped in another (which copies the context) still reports here.
    std::shared_ptr<FailureNote> failure = std::make_shared<FailureNote>();
    // How decoding the input went, recorded when the converter's decoding stream was read to its
    // end (ConvertStream); shared for the same reason as `failure`.
    std::shared_ptr<engine::DecodeReport> decode = std::make_shared<engine::DecodeReport>();
    // Records why the row failed; the first reason given wins (it is the nearest to the cause).
    void fail(const QString& reason) const
    {
        if (failure && failure->reason.isEmpty())
            failure->reason = reason;
    }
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

#pragma once
// Steps every conversion shares: the failure reasons, reporting progress after a block, and
// finishing a row's output.
#include "convert/ConverterApi.h"
#include "engine/bass.h"

#include <QString>
#include <functional>

namespace sw::convert {

// Reasons a row failed, as its status tooltip and the details line show them.
// The engine's text and code for a failure ("Can't Open the File (2)").
QString engineFailureText(int code);
// The input could not be opened or decoded: "Cannot read the input: <engine text>".
QString inputFailureReason(int code);
// True for a reason made by inputFailureReason (in the current language).
bool isInputFailureReason(const QString& reason);
// The output could not be written: "Cannot write the output: <system text>".
QString outputFailureReason(const QString& systemText);
// An encoder failed: "The encoder reported: <the last thing it printed>" (or the engine's text
// when it printed nothing).
QString encoderFailureReason(const QString& encoderOutput, int code);

enum class ProgressStep { Reported, Skipped, Failed };

// After a block: position ÷ length as a percentage through ctx.progress. A failed position read
// skips the report; a length of 0 (or a failed length) is a failure when `zeroLengthFails`.
ProgressStep reportProgress(HSTREAM stream, JobContext& ctx, bool zeroLengthFails);

// The end of every row, after its converter returned: the one place where the temporary file a
// converter wrote (partPathOf(outFile)) becomes the output. Steps that must act on the finished
// file before it gets its name (tag writing, for instance) belong here, ahead of the flush.
// Complete or Cancelled: the temporary file is flushed to disk and renamed onto outFile (never
// over a file that appeared there meanwhile); if that fails the row is an Error after all.
// Error: the temporary file is removed. Returns the row's final outcome; `failure` (optional)
// says why an Error happened when the disk or the folder explains it; `systemError` (optional)
// gets the system's words when the flush or the rename failed.
RowOutcome finishOutput(const QString& partPath, const QString& outFile, RowOutcome outcome,
                        const settings::OutputOptions& options, OutputFailure* failure = nullptr,
                        QString* systemError = nullptr);

// Changes a finished file without ever leaving it half-changed: `change` gets a copy of it beside
// it (a hidden name in the same folder), and the copy then takes the file's name. False (and the
// file untouched, the copy gone) when copying, the change or the rename failed.
bool rewriteThroughCopy(const QString& file, const std::function<bool(const QString& copy)>& change);

} // namespace sw::convert

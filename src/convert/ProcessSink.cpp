#include "convert/ProcessSink.h"

#include "convert/ConvertSteps.h"
#include "convert/ErrorLog.h"
#include "convert/OutputNaming.h"
#include "engine/ProcessEncoder.h"

#include <QFileInfo>
#include <string>
#include <vector>

namespace sw::convert {

ProcessSink::ProcessSink(DWORD streamFlags, Command command)
    : streamFlags_(streamFlags), command_(std::move(command))
{
}

ProcessSink::~ProcessSink() = default;

// Logs an encoder failure; the row ends "Error" whether or not the log could be written. The row
// keeps the reason (the encoder's own words when it said something) and where the log is.
void ProcessSink::failWithLog(ConversionResult& result, int code, const QString& detail, const QString& reason)
{
    QString logPath;
    if (code > 0)
        appendErrorLog(code, origfile_, detail, &logPath);
    if (result.logPath.isEmpty())
        result.logPath = logPath;
    result.fail(reason.isEmpty() ? encoderFailureReason(detail, code) : reason);
}

bool ProcessSink::open(const SinkInput& input, ConversionResult& result)
{
    origfile_ = input.origfile;
    // An absolute path always starts with "/", so the encoder can never read it as an option.
    const QString target = QFileInfo(input.outFile).absoluteFilePath();
    const EncoderCommand command = command_(target);
    std::vector<std::string> argv;
    argv.reserve(static_cast<std::size_t>(command.arguments.size()));
    for (const QString& a : command.arguments)
        argv.push_back(a.toUtf8().toStdString());
    int error = BASS_OK;
    encoder_ = engine::ProcessEncoder::start(argv, input.info.freq, input.info.chans, error);
    if (!encoder_) {
        const int code = error > 0 ? error : BASS_ERROR_UNKNOWN;
        // The encoder writes the hidden temporary file; the log names the output the user knows.
        const QString shown = command_(outputPathOfPart(target)).text;
        failWithLog(result, code, QStringLiteral("could not start: ") + shown, encoderFailureReason({}, code));
        return false;
    }
    // Stop must reach an encoder that no longer reads, or never exits, as well.
    encoder_->setStopFlag(input.ctx ? input.ctx->stopRequested : nullptr);
    return true;
}

bool ProcessSink::write(const void* data, DWORD bytes, ConversionResult&)
{
    // A write given up on because of Stop is no failure: the pump sees the stop next.
    return encoder_->write(data, bytes) || !encoder_->failed();
}

RowOutcome ProcessSink::close(RowOutcome outcome, const PumpEnd& end, ConversionResult& result)
{
    int failure = 0;
    switch (end.cause) {
    case PumpEnd::Cause::ReadFailed:
    case PumpEnd::Cause::NoLength:
        failure = end.code;
        break;
    case PumpEnd::Cause::WriteFailed:
        // An encoder that stopped taking input has failed; decoding the rest would be wasted.
        failure = BASS_ERROR_ENCODER;
        break;
    case PumpEnd::Cause::Ended:
    case PumpEnd::Cause::Stopped:
        break;
    }
    // End of input: the encoder finishes its file; its exit status says whether it succeeded.
    const bool encoderOk = encoder_->finish();
    const int stopCode = encoderOk ? BASS_OK : BASS_ERROR_ENCODER;
    const QString encoderSaid = QString::fromUtf8(encoder_->outputTail());
    // An encoder that had to be ended after Stop (all its input taken, but no exit) left an
    // unfinished file.
    if (outcome == RowOutcome::Complete && encoderOk && encoder_->stoppedOnRequest())
        outcome = RowOutcome::Cancelled;
    encoder_.reset();

    if (outcome == RowOutcome::Error) {
        const int code = failure > 0 ? failure : (encoderOk ? failure : stopCode);
        // A failed read is the input's fault; anything else is the encoder's.
        const QString reason = failure > 0 && failure != BASS_ERROR_ENCODER && encoderOk
                                   ? inputFailureReason(failure)
                                   : QString();
        failWithLog(result, code, encoderOk ? QString() : encoderSaid, reason);
        return RowOutcome::Error;
    }
    if (!encoderOk) {
        failWithLog(result, BASS_ERROR_ENCODER, encoderSaid);
        return RowOutcome::Error;
    }
    return outcome;
}

} // namespace sw::convert

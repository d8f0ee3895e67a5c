// MP3 and Ogg Vorbis output through lame / oggenc, fed by the engine while the stream is read.
#include "convert/CommandLine.h"
#include "convert/ConvertSteps.h"
#include "convert/ConverterApi.h"
#include "convert/ErrorLog.h"
#include "convert/OutputNaming.h"
#include "engine/EncodeApi.h"

#include <QFileInfo>
#include <vector>

namespace sw::convert {

namespace {

constexpr DWORD kBlockBytes = 262144;
constexpr DWORD kReadFailed = static_cast<DWORD>(-1);

// Logs an engine failure; the row ends "Error" whether or not the log could be written. The row
// keeps the reason (the encoder's own words when it said something) and where the log is.
RowOutcome failWithLog(JobContext& ctx, int code, const QString& origfile, const QString& detail = {},
                       const QString& reason = {})
{
    QString logPath;
    if (code > 0)
        appendErrorLog(code, origfile, detail, &logPath);
    if (ctx.failure && ctx.failure->logPath.isEmpty())
        ctx.failure->logPath = logPath;
    ctx.fail(reason.isEmpty() ? encoderFailureReason(detail, code) : reason);
    return RowOutcome::Error;
}

} // namespace

RowOutcome ConvertToMP3_OGG(const QString& origfile, const QString& outFile,
                            const settings::OutputOptions& options, JobContext& ctx)
{
    const bool mp3 = encodesMp3(options);
    // lame takes at most two channels, so its input is mixed down; oggenc keeps every channel.
    ConvertStream stream(origfile, mp3 ? BASS_SW_DOWNMIX_STEREO : 0, ctx);
    if (!stream.handle()) {
        ctx.fail(inputFailureReason(BASS_ErrorGetCode()));
        return RowOutcome::Error;
    }
    if (outFile.isEmpty())
        return RowOutcome::Error;

    // An absolute path always starts with "/", so the encoder can never read it as an option.
    const QString target = QFileInfo(outFile).absoluteFilePath();
    const QString cmdline = buildEncoderCommandLine(options, target, QLocale());
    if (!BASS_Encode_Start(stream.handle(), cmdline.toUtf8().constData(), 0, nullptr, nullptr)) {
        const int code = BASS_ErrorGetCode();
        // The encoder writes the hidden temporary file; the log names the output the user knows.
        const QString shown = buildEncoderCommandLine(options, outputPathOfPart(target), QLocale());
        return failWithLog(ctx, code > 0 ? code : BASS_ERROR_UNKNOWN, origfile,
                           QStringLiteral("could not start: ") + shown,
                           encoderFailureReason({}, code > 0 ? code : BASS_ERROR_UNKNOWN));
    }
    // Stop must reach an encoder that no longer reads, or never exits, as well.
    sw::engine::setEncoderStopFlag(stream.handle(), ctx.stopRequested);

    std::vector<char> buffer(kBlockBytes);
    RowOutcome outcome = RowOutcome::Complete;
    int failure = 0;
    for (;;) {
        if (BASS_ChannelIsActive(stream.handle()) == BASS_ACTIVE_STOPPED) {
            outcome = RowOutcome::Complete;
            break;
        }
        const DWORD n = BASS_ChannelGetData(stream.handle(), buffer.data(), kBlockBytes);
        if (n == kReadFailed && BASS_ErrorGetCode() == BASS_ERROR_ENDED) {
            outcome = RowOutcome::Complete;
            break;
        }
        if (n == 0 || n == kReadFailed) {
            failure = BASS_ErrorGetCode();
            outcome = RowOutcome::Error;
            break;
        }
        // An encoder that stopped taking input has failed; decoding the rest would be wasted.
        if (!sw::engine::encoderAlive(stream.handle())) {
            failure = BASS_ERROR_ENCODER;
            outcome = RowOutcome::Error;
            break;
        }
        if (reportProgress(stream.handle(), ctx, true) == ProgressStep::Failed) {
            failure = BASS_ErrorGetCode();
            outcome = RowOutcome::Error;
            break;
        }
        if (ctx.stopped()) {
            outcome = RowOutcome::Cancelled;
            break;
        }
    }

    // End of input: the encoder finishes its file; its exit status says whether it succeeded.
    const bool encoderOk = BASS_Encode_Stop(stream.handle());
    const int stopCode = BASS_ErrorGetCode();
    const QString encoderSaid = QString::fromUtf8(sw::engine::lastEncoderOutput());
    // An encoder that had to be ended after Stop (all its input taken, but no exit) left an
    // unfinished file.
    if (outcome == RowOutcome::Complete && encoderOk && sw::engine::lastEncoderStoppedOnRequest())
        outcome = RowOutcome::Cancelled;
    stream.release();

    if (outcome == RowOutcome::Error) {
        const int code = failure > 0 ? failure : (encoderOk ? failure : stopCode);
        // A failed read is the input's fault; anything else is the encoder's.
        const QString reason = failure > 0 && failure != BASS_ERROR_ENCODER && encoderOk
                                   ? inputFailureReason(failure)
                                   : QString();
        return failWithLog(ctx, code, origfile, encoderOk ? QString() : encoderSaid, reason);
    }
    if (!encoderOk)
        return failWithLog(ctx, stopCode > 0 ? stopCode : BASS_ERROR_ENCODER, origfile, encoderSaid);
    return outcome;
}

} // namespace sw::convert

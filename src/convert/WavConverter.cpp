// WAV output: a 44-byte PCM header with zero sizes, the decoded blocks, then the sizes patched.
#include "convert/ConvertSteps.h"
#include "convert/ConverterApi.h"
#include "engine/WavHeader.h"

#include <QFile>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

namespace sw::convert {

namespace {

constexpr DWORD kBlockBytes = 20000;
constexpr DWORD kReadFailed = static_cast<DWORD>(-1);
// The RIFF size field holds the data size plus 36, so this is the most data a header describes.
constexpr quint64 kMaxDataBytes = 0xFFFFFFFFull - 36;

bool writeAll(QFile& file, const char* data, qint64 size)
{
    return file.write(data, size) == size;
}

} // namespace

RowOutcome ConvertToWAV(const QString& origfile, const QString& outFile, JobContext& ctx)
{
    // More than two channels are mixed down to stereo, so the header (which names at most two
    // channels) always describes the data that follows it.
    ConvertStream stream(origfile, BASS_SW_DOWNMIX_STEREO, ctx);
    if (!stream.handle()) {
        ctx.fail(inputFailureReason(BASS_ErrorGetCode()));
        return RowOutcome::Error;
    }

    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(stream.handle(), &info) || info.chans == 0) {
        ctx.fail(inputFailureReason(BASS_ErrorGetCode()));
        return RowOutcome::Error;
    }
    float attribRate = 0.0f;
    const quint32 rate = BASS_ChannelGetAttribute(stream.handle(), BASS_ATTRIB_FREQ, &attribRate)
                             && attribRate > 0.0f
                         ? static_cast<quint32>(std::lround(attribRate))
                         : info.freq;
    // Should a back-end ignore the downmix request, the header carries the true channel count
    // rather than a capped one that would not match the data.
    const quint32 chans = info.chans;
    const quint32 bits = 16; // the engine always delivers 16-bit samples

    if (outFile.isEmpty())
        return RowOutcome::Error;
    QFile file(outFile);
    // Unbuffered, so a full disk shows at the write that hits it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        ctx.fail(outputFailureReason(file.errorString()));
        return RowOutcome::Error;
    }
    // Both sizes 0 until the end.
    const auto header = engine::pcmWavHeader(rate, chans, bits, 0, 0);
    const char* h = reinterpret_cast<const char*>(header.data());
    if (!writeAll(file, h, 12) || !writeAll(file, h + 12, 24) || !writeAll(file, h + 36, 8)) {
        ctx.fail(outputFailureReason(file.errorString()));
        return RowOutcome::Error;
    }

    std::vector<char> buffer(kBlockBytes);
    quint64 written = 0;
    RowOutcome outcome = RowOutcome::Complete;
    for (;;) {
        if (BASS_ChannelIsActive(stream.handle()) == BASS_ACTIVE_STOPPED) {
            outcome = RowOutcome::Complete;
            break;
        }
        const DWORD n = BASS_ChannelGetData(stream.handle(), buffer.data(), kBlockBytes);
        if (n == kReadFailed && BASS_ErrorGetCode() == BASS_ERROR_ENDED) {
            outcome = RowOutcome::Complete; // the end showed through the read, not the check
            break;
        }
        if (n == 0 || n == kReadFailed) {
            ctx.fail(inputFailureReason(BASS_ErrorGetCode()));
            return RowOutcome::Error;
        }
        if (written + n > kMaxDataBytes) {
            // The size fields cannot describe it.
            ctx.fail(outputFailureReason(QString::fromLocal8Bit(std::strerror(EFBIG))));
            return RowOutcome::Error;
        }
        if (!writeAll(file, buffer.data(), n)) {
            ctx.fail(outputFailureReason(file.errorString()));
            return RowOutcome::Error;
        }
        written += n;
        reportProgress(stream.handle(), ctx, false);
        if (ctx.stopped()) {
            outcome = RowOutcome::Cancelled;
            break;
        }
    }
    stream.release();

    // The sizes are those of the bytes actually written, which equal the final position.
    const auto sized = engine::pcmWavHeader(rate, chans, bits, static_cast<quint32>(written + 36),
                                            static_cast<quint32>(written));
    const char* s = reinterpret_cast<const char*>(sized.data());
    if (file.seek(engine::kWavRiffSizeAt))
        writeAll(file, s + engine::kWavRiffSizeAt, 4);
    if (file.seek(engine::kWavDataSizeAt))
        writeAll(file, s + engine::kWavDataSizeAt, 4);
    file.close();
    return outcome;
}

} // namespace sw::convert

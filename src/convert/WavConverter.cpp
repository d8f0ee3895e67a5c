// WAV output: a 44-byte PCM header with zero sizes, the decoded blocks, then the sizes patched.
#include "convert/ConvertSteps.h"
#include "convert/ConverterApi.h"

#include <QFile>
#include <array>
#include <cmath>
#include <vector>

namespace sw::convert {

namespace {

constexpr DWORD kBlockBytes = 20000;
constexpr DWORD kReadFailed = static_cast<DWORD>(-1);
// The RIFF size field holds the data size plus 36, so this is the most data a header describes.
constexpr quint64 kMaxDataBytes = 0xFFFFFFFFull - 36;

void putLe16(std::array<char, 44>& h, int at, quint32 v)
{
    h[at] = static_cast<char>(v & 0xFF);
    h[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void putLe32(char* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::array<char, 44> wavHeader(quint32 rate, quint32 chans, quint32 bits)
{
    std::array<char, 44> h{};
    const quint32 align = static_cast<quint32>(std::lround(chans * bits / 8.0));
    std::copy_n("RIFF", 4, h.begin());
    std::copy_n("WAVEfmt ", 8, h.begin() + 8);
    putLe32(h.data() + 16, 16);
    putLe16(h, 20, 1);
    putLe16(h, 22, chans);
    putLe32(h.data() + 24, rate);
    putLe32(h.data() + 28, align * rate);
    putLe16(h, 32, align);
    putLe16(h, 34, bits);
    std::copy_n("data", 4, h.begin() + 36);
    return h; // both sizes 0 until the end
}

bool writeAll(QFile& file, const char* data, qint64 size)
{
    return file.write(data, size) == size;
}

} // namespace

RowOutcome ConvertToWAV(const QString& origfile, const QString& outFile, JobContext& ctx)
{
    // More than two channels are mixed down to stereo, so the header (which names at most two
    // channels) always describes the data that follows it.
    ConvertStream stream(origfile, BASS_SW_DOWNMIX_STEREO);
    if (!stream.handle())
        return RowOutcome::Error;

    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(stream.handle(), &info) || info.chans == 0)
        return RowOutcome::Error;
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
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return RowOutcome::Error;
    const auto header = wavHeader(rate, chans, bits);
    if (!writeAll(file, header.data(), 12) || !writeAll(file, header.data() + 12, 24)
        || !writeAll(file, header.data() + 36, 8))
        return RowOutcome::Error;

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
        if (n == 0 || n == kReadFailed)
            return RowOutcome::Error;
        if (written + n > kMaxDataBytes)
            return RowOutcome::Error; // the size fields cannot describe it
        if (!writeAll(file, buffer.data(), n))
            return RowOutcome::Error;
        written += n;
        reportProgress(stream.handle(), ctx, false);
        if (ctx.stopped()) {
            outcome = RowOutcome::Cancelled;
            break;
        }
    }
    stream.release();

    // The sizes are those of the bytes actually written, which equal the final position.
    std::array<char, 4> size{};
    putLe32(size.data(), static_cast<quint32>(written + 36));
    if (file.seek(4))
        writeAll(file, size.data(), 4);
    putLe32(size.data(), static_cast<quint32>(written));
    if (file.seek(40))
        writeAll(file, size.data(), 4);
    file.close();
    return outcome;
}

} // namespace sw::convert

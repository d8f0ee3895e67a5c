// WAV output: a 44-byte PCM header with zero sizes, the decoded blocks, then the sizes patched.
#include "convert/ConvertSteps.h"
#include "convert/Sink.h"
#include "engine/WavHeader.h"

#include <QFile>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace sw::convert {

namespace {

// The RIFF size field holds the data size plus 36, so this is the most data a header describes.
constexpr quint64 kMaxDataBytes = 0xFFFFFFFFull - 36;

bool writeAll(QFile& file, const char* data, qint64 size)
{
    return file.write(data, size) == size;
}

class WavSink final : public Sink {
public:
    // More than two channels are mixed down to stereo, so the header (which names at most two
    // channels) always describes the data that follows it.
    DWORD streamFlags() const override { return BASS_SW_DOWNMIX_STEREO; }
    DWORD blockBytes() const override { return 20000; }
    // A stream of unknown length still makes a whole file; only its progress goes unshown.
    bool needsLength() const override { return false; }

    bool open(const SinkInput& input, ConversionResult& result) override
    {
        if (input.info.chans == 0) {
            result.fail(inputFailureReason(BASS_ErrorGetCode()));
            return false;
        }
        float attribRate = 0.0f;
        rate_ = !input.reshaped && BASS_ChannelGetAttribute(input.stream, BASS_ATTRIB_FREQ, &attribRate) && attribRate > 0.0f
                    ? static_cast<quint32>(std::lround(attribRate))
                    : input.info.freq;
        // Should a back-end ignore the downmix request, the header carries the true channel count
        // rather than a capped one that would not match the data.
        chans_ = input.info.chans;
        file_.setFileName(input.outFile);
        // Unbuffered, so a full disk shows at the write that hits it.
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
            result.fail(outputFailureReason(file_.errorString()));
            return false;
        }
        // Both sizes 0 until the end.
        const auto header = engine::pcmWavHeader(rate_, chans_, kBits, 0, 0);
        const char* h = reinterpret_cast<const char*>(header.data());
        if (!writeAll(file_, h, 12) || !writeAll(file_, h + 12, 24) || !writeAll(file_, h + 36, 8)) {
            result.fail(outputFailureReason(file_.errorString()));
            return false;
        }
        return true;
    }

    bool write(const void* data, DWORD bytes, ConversionResult& result) override
    {
        if (written_ + bytes > kMaxDataBytes) {
            // The size fields cannot describe it.
            result.fail(outputFailureReason(QString::fromLocal8Bit(std::strerror(EFBIG))));
            return false;
        }
        if (!writeAll(file_, static_cast<const char*>(data), bytes)) {
            result.fail(outputFailureReason(file_.errorString()));
            return false;
        }
        written_ += bytes;
        return true;
    }

    unsigned keptBits() const override { return kBits; }
    void describe(OutputShape& shape) const override { shape.bits = kBits; }

    RowOutcome close(RowOutcome outcome, const PumpEnd& end, ConversionResult&) override
    {
        if (end.cause == PumpEnd::Cause::Ended || end.cause == PumpEnd::Cause::Stopped) {
            // The sizes are those of the bytes actually written, which equal the final position.
            const auto sized = engine::pcmWavHeader(rate_, chans_, kBits, static_cast<quint32>(written_ + 36),
                                                    static_cast<quint32>(written_));
            const char* s = reinterpret_cast<const char*>(sized.data());
            if (file_.seek(engine::kWavRiffSizeAt))
                writeAll(file_, s + engine::kWavRiffSizeAt, 4);
            if (file_.seek(engine::kWavDataSizeAt))
                writeAll(file_, s + engine::kWavDataSizeAt, 4);
        }
        file_.close();
        return outcome;
    }

private:
    static constexpr quint32 kBits = 16;  // the engine always delivers 16-bit samples here
    QFile file_;
    quint32 rate_ = 0;
    quint32 chans_ = 0;
    quint64 written_ = 0;
};

std::unique_ptr<Sink> makeWavSink(const settings::OutputOptions&)
{
    return std::make_unique<WavSink>();
}

const SinkMaker kWav{"wav", makeWavSink, tags::Container::Wav};
const SinkRegistration kRegistered(kWav);

} // namespace

} // namespace sw::convert

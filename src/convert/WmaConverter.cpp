// WMA output: every decoded block goes to the WMA encoder, with the panel's tags ahead of the audio.
#include "convert/ConvertSteps.h"
#include "convert/ConverterApi.h"
#include "convert/WmaBitrate.h"

#include <QFileInfo>
#include <vector>

namespace sw::convert {

namespace {

// A whole number of 16-bit frames for either channel count: 10000 mono or 5000 stereo.
constexpr DWORD kBlockBytes = 20000;
constexpr DWORD kReadFailed = static_cast<DWORD>(-1);

// Closes the encoder on every way out, so a partial file is always finished and closed.
class ScopedWmaEncoder {
public:
    explicit ScopedWmaEncoder(HWMENCODE h) : handle_(h) {}
    ~ScopedWmaEncoder() { close(); }
    ScopedWmaEncoder(const ScopedWmaEncoder&) = delete;
    ScopedWmaEncoder& operator=(const ScopedWmaEncoder&) = delete;
    HWMENCODE handle() const { return handle_; }
    // Clears the handle, so the destructor does nothing after an explicit call and a second call
    // returns true. Call it directly where the result matters, as the destructor drops it.
    bool close()
    {
        if (!handle_)
            return true;
        const bool ok = BASS_WMA_EncodeClose(handle_);
        handle_ = 0;
        return ok;
    }

private:
    HWMENCODE handle_;
};

} // namespace

// The order is fixed: entry i names the tag that takes options.txtWMATags[i].
const std::array<QString, 8>& wmaTagNames()
{
    static const std::array<QString, 8> names = [] {
        const QStringList list = QStringLiteral(
            "Title,Author,WM/AlbumTitle,Description,Rating,Copyright,WM/Genre,WM/Year").split(QLatin1Char(','));
        std::array<QString, 8> a;
        for (int i = 0; i < 8; ++i)
            a[i] = list.at(i);
        return a;
    }();
    return names;
}

RowOutcome ConvertToWMA(const QString& origfile, const QString& outFile,
                        const settings::OutputOptions& options, JobContext& ctx)
{
    // Set before the stream is opened, so that it already applies to this input.
    BASS_SetConfig(BASS_CONFIG_WMA_BASSFILE, 1);
    // The WMA encoder takes at most two channels, so larger inputs are mixed down first.
    ConvertStream stream(origfile, BASS_SW_DOWNMIX_STEREO, ctx);
    if (!stream.handle()) {
        ctx.fail(inputFailureReason(BASS_ErrorGetCode()));
        return RowOutcome::Error;
    }

    BASS_CHANNELINFO info;
    if (!BASS_ChannelGetInfo(stream.handle(), &info)) {
        ctx.fail(inputFailureReason(BASS_ErrorGetCode()));
        return RowOutcome::Error;
    }
    // Gives bits per second. With 192, 128, 96 and 64 Kbps offered, slider 75 picks the third from
    // the bottom, 128000, and slider 0 the lowest, 64000. Zero or less means no usable rate, and
    // the row ends before an output is opened.
    const int bitrate = GetWMABitRateFromQuality(static_cast<int>(info.freq), static_cast<int>(info.chans),
                                                 options.sliderWMA);
    if (bitrate <= 0 || outFile.isEmpty())
        return RowOutcome::Error;

    const QByteArray path = QFileInfo(outFile).absoluteFilePath().toUtf8();
    // Declared after the stream, so on an early return the encoder is closed before the stream is
    // destroyed.
    ScopedWmaEncoder encoder(BASS_WMA_EncodeOpenFile(info.freq, info.chans, BASS_WMA_ENCODE_STANDARD,
                                                     static_cast<DWORD>(bitrate), path.constData()));
    if (!encoder.handle()) {
        ctx.fail(encoderFailureReason({}, BASS_ErrorGetCode()));
        return RowOutcome::Error;
    }

    // Tags go in before the first block is written; empty texts are skipped.
    if (options.chkWMAFileTags) {
        for (std::size_t i = 0; i < wmaTagNames().size(); ++i) {
            const QString& text = options.txtWMATags[i];
            if (!text.isEmpty())
                BASS_WMA_EncodeSetTag(encoder.handle(), wmaTagNames()[i].toUtf8().constData(),
                                      text.toUtf8().constData(), 0);
        }
    }
    BASS_WMA_EncodeSetTag(encoder.handle(), "", "", 0);

    std::vector<char> buffer(kBlockBytes);
    RowOutcome outcome = RowOutcome::Complete;
    for (;;) {
        if (BASS_ChannelIsActive(stream.handle()) == BASS_ACTIVE_STOPPED) {
            outcome = RowOutcome::Complete;
            break;
        }
        const DWORD n = BASS_ChannelGetData(stream.handle(), buffer.data(), kBlockBytes);
        // The stream can run out between the activity check and the read, which is a normal end
        // and not a failure.
        if (n == kReadFailed && BASS_ErrorGetCode() == BASS_ERROR_ENDED) {
            outcome = RowOutcome::Complete;
            break;
        }
        // An empty read counts as a failure too, which also keeps the loop from spinning without
        // progress. The encoder's destructor closes the partial file.
        if (n == 0 || n == kReadFailed) {
            ctx.fail(inputFailureReason(BASS_ErrorGetCode()));
            return RowOutcome::Error;
        }
        // Leaves by break, so the close below still runs; as the outcome is already Error, a
        // failing close can't replace the reason given here.
        if (!BASS_WMA_EncodeWrite(encoder.handle(), buffer.data(), n)) {
            ctx.fail(encoderFailureReason({}, BASS_ErrorGetCode()));
            outcome = RowOutcome::Error;
            break;
        }
        if (reportProgress(stream.handle(), ctx, true) == ProgressStep::Failed)
            return RowOutcome::Error;
        // Checked after the write, so the block in hand is kept and the shortened file is closed
        // like a full one.
        if (ctx.stopped()) {
            outcome = RowOutcome::Cancelled;
            break;
        }
    }
    // A file that cannot be finished (for example on a full disk) is not a success.
    if (!encoder.close() && outcome == RowOutcome::Complete) {
        // No engine call comes between the close and this one, so the code read is the close's
        // own.
        ctx.fail(encoderFailureReason({}, BASS_ErrorGetCode()));
        outcome = RowOutcome::Error;
    }
    return outcome;
}

} // namespace sw::convert

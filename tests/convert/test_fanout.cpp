// One decode feeding several outputs: each output gets what its own conversion would have made,
// a sink that fails ends only its own output, and Stop ends every output.
#include "ConverterFixture.h"
#include "convert/Loudness.h"
#include "convert/Pump.h"

#include <QFileInfo>

using convtest::Job;
using sw::convert::ConversionResult;
using sw::convert::FormatOutput;
using sw::convert::RowOutcome;

namespace {

// Feeds one decoded input to several sinks at once and checks that the outputs do not influence
// each other. Most tests go through convertFileToMany with format indexes and paths, while the
// failure test hands its own sinks to pumpAll. Results come back in the order of the outputs, so
// the tests address them by position. Progress belongs to the shared decode and is collected in
// one Job for all outputs.
class FanOutTest : public convtest::ConverterTest {
protected:
    // An unknown id is recorded as a test failure but does not stop the test; the caller then gets
    // -1 as the index.
    static int formatIndex(const char* id)
    {
        const sw::settings::OutputFormat* format = sw::settings::formatById(QString::fromLatin1(id));
        EXPECT_NE(format, nullptr) << id;
        return format ? format->index : -1;
    }
    // The WAV file's audio bytes (after its 44-byte header).
    static QByteArray wavData(const QString& path) { return convtest::readAll(path).mid(44); }
};

TEST_F(FanOutTest, EveryOutputGetsWhatItsOwnConversionMakes)
{
    // 16-bit stereo and 6-channel sources: the WAV sink asks for 16-bit stereo, FLAC and Opus for
    // 32-bit samples of every channel, so the stream is opened wide and the WAV output is lowered
    // on its way: from stereo it holds exactly what a conversion to WAV alone writes; from six
    // channels it is mixed down to as many stereo frames (the BS.775 downmix of a channel ceiling).
    struct Case {
        int chans;
        int rate;
        double seconds;
    };
    for (const Case& c : {Case{2, 44100, 1.3}, Case{6, 48000, 0.9}}) {
        SCOPED_TRACE(c.chans);
        const QString in = makeInput(QStringLiteral("in%1.flac").arg(c.chans), c.rate, c.chans, c.seconds);
        Job alone;
        const QString solo = dir.filePath(QStringLiteral("solo%1.wav").arg(c.chans));
        // The conversion to WAV alone is the yardstick for the WAV output of the fan-out below.
        ASSERT_EQ(convtest::convertAs("wav", in, solo, {}, alone.ctx).outcome, RowOutcome::Complete);

        const std::vector<FormatOutput> outputs{
            {formatIndex("flac"), dir.filePath(QStringLiteral("out%1.flac").arg(c.chans))},
            {formatIndex("wav"), dir.filePath(QStringLiteral("out%1.wav").arg(c.chans))},
            {formatIndex("opus"), dir.filePath(QStringLiteral("out%1.opus").arg(c.chans))},
        };
        Job job;
        const std::vector<ConversionResult> results = sw::convert::convertFileToMany(in, outputs, {}, job.ctx);
        ASSERT_EQ(results.size(), 3u);
        // Frames, not single channel samples: 44100 * 1.3 = 57330 and 48000 * 0.9 = 43200.
        // Rounding is needed because 1.3 and 0.9 have no exact binary form.
        const auto expected = static_cast<quint64>(std::llround(c.rate * c.seconds));
        for (size_t i = 0; i < results.size(); ++i) {
            SCOPED_TRACE(outputs[i].outFile.toStdString());
            ASSERT_EQ(results[i].outcome, RowOutcome::Complete) << results[i].reason.toStdString();
            // All three outputs report the same count at the input's rate, whatever channel count
            // or codec they end with.
            EXPECT_EQ(results[i].samplesDelivered, expected);
            ASSERT_TRUE(results[i].decode.has_value());
            EXPECT_GT(QFileInfo(outputs[i].outFile).size(), 0);
        }
        // The shape belongs to each output: FLAC keeps the source's channels, while WAV reports
        // the two it was lowered to.
        EXPECT_EQ(results[0].shape.chans, unsigned(c.chans));
        EXPECT_EQ(results[1].shape.chans, 2u);
        if (c.chans == 2) {
            EXPECT_EQ(wavData(outputs[1].outFile), wavData(solo));
        } else {
            // For six channels only the length is compared with the solo file, not the mixed
            // samples.
            EXPECT_EQ(wavData(outputs[1].outFile).size(), wavData(solo).size());
        }
        // Four bytes per stereo frame of 16-bit samples, so the 1.3 s case must hold 57330 * 4 =
        // 229320 bytes.
        EXPECT_EQ(quint64(wavData(outputs[1].outFile).size()), expected * 4);
        // The FLAC output decodes to exactly the input's samples.
        HSTREAM check = sw::engine::CreateFileStream(outputs[0].outFile, BASS_STREAM_DECODE);
        ASSERT_NE(check, 0u);
        BASS_CHANNELINFO info;
        ASSERT_TRUE(BASS_ChannelGetInfo(check, &info));
        EXPECT_EQ(info.chans, DWORD(c.chans));
        const QWORD bytes = BASS_ChannelGetLength(check, BASS_POS_BYTE);
        // BASS gives the length in decoded bytes, so it is divided by the frame size. A stereo
        // 16-bit stream has 4-byte frames: 229320 / 4 = 57330. With 32-bit samples the divisor
        // doubles along with the length.
        EXPECT_EQ(bytes / (info.chans * ((info.flags & BASS_SW_SAMPLE_32BIT) ? 4 : 2)), expected);
        BASS_StreamFree(check);
    }
}

// A sink that takes a few blocks and then refuses, as a full disk would.
class RefusingSink final : public sw::convert::Sink {
public:
    // Asks for 32-bit samples, unlike the 16-bit WAV sink it runs beside.
    DWORD streamFlags() const override { return BASS_SW_SAMPLE_32BIT; }
    DWORD blockBytes() const override { return 4096; }
    bool open(const sw::convert::SinkInput&, ConversionResult&) override { return true; }
    bool write(const void*, DWORD, ConversionResult& result) override
    {
        // The refused block is counted too: blocks 1 and 2 are accepted, and block 3 sets the
        // reason and returns false.
        if (++blocks < 3)
            return true;
        result.fail(QStringLiteral("refused"));
        return false;
    }
    // Keeps the cause it is closed with and hands the outcome back unchanged, so the Error seen in
    // the test does not originate here.
    RowOutcome close(RowOutcome outcome, const sw::convert::PumpEnd& end, ConversionResult&) override
    {
        closedWith = end.cause;
        return outcome;
    }
    int blocks = 0;
    // Starts as Ended, so finding WriteFailed later proves that close() was called with that
    // cause.
    sw::convert::PumpEnd::Cause closedWith = sw::convert::PumpEnd::Cause::Ended;
};

// Builds the sink registered for a format and passes its ownership to the caller. The id must be a
// known one, since the format is used without a check.
std::unique_ptr<sw::convert::Sink> sinkOf(const char* id)
{
    const sw::settings::OutputFormat* format = sw::settings::formatById(QString::fromLatin1(id));
    sw::settings::OutputOptions options;
    options.optFileFormat = format->index;
    return sw::convert::sinkMakerFor(*format)->make(options);
}

TEST_F(FanOutTest, ASinkThatFailsEndsOnlyItsOwnOutput)
{
    const QString in = makeInput("in.flac", 44100, 2, 1.0);
    const std::unique_ptr<sw::convert::Sink> flac = sinkOf("flac");
    const std::unique_ptr<sw::convert::Sink> wav = sinkOf("wav");
    // Sits between the two real sinks in the list, so outputs before and after the failing one are
    // both seen to go on.
    RefusingSink refusing;
    Job job;
    // pumpAll gets plain pointers; the sinks stay owned by this test and must live until the call
    // returns.
    const std::vector<ConversionResult> results = sw::convert::pumpAll(
        in, {{flac.get(), dir.filePath("a.flac")}, {&refusing, dir.filePath("b")}, {wav.get(), dir.filePath("c.wav")}},
        job.ctx);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[1].outcome, RowOutcome::Error);
    EXPECT_EQ(results[1].reason, QStringLiteral("refused"));
    EXPECT_EQ(refusing.closedWith, sw::convert::PumpEnd::Cause::WriteFailed);
    // Exactly three means no further block was offered after the refusal, although one second of
    // audio holds far more than three blocks.
    EXPECT_EQ(refusing.blocks, 3);
    for (size_t i : {size_t(0), size_t(2)}) {
        EXPECT_EQ(results[i].outcome, RowOutcome::Complete) << results[i].reason.toStdString();
        EXPECT_EQ(results[i].samplesDelivered, 44100u);
    }
    EXPECT_EQ(quint64(wavData(dir.filePath("c.wav")).size()), 44100u * 4);
}

TEST_F(FanOutTest, StopEndsEveryOutputCancelled)
{
    const QString in = makeInput("in.flac", 44100, 2, 3.0);
    const std::vector<FormatOutput> outputs{{formatIndex("flac"), dir.filePath("s.flac")},
                                            {formatIndex("wav"), dir.filePath("s.wav")}};
    Job job;
    job.stopAfterFirst = true;
    const std::vector<ConversionResult> results = sw::convert::convertFileToMany(in, outputs, {}, job.ctx);
    ASSERT_EQ(results.size(), 2u);
    for (const ConversionResult& r : results) {
        EXPECT_EQ(r.outcome, RowOutcome::Cancelled);
        // Less than the 132300 frames of the full three seconds.
        EXPECT_LT(r.samplesDelivered, 3u * 44100);
    }
    // One report for two outputs: progress counts blocks of the shared decode, not writes per
    // sink.
    EXPECT_EQ(job.progress.size(), 1u);
}

TEST_F(FanOutTest, LoudnessIsMeasuredPerOutput)
{
    const QString in = makeInput("in.flac", 44100, 2, 1.0);
    sw::settings::OutputOptions options;
    // Switches on the loudness measurement that the checks below rely on.
    options.cmbReplayGain = 1;
    const std::vector<FormatOutput> outputs{{formatIndex("flac"), dir.filePath("l.flac")},
                                            {formatIndex("wav"), dir.filePath("l.wav")}};
    Job job;
    const std::vector<ConversionResult> results = sw::convert::convertFileToMany(in, outputs, options, job.ctx);
    ASSERT_EQ(results.size(), 2u);
    // Both pointers have to be set before they are followed below.
    ASSERT_TRUE(results[0].loudness && results[1].loudness);
    // Separate objects, so one output's measurement cannot add to the other's.
    EXPECT_NE(results[0].loudness.get(), results[1].loudness.get());
    ASSERT_TRUE(results[0].loudness->measured() && results[1].loudness->measured());
    // The two outputs may receive different sample formats, so the values need only agree closely,
    // not exactly.
    EXPECT_NEAR(results[0].loudness->lufs(), results[1].loudness->lufs(), 0.05);
}

} // namespace

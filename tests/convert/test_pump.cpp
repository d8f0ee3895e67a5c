// The one conversion loop: every output format finds its sink through its registry entry, the
// sample counter sees every decoded block, and a sink's refusal ends the row with its reason.
#include "ConverterFixture.h"
#include "convert/ConvertSteps.h"
#include "convert/Pump.h"

using convtest::Job;
using sw::convert::ConversionResult;
using sw::convert::RowOutcome;

namespace {

class PumpTest : public convtest::ConverterTest {};

TEST_F(PumpTest, EveryFormatHasASinkAndATagContainer)
{
    for (const sw::settings::OutputFormat& format : sw::settings::outputFormats()) {
        SCOPED_TRACE(format.id);
        EXPECT_NE(sw::convert::sinkMakerFor(format), nullptr);
        if (const sw::convert::SinkMaker* maker = sw::convert::sinkMakerFor(format)) {
            EXPECT_STREQ(maker->formatId, format.id);
            EXPECT_NE(maker->make(sw::settings::OutputOptions{}), nullptr);
        }
    }
}

TEST_F(PumpTest, CountsEverySampleFrameDelivered)
{
    // Odd lengths and rates, so a count in bytes or a lost last block shows.
    struct Case {
        const char* id;
        int rate;
        int chans;
        double seconds;
    };
    for (const Case& c : {Case{"wav", 44100, 2, 1.25}, Case{"flac", 48000, 1, 0.75}, Case{"m4a", 22050, 2, 1.0},
                          Case{"wma", 32000, 2, 0.5}}) {
        SCOPED_TRACE(c.id);
        const QString in = makeInput(QStringLiteral("in-%1.flac").arg(QLatin1String(c.id)), c.rate, c.chans, c.seconds);
        Job job;
        const ConversionResult r =
            convtest::convertAs(c.id, in, dir.filePath(QStringLiteral("out.%1").arg(QLatin1String(c.id))), {}, job.ctx);
        ASSERT_EQ(r.outcome, RowOutcome::Complete) << r.reason.toStdString();
        const auto expected = static_cast<quint64>(std::llround(c.rate * c.seconds));
        EXPECT_EQ(r.samplesDelivered, expected);
        // What was counted is what the damaged-input check holds against the stated length.
        ASSERT_TRUE(r.decode.has_value());
        EXPECT_DOUBLE_EQ(r.decode->deliveredSeconds, double(expected) / c.rate);
        EXPECT_NEAR(r.decode->statedSeconds, c.seconds, 0.01);
    }
}

TEST_F(PumpTest, WavDataIsExactlyTheCountedSamples)
{
    const QString in = makeInput("in.flac", 44100, 2, 0.6);
    const QString out = dir.filePath("out.wav");
    Job job;
    const ConversionResult r = convtest::convertAs("wav", in, out, {}, job.ctx);
    ASSERT_EQ(r.outcome, RowOutcome::Complete);
    const QByteArray wav = convtest::readAll(out);
    EXPECT_EQ(convtest::le32(wav, 40), r.samplesDelivered * 4);
    EXPECT_EQ(quint64(wav.size() - 44), r.samplesDelivered * 4);
}

// A sink that takes a few blocks and then refuses, as a full disk would.
class RefusingSink final : public sw::convert::Sink {
public:
    DWORD streamFlags() const override { return 0; }
    DWORD blockBytes() const override { return 4096; }
    bool open(const sw::convert::SinkInput&, ConversionResult&) override { return true; }
    bool write(const void*, DWORD, ConversionResult& result) override
    {
        if (++blocks < 3)
            return true;
        result.fail(QStringLiteral("refused"));
        return false;
    }
    RowOutcome close(RowOutcome outcome, const sw::convert::PumpEnd& end, ConversionResult&) override
    {
        closedWith = end.cause;
        return outcome;
    }
    int blocks = 0;
    sw::convert::PumpEnd::Cause closedWith = sw::convert::PumpEnd::Cause::Ended;
};

TEST_F(PumpTest, ASinkRefusingABlockEndsTheRowWithItsReasonAndIsClosed)
{
    const QString in = makeInput("in.flac", 44100, 2, 1.0);
    Job job;
    RefusingSink sink;
    const ConversionResult r = sw::convert::pump(in, dir.filePath("x"), sink, job.ctx);
    EXPECT_EQ(r.outcome, RowOutcome::Error);
    EXPECT_EQ(r.reason, QStringLiteral("refused"));
    EXPECT_EQ(sink.blocks, 3);
    EXPECT_EQ(sink.closedWith, sw::convert::PumpEnd::Cause::WriteFailed);
    // The refused block was decoded, so the counter saw it too.
    EXPECT_EQ(r.samplesDelivered, 3u * 4096 / 4);
    EXPECT_EQ(job.progress.size(), 2u);
}

TEST_F(PumpTest, AnUnreadableInputIsTheInputsFault)
{
    Job job;
    RefusingSink sink;
    const ConversionResult r = sw::convert::pump(dir.filePath("gone.flac"), dir.filePath("x"), sink, job.ctx);
    EXPECT_EQ(r.outcome, RowOutcome::Error);
    EXPECT_TRUE(sw::convert::isInputFailureReason(r.reason)) << r.reason.toStdString();
    EXPECT_EQ(sink.blocks, 0);
}

} // namespace

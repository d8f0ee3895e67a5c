// Output ceilings through the real pipeline: rates lowered within their family, bits reduced with
// dither only when reducing, surround and stereo mixed down at the standard levels, and the
// formats' own rate limits; the outputs read back with ffprobe and ffmpeg.
#include "ConverterFixture.h"
#include "convert/Ceilings.h"

#include <QtEndian>
#include <cmath>

using namespace convtest;
using sw::convert::ceiledRate;
using sw::settings::OutputOptions;

namespace {

// Ceiling indexes as the formats panel stores them.
constexpr int kRate44 = 1, kRate48 = 2, kRate96 = 4;
constexpr int kBits16 = 1, kBits24 = 2;

// Interleaved signed 32-bit samples of a file as ffmpeg decodes it.
QByteArray decodeS32(const QString& path)
{
    QByteArray out;
    if (testutil::run("ffmpeg", {"-v", "error", "-i", path, "-f", "s32le", "-"}, &out) != 0)
        return {};
    return out;
}

// The largest absolute sample of each channel of a 16-bit WAV file the WAV sink wrote.
std::vector<double> channelPeaks(const QString& wav)
{
    const QByteArray b = readAll(wav);
    if (b.size() < 44)
        return {};
    const int chans = le16(b, 22);
    std::vector<double> peaks(static_cast<std::size_t>(chans), 0.0);
    const auto* s = reinterpret_cast<const qint16*>(b.constData() + 44);
    const qsizetype n = (b.size() - 44) / 2;
    for (qsizetype i = 0; i < n; ++i)
        peaks[static_cast<std::size_t>(i % chans)] =
            std::max(peaks[static_cast<std::size_t>(i % chans)], std::abs(double(qFromLittleEndian(s[i]))));
    return peaks;
}

} // namespace

TEST(Ceilings, RatesGoDownWithinTheirFamilyAndNeverUp)
{
    struct Case {
        unsigned rate;
        unsigned ceiling;
        unsigned expected;
    };
    const Case cases[] = {
        {96000, 48000, 48000},   {192000, 48000, 48000},  {192000, 96000, 96000},  {88200, 48000, 44100},
        {176400, 48000, 44100},  {176400, 96000, 88200},  {176400, 88200, 88200},  {88200, 44100, 44100},
        {96000, 44100, 44100},   {48000, 44100, 44100},   {64000, 48000, 48000},   {44100, 48000, 44100},
        {22050, 44100, 22050},   {48000, 48000, 48000},   {96000, 0, 96000},       {352800, 192000, 176400},
        {384000, 176400, 96000}, {192000, 88200, 48000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ceiledRate(c.rate, c.ceiling), c.expected) << c.rate << " under " << c.ceiling;
}

class CeilingsConvert : public ConverterTest {
protected:
    // A 1 kHz tone of one second, made by ffmpeg as FLAC (or WAV) at `bits` (16 or 24).
    QString source(const QString& name, int rate, int bits, int chans = 2)
    {
        const QString path = dir.filePath(name);
        QStringList extra{"-ac", QString::number(chans)};
        extra << "-sample_fmt" << (bits > 16 ? "s32" : "s16");
        if (bits > 16)
            extra << "-bits_per_raw_sample" << QString::number(bits);
        EXPECT_TRUE(testutil::makeAudio(
            path, QString("sine=frequency=1000:duration=1:sample_rate=%1").arg(rate), extra));
        return path;
    }
};

TEST_F(CeilingsConvert, EachFormatGetsTheRateBitsAndChannelsItsCeilingsAndLimitsAllow)
{
    struct Case {
        const char* format;
        int rate, bits, chans;     // the source
        int maxRate, maxBits, channels;
        const char* rateOut;       // ffprobe's sample_rate
        const char* sampleFmt;     // ffprobe's sample_fmt; null: not checked (lossy)
        int chansOut;
        sw::convert::OutputShape shape;  // what the row's note tells
    };
    const Case cases[] = {
        {"flac", 96000, 24, 2, kRate48, kBits16, 0, "48000", "s16", 2, {48000, 2, 16, true}},
        {"flac", 88200, 16, 2, kRate48, 0, 0, "44100", "s16", 2, {44100, 2, 16, true}},
        {"flac", 44100, 16, 2, kRate48, 0, 0, "44100", "s16", 2, {44100, 2, 16, true}},
        {"flac", 48000, 16, 2, kRate44, 0, 0, "44100", "s16", 2, {44100, 2, 16, true}},
        {"flac", 176400, 24, 2, kRate96, 0, 0, "88200", "s32", 2, {88200, 2, 24, true}},
        {"flac", 192000, 24, 1, kRate96, kBits24, 0, "96000", "s32", 1, {96000, 1, 24, true}},
        {"flac", 48000, 16, 6, 0, 0, 2, "48000", "s16", 2, {48000, 2, 16, true}},
        {"flac", 96000, 24, 2, 0, 0, 0, "96000", "s32", 2, {96000, 2, 24, false}},
        {"wav", 96000, 16, 2, kRate48, 0, 1, "48000", "s16", 1, {48000, 1, 16, true}},
        // AAC and WMA carry at most 48 kHz without any ceiling; the note says so.
        {"m4a", 96000, 24, 2, 0, 0, 0, "48000", nullptr, 2, {48000, 2, 0, true}},
        {"m4a", 88200, 16, 2, 0, 0, 0, "44100", nullptr, 2, {44100, 2, 0, true}},
        {"m4a", 44100, 16, 2, 0, 0, 0, "44100", nullptr, 2, {44100, 2, 0, false}},
        {"wma", 96000, 16, 2, 0, 0, 0, "48000", nullptr, 2, {48000, 2, 0, true}},
        // Opus is 48 kHz inside whatever it is fed.
        {"opus", 96000, 16, 2, kRate44, 0, 1, "48000", nullptr, 1, {48000, 1, 0, true}},
        {"ogg", 96000, 16, 2, kRate48, 0, 0, "48000", nullptr, 2, {48000, 2, 0, true}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 from %2 Hz/%3 bit/%4 ch").arg(c.format).arg(c.rate).arg(c.bits).arg(c.chans).toStdString());
        const QString in = source(QString("in%1.flac").arg(n), c.rate, c.bits, c.chans);
        const QString out = dir.filePath(QString("out%1.%2").arg(n++).arg(c.format));
        OutputOptions options;
        options.cmbMaxRate = c.maxRate;
        options.cmbMaxBits = c.maxBits;
        options.cmbChannels = c.channels;
        Job job;
        const auto result = convertAs(c.format, in, out, options, job.ctx);
        ASSERT_EQ(result.outcome, sw::convert::RowOutcome::Complete) << result.reason.toStdString();
        EXPECT_EQ(testutil::probe(out, "stream=sample_rate"), c.rateOut);
        EXPECT_EQ(testutil::probe(out, "stream=channels"), QString::number(c.chansOut));
        if (c.sampleFmt) {
            EXPECT_EQ(testutil::probe(out, "stream=sample_fmt"), c.sampleFmt);
        }
        EXPECT_EQ(result.shape.rate, c.shape.rate);
        EXPECT_EQ(result.shape.chans, c.shape.chans);
        EXPECT_EQ(result.shape.bits, c.shape.bits);
        EXPECT_EQ(result.shape.shown, c.shape.shown);
        // The length stays (a resampled output is no shorter or longer than its source).
        EXPECT_NEAR(testutil::probe(out, "stream=duration").toDouble(), 1.0, 0.03);
    }
}

// A tone in one channel of a surround or stereo source ends up in the outputs at the BS.775
// weights (centre and surrounds -3 dB, LFE dropped) or, for mono, at the average.
TEST_F(CeilingsConvert, DownmixPutsEachChannelWhereTheStandardSays)
{
    struct Case {
        const char* layout;
        int toneAt;          // the source channel carrying the tone
        int channels;        // the ceiling
        std::vector<double> weights;  // expected level of each output channel, relative to the tone
    };
    const double k = std::sqrt(0.5);
    const std::vector<Case> cases = {
        {"5.1(side)", 0, 2, {1.0, 0.0}},  // FL
        {"5.1(side)", 1, 2, {0.0, 1.0}},  // FR
        {"5.1(side)", 2, 2, {k, k}},      // FC
        {"5.1(side)", 3, 2, {0.0, 0.0}},  // LFE
        {"5.1(side)", 4, 2, {k, 0.0}},    // SL
        {"5.1(side)", 5, 2, {0.0, k}},    // SR
        {"7.1", 4, 2, {k, 0.0}},          // BL
        {"7.1", 7, 2, {0.0, k}},          // SR
        {"5.1(side)", 0, 1, {0.5}},
        {"5.1(side)", 2, 1, {k}},
        {"stereo", 0, 1, {0.5}},
        {"stereo", 1, 2, {0.0, 1.0}},     // stereo under a stereo ceiling stays as it is
        {"mono", 0, 2, {1.0}},            // never upmixed
    };
    constexpr double kTone = 0.5;  // of full scale
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1, tone in channel %2, ceiling %3").arg(c.layout).arg(c.toneAt).arg(c.channels).toStdString());
        const int chans = c.layout == QString("mono") ? 1 : c.layout == QString("stereo") ? 2
                          : c.layout == QString("7.1") ? 8 : 6;
        QStringList exprs;
        for (int ch = 0; ch < chans; ++ch)
            exprs << (ch == c.toneAt ? QString("%1*sin(2*PI*1000*t)").arg(kTone) : QString("0"));
        const QString in = dir.filePath(QString("mix%1.wav").arg(n));
        ASSERT_TRUE(testutil::makeAudio(
            in, QString("aevalsrc=exprs=%1:channel_layout=%2:sample_rate=48000:duration=1").arg(exprs.join('|'), c.layout),
            {"-c:a", "pcm_s16le"}));
        const QString out = dir.filePath(QString("mix%1-out.wav").arg(n++));
        OutputOptions options;
        options.cmbChannels = c.channels;
        Job job;
        const auto result = convertAs("wav", in, out, options, job.ctx);
        ASSERT_EQ(result.outcome, sw::convert::RowOutcome::Complete) << result.reason.toStdString();
        const std::vector<double> peaks = channelPeaks(out);
        ASSERT_EQ(peaks.size(), c.weights.size());
        for (std::size_t ch = 0; ch < peaks.size(); ++ch)
            EXPECT_NEAR(peaks[ch] / (kTone * 32767.0), c.weights[ch], 0.01) << "output channel " << ch;
    }
}

// Bits are only ever reduced, and then with dither: a source at or under the ceiling comes out
// sample for sample as it went in; a 24-bit tone far below the 16-bit step survives as dither
// noise instead of being truncated to silence.
TEST_F(CeilingsConvert, DitherOnlyWhenBitsAreReduced)
{
    struct Case {
        int bits;
        int maxBits;
    };
    for (const Case c : {Case{16, kBits16}, Case{24, kBits24}, Case{16, kBits24}}) {
        SCOPED_TRACE(QString("%1-bit source, ceiling %2").arg(c.bits).arg(c.maxBits).toStdString());
        const QString in = source(QString("exact%1-%2.flac").arg(c.bits).arg(c.maxBits), 44100, c.bits);
        const QString out = dir.filePath(QString("exact%1-%2-out.flac").arg(c.bits).arg(c.maxBits));
        OutputOptions options;
        options.cmbMaxBits = c.maxBits;
        Job job;
        ASSERT_EQ(convertAs("flac", in, out, options, job.ctx).outcome, sw::convert::RowOutcome::Complete);
        const QByteArray want = decodeS32(in);
        ASSERT_FALSE(want.isEmpty());
        EXPECT_TRUE(decodeS32(out) == want);
    }

    // About 0.07 of a 16-bit step: plain rounding leaves nothing of it. WAV holds 16 bits, so
    // any bit-depth ceiling brings a deeper source down with dither too.
    const QString quiet = dir.filePath("quiet24.flac");
    ASSERT_TRUE(testutil::makeAudio(quiet, "aevalsrc=exprs=0.000002*sin(2*PI*1000*t)|0.000002*sin(2*PI*1000*t):sample_rate=44100:duration=1",
                                    {"-sample_fmt", "s32", "-bits_per_raw_sample", "24"}));
    for (const auto& [format, ceiling] : {std::pair{"flac", kBits16}, std::pair{"wav", kBits16}, std::pair{"wav", kBits24}}) {
        SCOPED_TRACE(QString("%1 under ceiling %2").arg(format).arg(ceiling).toStdString());
        const QString out = dir.filePath(QString("quiet%1.%2").arg(ceiling).arg(format));
        OutputOptions options;
        options.cmbMaxBits = ceiling;
        Job job;
        ASSERT_EQ(convertAs(format, quiet, out, options, job.ctx).outcome, sw::convert::RowOutcome::Complete);
        EXPECT_EQ(testutil::probe(out, "stream=sample_fmt"), "s16");
        const QByteArray pcm = testutil::decodeWithFfmpeg(out);
        ASSERT_GT(pcm.size(), 1000);
        const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
        int nonZero = 0;
        int largest = 0;
        for (qsizetype i = 0; i < pcm.size() / 2; ++i) {
            const int v = std::abs(int(qFromLittleEndian(s[i])));
            nonZero += v != 0;
            largest = std::max(largest, v);
        }
        // Triangular dither spans two steps either way: present throughout, and no louder.
        EXPECT_GT(nonZero, pcm.size() / 2 / 4);
        EXPECT_LE(largest, 2);
    }
}

// Loudness normalisation: the limiter keeps every frame and never lets the true peak past its
// ceiling, and a converted file reaches its target loudness, measured by ffmpeg's ebur128 filter.
#include "ConverterFixture.h"
#include "convert/Leveler.h"
#include "convert/Loudness.h"

#include <QFileInfo>
#include <cmath>
#include <cstring>
#include <numbers>

using namespace convtest;
using sw::convert::Leveler;
using sw::convert::LoudnessMeasure;
using sw::convert::RowOutcome;
using sw::settings::OutputOptions;

namespace {

const double kCeiling = std::pow(10.0, -1.0 / 20.0);  // -1 dBTP

// What ffmpeg's ebur128 filter says of a file: integrated loudness and true peak (linear).
struct Measured {
    double lufs = NAN;
    double truePeak = NAN;
};

Measured ffmpegMeasure(const QString& path)
{
    QByteArray out;
    testutil::run("ffmpeg", {"-hide_banner", "-nostats", "-i", path, "-af",
                             "ebur128=metadata=1:peak=true,ametadata=print:file=/dev/stdout", "-f", "null", "-"},
                  &out);
    Measured m;
    for (const QString& line : QString::fromUtf8(out).split('\n')) {
        if (line.startsWith("lavfi.r128.I="))
            m.lufs = line.section('=', 1).toDouble();
        else if (line.startsWith("lavfi.r128.true_peak="))
            m.truePeak = line.section('=', 1).toDouble();
    }
    return m;
}

// Interleaved PCM of `frames` frames: a tone at a quarter of the rate whose samples fall at
// +-0.707 of its amplitude, so its true peak lies between them, with short louder bursts.
std::vector<double> hardSignal(unsigned chans, unsigned rate, int frames, double amplitude)
{
    std::vector<double> s(size_t(frames) * chans);
    for (int i = 0; i < frames; ++i) {
        const double burst = (i / (rate / 10)) % 3 == 0 ? 1.0 : 0.4;
        for (unsigned c = 0; c < chans; ++c)
            s[size_t(i) * chans + c] = amplitude * burst * std::sin(std::numbers::pi / 2 * i + std::numbers::pi / 4 + c);
    }
    return s;
}

QByteArray toPcm(const std::vector<double>& samples, unsigned sampleBytes)
{
    QByteArray pcm(qsizetype(samples.size() * sampleBytes), '\0');
    for (size_t i = 0; i < samples.size(); ++i) {
        if (sampleBytes == 4) {
            const auto v = std::int32_t(std::lround(samples[i] * 2147483647.0));
            std::memcpy(pcm.data() + i * 4, &v, 4);
        } else {
            const auto v = std::int16_t(std::lround(samples[i] * 32767.0));
            std::memcpy(pcm.data() + i * 2, &v, 2);
        }
    }
    return pcm;
}

// Feeds `pcm` through a leveler in blocks of `block` bytes (cutting frames), drains it.
QByteArray level(Leveler& leveler, const QByteArray& pcm, int block)
{
    QByteArray out;
    for (qsizetype at = 0; at < pcm.size(); at += block) {
        leveler.process(pcm.constData() + at, size_t(std::min<qsizetype>(block, pcm.size() - at)));
        out.append(reinterpret_cast<const char*>(leveler.data()), qsizetype(leveler.size()));
    }
    leveler.drain();
    out.append(reinterpret_cast<const char*>(leveler.data()), qsizetype(leveler.size()));
    return out;
}

} // namespace

TEST(Leveler, KeepsEveryFrameAndTheTruePeakUnderTheCeiling)
{
    struct Case {
        unsigned chans, rate, sampleBytes, bits;
        double amplitude, gainDb;
        int block;  // bytes per call; not a whole number of frames
    };
    const Case cases[] = {
        {2, 44100, 2, 16, 0.5, 12.0, 4097},
        {1, 48000, 2, 16, 0.9, 20.0, 1001},
        {2, 96000, 4, 24, 0.3, 15.0, 30001},
        {6, 48000, 4, 32, 0.7, 6.0, 777},
        {2, 44100, 2, 16, 0.05, 3.0, 65536},  // never reaches the ceiling
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chans << " ch, " << c.rate << " Hz, " << c.sampleBytes * 8 << "-bit, +"
                                        << c.gainDb << " dB");
        const int frames = int(c.rate) * 2 + 333;
        const QByteArray in = toPcm(hardSignal(c.chans, c.rate, frames, c.amplitude), c.sampleBytes);
        Leveler leveler(c.chans, c.rate, c.sampleBytes, c.bits, c.gainDb);
        const QByteArray out = level(leveler, in, c.block);
        ASSERT_EQ(out.size(), in.size());

        LoudnessMeasure meter(c.chans, c.rate, true);
        meter.add(out.constData(), unsigned(out.size()), c.sampleBytes);
        meter.finish();
        const double raised = c.amplitude * std::pow(10.0, c.gainDb / 20.0);
        if (raised > 1.0) {
            EXPECT_LE(meter.peak(), kCeiling);
            EXPECT_GT(meter.peak(), kCeiling * 0.9);  // limited, not crushed
            EXPECT_GT(leveler.largestReductionDb(), 0.0);
        } else {
            // Under the ceiling only the gain acts: the frames come out as the input times it.
            EXPECT_EQ(leveler.largestReductionDb(), 0.0);
            const auto* a = reinterpret_cast<const std::int16_t*>(in.constData());
            const auto* b = reinterpret_cast<const std::int16_t*>(out.constData());
            const double g = std::pow(10.0, c.gainDb / 20.0);
            for (qsizetype i = 0; i < in.size() / 2; i += 97)
                ASSERT_NEAR(b[i], a[i] * g, 2.0) << "sample " << i;
        }
    }
}

class Normalise : public ConverterTest {
protected:
    // Pink noise of `seconds` at `amplitude` with a click every half second, as 16-bit FLAC.
    QString noise(const QString& name, double amplitude, double seconds = 6)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(testutil::makeAudio(
            path,
            QString("anoisesrc=color=pink:duration=%1:amplitude=%2:sample_rate=44100:seed=7").arg(seconds).arg(amplitude),
            {"-ac", "2", "-af", "volume='if(lt(mod(t,0.5),0.003),6,1)':eval=frame", "-sample_fmt", "s16"}));
        return path;
    }
};

TEST_F(Normalise, FilesReachTheTargetWithTheTruePeakUnderMinusOne)
{
    struct Case {
        const char* format;
        double amplitude;
        int target;
    };
    // Quiet noise raised a long way (its clicks need the limiter), loud noise lowered.
    const Case cases[] = {
        {"flac", 0.02, -16},
        {"wav", 0.02, -14},
        {"flac", 0.9, -23},
        {"opus", 0.05, -18},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " at " << c.amplitude << " to " << c.target << " LUFS");
        const QString in = noise(QString("in%1.flac").arg(n), c.amplitude);
        const QString out = dir.filePath(QString("out%1.%2").arg(n++).arg(c.format));
        OutputOptions options;
        options.cmbNormalize = 1;
        options.spnNormalizeLufs = c.target;
        Job job;
        const auto result = convertAs(c.format, in, out, options, job.ctx);
        ASSERT_EQ(result.outcome, RowOutcome::Complete) << result.reason.toStdString();
        ASSERT_TRUE(result.leveling);
        const Measured before = ffmpegMeasure(in);
        const Measured after = ffmpegMeasure(out);
        EXPECT_NEAR(result.leveling->foundLufs, before.lufs, 0.1);
        EXPECT_NEAR(result.leveling->gainDb, c.target - before.lufs, 0.1);
        EXPECT_NEAR(after.lufs, c.target, 0.5);
        // A lossy encoder adds its own overshoot; the limiter's promise is about what it is fed.
        if (QString(c.format) != "opus") {
            EXPECT_LE(after.truePeak, kCeiling + 0.001);
        }
        // Every sample of the source, no more (the limiter's delay is taken back out).
        const QStringList at48k{"-ar", "48000"};
        EXPECT_EQ(testutil::decodeWithFfmpeg(out, at48k).size(), testutil::decodeWithFfmpeg(in, at48k).size());
        // The bar covers the measuring read and then the conversion, and only goes forward.
        ASSERT_FALSE(job.progress.empty());
        EXPECT_TRUE(std::is_sorted(job.progress.begin(), job.progress.end()));
        EXPECT_GT(job.progress.back(), 99.0f);
    }
}

TEST_F(Normalise, SilenceIsLeftAsItIsAndTheAlbumsLoudnessIsUsedWhenKnown)
{
    const QString silent = dir.filePath("silent.flac");
    ASSERT_TRUE(testutil::makeAudio(silent, "anullsrc=sample_rate=44100:channel_layout=stereo", {"-t", "2", "-sample_fmt", "s16"}));
    OutputOptions options;
    options.cmbNormalize = 1;
    Job job;
    auto result = convertAs("flac", silent, dir.filePath("silent-out.flac"), options, job.ctx);
    ASSERT_EQ(result.outcome, RowOutcome::Complete);
    ASSERT_TRUE(result.leveling);
    EXPECT_TRUE(result.leveling->silent());
    EXPECT_EQ(result.leveling->gainDb, 0.0);
    EXPECT_EQ(sw::convert::levelingNote(*result.leveling), "Not normalised: silent, or shorter than 0.4 s");

    // An album's loudness given by the run: the gain is the album's, not the track's own.
    const QString in = noise("track.flac", 0.1);
    Job albumJob;
    albumJob.ctx.levelFrom = -30.0;
    options.spnNormalizeLufs = -20;
    result = convertAs("flac", in, dir.filePath("track-out.flac"), options, albumJob.ctx);
    ASSERT_EQ(result.outcome, RowOutcome::Complete) << result.reason.toStdString();
    EXPECT_DOUBLE_EQ(result.leveling->gainDb, 10.0);
    EXPECT_NEAR(ffmpegMeasure(dir.filePath("track-out.flac")).lufs - ffmpegMeasure(in).lufs, 10.0, 0.5);
}

TEST_F(Normalise, StopWhileMeasuringLeavesNoOutput)
{
    const QString in = noise("long.flac", 0.1, 20);
    const QString out = dir.filePath("long-out.flac");
    OutputOptions options;
    options.cmbNormalize = 1;
    Job job;
    job.stopAfterFirst = true;
    const auto result = convertAs("flac", in, out, options, job.ctx);
    EXPECT_EQ(result.outcome, RowOutcome::Cancelled);
    ASSERT_FALSE(job.progress.empty());
    EXPECT_LT(job.progress.front(), 20.0f);  // it was the measuring read that stopped
    EXPECT_FALSE(QFileInfo::exists(out) && QFileInfo(out).size() > 0);
}

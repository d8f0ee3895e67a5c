// FLAC, Opus and AAC (M4A) end to end: a table of real sources (16-bit stereo FLAC, 24-bit 96 kHz
// WAV, 5.1 and 7.1 FLAC, float WAV, mono 22.05 kHz MP3, the sound of a video), each converted by
// the in-process converters and checked with FFmpeg's own tools: samples, rate, channels, length.
#include "ConverterFixture.h"
#include "convert/ConvertSteps.h"

#include <QMap>
#include <cmath>

using convtest::Job;
using sw::convert::RowOutcome;
using sw::settings::OutputOptions;

namespace {

struct Source {
    const char* name;
    int rate;
    int chans;
    int bits;  // what FLAC keeps: 16 or 24
};

// Made once for the whole suite (the video and the MP3 through their real encoders).
const Source kSources[] = {
    {"stereo16.flac", 44100, 2, 16},
    {"hires24.wav", 96000, 2, 24},
    {"surround51.flac", 48000, 6, 16},
    {"surround71.flac", 44100, 8, 16},
    {"float32.wav", 44100, 2, 24},
    {"mono22k.mp3", 22050, 1, 16},
    {"clip.mp4", 44100, 2, 16},
    {"odd50k.wav", 50000, 2, 16},
};

class NewFormatsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sw::engine::InitEngineForProbing();
        s_dir = new QTemporaryDir;
        const QString d = s_dir->path() + QLatin1Char('/');
        const auto ff = [](const QStringList& args) {
            return testutil::run("ffmpeg", QStringList{"-v", "error", "-y"} + args) == 0;
        };
        const QString tone = QStringLiteral("sine=frequency=440:duration=1:sample_rate=%1");
        // Noise uses every bit of a 24-bit sample, so a dropped bit shows.
        s_made = ff({"-f", "lavfi", "-i", tone.arg(44100), "-ac", "2", "-sample_fmt", "s16", d + "stereo16.flac"})
                 && ff({"-f", "lavfi", "-i", "anoisesrc=d=0.8:r=96000:a=0.7", "-ac", "2", "-c:a", "pcm_s24le",
                        d + "hires24.wav"})
                 && ff({"-f", "lavfi", "-i", tone.arg(48000), "-af", "pan=5.1|c0=c0|c1=0.9*c0|c2=0.8*c0|c3=0.7*c0|c4=0.6*c0|c5=0.5*c0",
                        "-sample_fmt", "s16", d + "surround51.flac"})
                 && ff({"-f", "lavfi", "-i", tone.arg(44100), "-af", "pan=7.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0|c6=c0|c7=c0",
                        "-sample_fmt", "s16", d + "surround71.flac"})
                 && ff({"-f", "lavfi", "-i", tone.arg(44100), "-ac", "2", "-c:a", "pcm_f32le", d + "float32.wav"})
                 && ff({"-f", "lavfi", "-i", tone.arg(22050), "-ac", "1", "-c:a", "libmp3lame", "-b:a", "64k",
                        d + "mono22k.mp3"})
                 && ff({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=1", "-f", "lavfi", "-i",
                        tone.arg(44100), "-ac", "2", "-c:v", "mpeg4", "-c:a", "aac", "-shortest", d + "clip.mp4"})
                 && ff({"-f", "lavfi", "-i", tone.arg(50000), "-ac", "2", "-c:a", "pcm_s16le", d + "odd50k.wav"});
    }
    static void TearDownTestSuite() { delete s_dir; }

    void SetUp() override
    {
        ASSERT_TRUE(s_made) << "fixtures";
        ASSERT_TRUE(out.isValid());
    }

    static QString src(const Source& s) { return s_dir->filePath(QString::fromLatin1(s.name)); }

    // The audio stream as ffprobe sees it, in one run.
    struct Stream {
        QString codec;
        int rate = 0, chans = 0, bits = 0;
    };
    static Stream stream(const QString& path)
    {
        QByteArray text;
        testutil::run("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                  "stream=codec_name,sample_rate,channels,bits_per_raw_sample", "-of",
                                  "default=noprint_wrappers=1", path}, &text);
        Stream s;
        for (const QByteArray& line : text.split('\n')) {
            const QByteArray key = line.left(line.indexOf('=')), value = line.mid(line.indexOf('=') + 1).trimmed();
            if (key == "codec_name")
                s.codec = QString::fromLatin1(value);
            else if (key == "sample_rate")
                s.rate = value.toInt();
            else if (key == "channels")
                s.chans = value.toInt();
            else if (key == "bits_per_raw_sample")
                s.bits = value.toInt();
        }
        return s;
    }
    // The source's decoded length in seconds, measured once.
    static double sourceSeconds(const Source& s)
    {
        static QMap<QString, double> known;
        const QString path = src(s);
        if (!known.contains(path))
            known.insert(path, double(decodedFrames(path)) / s.rate);
        return known.value(path);
    }

    // Sample frames FFmpeg decodes from the file's audio (its own priming and padding removed).
    static qint64 decodedFrames(const QString& path)
    {
        const QByteArray pcm = testutil::decodeWithFfmpeg(path, {"-vn", "-ac", "1"});
        return pcm.size() / 2;
    }
    // Every sample as 32 bits, so 16- and 24-bit files compare exactly.
    static QByteArray samples32(const QString& path)
    {
        QByteArray pcm;
        testutil::run("ffmpeg", {"-v", "error", "-i", path, "-vn", "-f", "s32le", "-"}, &pcm);
        return pcm;
    }

    QString convert(const char* id, const Source& s, const char* ext, const OutputOptions& o = {},
                    RowOutcome expect = RowOutcome::Complete)
    {
        const QString path = out.filePath(QStringLiteral("%1.%2").arg(QString::fromLatin1(s.name), QLatin1String(ext)));
        Job job;
        EXPECT_EQ(convtest::convertAs(id, src(s), path, o, job.ctx).outcome, expect) << s.name;
        EXPECT_FALSE(job.progress.empty()) << s.name;
        return path;
    }

    QTemporaryDir out;
    static QTemporaryDir* s_dir;
    static bool s_made;
};

QTemporaryDir* NewFormatsTest::s_dir = nullptr;
bool NewFormatsTest::s_made = false;

TEST_F(NewFormatsTest, FlacKeepsEverySampleRateChannelAndUpTo24Bits)
{
    for (const Source& s : kSources) {
        SCOPED_TRACE(s.name);
        const QString flac = convert("flac", s, "flac");
        const Stream st = stream(flac);
        EXPECT_EQ(st.codec, "flac");
        EXPECT_EQ(st.rate, s.rate);
        EXPECT_EQ(st.chans, s.chans);
        EXPECT_EQ(st.bits, s.bits);
        EXPECT_EQ(decodedFrames(flac), qRound64(sourceSeconds(s) * s.rate));
        // Lossless sources come back bit for bit (the float one is cut to 24 bits).
        const QString name = QString::fromLatin1(s.name);
        if (name.endsWith(".flac") || name == "hires24.wav" || name == "odd50k.wav") {
            const QByteArray a = samples32(src(s));
            ASSERT_FALSE(a.isEmpty());
            EXPECT_TRUE(samples32(flac) == a) << "samples differ";
        }
    }
}

TEST_F(NewFormatsTest, FlacLevelChangesOnlyTheSize)
{
    const Source& s = kSources[1];
    OutputOptions fast, small;
    fast.sliderFLACLevel = 0;
    small.sliderFLACLevel = 8;
    const QString a = convert("flac", s, "0.flac", fast);
    const QString b = convert("flac", s, "8.flac", small);
    EXPECT_TRUE(samples32(a) == samples32(b));
    EXPECT_LT(QFileInfo(b).size(), QFileInfo(a).size());
}

TEST_F(NewFormatsTest, OpusIs48kHzKeepsTheChannelsAndTheLengthWithinAMillisecond)
{
    for (const Source& s : kSources) {
        SCOPED_TRACE(s.name);
        const QString opus = convert("opus", s, "opus");
        const Stream st = stream(opus);
        EXPECT_EQ(st.codec, "opus");
        EXPECT_EQ(st.rate, 48000);
        EXPECT_EQ(st.chans, s.chans);
        EXPECT_NEAR(decodedFrames(opus) / 48000.0, sourceSeconds(s), 0.001);
    }
}

TEST_F(NewFormatsTest, OpusBitrateAndApplicationReachTheEncoder)
{
    const Source& s = kSources[0];
    OutputOptions low, high;
    low.sliderOpusBitrate = 16;
    low.optOpusMusic = false;
    low.optOpusSpeech = true;
    high.sliderOpusBitrate = 256;
    const qint64 lowSize = QFileInfo(convert("opus", s, "16.opus", low)).size();
    const qint64 highSize = QFileInfo(convert("opus", s, "256.opus", high)).size();
    // 1 s: about 2 KB at 16 Kbps, about 32 KB at 256 Kbps (VBR wanders a little).
    EXPECT_LT(lowSize, 4000);
    EXPECT_GT(highSize, 20000);
}

TEST_F(NewFormatsTest, AacKeepsAllowedRatesMixesDownAbove6ChannelsAndTheLengthWithinAFrame)
{
    for (const Source& s : kSources) {
        SCOPED_TRACE(s.name);
        const QString m4a = convert("m4a", s, "m4a");
        const Stream st = stream(m4a);
        EXPECT_EQ(st.codec, "aac");
        // AAC carries at most 48 kHz (96 kHz plays on few car units and phones): 96 kHz and
        // 50 kHz (no AAC rate) are lowered to 48 kHz; the allowed rates under it stay.
        EXPECT_EQ(st.rate, s.rate > 48000 ? 48000 : s.rate);
        EXPECT_EQ(st.chans, std::min(s.chans, 6));
        ASSERT_GT(st.rate, 0);
        EXPECT_NEAR(double(decodedFrames(m4a)) / st.rate, sourceSeconds(s), 1024.0 / st.rate);
        // An .m4a container, as Apple devices expect it.
        QByteArray brand;
        testutil::run("ffprobe", {"-v", "error", "-show_entries", "format_tags=major_brand", "-of",
                                  "default=noprint_wrappers=1:nokey=1", m4a}, &brand);
        EXPECT_EQ(brand.trimmed(), "M4A");
    }
}

TEST_F(NewFormatsTest, StopLeavesAFinishedPlayableFile)
{
    // Long enough that the first block is far from the end.
    const QString longer = out.filePath("long.wav");
    ASSERT_TRUE(testutil::makeAudio(longer, "sine=frequency=440:duration=3:sample_rate=44100",
                                    {"-ac", "2", "-sample_fmt", "s16"}));
    struct Case {
        const char* id;
        const char* ext;
        const char* codec;
    };
    for (const Case& c : {Case{"flac", "flac", "flac"}, Case{"opus", "opus", "opus"}, Case{"m4a", "m4a", "aac"}}) {
        SCOPED_TRACE(c.ext);
        const QString path = out.filePath(QStringLiteral("stopped.%1").arg(QLatin1String(c.ext)));
        Job job;
        job.stopAfterFirst = true;
        ASSERT_EQ(convtest::convertAs(c.id, longer, path, {}, job.ctx).outcome, RowOutcome::Cancelled);
        EXPECT_EQ(job.progress.size(), 1u);
        EXPECT_EQ(testutil::probe(path, "stream=codec_name"), c.codec);
        // Decodes to its end without a complaint (-xerror: any decoding error fails ffmpeg), and
        // holds what was written before the stop. Run through fork+exec, not QProcess, whose
        // vfork start hides this thread's locks from ThreadSanitizer afterwards.
        EXPECT_EQ(testutil::run("ffmpeg", {"-v", "error", "-xerror", "-i", path, "-f", "null", "-"}), 0);
        const double s = double(decodedFrames(path)) / stream(path).rate;
        EXPECT_GT(s, 0.2);
        EXPECT_LT(s, 1.0);
    }
}

TEST_F(NewFormatsTest, FailuresEndInError)
{
    // Every failure names its cause: the input, or the encoder that could not write its file.
    for (const char* id : {"flac", "opus", "m4a"}) {
        SCOPED_TRACE(id);
        Job job;
        const auto gone = convtest::convertAs(id, out.filePath("gone.flac"), out.filePath("x.out"), {}, job.ctx);
        EXPECT_EQ(gone.outcome, RowOutcome::Error);
        EXPECT_TRUE(sw::convert::isInputFailureReason(gone.reason)) << gone.reason.toStdString();
        for (const QString& target : {out.filePath("missing/x.out"), QStringLiteral("/dev/full")}) {
            const auto failed = convtest::convertAs(id, src(kSources[0]), target, {}, job.ctx);
            EXPECT_EQ(failed.outcome, RowOutcome::Error) << target.toStdString();
            EXPECT_FALSE(failed.reason.isEmpty()) << target.toStdString();
            EXPECT_FALSE(sw::convert::isInputFailureReason(failed.reason)) << failed.reason.toStdString();
        }
        EXPECT_EQ(convtest::convertAs(id, src(kSources[0]), QString(), {}, job.ctx).outcome, RowOutcome::Error);
    }
}

} // namespace

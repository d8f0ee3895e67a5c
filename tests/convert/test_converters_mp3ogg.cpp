// MP3 and Ogg Vorbis conversion through the real lame and oggenc, and the error log.
#include "ConverterFixture.h"
#include "convert/ErrorLog.h"

#include <QDir>
#include <QFileInfo>

using convtest::Job;
using sw::convert::RowOutcome;
using sw::settings::OutputOptions;

namespace {

// Runs whole conversions through the encoder programs and checks the finished file, the reported
// outcome and what reaches the error log. Each test makes an input, converts it with options that
// pick lame (2) or oggenc (3), and probes the result. Failures are staged by hiding the encoders,
// replacing them with small shell scripts or writing to a full device. The fixture redirects the
// program folder, the user data folder and the encoder search through process-wide settings, so
// its clean-up must run before another test relies on them.
OutputOptions options(int format)
{
    OutputOptions o;
    o.optFileFormat = format;
    return o;
}

// Gives each test its own program folder and user data folder, and puts back the environment that
// tests change. Tests that replace PATH or the encoder search folder leave the undoing to
// TearDown.
class Mp3OggTest : public convtest::ConverterTest {
protected:
    void SetUp() override
    {
        ConverterTest::SetUp();
        // The error log goes beside a program folder of our own.
        programDir = dir.filePath("prog");
        QDir().mkpath(programDir);
        qputenv("SW_PROGRAM_DIR", programDir.toUtf8());
        savedPath = qgetenv("PATH");
        savedXdg = qgetenv("XDG_DATA_HOME");
        // The log falls back to this folder when it can't be written beside the program folder, so
        // a failing conversion doesn't write into the real user's data.
        qputenv("XDG_DATA_HOME", dir.filePath("xdg").toUtf8());
    }
    void TearDown() override
    {
        sw::engine::setEncoderSearchDir("");
        qputenv("PATH", savedPath);
        // qgetenv gives an empty array for an unset variable, so empty is taken to mean unset and
        // the variable is removed rather than set to nothing.
        if (savedXdg.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedXdg);
        qunsetenv("SW_PROGRAM_DIR");
    }
    // The log is a sibling of the program folder, not a file inside it: "prog" gives "prog
    // Errors.log". An empty text is how the tests see that nothing was logged.
    QString logText() const { return QString::fromUtf8(convtest::readAll(programDir + " Errors.log")); }
    void writeScript(const QString& path, const QByteArray& body)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body);
        f.close();
        // A newly created file has no execute permission, and without it the script couldn't be
        // started as an encoder.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }

    QString programDir;
    QByteArray savedPath, savedXdg;
};

} // namespace

TEST_F(Mp3OggTest, OutputsMatchTheInput)
{
    struct Case {
        int format;
        int rate, chans;
        const char* codec;
        const char* outChans;
        // Allowed difference from one second. MP3 stores whole frames of 1152 samples, about 26 ms
        // at 44.1 kHz, so 0.06 s leaves room for a little over two; Vorbis gets half of that.
        double tolerance;
    };
    const Case cases[] = {
        {2, 44100, 2, "mp3", "2", 0.06},
        {3, 44100, 2, "vorbis", "2", 0.03},
        {3, 22050, 1, "vorbis", "1", 0.03},
        {2, 48000, 6, "mp3", "2", 0.06},    // lame gets a stereo downmix
        {3, 48000, 6, "vorbis", "6", 0.03}, // oggenc keeps every channel
    };
    for (const auto& c : cases) {
        // Format, rate and channels together are unique in the table, so no case can pass by
        // probing an earlier case's file.
        const QString tag = QString("%1_%2_%3").arg(c.format).arg(c.rate).arg(c.chans);
        const QString in = makeInput("in " + tag + ".flac", c.rate, c.chans, 1.0);
        // The blank and the accented letter also take a non-ASCII path through to the encoder.
        const QString out = dir.filePath("out é " + tag + (c.format == 2 ? ".mp3" : ".ogg"));
        Job job;
        ASSERT_EQ(sw::convert::convertFile(in, out, options(c.format), job.ctx).outcome, RowOutcome::Complete) << tag.toStdString();
        EXPECT_EQ(testutil::probe(out, "stream=codec_name"), c.codec) << tag.toStdString();
        EXPECT_EQ(testutil::probe(out, "stream=sample_rate"), QString::number(c.rate)) << tag.toStdString();
        EXPECT_EQ(testutil::probe(out, "stream=channels"), c.outChans) << tag.toStdString();
        EXPECT_NEAR(testutil::probe(out, "format=duration").toDouble(), 1.0, c.tolerance) << tag.toStdString();
        // Has to stop the test when no progress came, because back() on an empty container is
        // undefined.
        ASSERT_FALSE(job.progress.empty());
        EXPECT_FLOAT_EQ(job.progress.back(), 100.0f);
    }
    EXPECT_TRUE(logText().isEmpty());
}

TEST_F(Mp3OggTest, EveryOggQualitySliderStepGivesAValidOgg)
{
    const QString in = makeInput("in.flac", 44100, 2, 1.0);
    // The slider's ends and the step oggenc itself has as its lowest.
    for (int quality : {-2, -1, 10}) {
        SCOPED_TRACE(quality);
        OutputOptions o = options(3);
        o.optOGGVBR = true;
        // Steps -2 and -1 both reach oggenc as --quality -1, the lowest value it accepts.
        o.sliderOGG = quality;
        const QString out = dir.filePath(QString("q%1.ogg").arg(quality));
        Job job;
        ASSERT_EQ(sw::convert::convertFile(in, out, o, job.ctx).outcome, RowOutcome::Complete);
        EXPECT_EQ(testutil::probe(out, "stream=codec_name"), "vorbis");
        EXPECT_NEAR(testutil::probe(out, "format=duration").toDouble(), 1.0, 0.03);
        // Decodes the whole file and discards the sound; with -xerror a damaged packet fails the
        // run, which the probed headers alone wouldn't show.
        EXPECT_EQ(testutil::run("ffmpeg", {"-v", "error", "-xerror", "-nostdin", "-i", out, "-f", "null", "-"}), 0);
    }
    EXPECT_TRUE(logText().isEmpty());
}

TEST_F(Mp3OggTest, NamesWithShellCharactersArriveExactly)
{
    const QString in = makeInput("in.flac", 44100, 2, 0.5);
    // The touch commands in the name use a relative path, so a shell started by the conversion
    // would create the marker in the current folder. That is where to look for it.
    const QString marker = QDir::current().filePath("sw-conv-marker");
    // A marker left by an earlier failed run would make this one fail too.
    QFile::remove(marker);
    const QString out = dir.filePath("-a \"quoted\" $(touch sw-conv-marker) `touch sw-conv-marker`;.mp3");
    Job job;
    ASSERT_EQ(sw::convert::convertFile(in, out, options(2), job.ctx).outcome, RowOutcome::Complete);
    EXPECT_TRUE(QFileInfo::exists(out));
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_EQ(testutil::probe(out, "stream=codec_name"), "mp3");
}

TEST_F(Mp3OggTest, StopEndsCancelledWithAFinishedPartialFile)
{
    // Six seconds are about four blocks of audio, so stopping after the first leaves most of the
    // input unread.
    const QString in = makeInput("long.flac", 44100, 2, 6.0);
    const QString out = dir.filePath("partial.ogg");
    Job job;
    job.stopAfterFirst = true;
    ASSERT_EQ(sw::convert::convertFile(in, out, options(3), job.ctx).outcome, RowOutcome::Cancelled);
    EXPECT_EQ(job.progress.size(), 1u);
    const double seconds = testutil::probe(out, "format=duration").toDouble();
    // One block of 262144 bytes is about 1.49 s of 44.1 kHz stereo.
    EXPECT_NEAR(seconds, 262144.0 / 176400.0, 0.05);
    // A stop is the user's choice, not an error, so it leaves no log line.
    EXPECT_TRUE(logText().isEmpty());
}

TEST_F(Mp3OggTest, MissingEncoderIsAnErrorWithALogLine)
{
    const QString in = makeInput("in.flac", 44100, 2, 0.5);
    const QString empty = dir.filePath("empty");
    QDir().mkpath(empty);
    sw::engine::setEncoderSearchDir(empty.toUtf8().constData());
    // PATH is emptied of encoders as well, so that an installed lame can't be picked up that way.
    qputenv("PATH", empty.toUtf8());
    Job job;
    EXPECT_EQ(sw::convert::convertFile(in, dir.filePath("x.mp3"), options(2), job.ctx).outcome, RowOutcome::Error);
    const QString log = logText();
    // Leaves out the time, date and error text at the front, which vary, and checks the input's
    // path and the CR LF ending.
    EXPECT_TRUE(log.contains(" occured when Ravix tried to play/convert: " + in + "\r\n")) << log.toStdString();
}

TEST_F(Mp3OggTest, EncoderThatFailsMidFileIsAnErrorWithItsOutputLogged)
{
    const QString in = makeInput("in.flac", 44100, 2, 4.0);
    const QString encoders = dir.filePath("encoders");
    QDir().mkpath(encoders);
    // Four seconds are 705600 bytes of sound. The script takes about 300000 and quits, so the
    // encoder disappears while there is still data to send. What it prints to standard error must
    // then turn up in the log.
    writeScript(encoders + "/lame", "head -c 300000 >/dev/null\necho 'lame: simulated failure' >&2\nexit 1\n");
    sw::engine::setEncoderSearchDir(encoders.toUtf8().constData());
    Job job;
    EXPECT_EQ(sw::convert::convertFile(in, dir.filePath("x.mp3"), options(2), job.ctx).outcome, RowOutcome::Error);
    const QString log = logText();
    const QStringList lines = log.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 1) << log.toStdString();
    EXPECT_TRUE(lines[0].endsWith(" occured when Ravix tried to play/convert: " + in));
    EXPECT_TRUE(log.contains("lame: simulated failure"));
}

TEST_F(Mp3OggTest, EncoderThatExitsWithFailureAfterReadingEverythingIsAnError)
{
    const QString in = makeInput("in.flac", 44100, 2, 0.5);
    const QString encoders = dir.filePath("encoders");
    QDir().mkpath(encoders);
    // Swallows all the input before failing, so no write to the encoder breaks and only the exit
    // status 2 tells that the conversion went wrong.
    writeScript(encoders + "/oggenc", "cat >/dev/null\nexit 2\n");
    sw::engine::setEncoderSearchDir(encoders.toUtf8().constData());
    Job job;
    EXPECT_EQ(sw::convert::convertFile(in, dir.filePath("x.ogg"), options(3), job.ctx).outcome, RowOutcome::Error);
    EXPECT_TRUE(logText().contains("occured when Ravix tried to play/convert: "));
}

TEST_F(Mp3OggTest, FullDiskIsAnError)
{
    const QString in = makeInput("in.flac", 44100, 2, 1.0);
    Job job;
    // On Linux, writing to /dev/full fails with "no space left", which stages a full disk without
    // filling one.
    EXPECT_EQ(sw::convert::convertFile(in, "/dev/full", options(2), job.ctx).outcome, RowOutcome::Error);
}

TEST_F(Mp3OggTest, UnwritableLogStillEndsError)
{
    const QString in = makeInput("in.flac", 44100, 2, 0.5);
    qputenv("SW_PROGRAM_DIR", dir.filePath("no/such/folder").toUtf8());
    // /dev/null is not a folder, so nothing can be created below it, even by root. With the
    // program folder missing as well, both places for the log are closed.
    qputenv("XDG_DATA_HOME", "/dev/null/nowhere");
    const QString empty = dir.filePath("empty");
    QDir().mkpath(empty);
    sw::engine::setEncoderSearchDir(empty.toUtf8().constData());
    qputenv("PATH", empty.toUtf8());
    Job job;
    // The missing encoder is the error to be logged; failing to log it must neither crash nor
    // change the outcome.
    EXPECT_EQ(sw::convert::convertFile(in, dir.filePath("x.mp3"), options(2), job.ctx).outcome, RowOutcome::Error);
}

TEST_F(Mp3OggTest, LogFallsBackToTheUserDataFolder)
{
    const QString in = makeInput("in.flac", 44100, 2, 0.5);
    // Closes only the first place for the log; the data folder set in SetUp stays usable.
    qputenv("SW_PROGRAM_DIR", dir.filePath("no/such/folder").toUtf8());
    const QString empty = dir.filePath("empty");
    QDir().mkpath(empty);
    sw::engine::setEncoderSearchDir(empty.toUtf8().constData());
    qputenv("PATH", empty.toUtf8());
    Job job;
    EXPECT_EQ(sw::convert::convertFile(in, dir.filePath("x.mp3"), options(2), job.ctx).outcome, RowOutcome::Error);
    const QString fallback = sw::convert::fallbackErrorLogPath();
    EXPECT_TRUE(fallback.startsWith(dir.filePath("xdg")));
    EXPECT_TRUE(QString::fromUtf8(convtest::readAll(fallback)).contains("occured when Ravix tried to play/convert: " + in));
}

TEST_F(Mp3OggTest, UndecodableInputIsAnErrorWithoutALogLine)
{
    Job job;
    EXPECT_EQ(sw::convert::convertFile(dir.filePath("gone.flac"), dir.filePath("x.mp3"), options(2), job.ctx).outcome, RowOutcome::Error);
    // The input fails before any output is made, so no empty x.mp3 is left behind.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("x.mp3")));
    EXPECT_TRUE(logText().isEmpty());
}

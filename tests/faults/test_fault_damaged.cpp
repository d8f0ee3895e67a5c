// Damaged inputs through the real conversion run: a FLAC with garbage in the middle and cut at
// 80%, and the first 100 KB of a five-minute MP3, end "Complete" with a note that says what was
// lost (or "Error" without an output when damaged input is an error), are counted at the end of
// the run and written to the error log, and FFmpeg's own complaints never reach the terminal.
// Whole files of every input type get no note. Tracker modules convert like any other input.
#include "FaultSupport.h"

#include "convert/BatchProgress.h"
#include "convert/ErrorLog.h"
#include "engine/EngineWrappers.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace faults;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

sw::settings::OutputOptions optionsFor(int format, const QString& outDir)
{
    sw::settings::OutputOptions o = sw::settings::defaultOutputOptions();
    o.optFileFormat = format;
    o.optSameFolder = false;
    o.optOtherFolder = true;
    o.txtOutPath = outDir;
    o.chkCopyTags = false;
    return o;
}

// Seconds of audio in a file, as ffprobe reads its stream.
double seconds(const QString& path)
{
    return testutil::probe(path, "format=duration").toDouble();
}

// Everything written to standard error (file descriptor 2) while it lives.
class StderrCapture {
public:
    explicit StderrCapture(const QString& path) : m_path(path)
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { restore(); }
    QString text()
    {
        restore();
        return QString::fromUtf8(readAll(m_path));
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    QString m_path;
    int m_saved = -1;
};

struct Row {
    QString status;
    QString note;
    QString detail;
    QString output;
};

struct Outcome {
    std::vector<Row> rows;
    sw::convert::RunSummary summary;
    QStringList damagedSignals;
};

Outcome convertRows(const QStringList& inputs, const sw::settings::OutputOptions& options)
{
    sw::filelist::FileList list;
    for (const QString& input : inputs)
        EXPECT_TRUE(list.appendRow(input, "0:01", "1 KB", kWaiting)) << input.toStdString();
    Outcome o;
    sw::convert::ConversionRun run(list, [options]() { return options; });
    run.setConverters(sw::convert::ConverterTable::standard());
    run.setMaxJobs(2);  // two rows decode at once: the log must go to the right one
    QObject::connect(&run, &sw::convert::ConversionRun::rowDamaged,
                     [&o](const QString& input, const QString&) { o.damagedSignals << input; });
    QSignalSpy finished(&run, &sw::convert::ConversionRun::finished);
    if (run.start(false) && run.isConverting() && finished.isEmpty())
        finished.wait(300000);
    run.stopAndWait();
    for (const auto& row : list.rows())
        o.rows.push_back({row.statusText(), row.note, row.detailText(), run.outputPathOf(row.filePath)});
    o.summary = run.lastSummary();
    return o;
}

class DamagedInput : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sw::engine::InitEngineForProbing();
        ASSERT_TRUE(s_dir.isValid());
        const QString in = s_dir.filePath("in");
        QDir().mkpath(in);
        QString error;
        const QStringList damaged = testutil::makeDamagedInputs(in, &error);
        ASSERT_EQ(damaged.size(), 2) << error.toStdString();
        s_flac = damaged[0];
        s_mp3 = damaged[1];
    }
    static void TearDownTestSuite() { s_dir.remove(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_out.isValid());
        ASSERT_FALSE(s_flac.isEmpty());
    }

    static QTemporaryDir s_dir;
    static QString s_flac;
    static QString s_mp3;
    QTemporaryDir m_out;
};

QTemporaryDir DamagedInput::s_dir;
QString DamagedInput::s_flac;
QString DamagedInput::s_mp3;

TEST_F(DamagedInput, EndsCompleteWithANoteCountedAndLogged)
{
    const QByteArray logBefore = readAll(sw::convert::errorLogPath());
    for (int format : {0, 4, 2}) {  // WAV, FLAC, MP3: the note comes from the decoding, whatever the output
        SCOPED_TRACE(format);
        const Outcome o = convertRows({s_flac, s_mp3}, optionsFor(format, m_out.path()));
        ASSERT_EQ(o.rows.size(), 2u);
        for (const Row& r : o.rows) {
            EXPECT_EQ(r.status, kComplete);
            EXPECT_TRUE(r.note.startsWith("Damaged input: ")) << r.note.toStdString();
            EXPECT_TRUE(r.note.contains("shorter than its length")) << r.note.toStdString();
            EXPECT_TRUE(QFileInfo::exists(r.output));
        }
        // The garbage in the middle of the FLAC shows as decoding errors, placed where it lies
        // (half the file's bytes, about a minute in).
        const QRegularExpression errors(QStringLiteral("(\\d+) decoding errors? (from|at) (\\d\\d):(\\d\\d)"));
        const QRegularExpressionMatch m = errors.match(o.rows[0].note);
        ASSERT_TRUE(m.hasMatch()) << o.rows[0].note.toStdString();
        const int at = m.captured(3).toInt() * 60 + m.captured(4).toInt();
        EXPECT_GE(at, 50);
        EXPECT_LE(at, 70);
        // With the decoder's own words, naming the decoder.
        EXPECT_TRUE(o.rows[0].note.contains(QStringLiteral(" (flac: "))) << o.rows[0].note.toStdString();
        // 5 minutes stated, 6 seconds delivered.
        EXPECT_TRUE(o.rows[1].note.contains(QStringLiteral("4 min 5"))) << o.rows[1].note.toStdString();
        EXPECT_EQ(o.summary.complete, 2);
        EXPECT_EQ(o.summary.damaged, 2);
        EXPECT_EQ(o.damagedSignals.size(), 2);
        EXPECT_TRUE(sw::convert::outcomeText(o.summary, 1000).contains(QStringLiteral("2 with damaged input")));
    }
    // The error log names both files, with what the FLAC decoder said.
    const QString added = QString::fromUtf8(readAll(sw::convert::errorLogPath()).mid(logBefore.size()));
    EXPECT_TRUE(added.contains(s_flac)) << added.toStdString();
    EXPECT_TRUE(added.contains(s_mp3)) << added.toStdString();
    EXPECT_TRUE(added.contains(QStringLiteral("flac: "))) << added.toStdString();
}

TEST_F(DamagedInput, IsAnErrorWithoutOutputWhenAskedTo)
{
    sw::settings::OutputOptions options = optionsFor(0, m_out.path());
    options.chkDamagedInputError = true;
    const Outcome o = convertRows({s_flac, s_mp3}, options);
    ASSERT_EQ(o.rows.size(), 2u);
    for (const Row& r : o.rows) {
        EXPECT_EQ(r.status, kError);
        EXPECT_TRUE(r.detail.startsWith("Damaged input: ")) << r.detail.toStdString();
        EXPECT_FALSE(QFileInfo::exists(r.output)) << r.output.toStdString();
    }
    EXPECT_TRUE(QDir(m_out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(o.summary.errors, 2);
    EXPECT_EQ(o.summary.damaged, 0);
}

TEST_F(DamagedInput, DecoderMessagesNeverReachTheTerminal)
{
    StderrCapture capture(m_out.filePath("stderr.txt"));
    const Outcome o = convertRows({s_flac}, optionsFor(0, m_out.path()));
    const QString said = capture.text();
    ASSERT_EQ(o.rows.size(), 1u);
    EXPECT_EQ(o.rows[0].status, kComplete);
    EXPECT_FALSE(said.contains(QStringLiteral("invalid residual"))) << said.toStdString();
    EXPECT_FALSE(said.contains(QStringLiteral("[flac @"))) << said.toStdString();
}

// Whole files of every kind the list takes convert without a note: codec delay and padding,
// lengths estimated or rounded to packets, synthesised songs are within the tolerance.
TEST_F(DamagedInput, WholeInputsOfEveryTypeGetNoNote)
{
    const QString in = m_out.filePath("whole");
    QDir().mkpath(in);
    struct Made {
        const char* name;
        QStringList args;
    };
    const Made made[] = {
        {"pcm.wav", {"-c:a", "pcm_s16le"}},     {"float.wav", {"-c:a", "pcm_f32le"}},
        {"lossless.flac", {}},                  {"cbr.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}},
        {"vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "2"}},
        {"vorbis.ogg", {"-c:a", "libvorbis"}},  {"voice.opus", {"-c:a", "libopus"}},
        {"aac.m4a", {"-c:a", "aac"}},           {"adts.aac", {"-c:a", "aac"}},
        {"wma2.wma", {"-c:a", "wmav2"}},        {"pcm.aiff", {}},
        {"pack.wv", {}},                        {"true.tta", {}},
        {"dolby.ac3", {}},                      {"layer2.mp2", {}},
        {"matroska.mka", {"-c:a", "libvorbis"}}, {"movie.mp4", {"-c:a", "aac"}},
        {"rate22.flac", {"-ar", "22050"}},      {"mono.mp3", {"-ac", "1", "-c:a", "libmp3lame"}},
    };
    QStringList inputs;
    for (const Made& m : made) {
        const QString path = in + "/" + m.name;
        ASSERT_TRUE(testutil::makeAudio(path, "sine=frequency=330:duration=7.3:sample_rate=44100",
                                        QStringList{"-ac", "2"} + m.args))
            << m.name;
        inputs << path;
    }
    // Written by other programs.
    for (const QString& name : QDir(testutil::realAudioDir()).entryList({"strawberry.*"}, QDir::Files))
        inputs << testutil::realAudioDir() + "/" + name;
    // Lengths that only the packets tell (VBR MP3 without header, ADTS, Musepack, trailing junk).
    QString error;
    const QStringList untrusted = testutil::makeUntrustedLengthFiles(in, &error);
    if (untrusted.isEmpty())
        ADD_FAILURE() << "no files of untrusted length: " << error.toStdString();
    inputs += untrusted;
    // A tracker module and a track of a single-file album.
    ASSERT_TRUE(writeAll(in + "/song.mod", testutil::makeTestModule()));
    inputs << in + "/song.mod";
    ASSERT_TRUE(writeAll(in + "/album.cue", "FILE \"lossless.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                            "  TRACK 02 AUDIO\n    INDEX 01 00:03:40\n"));
    inputs << in + "/album.cue/Track01.cda" << in + "/album.cue/Track02.cda";

    const Outcome o = convertRows(inputs, optionsFor(0, m_out.filePath("out")));
    ASSERT_EQ(o.rows.size(), size_t(inputs.size()));
    for (size_t i = 0; i < o.rows.size(); ++i) {
        SCOPED_TRACE(inputs[int(i)].toStdString());
        EXPECT_EQ(o.rows[i].status, kComplete) << o.rows[i].detail.toStdString();
        EXPECT_EQ(o.rows[i].note, QString());
    }
    EXPECT_EQ(o.summary.damaged, 0);
    EXPECT_TRUE(o.damagedSignals.isEmpty()) << o.damagedSignals.join(' ').toStdString();
}

// Probing and preview load a tracker module through the module loader; conversion does too, once
// through the song to its end.
TEST_F(DamagedInput, TrackerModulesConvertWithTheirLength)
{
    const QString mod = m_out.filePath("song.mod");
    ASSERT_TRUE(writeAll(mod, testutil::makeTestModule()));
    for (int format : {0, 4, 2}) {  // WAV, FLAC, MP3
        SCOPED_TRACE(format);
        const QString outDir = m_out.filePath(QStringLiteral("out%1").arg(format));
        const Outcome o = convertRows({mod}, optionsFor(format, outDir));
        ASSERT_EQ(o.rows.size(), 1u);
        EXPECT_EQ(o.rows[0].status, kComplete) << o.rows[0].detail.toStdString();
        EXPECT_EQ(o.rows[0].note, QString());
        ASSERT_TRUE(QFileInfo::exists(o.rows[0].output));
        // 1.28 s; an MP3 adds the encoder's delay and padding unless its header is read.
        EXPECT_NEAR(seconds(o.rows[0].output), 1.28, format == 2 ? 0.08 : 0.01);
    }
}

} // namespace

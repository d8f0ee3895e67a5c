// The built `sonwright --convert` as a separate process: Ctrl+C (SIGINT) in the middle of files,
// exit statuses, and the progress bar drawn only when standard error is a terminal.
#include "common/TestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

namespace {

quint32 le32(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 |
           quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24;
}

// A WAV file whose header sizes match what is on disk, with less audio than `fullData` bytes.
void expectValidPartialWav(const QString& path, qint64 fullData)
{
    QFile wav(path);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray data = wav.readAll();
    ASSERT_GT(data.size(), 44 + 1000000);
    EXPECT_LT(data.size() - 44, fullData);
    EXPECT_EQ(data.left(4), "RIFF");
    EXPECT_EQ(le32(data, 4), quint32(data.size() - 8));
    EXPECT_EQ(le32(data, 40), quint32(data.size() - 44));
}

class CliProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_binary = testutil::buildDir() + "/sonwright";
        if (!QFileInfo(m_binary).isExecutable())
            GTEST_SKIP() << "no " << m_binary.toStdString() << " (build the sonwright target)";
        QDir(m_dir.path()).mkpath("in");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        m_process.setProcessEnvironment(env);
        m_process.setProgram(m_binary);
    }

    QString in(const QString& name) const { return m_dir.filePath("in/" + name); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    void start(const QStringList& convertArgs)
    {
        m_process.setArguments(QStringList{"--convert"} + convertArgs);
        m_process.start();
        ASSERT_TRUE(m_process.waitForStarted(30000));
    }
    // Waits for the end; returns the exit code (-1 on a crash or time-out).
    int finish()
    {
        if (!m_process.waitForFinished(120000))
            return -1;
        m_out = QString::fromUtf8(m_process.readAllStandardOutput());
        m_err = QString::fromUtf8(m_process.readAllStandardError());
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QStringList outLines() const { return m_out.split('\n', Qt::SkipEmptyParts); }
    QStringList errLines() const { return m_err.split('\n', Qt::SkipEmptyParts); }

    QTemporaryDir m_dir;
    QString m_binary;
    QProcess m_process;
    QString m_out;
    QString m_err;
};

} // namespace

TEST_F(CliProcessTest, SigintWithTwoJobsCancelsBothRunningRows)
{
    const int seconds = 900;
    ASSERT_TRUE(testutil::makeAudio(in("long1.flac"), QString("sine=frequency=440:duration=%1").arg(seconds), {"-ac", "2"}));
    ASSERT_TRUE(testutil::makeAudio(in("long2.flac"), QString("sine=frequency=660:duration=%1").arg(seconds), {"-ac", "2"}));
    ASSERT_TRUE(testutil::makeAudio(in("later.flac"), "sine=frequency=440:duration=1", {}));
    const QString out = path("out");
    start({"--format", "wav", "--jobs", "2", "--out", out, in("long1.flac"), in("long2.flac"), in("later.flac")});

    // Both rows are running once both outputs have grown.
    const bool bothRunning = QTest::qWaitFor(
        [&] {
            return QFileInfo(out + "/.long1.wav.part").size() > 44 + 1000000 &&
                   QFileInfo(out + "/.long2.wav.part").size() > 44 + 1000000;
        },
        120000);
    ASSERT_TRUE(bothRunning);
    ASSERT_EQ(::kill(static_cast<pid_t>(m_process.processId()), SIGINT), 0);
    EXPECT_EQ(finish(), 3);  // stopped by a signal

    const QStringList lines = outLines();
    ASSERT_EQ(lines.size(), 3) << m_out.toStdString();
    EXPECT_EQ(lines.at(0), "Cancelled\t" + out + "/long1.wav\t" + in("long1.flac") + "\t");
    EXPECT_EQ(lines.at(1), "Cancelled\t" + out + "/long2.wav\t" + in("long2.flac") + "\t");
    EXPECT_EQ(lines.at(2), "Waiting Conversion\t\t" + in("later.flac") + "\t");
    ASSERT_FALSE(errLines().isEmpty());
    EXPECT_EQ(errLines().last(), "0 converted, 0 failed, 2 cancelled, 1 not started, 0 refused");
    EXPECT_FALSE(QFileInfo::exists(out + "/later.wav"));
    // Not a terminal: no progress bar.
    EXPECT_FALSE(m_err.contains('\r'));

    const qint64 full = qint64(seconds) * 44100 * 4;
    expectValidPartialWav(out + "/long1.wav", full);
    expectValidPartialWav(out + "/long2.wav", full);
    // Cancelled rows keep their partial outputs under their names; no temporary file is left.
    EXPECT_FALSE(QFileInfo::exists(out + "/.long1.wav.part"));
    EXPECT_FALSE(QFileInfo::exists(out + "/.long2.wav.part"));
}

TEST_F(CliProcessTest, SigintLeavesAPlayablePartialMp3)
{
    ASSERT_TRUE(testutil::makeAudio(in("long.flac"), "sine=frequency=440:duration=900", {"-ac", "2"}));
    const QString mp3 = path("out") + "/long.mp3";
    start({"--format", "mp3", "--jobs", "1", "--out", path("out"), in("long.flac")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(path("out") + "/.long.mp3.part").size() > 100000; }, 120000));
    ASSERT_EQ(::kill(static_cast<pid_t>(m_process.processId()), SIGINT), 0);
    EXPECT_EQ(finish(), 3);
    ASSERT_EQ(outLines().size(), 1);
    EXPECT_EQ(outLines().at(0), "Cancelled\t" + mp3 + "\t" + in("long.flac") + "\t");

    // The encoder was ended normally: the partial file decodes from start to end.
    const QByteArray pcm = testutil::decodeWithFfmpeg(mp3, {"-xerror"});
    EXPECT_GT(pcm.size(), 44100 * 4);
    EXPECT_LT(pcm.size(), qint64(900) * 44100 * 4);
}

TEST_F(CliProcessTest, BadArgumentsExitTwoWithOneLine)
{
    start({"--format", "mp3", "--mp3-bitrate", "123", "--out", path("out"), in("none.flac")});
    EXPECT_EQ(finish(), 2);
    EXPECT_TRUE(m_out.isEmpty());
    ASSERT_EQ(errLines().size(), 1);
    EXPECT_TRUE(errLines().at(0).startsWith("sonwright: "));
    EXPECT_FALSE(QFileInfo::exists(path("out")));
    EXPECT_FALSE(QFileInfo::exists(path("config")));

    // The later formats' options are checked as strictly.
    for (const QStringList& bad : {QStringList{"--format", "opus", "--opus-bitrate", "300"},
                                   QStringList{"--format", "flac", "--flac-level", "9"},
                                   QStringList{"--format", "m4a", "--aac-bitrate", "32"},
                                   QStringList{"--format", "opus", "--opus-application", "voice"}}) {
        start(bad + QStringList{"--out", path("out"), in("none.flac")});
        EXPECT_EQ(finish(), 2) << bad.join(' ').toStdString();
        EXPECT_EQ(errLines().size(), 1) << bad.join(' ').toStdString();
        EXPECT_FALSE(QFileInfo::exists(path("out")));
    }

    start({"--help"});
    EXPECT_EQ(finish(), 0);
    EXPECT_TRUE(m_out.contains("--jobs"));
    EXPECT_TRUE(m_out.contains("--opus-application music|speech"));
}

TEST_F(CliProcessTest, ProgressBarOnATerminal)
{
    ASSERT_TRUE(testutil::makeAudio(in("t.flac"), "sine=frequency=440:duration=120", {"-ac", "2"}));
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    m_process.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });

    // Drained while the child runs, so it can never block on a full terminal buffer.
    QByteArray terminal;
    QSocketNotifier notifier(master, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(master, buf, sizeof buf)) > 0)
            terminal.append(buf, static_cast<int>(n));
        if (n < 0 && errno != EAGAIN)
            notifier.setEnabled(false);  // the last writer has gone
    });
    start({"--format", "mp3", "--out", path("out"), in("t.flac")});
    ::close(slave);
    EXPECT_EQ(finish(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return terminal.contains("refused"); }, 10000));
    notifier.setEnabled(false);
    ::close(master);

    const QString shown = QString::fromUtf8(terminal);
    EXPECT_TRUE(shown.contains(QRegularExpression(R"(\r\[[#.]{20}\] +\d+% row 1/1 t\.flac)"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains("1 converted, 0 failed, 0 cancelled, 0 not started, 0 refused"));
    // Standard output is not a terminal: the rows come clean.
    EXPECT_EQ(outLines(), QStringList{"Complete\t" + path("out") + "/t.mp3\t" + in("t.flac") + "\t"});
}

TEST_F(CliProcessTest, StopSignalsLeaveOnlyCompleteOrCancelledOutputs)
{
    // SIGTERM to the program, and SIGINT to its whole process group as a terminal's Ctrl+C sends
    // it (the encoders, in groups of their own, must not see it and die with a half file).
    constexpr double kShort = 2.0;
    ASSERT_TRUE(testutil::makeAudio(in("short.flac"), QString("sine=frequency=440:duration=%1").arg(kShort), {"-ac", "2"}));
    ASSERT_TRUE(testutil::makeAudio(in("long.flac"), "sine=frequency=660:duration=900", {"-ac", "2"}));
    struct Case {
        const char* format;
        int signal;
        bool group;
    };
    const Case cases[] = {
        {"wav", SIGTERM, false}, {"ogg", SIGTERM, false}, {"wma", SIGTERM, false}, {"mp3", SIGINT, true},
    };
    for (const Case& c : cases) {
        const QString format = QString::fromLatin1(c.format);
        SCOPED_TRACE(format.toStdString() + (c.group ? " SIGINT to the group" : " SIGTERM"));
        const QString out = path("out-" + format + (c.group ? "-group" : ""));
        m_process.setChildProcessModifier([group = c.group] {
            if (group)
                ::setpgid(0, 0);
        });
        start({"--format", format, "--jobs", "1", "--out", out, in("short.flac"), in("long.flac")});
        const bool midRow = QTest::qWaitFor(
            [&] {
                // 400 kB is over 2 s of WAV and more of every compressed format: well past the
                // one second the cancelled output is checked for below.
                return QFileInfo::exists(out + "/short." + format)
                       && QFileInfo(out + "/.long." + format + ".part").size() > 400000;
            },
            120000);
        ASSERT_TRUE(midRow);
        const pid_t pid = static_cast<pid_t>(m_process.processId());
        ASSERT_EQ(::kill(c.group ? -pid : pid, c.signal), 0);
        EXPECT_EQ(finish(), 3) << m_err.toStdString();
        EXPECT_EQ(outLines(), (QStringList{"Complete\t" + out + "/short." + format + "\t" + in("short.flac") + "\t",
                                           "Cancelled\t" + out + "/long." + format + "\t" + in("long.flac") + "\t"}));
        // Only the two outputs: no temporary file, nothing half-written under a name.
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), (QStringList{"long." + format, "short." + format}));
        const QByteArray whole = testutil::decodeWithFfmpeg(out + "/short." + format, {"-xerror", "-ac", "2", "-ar", "44100"});
        EXPECT_NEAR(whole.size() / (44100.0 * 4), kShort, 0.1);
        const QByteArray partial = testutil::decodeWithFfmpeg(out + "/long." + format, {"-xerror", "-ac", "2", "-ar", "44100"});
        EXPECT_GT(partial.size(), 44100 * 4);
        EXPECT_LT(partial.size(), qint64(900) * 44100 * 4);
    }
}

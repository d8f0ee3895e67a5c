// `sonwright --convert` as a separate process on damaged inputs: a FLAC with garbage in the
// middle and cut at 80% and the first 100 KB of a five-minute MP3 end "Complete" with the damage
// in the note field, the summary counts them and the exit status is 1; --strict makes them fail
// with their outputs removed. FFmpeg's own lines never reach the terminal. A tracker module
// converts like any other file.
#include "common/TestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A ProTracker module of 1.28 s: one looped square-wave sample, 64 rows at speed 1.
class CliDamagedTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(s_dir.isValid());
        QString error;
        ASSERT_EQ(testutil::makeDamagedInputs(s_dir.path(), &error).size(), 2) << error.toStdString();
        ASSERT_TRUE(testutil::makeAudio(s_dir.filePath("whole.wav"), "sine=frequency=440:duration=3"));
        ASSERT_TRUE(writeAll(s_dir.filePath("song.mod"), testutil::makeTestModule()));
    }
    static void TearDownTestSuite() { s_dir.remove(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_binary = testutil::buildDir() + "/sonwright";
        if (!QFileInfo(m_binary).isExecutable())
            GTEST_SKIP() << "no " << m_binary.toStdString() << " (build the sonwright target)";
    }

    // Runs `sonwright --convert ARGS` with a configuration folder of its own; the exit code.
    int convert(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        p.setProcessEnvironment(env);
        p.start(m_binary, QStringList{"--convert", "--jobs", "2"} + args);
        if (!p.waitForFinished(300000))
            return -1;
        m_out = QString::fromUtf8(p.readAllStandardOutput());
        m_err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // The line of stdout about `input`, split into STATUS, OUTPUT, INPUT, NOTE.
    QStringList lineOf(const QString& input) const
    {
        for (const QString& line : m_out.split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split('\t');
            if (f.size() == 4 && f[2] == input)
                return f;
        }
        return {};
    }

    static QString in(const QString& name) { return s_dir.filePath(name); }

    static QTemporaryDir s_dir;
    QTemporaryDir m_dir;
    QString m_binary;
    QString m_out;
    QString m_err;
};

QTemporaryDir CliDamagedTest::s_dir;

TEST_F(CliDamagedTest, DamagedInputsAreNotedCountedAndExitOne)
{
    const QString out = m_dir.filePath("out");
    ASSERT_EQ(convert({"--format", "wav", "--out", out, in("damaged.flac"), in("cut.mp3"), in("whole.wav")}), 1)
        << m_err.toStdString();
    for (const QString& name : {QStringLiteral("damaged.flac"), QStringLiteral("cut.mp3")}) {
        const QStringList f = lineOf(in(name));
        ASSERT_EQ(f.size(), 4) << m_out.toStdString();
        EXPECT_EQ(f[0], "Complete");
        EXPECT_TRUE(f[3].startsWith("Damaged input: ")) << f[3].toStdString();
        EXPECT_TRUE(f[3].contains("shorter than its length")) << f[3].toStdString();
        EXPECT_TRUE(QFileInfo::exists(f[1]));
    }
    EXPECT_TRUE(lineOf(in("damaged.flac")).value(3).contains("decoding error"));
    const QStringList whole = lineOf(in("whole.wav"));
    ASSERT_EQ(whole.size(), 4);
    EXPECT_EQ(whole[0], "Complete");
    EXPECT_EQ(whole[3], QString());
    EXPECT_TRUE(m_err.contains("3 converted, 0 failed, 0 cancelled, 0 not started, 0 refused, 2 with damaged input"))
        << m_err.toStdString();
    // FFmpeg's lines ("[flac @ 0x...] invalid residual") are the note's and the log's, not the terminal's.
    EXPECT_FALSE(m_err.contains("invalid residual")) << m_err.toStdString();
    EXPECT_FALSE(m_err.contains(" @ 0x")) << m_err.toStdString();
}

TEST_F(CliDamagedTest, StrictMakesDamagedInputsFailWithoutOutput)
{
    const QString out = m_dir.filePath("out");
    ASSERT_EQ(convert({"--strict", "--format", "flac", "--out", out, in("damaged.flac"), in("cut.mp3"), in("whole.wav")}),
              1)
        << m_err.toStdString();
    for (const QString& name : {QStringLiteral("damaged.flac"), QStringLiteral("cut.mp3")}) {
        const QStringList f = lineOf(in(name));
        ASSERT_EQ(f.size(), 4) << m_out.toStdString();
        EXPECT_EQ(f[0], "Error");
        EXPECT_FALSE(QFileInfo::exists(f[1])) << f[1].toStdString();
        EXPECT_TRUE(m_err.contains(in(name) + ": Damaged input: ")) << m_err.toStdString();
    }
    EXPECT_EQ(lineOf(in("whole.wav")).value(0), "Complete");
    // Only the whole file's output is left.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"whole.flac"});
}

TEST_F(CliDamagedTest, TrackerModuleConverts)
{
    const QString out = m_dir.filePath("out");
    ASSERT_EQ(convert({"--format", "wav", "--out", out, in("song.mod")}), 0) << m_err.toStdString();
    const QStringList f = lineOf(in("song.mod"));
    ASSERT_EQ(f.size(), 4) << m_out.toStdString();
    EXPECT_EQ(f[0], "Complete");
    EXPECT_NEAR(testutil::probe(f[1], "format=duration").toDouble(), 1.28, 0.01);
}

} // namespace

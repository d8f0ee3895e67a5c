// Faults met through `sonwright --convert`, the program's own command line: a missing encoder,
// an encoder killed in the middle of a file, a full disk, and file names built to break a shell.
// Each case runs the real program in a child process with its own configuration folder.
#include "FaultSupport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace faults;

namespace {

template <typename... Args>
void faultLine(const char* format, Args... args)
{
    std::printf(format, args...);
    std::fflush(stdout);
}

struct CliResult {
    int exitCode = -1;
    QStringList statuses; // first field of every output line
    QString stdoutText;
    QString stderrText;
};

class FaultCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        in = root.filePath("in");
        out = root.filePath("out");
        config = root.filePath("config");
        bin = root.filePath("bin");
        for (const QString& d : {in, out, config, bin})
            QDir().mkpath(d);
        program = installedProgram();
        ASSERT_TRUE(QFileInfo(program).isExecutable()) << program.toStdString();
    }

    // The program writes its error log beside its own folder ("<folder> Errors.log"): a copy in
    // a folder of our own keeps that log out of the build tree's parent, and lets us read it.
    static QString installedProgram()
    {
        static QTemporaryDir home;
        static const QString copy = [] {
            const QString dir = home.filePath("app");
            QDir().mkpath(dir);
            QFile::copy(testutil::buildDir() + "/sonwright", dir + "/sonwright");
            return dir + "/sonwright";
        }();
        return copy;
    }
    static QString errorLog() { return QFileInfo(installedProgram()).path() + " Errors.log"; }

    // Noise, so that no encoder can squeeze it into a few kilobytes.
    QString makeInput(const QString& name, double seconds = 1.0)
    {
        const QString path = in + "/" + name;
        EXPECT_TRUE(testutil::makeAudio(
            path, QStringLiteral("anoisesrc=duration=%1:sample_rate=44100:amplitude=0.5").arg(seconds),
            {"-ac", "2"}));
        return path;
    }

    // `fileSizeLimit` > 0: the child (and the encoders it starts) may write no file larger
    // than that, and SIGXFSZ is ignored so a write past it fails with EFBIG: a full disk.
    CliResult runCli(const QStringList& args, const QString& path, qint64 fileSizeLimit = 0)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("HOME", root.path());
        env.insert("PATH", path);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SDL_AUDIODRIVER", "dummy");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(root.path());
        if (fileSizeLimit > 0) {
            p.setChildProcessModifier([fileSizeLimit] {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        p.start(program, QStringList{"--convert"} + args);
        CliResult r;
        if (!p.waitForFinished(300000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "sonwright --convert did not finish";
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.stdoutText = QString::fromUtf8(p.readAllStandardOutput());
        r.stderrText = QString::fromUtf8(p.readAllStandardError());
        for (const QString& line : r.stdoutText.split(u'\n', Qt::SkipEmptyParts)) {
            const QString status = line.section(u'\t', 0, 0);
            if (line.contains(u'\t'))
                r.statuses << status;
        }
        return r;
    }

    QString systemPath() const { return qEnvironmentVariable("PATH"); }

    void writeScript(const QString& name, const QByteArray& text)
    {
        QFile f(bin + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
    }

    QTemporaryDir root;
    QString in, out, config, bin, program;
};

TEST_F(FaultCli, EncoderMissing)
{
    const QString input = makeInput("song.flac");
    const Snapshot before = snapshot(in);
    QFile::remove(errorLog());
    for (const char* format : {"mp3", "ogg"}) {
        SCOPED_TRACE(format);
        // Only an empty folder on the search path: neither lame nor oggenc can be found.
        const CliResult r = runCli({"--format", format, "--out", out, input}, bin);
        EXPECT_EQ(r.exitCode, 1) << r.stderrText.toStdString();
        EXPECT_EQ(r.statuses, QStringList{kError}) << r.stdoutText.toStdString();
        faultLine("FAULT\tencoder missing -> %s\t%s\n", format, qPrintable(r.statuses.join(',')));
    }
    EXPECT_TRUE(differences(before, snapshot(in)).isEmpty());
    // Each failure is in the error log, naming the input.
    QFile log(errorLog());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count(input), 2);
}

TEST_F(FaultCli, EncoderKilledMidFile)
{
    const QString input = makeInput("long.flac", 20.0);
    // Stands in for lame/oggenc: takes part of the PCM, then dies as if killed.
    const QByteArray script = "#!/bin/sh\nhead -c 200000 >/dev/null\nkill -KILL $$\n";
    writeScript("lame", script);
    writeScript("oggenc", script);
    for (const char* format : {"mp3", "ogg"}) {
        SCOPED_TRACE(format);
        const CliResult r = runCli({"--format", format, "--out", out, input},
                                   bin + ":" + systemPath());
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.statuses, QStringList{kError}) << r.stdoutText.toStdString();
        faultLine("FAULT\tencoder killed mid-file -> %s\t%s\n", format,
                    qPrintable(r.statuses.join(',')));
    }
}

TEST_F(FaultCli, DiskFullMidFile)
{
    const QString input = makeInput("long.flac", 10.0);
    const Snapshot before = snapshot(in);
    // 10 s of noise is 1.7 MB as WAV and well over 100 kB in every compressed format: all
    // outgrow the 16 kB the child may write.
    for (const char* format : {"wav", "mp3", "ogg", "wma"}) {
        SCOPED_TRACE(format);
        const CliResult r = runCli({"--format", format, "--out", out, input}, systemPath(), 16 * 1024);
        EXPECT_EQ(r.exitCode, 1) << r.stderrText.toStdString();
        EXPECT_EQ(r.statuses, QStringList{kError}) << r.stdoutText.toStdString();
        // The reason is told, and the row leaves nothing: no output and no temporary file.
        EXPECT_TRUE(r.stderrText.contains(input + ": The disk is full")) << r.stderrText.toStdString();
        EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{})
            << format;
        faultLine("FAULT\tdisk full mid-file -> %s\t%s\n", format, qPrintable(r.statuses.join(',')));
    }
    EXPECT_TRUE(differences(before, snapshot(in)).isEmpty());
}

TEST_F(FaultCli, HostileFileNames)
{
    const QStringList names{
        "quote\"double'single.flac",
        "$(touch PWNED).flac",
        "`touch PWNED2`.flac",
        "-leading-dash.flac",
        "new\nline.flac",
        "semi;colon & amp | pipe > redirect.flac",
        "ünïcødé 音楽.flac",
        QString(245, u'x') + ".flac", // 250 characters
    };
    for (const QString& n : names)
        makeInput(n, 0.3);
    // A name whose bytes are not UTF-8 cannot be made through QString: copy one by raw bytes.
    const QByteArray rawName = QFile::encodeName(in) + "/latin1-\xe9\xff.flac";
    ASSERT_TRUE(QFile::copy(in + "/" + names.first(), QFile::decodeName(QFile::encodeName(in) + "/tmp.flac")));
    ASSERT_EQ(::rename(QFile::encodeName(in + "/tmp.flac").constData(), rawName.constData()), 0);

    const Snapshot before = snapshot(in);
    for (const char* format : {"mp3", "ogg", "wav"}) {
        SCOPED_TRACE(format);
        QDir(out).removeRecursively();
        // The folder as input: the program lists it itself, so the names reach it unchanged.
        const CliResult r = runCli({"--format", format, "--out", out, in}, systemPath());
        // Counted in the text: the name with a line break splits its own output line.
        const int complete = int(r.stdoutText.count(kComplete + u'\t'));
        faultLine("FAULT\thostile names -> %s\t%d of %d Complete (%s), exit %d\n", format,
                    complete, int(names.size() + 1), qPrintable(r.statuses.join(',')), r.exitCode);
        // Every name converts except two that adding the folder passes over: the 250-character
        // one, whose full path is longer than a row's path field holds, and the non-UTF-8 one,
        // which Qt's folder listing cannot spell (so it is never seen, never touched).
        const int expected = int(names.size()) - 1;
        EXPECT_GE(complete, expected) << r.stdoutText.toStdString() << r.stderrText.toStdString();
        EXPECT_NE(r.exitCode, 2);
        const QStringList made = QDir(out).entryList(QDir::Files);
        EXPECT_GE(made.size(), expected) << made.join(u'|').toStdString();
        for (const QString& m : made)
            EXPECT_FALSE(testutil::decodeWithFfmpeg(out + "/" + m).isEmpty()) << m.toStdString();
    }
    EXPECT_TRUE(differences(before, snapshot(in)).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(QFile::decodeName(rawName)) || ::access(rawName.constData(), F_OK) == 0);
    // QTemporaryDir cannot spell that name either: remove it by its bytes.
    ::unlink(rawName.constData());
    // Nothing ran a name as a command.
    const Snapshot everywhere = snapshot(root.path());
    EXPECT_FALSE(everywhere.contains("PWNED"));
    EXPECT_FALSE(everywhere.contains("PWNED2"));
}

} // namespace

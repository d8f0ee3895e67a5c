// Faults met through `sonwright --convert`, the program's own command line: a missing encoder,
// an encoder killed in the middle of a file, a full disk, and file names built to break a shell.
// Each case runs the real program in a child process with its own configuration folder.
#include "FaultSupport.h"
#include "settings/FormatRegistry.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace faults;

namespace {

template <typename... Args>
void faultLine(const char* format, Args... args)
{
    std::printf(format, args...);
    std::fflush(stdout);
}

// The control characters (C0, DEL, C1) in UTF-8 `bytes` that are not in `allowed`, as hex codes.
QString controlsIn(const QByteArray& bytes, const QString& allowed = {})
{
    QString found;
    for (const QChar c : QString::fromUtf8(bytes)) {
        const char16_t u = c.unicode();
        if ((u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F)) && !allowed.contains(c))
            found += QStringLiteral(" %1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
    }
    return found;
}

// Takes from this process, and from every program it starts, what lets root write where the
// permissions say no: root then meets a read-only folder as any user does.
void dropPermissionOverride()
{
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
}

// A disk of `bytes` mounted over `folder`, seen by this process and the programs it starts only
// (a mount namespace of their own, gone with them). Exits with 77 where mounting is not allowed.
void mountSmallDisk(const QByteArray& folder, const QByteArray& options)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", folder.constData(), "tmpfs", 0, options.constData()) != 0)
        ::_exit(77);
}

// A seccomp filter making fallocate() fail with EDQUOT and letting everything else through.
void answerRoomWithQuota()
{
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_fallocate, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EDQUOT & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program);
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
    // The child's environment: its own configuration folder, and `path` as its search path.
    void prepare(QProcess& p, const QString& path)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("HOME", root.path());
        env.insert("PATH", path);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SDL_AUDIODRIVER", "dummy");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(root.path());
    }

    // `quota`: the file system answers every request for room with EDQUOT, as one with a user
    // quota used up does (this kernel has no quota support to set one up for real).
    CliResult runCli(const QStringList& args, const QString& path, qint64 fileSizeLimit = 0, bool quota = false)
    {
        std::function<void()> setup;
        if (fileSizeLimit > 0) {
            setup = [fileSizeLimit, quota] {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                if (quota)
                    answerRoomWithQuota();
            };
        }
        return runCliWith(args, path, setup);
    }

    // `childSetup`, when given, runs in the child between fork and exec.
    CliResult runCliWith(const QStringList& args, const QString& path, const std::function<void()>& childSetup)
    {
        QProcess p;
        prepare(p, path);
        if (childSetup)
            p.setChildProcessModifier(childSetup);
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
    for (const char* format : {"wav", "mp3", "ogg", "wma", "flac", "opus", "m4a"}) {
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

TEST_F(FaultCli, DiskFullInOneOutputOfSeveralKeepsTheOthersWhole)
{
    const QString input = makeInput("long.flac", 10.0);
    // From one decode: the Opus output (about 160 kB) fits under the 600 kB the child may write,
    // the WAV output (1.7 MB) does not. An encoder killed mid-file in a third format fails that
    // format alone too.
    writeScript("lame", "#!/bin/sh\nhead -c 200000 >/dev/null\nkill -KILL $$\n");
    const CliResult r = runCli({"--format", "opus,wav,mp3", "--out", out, input}, bin + ":" + systemPath(), 600 * 1024);
    EXPECT_EQ(r.exitCode, 1) << r.stderrText.toStdString();
    EXPECT_EQ(r.statuses, (QStringList{"Complete", kError, kError})) << r.stdoutText.toStdString();
    EXPECT_TRUE(r.stderrText.contains(input + ": WAV: The disk is full")) << r.stderrText.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"long.opus"});
    // The Opus output is whole: it decodes to the input's ten seconds.
    EXPECT_NEAR(testutil::probe(out + "/long.opus", "format=duration").toDouble(), 10.0, 0.01);
    faultLine("FAULT\tdisk full in one output of several -> %s\n", qPrintable(r.statuses.join(',')));
}

TEST_F(FaultCli, QuotaIsToldApartFromAFullDisk)
{
    const QString input = makeInput("long.flac", 10.0);
    struct Case {
        const char* format;
        bool quota;
        const char* reason;
    };
    const Case cases[] = {
        {"wav", true, "Your disk quota is exceeded"},
        {"mp3", true, "Your disk quota is exceeded"},
        {"wav", false, "The disk is full"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + (c.quota ? " quota" : " disk full"));
        const CliResult r = runCli({"--format", c.format, "--out", out, input}, systemPath(), 16 * 1024, c.quota);
        EXPECT_EQ(r.statuses, QStringList{kError}) << r.stdoutText.toStdString();
        EXPECT_TRUE(r.stderrText.contains(input + ": " + c.reason)) << r.stderrText.toStdString();
        EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    }
}

TEST_F(FaultCli, ReadOnlyOutputFolderSaysPermissionDeniedForEveryFormat)
{
    const QString input = makeInput("song.flac", 2.0);
    const QString locked = root.filePath("locked");
    QDir().mkpath(locked);
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                   | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const Snapshot before = snapshot(in);
    for (const QString& format : sw::settings::formatIds()) {
        SCOPED_TRACE(format.toStdString());
        const CliResult r = runCliWith({"--format", format, "--out", locked, input}, systemPath(), dropPermissionOverride);
        EXPECT_EQ(r.exitCode, 1) << r.stderrText.toStdString();
        EXPECT_EQ(r.statuses, QStringList{kError}) << r.stdoutText.toStdString();
        // The system's own words, whichever format: not an encoder's muddle about sample rates.
        EXPECT_TRUE(r.stderrText.contains(input + ": Cannot write the output: Permission denied"))
            << r.stderrText.toStdString();
        EXPECT_EQ(QDir(locked).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
        faultLine("FAULT\tread-only output folder -> %s\t%s\n", qPrintable(format), qPrintable(r.statuses.join(',')));
    }
    EXPECT_TRUE(differences(before, snapshot(in)).isEmpty());
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(FaultCli, FailureNamesTheErrorLogReallyWritten)
{
    // The log beside the program folder cannot be written (a folder stands under its name): the
    // line goes to the per-user data folder, and the row's reason names that file.
    const QString input = makeInput("song.flac", 0.5);
    QFile::remove(errorLog());  // an earlier case's log
    ASSERT_TRUE(QDir().mkpath(errorLog()));
    // The per-user data folder: the test main's temporary one, which the child inherits.
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString fallback = (data.isEmpty() ? root.filePath(".local/share") : data) + QStringLiteral("/Sonwright/Errors.log");
    QFile::remove(fallback);
    const CliResult r = runCli({"--format", "mp3", "--out", out, input}, bin);  // no lame
    QDir(errorLog()).removeRecursively();
    EXPECT_EQ(r.statuses, QStringList{kError}) << r.stdoutText.toStdString();
    EXPECT_TRUE(r.stderrText.contains("Error log: " + fallback)) << r.stderrText.toStdString();
    QFile log(fallback);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(input));
}

TEST_F(FaultCli, FullDiskStopsTheRunOnceForEveryFormat)
{
    // Eight files of noise, none of which fits the 64 kB disk in any format; two at a time, so
    // a row that fails can free room just as the other finds the disk full.
    QStringList inputs;
    for (int i = 1; i <= 8; ++i)
        inputs << makeInput(QStringLiteral("song %1.flac").arg(i), 10.0);
    const QByteArray folder = QFile::encodeName(out);
    for (const QString& format : sw::settings::formatIds()) {
        SCOPED_TRACE(format.toStdString());
        const CliResult r = runCliWith(QStringList{"--format", format, "--jobs", "2", "--out", out} + inputs,
                                       systemPath(), [folder] { mountSmallDisk(folder, "size=64k"); });
        if (r.exitCode == 77)
            GTEST_SKIP() << "a small disk cannot be mounted here";
        EXPECT_EQ(r.exitCode, 1) << r.stderrText.toStdString();
        // The run stops once, with one message naming the folder.
        const QString message = "The disk that holds " + out + " is full. The conversion has stopped.";
        EXPECT_EQ(r.stderrText.count(message), 1) << r.stderrText.toStdString();
        // Every row that failed says why; the others were cut short or never started.
        const int failed = int(r.statuses.count(kError));
        EXPECT_GE(failed, 1) << r.stdoutText.toStdString();
        EXPECT_EQ(int(r.stderrText.count(": The disk is full")), failed) << r.stderrText.toStdString();
        EXPECT_FALSE(r.stderrText.contains("The encoder reported")) << r.stderrText.toStdString();
        EXPECT_FALSE(r.stderrText.contains("The conversion failed")) << r.stderrText.toStdString();
        EXPECT_EQ(r.statuses.count(kComplete), 0) << r.stdoutText.toStdString();
        EXPECT_LE(failed + int(r.statuses.count(kCancelled)), 2) << r.stdoutText.toStdString();
        EXPECT_EQ(r.statuses.count(kWaiting), 8 - failed - int(r.statuses.count(kCancelled)));
        faultLine("FAULT\tfull disk, 8 rows -> %s\t%s\n", qPrintable(format), qPrintable(r.statuses.join(',')));
    }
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
        // Every name converts, the 250-character one too, except at most the non-UTF-8 one,
        // which the folder listing may not be able to spell (then it is never seen, never touched).
        const int expected = int(names.size());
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

TEST_F(FaultCli, StopSignalWithAStuckEncoderStillEndsTheRun)
{
    // 30 s of PCM is over 5 MB: far more than the encoder's input pipe holds.
    const QString input = makeInput("long.flac", 30.0);
    const QString pidFile = root.filePath("encoder.pid");
    struct Case {
        int signal;
        const StuckEncoder& encoder;
    };
    const Case cases[] = {{SIGINT, kNeverReads}, {SIGTERM, kNeverReadsIgnoresTerm}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(::strsignal(c.signal)) + ", " + c.encoder.name);
        QFile::remove(pidFile);
        ASSERT_TRUE(writeStuckEncoder(bin + "/lame", c.encoder, pidFile));
        QProcess p;
        prepare(p, bin + ":" + systemPath());
        p.start(program, {"--convert", "--format", "mp3", "--out", out, input});
        ASSERT_TRUE(p.waitForStarted(30000));
        // Should the signal never end the run, the stand-in is killed so the test ends (and fails).
        HangBreaker breaker([pidFile] { return readPid(pidFile); }, std::chrono::seconds(40));
        pid_t pid = 0;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (pid = readPid(pidFile)) > 0; }, 30000));
        // The signal comes while the program is inside a write the encoder never takes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return stdinPipeFull(pid); }, 30000));
        QElapsedTimer timer;
        timer.start();
        ::kill(pid_t(p.processId()), c.signal);
        const bool ended = p.waitForFinished(15000);
        const qint64 endedMs = timer.elapsed();
        EXPECT_TRUE(ended);
        EXPECT_FALSE(breaker.fired()) << "the stand-in had to be killed to end the run";
        if (!ended) {
            killTree(pid);
            if (!p.waitForFinished(60000)) {
                p.kill();
                p.waitForFinished();
            }
        }
        breaker.cancel();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 3);  // stopped by a signal
        const QString stdoutText = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(stdoutText.startsWith(kCancelled + u'\t')) << stdoutText.toStdString();
        EXPECT_EQ(livingInGroup(pid), 0);
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
        faultLine("FAULT\tstuck encoder (%s), %s\t%s after %lld ms\n", c.encoder.name,
                  ::strsignal(c.signal), qPrintable(stdoutText.section(u'\t', 0, 0)),
                  static_cast<long long>(endedMs));
    }
}

TEST_F(FaultCli, ControlCharactersInNamesAreEscapedOnTheTerminalAndInTheLog)
{
    struct Name {
        QString name;
        QString printed;
    };
    const QList<Name> names{
        {QString::fromUtf8("esc\x1b[31mred.flac"), "esc\\x1b[31mred.flac"},
        {QString::fromUtf8("osc\x1b]0;title\x07.flac"), "osc\\x1b]0;title\\x07.flac"},
        {"c1" + QString(QChar(0x9B)) + "2Jcsi.flac", "c1\\u009b2Jcsi.flac"},
        {"bare\rcr.flac", "bare\\rcr.flac"},
        {"forged\n12:00:00 2024-01-01 All is OK 0 occured when Ravix tried to play.flac",
         "forged\\n12:00:00 2024-01-01 All is OK 0 occured when Ravix tried to play.flac"},
        {QString::fromUtf8("del\x7f" "and\x01" "soh.flac"), "del\\x7fand\\x01soh.flac"},
        {"tab\there.flac", "tab\\there.flac"},
        {"back\\slash.flac", "back\\\\slash.flac"},
    };
    QStringList inputs;
    QStringList printed;
    for (const Name& n : names) {
        inputs << makeInput(n.name, 0.3);
        printed << in + "/" + n.printed;
    }
    QFile::remove(errorLog());

    // --probe: one line per name, the name escaped.
    {
        QProcess p;
        prepare(p, systemPath());
        p.start(program, QStringList{"--probe"} + inputs);
        ASSERT_TRUE(p.waitForFinished(120000));
        const QByteArray raw = p.readAllStandardOutput();
        EXPECT_EQ(controlsIn(raw, "\t\n"), QString()) << raw.toStdString();
        const QStringList lines = QString::fromUtf8(raw).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), names.size()) << raw.toStdString();
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList fields = lines[i].split(u'\t');
            ASSERT_EQ(fields.size(), 4) << lines[i].toStdString();
            EXPECT_EQ(fields[2], "Waiting Conversion");
            EXPECT_EQ(fields[3], printed[i]);
        }
    }

    // --convert with no lame anywhere: every row fails and is logged. Standard error is a
    // terminal, so the progress line, which names each row's file, is drawn as well.
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    QByteArray terminal;
    QSocketNotifier notifier(master, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(master, buf, sizeof buf)) > 0)
            terminal.append(buf, static_cast<int>(n));
        if (n < 0 && errno != EAGAIN)
            notifier.setEnabled(false); // the last writer has gone
    });
    QProcess p;
    prepare(p, bin);
    p.setChildProcessModifier([slave] { ::dup2(slave, STDERR_FILENO); });
    p.start(program, QStringList{"--convert", "--format", "mp3", "--out", out} + inputs);
    ::close(slave);
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return terminal.contains("refused"); }, 10000));
    notifier.setEnabled(false);
    ::close(master);

    const QByteArray raw = p.readAllStandardOutput();
    EXPECT_EQ(controlsIn(raw, "\t\n"), QString()) << raw.toStdString();
    const QStringList lines = QString::fromUtf8(raw).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), names.size()) << raw.toStdString();
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(u'\t');
        ASSERT_EQ(fields.size(), 4) << lines[i].toStdString();
        EXPECT_EQ(fields[0], kError);
        EXPECT_EQ(fields[3], QString());  // no note: nothing was converted
        EXPECT_TRUE(fields[1].startsWith(out + "/")) << fields[1].toStdString();
        EXPECT_EQ(fields[2], printed[i]);
    }
    // The terminal gets line starts and ends only (the pty turns each line feed into CR LF).
    EXPECT_EQ(controlsIn(terminal, "\r\n"), QString()) << terminal.toStdString();
    EXPECT_TRUE(terminal.contains("esc\\x1b[31mred.flac")) << terminal.toStdString();

    // The log: one line per failure, each ending with its escaped name, plus the encoder's
    // indented detail line; no line break but the CR LF that ends each line.
    QFile log(errorLog());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logRaw = log.readAll();
    const QStringList logLines = QString::fromUtf8(logRaw).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QStringList entries;
    for (const QString& line : logLines) {
        EXPECT_EQ(controlsIn(line.toUtf8()), QString()) << line.toStdString();
        if (!line.startsWith(u' '))
            entries << line;
    }
    ASSERT_EQ(entries.size(), names.size()) << logRaw.toStdString();
    // Rows may convert side by side, so the log's order is not the list's.
    for (const QString& name : printed) {
        const QString ending = " occured when Ravix tried to play/convert: " + name;
        EXPECT_EQ(entries.filter(QRegularExpression(QRegularExpression::escape(ending) + "$")).size(), 1)
            << name.toStdString() << "\n" << logRaw.toStdString();
    }
}

} // namespace

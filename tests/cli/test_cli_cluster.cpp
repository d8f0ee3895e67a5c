// `sonwright --convert` spread by GNU parallel over two hosts: this machine and an ssh host on
// the loopback address (an sshd of the test's own, with keys made in a temporary folder), one
// file per call into one shared output tree with --base and --existing update. The first run
// converts every file exactly once, the second finds them all up to date and touches nothing.
#include "common/CliProgram.h"
#include "common/TestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A port on 127.0.0.1 free a moment ago.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    // The port stays 0 from the braces above, which asks the system to pick a free one.
    // getsockname then reads back which it was. If either call fails, the result is 0.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// True only when the file was opened and the whole text was accepted. Existing content is
// replaced.
bool writeFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// Brings up an ssh server for each test and takes it down again. When a needed program is missing,
// SetUp skips, the test body does not run and TearDown still does, so TearDown must cope with a
// server that was not started.
class CliClusterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (!cli.available())
            GTEST_SKIP() << "no " << cli.binary().toStdString() << " (build the sonwright target)";
        for (const char* tool : {"/usr/sbin/sshd", "/usr/bin/ssh", "/usr/bin/ssh-keygen", "/usr/bin/parallel"})
            if (!QFileInfo(QString::fromLatin1(tool)).isExecutable())
                GTEST_SKIP() << "no " << tool << " (openssh-server, parallel)";
        // sshd started by root wants its privilege separation folder.
        if (::geteuid() == 0 && !QFileInfo(QStringLiteral("/run/sshd")).isDir() && ::mkdir("/run/sshd", 0755) != 0)
            GTEST_SKIP() << "no /run/sshd for an sshd run by root";
        // An ASSERT inside startSshd returns from that function alone. As this is the last step,
        // nothing here runs on after a failure, and the test framework then leaves out the test
        // body.
        startSshd();
    }

    void TearDown() override
    {
        if (m_sshd.state() != QProcess::NotRunning) {
            m_sshd.terminate();
            // The server gets ten seconds to end by itself before it is killed. It must be gone
            // before m_dir removes its keys and settings.
            if (!m_sshd.waitForFinished(10000)) {
                m_sshd.kill();
                m_sshd.waitForFinished();
            }
        }
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    void startSshd()
    {
        const QString keys = path("keys");
        ASSERT_TRUE(QDir().mkpath(keys));
        // The host key identifies the server and the user key logs in. Both have an empty
        // passphrase, since nobody is there to type one.
        for (const char* key : {"host", "user"})
            ASSERT_EQ(testutil::run("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", keys + "/" + key}), 0);
        ASSERT_TRUE(QFile::copy(keys + "/user.pub", keys + "/authorized_keys"));
        const passwd* me = ::getpwuid(::geteuid());
        ASSERT_NE(me, nullptr);
        // Copied at once, because getpwuid returns storage that a later call may overwrite.
        const QByteArray user = me->pw_name;
        m_port = freePort();
        ASSERT_GT(m_port, 0);
        // StrictModes is off because sshd would otherwise check the owner and permissions of the
        // folders above the key file. Root may log in with a key, so the test also works when root
        // runs it.
        ASSERT_TRUE(writeFile(keys + "/sshd_config",
                              "Port " + QByteArray::number(m_port) + "\nListenAddress 127.0.0.1\n"
                              "HostKey " + QFile::encodeName(keys) + "/host\n"
                              "AuthorizedKeysFile " + QFile::encodeName(keys) + "/authorized_keys\n"
                              "PidFile " + QFile::encodeName(keys) + "/sshd.pid\n"
                              "AllowUsers " + user + "\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                              "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
                              "MaxStartups 50\nMaxSessions 50\n"));
        m_sshConfig = keys + "/ssh_config";
        // BatchMode makes ssh fail instead of waiting for a typed answer. The host key is new for
        // each test, so it is accepted unseen and not remembered.
        ASSERT_TRUE(writeFile(m_sshConfig,
                              "Host loop\n  HostName 127.0.0.1\n  Port " + QByteArray::number(m_port) + "\n  User " + user
                                  + "\n  IdentityFile " + QFile::encodeName(keys) + "/user\n  IdentitiesOnly yes\n"
                                  "  StrictHostKeyChecking no\n  UserKnownHostsFile /dev/null\n  LogLevel ERROR\n"
                                  "  BatchMode yes\n"));
        m_sshd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // With -D the server stays in the foreground as a child of this process, so terminate()
        // reaches it. -e sends its log to standard error, which is forwarded to the test output.
        m_sshd.start("/usr/sbin/sshd", {"-D", "-e", "-f", keys + "/sshd_config"});
        // This says just that the process has begun. It may not be listening yet, so the login
        // below is retried for up to 20 seconds.
        ASSERT_TRUE(m_sshd.waitForStarted(10000));
        // Up once a login works.
        const bool up = QTest::qWaitFor(
            [&] { return testutil::run("ssh", {"-F", m_sshConfig, "loop", "true"}, nullptr, 10000) == 0; }, 20000);
        ASSERT_TRUE(up) << "the loopback sshd does not answer";
    }

    // One GNU parallel run over the tree, one file per call on either host; returns its exit
    // status and the lines the calls printed.
    int runParallel(QStringList* lines, QString* joblog)
    {
        // Paths end in a zero byte to match the -0 option, so "02 two.flac" stays one argument
        // despite its space.
        QByteArray list;
        QDirIterator it(path("lib"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            list += QFile::encodeName(it.next()) + '\0';
        const QString log = path("joblog");
        // A log left by the run before would mix its hosts with those of this one.
        QFile::remove(log);
        QProcess parallel;
        parallel.setProcessEnvironment(cli.environment());
        // In -S the colon means this machine and "loop" the ssh host, with one call at a time on
        // each. env sets the variables within the command itself, because ssh does not carry the
        // local environment across. The fixed language keeps the status texts known.
        parallel.start("parallel",
                       {"-0", "-j", "1", "-S", ":,loop", "--ssh", "ssh -F " + m_sshConfig, "--joblog", log,
                        "env", "XDG_CONFIG_HOME=" + path("config"), "XDG_DATA_HOME=" + path("data"),
                        "QT_QPA_PLATFORM=offscreen", cli.binary(), "--convert", "--lang", "English.ini", "--format",
                        "mp3", "--jobs", "1", "--existing", "update", "--base", path("lib"), "--out", path("out"),
                        "{}"});
        if (!parallel.waitForStarted(30000))
            return -1;
        parallel.write(list);
        // Ends the list; parallel would otherwise go on waiting for more names.
        parallel.closeWriteChannel();
        const testutil::CliOutcome r = testutil::CliProgram::finish(parallel);
        *lines = r.lines();
        QFile f(log);
        if (f.open(QIODevice::ReadOnly))
            *joblog = QString::fromUtf8(f.readAll());
        if (r.status != 0)
            ADD_FAILURE() << r.err.toStdString();
        return r.status;
    }

    // Maps each output, by its path below "out", to a number made from its inode and modification
    // time. Hidden files are included, so a temporary file left behind would show up as an extra
    // key.
    QMap<QString, qint64> outputs() const
    {
        QMap<QString, qint64> files;
        QDirIterator it(path("out"), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            struct stat st {};
            ::stat(QFile::encodeName(file).constData(), &st);
            // The nanoseconds stay below 1000000007, so they cannot run into the inode part: inode
            // 5 with 20 ns gives 5000000055. A file replaced by a new one or written again gets
            // another number.
            files.insert(file.mid(path("out").size() + 1), qint64(st.st_ino) * 1000000007LL + st.st_mtim.tv_nsec);
        }
        return files;
    }

    // Declared first because cli is built from its path. Members are destroyed in reverse order,
    // so the folder goes last.
    QTemporaryDir m_dir;
    testutil::CliProgram cli{m_dir.path()};
    QProcess m_sshd;
    QString m_sshConfig;
    int m_port = 0;
};

TEST_F(CliClusterTest, ParallelOverTwoHostsConvertsEachFileOnceThenFindsAllUpToDate)
{
    const QStringList names{"A/01.flac", "A/02 two.flac", "B/03.flac", "B/04.flac", "B/C/05.flac", "06.flac"};
    for (int i = 0; i < names.size(); ++i) {
        QDir().mkpath(QFileInfo(path("lib/" + names.at(i))).absolutePath());
        ASSERT_TRUE(testutil::makeAudio(path("lib/" + names.at(i)), QStringLiteral("sine=frequency=%1:duration=1").arg(300 + 50 * i)));
    }
    QStringList expected;
    for (const QString& name : names)
        expected << "lib/" + name.left(name.lastIndexOf('.')) + ".mp3";
    // QMap hands out its keys sorted, so the expected names need the same order.
    expected.sort();

    QStringList lines;
    QString joblog;
    ASSERT_EQ(runParallel(&lines, &joblog), 0);
    // Both hosts took calls.
    EXPECT_TRUE(joblog.contains("\t:\t")) << joblog.toStdString();
    // The log names the host of each call between tabs, so finding both names proves that neither
    // machine did all the work.
    EXPECT_TRUE(joblog.contains("\tloop\t")) << joblog.toStdString();
    const QMap<QString, qint64> first = outputs();
    EXPECT_EQ(first.keys(), expected);
    ASSERT_EQ(lines.size(), names.size());
    // Collects the input column. As many different inputs as rows means that no file was converted
    // twice, even with two hosts writing into one tree.
    QSet<QString> converted;
    for (const QString& line : lines) {
        EXPECT_TRUE(line.startsWith("Complete\t")) << line.toStdString();
        converted.insert(line.section('\t', 2, 2));
    }
    EXPECT_EQ(converted.size(), names.size());

    // The same call over the finished tree. Each file must still get a row, this time saying that
    // there was nothing to do.
    ASSERT_EQ(runParallel(&lines, &joblog), 0);
    ASSERT_EQ(lines.size(), names.size());
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("Up to date\t")) << line.toStdString();
    EXPECT_EQ(outputs(), first);  // nothing written again
}

} // namespace

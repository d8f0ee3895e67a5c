// The hand-over channel between a second start and the open window trusts only its own user:
// its folder is one no one else can enter or plant a link in, both ends check who is at the
// other end, and another user's listener or lock never keeps the window from opening.
// The tests that act as two users run only as root (they start processes through runuser).
#include "app/InstanceChannel.h"
#include "common/PrivateDir.h"
#include "common/TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kVictim = "daemon";
constexpr const char* kOther = "nobody";

struct EnvGuard {
    explicit EnvGuard(const char* name) : name(name), had(qEnvironmentVariableIsSet(name)), old(qgetenv(name)) {}
    ~EnvGuard()
    {
        if (had)
            qputenv(name, old);
        else
            qunsetenv(name);
    }
    const char* name;
    bool had;
    QByteArray old;
};

uid_t uidOf(const char* user)
{
    const passwd* pw = ::getpwnam(user);
    return pw ? pw->pw_uid : static_cast<uid_t>(-1);
}

bool chownTo(const QString& path, const char* user)
{
    const passwd* pw = ::getpwnam(user);
    return pw && ::lchown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) == 0;
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// A temporary folder shared by everyone, as /tmp is (but not the real /tmp).
QString makeSharedTemp(const QTemporaryDir& dir, const QString& name, mode_t mode = 01777)
{
    const QString path = dir.filePath(name);
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), mode);
    return path;
}

bool canActAsOtherUsers()
{
    return ::geteuid() == 0 && uidOf(kVictim) != static_cast<uid_t>(-1) &&
           uidOf(kOther) != static_cast<uid_t>(-1) && QFile::exists(QStringLiteral("/usr/sbin/runuser")) &&
           QFile::exists(QStringLiteral("/usr/bin/python3"));
}

// ---- the folder -------------------------------------------------------------------------------

TEST(PrivateRuntimeDir, UsesTheSessionFolderOnlyWhenItIsPrivate)
{
    QTemporaryDir dir;
    EnvGuard runtime("XDG_RUNTIME_DIR");
    EnvGuard tmp("TMPDIR");
    const QString shared = makeSharedTemp(dir, QStringLiteral("tmp"));
    qputenv("TMPDIR", shared.toUtf8());
    const QString fallback = shared + QStringLiteral("/sonwright-%1").arg(::geteuid());

    const QString good = dir.filePath(QStringLiteral("run-good"));
    const QString open = dir.filePath(QStringLiteral("run-open"));
    const QString link = dir.filePath(QStringLiteral("run-link"));
    QDir().mkpath(good);
    QDir().mkpath(open);
    ::chmod(QFile::encodeName(good).constData(), 0700);
    ::chmod(QFile::encodeName(open).constData(), 0755);
    ASSERT_EQ(::symlink(QFile::encodeName(good).constData(), QFile::encodeName(link).constData()), 0);

    struct Case {
        QByteArray runtime;
        QString expected;
    };
    const Case cases[] = {
        {good.toUtf8(), good},
        {open.toUtf8(), fallback},     // others may enter it
        {link.toUtf8(), fallback},     // a link, even to a good folder
        {"run-good", fallback},        // relative
        {QByteArray(), fallback},      // not set
    };
    for (const Case& c : cases) {
        if (c.runtime.isEmpty())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(sw::common::privateRuntimeDir(), c.expected) << c.runtime.constData();
    }
    // The folder made in the temporary folder is this user's alone.
    EXPECT_EQ(modeOf(fallback) & 07777, 0700u);
}

TEST(PrivateRuntimeDir, NeverUsesAFolderOrLinkPlantedUnderItsName)
{
    QTemporaryDir dir;
    EnvGuard runtime("XDG_RUNTIME_DIR");
    EnvGuard tmp("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QDir().mkpath(elsewhere);
    ::chmod(QFile::encodeName(elsewhere).constData(), 0700);

    enum class Plant { Link, WideFolder, OthersFolder };
    for (Plant plant : {Plant::Link, Plant::WideFolder, Plant::OthersFolder}) {
        if (plant == Plant::OthersFolder && ::geteuid() != 0)
            continue; // only root can make a folder that belongs to someone else
        const QString shared = makeSharedTemp(dir, QStringLiteral("tmp%1").arg(int(plant)));
        qputenv("TMPDIR", shared.toUtf8());
        const QString name = shared + QStringLiteral("/sonwright-%1").arg(::geteuid());
        switch (plant) {
        case Plant::Link:
            ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(name).constData()), 0);
            break;
        case Plant::WideFolder:
            QDir().mkpath(name);
            ::chmod(QFile::encodeName(name).constData(), 0777);
            break;
        case Plant::OthersFolder:
            QDir().mkpath(name);
            ::chmod(QFile::encodeName(name).constData(), 0700);
            ASSERT_TRUE(chownTo(name, kOther));
            break;
        }
        const QString chosen = sw::common::privateRuntimeDir();
        EXPECT_EQ(chosen, name + QStringLiteral("-1")) << int(plant);
        EXPECT_TRUE(sw::common::isPrivateDir(chosen));
        // Asked again (the second start does), the same folder comes back.
        EXPECT_EQ(sw::common::privateRuntimeDir(), chosen);
        // What was planted is left as it was.
        if (plant == Plant::WideFolder) {
            EXPECT_EQ(modeOf(name) & 07777, 0777u);
        }
        if (plant == Plant::Link) {
            EXPECT_TRUE(S_ISLNK(modeOf(name)));
        }
    }
}

TEST(PrivateRuntimeDir, NoFolderWhereOthersCouldReplaceIt)
{
    // A temporary folder everyone may write to without the sticky bit: another user could move
    // our folder away and put theirs in its place, so the channel is left off.
    QTemporaryDir dir;
    EnvGuard runtime("XDG_RUNTIME_DIR");
    EnvGuard tmp("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", makeSharedTemp(dir, QStringLiteral("open"), 0777).toUtf8());
    EXPECT_TRUE(sw::common::privateRuntimeDir().isEmpty());
    EXPECT_TRUE(sw::app::instanceSocketPath().isEmpty());
    sw::app::InstanceServer server;
    EXPECT_TRUE(server.claim()); // the window still opens
    EXPECT_FALSE(sw::app::handToRunningWindow({QStringLiteral("/x.wav")}, 1000));
}

// ---- two users --------------------------------------------------------------------------------

class TwoUsers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!canActAsOtherUsers())
            GTEST_SKIP() << "needs root, runuser, /usr/bin/python3 and the users daemon and nobody";
        ASSERT_TRUE(dir.isValid());
        // The test's own folder is open to the two users; the shared temporary folder is sticky.
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        shared = makeSharedTemp(dir, QStringLiteral("tmp"));
        listener = testutil::sourceDir() + QStringLiteral("/tests/app/foreign_listener.py");
        // A checkout in a folder closed to other users (under /root, say) cannot be run by them.
        if (!canRunAs(kVictim, {QStringLiteral("-x"), testutil::buildDir() + QStringLiteral("/sonwright"), QStringLiteral("-a"),
                                QStringLiteral("-r"), testutil::buildDir() + QStringLiteral("/Lang/English.ini")}) ||
            !canRunAs(kOther, {QStringLiteral("-r"), listener}))
            GTEST_SKIP() << "the build or the source folder is closed to the users daemon and nobody";
    }

    // True when `test ARGS` succeeds as `user`.
    static bool canRunAs(const char* user, const QStringList& testArgs)
    {
        return testutil::run(QStringLiteral("/usr/sbin/runuser"),
                             QStringList{QStringLiteral("-u"), QString::fromLatin1(user), QStringLiteral("--"),
                                         QStringLiteral("/usr/bin/test")} + testArgs) == 0;
    }
    void TearDown() override
    {
        // runuser passes SIGTERM on to the program it started (and the window closes on it).
        for (QProcess* p : {&other, &window}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(10000)) {
                    p->kill();
                    p->waitForFinished(5000);
                }
            }
        }
    }

    // Starts `args` as `user` through runuser, with `env` only (kept as it is: -m).
    static void startAs(QProcess& p, const char* user, const QStringList& args, const QProcessEnvironment& env)
    {
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("/usr/sbin/runuser"), QStringList{QStringLiteral("-m"), QStringLiteral("-u"),
                                                                 QString::fromLatin1(user), QStringLiteral("--")} + args);
    }

    static QProcessEnvironment baseEnv()
    {
        QProcessEnvironment env;
        env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        return env;
    }

    // Another user listening (and holding a live lock when `lock` is set); true once it is ready.
    bool startOtherListener(const QString& socket, const QString& log, const QString& lock = {})
    {
        QStringList args{QStringLiteral("/usr/bin/python3"), listener, socket, log};
        if (!lock.isEmpty())
            args << lock;
        startAs(other, kOther, args, baseEnv());
        const bool ready = other.waitForStarted(10000) &&
                           QTest::qWaitFor([&] {
                               return other.state() != QProcess::Running || other.peek(4096).contains("ready");
                           }, 20000) &&
                           other.state() == QProcess::Running;
        if (!ready)
            ADD_FAILURE() << "the other user's listener: " << other.readAll().toStdString();
        return ready;
    }

    // The victim's window, started as `kVictim` with `file`, the way a file manager starts it.
    // True once the window holds the file in its list (its list journal names it).
    bool victimWindowOpensWith(const QString& file)
    {
        const QString home = dir.filePath(QStringLiteral("victim-home"));
        QDir().mkpath(home);
        if (!chownTo(home, kVictim))
            return false;
        QProcessEnvironment env = baseEnv();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("TMPDIR"), shared);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        startAs(window, kVictim, {testutil::buildDir() + QStringLiteral("/sonwright"), file}, env);
        if (!window.waitForStarted(10000))
            return false;
        const QString journal = home + QStringLiteral("/.local/share/Sonwright/FileList.journal");
        const bool listed = QTest::qWaitFor([&] {
            QFile f(journal);
            return window.state() == QProcess::Running && f.open(QIODevice::ReadOnly) &&
                   f.readAll().contains(QFileInfo(file).fileName().toUtf8());
        }, 30000);
        output = window.readAll();
        return listed;
    }

    // The victim's file, in a folder the victim can read.
    QString victimFile()
    {
        const QString files = dir.filePath(QStringLiteral("files"));
        QDir().mkpath(files);
        const QString file = files + QStringLiteral("/private-song.wav");
        EXPECT_TRUE(testutil::makeAudio(file, QStringLiteral("sine=frequency=440:duration=1")));
        ::chmod(QFile::encodeName(file).constData(), 0644);
        return file;
    }

    static QByteArray readLog(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no log)");
    }

    QTemporaryDir dir;
    QString shared;
    QString listener;
    QProcess other;
    QProcess window;
    QByteArray output;
};

TEST_F(TwoUsers, AnotherUsersListenerAndLockAtTheOldNamesDoNotStopTheWindow)
{
    const uid_t victim = uidOf(kVictim);
    const QString socket = shared + QStringLiteral("/sonwright-%1.socket").arg(victim);
    const QString log = shared + QStringLiteral("/heard.log");
    ASSERT_TRUE(startOtherListener(socket, log, socket + QStringLiteral(".lock")));

    const QString file = victimFile();
    EXPECT_TRUE(victimWindowOpensWith(file)) << output.toStdString();
    EXPECT_EQ(readLog(log), QByteArray()) << "the other user heard from the victim";
}

TEST_F(TwoUsers, ALinkPlantedAtThePerUserFolderIsNotFollowed)
{
    const uid_t victim = uidOf(kVictim);
    // The other user's own folder, open to all, linked under the victim's folder name, with a
    // listener and a live lock inside at the names the victim's window would use.
    const QString trap = makeSharedTemp(dir, QStringLiteral("trap"), 0777);
    ASSERT_TRUE(chownTo(trap, kOther));
    const QString planted = shared + QStringLiteral("/sonwright-%1").arg(victim);
    ASSERT_TRUE(QFile::link(trap, planted));
    ASSERT_TRUE(chownTo(planted, kOther));
    const QString socket = trap + QStringLiteral("/sonwright-%1.socket").arg(victim);
    const QString log = trap + QStringLiteral("/heard.log");
    ASSERT_TRUE(startOtherListener(socket, log, socket + QStringLiteral(".lock")));

    const QString file = victimFile();
    EXPECT_TRUE(victimWindowOpensWith(file)) << output.toStdString();
    EXPECT_EQ(readLog(log), QByteArray()) << "the other user heard from the victim";
    // The victim's channel went to a folder of its own beside the link.
    EXPECT_TRUE(QFileInfo(planted + QStringLiteral("-1")).isDir());
    EXPECT_EQ(QFileInfo(planted + QStringLiteral("-1")).ownerId(), victim);
}

TEST_F(TwoUsers, TheWindowTakesNothingFromAnotherUser)
{
    // This process is the window. Its socket is made reachable for the other user through a
    // hard link in the shared folder (the private folder itself keeps everyone out).
    EnvGuard runtime("XDG_RUNTIME_DIR");
    const QString run = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(run);
    ::chmod(QFile::encodeName(run).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", run.toUtf8());
    sw::app::InstanceServer server;
    ASSERT_TRUE(server.claim());
    QSignalSpy arrived(&server, &sw::app::InstanceServer::pathsArrived);
    const QString door = shared + QStringLiteral("/door.socket");
    ASSERT_EQ(::link(QFile::encodeName(sw::app::instanceSocketPath()).constData(), QFile::encodeName(door).constData()), 0);
    ::chmod(QFile::encodeName(door).constData(), 0777);

    const QString client = QStringLiteral(
        "import socket,sys\n"
        "s=socket.socket(socket.AF_UNIX);s.connect(sys.argv[1]);s.sendall(b'/planted.wav\\0\\0')\n"
        "s.settimeout(10)\n"
        "try:\n  r=s.recv(1)\nexcept OSError:\n  r=b''\n"
        "print('reply:'+r.hex())\n");
    startAs(other, kOther, {QStringLiteral("/usr/bin/python3"), QStringLiteral("-c"), client, door}, baseEnv());
    ASSERT_TRUE(other.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.state() == QProcess::NotRunning; }, 20000));
    QCoreApplication::processEvents();
    const QByteArray said = other.readAll();
    EXPECT_TRUE(said.contains("reply:\n")) << said.toStdString();
    EXPECT_EQ(arrived.count(), 0);
    EXPECT_TRUE(server.takePendingPaths().isEmpty());

    // The window still takes a hand-over from its own user (the second start's side runs on a
    // thread of its own, since this thread's event loop is the window's).
    auto handed = std::async(std::launch::async, [] {
        return sw::app::handToRunningWindow({QStringLiteral("/mine.wav")}, 10000);
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 15000));
    EXPECT_TRUE(handed.get());
    EXPECT_EQ(server.takePendingPaths(), QStringList({QStringLiteral("/mine.wav")}));
}

TEST_F(TwoUsers, ASecondStartTellsAnotherUsersWindowNothing)
{
    // Another user's listener is reached under the name this user's window would have; the
    // second start must neither send the paths nor count that as a hand-over.
    EnvGuard runtime("XDG_RUNTIME_DIR");
    const QString run = dir.filePath(QStringLiteral("run"));
    QDir().mkpath(run);
    ::chmod(QFile::encodeName(run).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", run.toUtf8());
    const QString trap = makeSharedTemp(dir, QStringLiteral("trap"), 0777);
    const QString log = trap + QStringLiteral("/heard.log");
    const QString foreign = trap + QStringLiteral("/listener.socket");
    ASSERT_TRUE(startOtherListener(foreign, log));
    ASSERT_EQ(::link(QFile::encodeName(foreign).constData(),
                     QFile::encodeName(sw::app::instanceSocketPath()).constData()), 0);

    EXPECT_FALSE(sw::app::handToRunningWindow({QStringLiteral("/secret/song.wav")}, 3000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return readLog(log).contains("CONNECT"); }, 10000));
    EXPECT_EQ(readLog(log), QByteArray("CONNECT \n"));
}

} // namespace

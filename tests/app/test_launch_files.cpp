// The window's command line: which arguments open the window, print or are refused; files named
// on it reach the list once start-up has finished; and a later start hands its files to the
// window already open (the later start is the real program).
#include "WindowRig.h"
#include "app/InstanceChannel.h"
#include "app/LaunchArguments.h"
#include "app/LaunchFiles.h"
#include "app/MainWindow.h"
#include "common/TestUtil.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "lang/CaptionLookup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using sw::app::LaunchRequest;
using Kind = sw::app::LaunchRequest::Kind;

TEST(LaunchArguments, DecidesWhatTheCommandLineAsks)
{
    const QString cwd = QDir::currentPath();
    struct Case {
        QStringList args;
        Kind kind;
        QStringList arguments;
        QString bad;
    };
    const Case cases[] = {
        {{}, Kind::Window, {}, {}},
        {{"a.flac", "/music/b.mp3"}, Kind::Window, {cwd + "/a.flac", "/music/b.mp3"}, {}},
        {{"sub/../c.wav"}, Kind::Window, {cwd + "/c.wav"}, {}},
        {{"--help"}, Kind::Help, {}, {}},
        {{"-h"}, Kind::Help, {}, {}},
        {{"a.flac", "--version"}, Kind::Version, {}, {}},
        {{"--version", "--bogus"}, Kind::Version, {}, {}},
        {{"--bogus", "--help"}, Kind::BadOption, {}, "--bogus"},
        {{"-x"}, Kind::BadOption, {}, "-x"},
        {{"--", "--help", "-"}, Kind::Window, {cwd + "/--help", cwd + "/-"}, {}},
        {{"--convert", "--format", "mp3", "x.wav"}, Kind::Convert, {"--format", "mp3", "x.wav"}, {}},
        {{"--probe", "x.wav"}, Kind::Probe, {"x.wav"}, {}},
        // Only as the first argument do they name a front end.
        {{"x.wav", "--convert"}, Kind::BadOption, {}, "--convert"},
    };
    for (const Case& c : cases) {
        const LaunchRequest r = sw::app::parseLaunchArguments(c.args);
        EXPECT_EQ(r.kind, c.kind) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.arguments, c.arguments) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.badOption, c.bad) << c.args.join(' ').toStdString();
    }
}

TEST(LaunchArguments, BadOptionIsOneLineInTheCurrentLanguage)
{
    sw::lang::setLanguageDir(testutil::sourceDir() + QStringLiteral("/Lang"));
    sw::lang::setLanguageFile(QStringLiteral("Deutsch.ini"));
    EXPECT_EQ(sw::app::badOptionText(QStringLiteral("--bogus")),
              QStringLiteral("sonwright: unbekannte Option --bogus (siehe sonwright --help)\n"));
    sw::lang::setLanguageFile(QStringLiteral("English.ini"));
    EXPECT_EQ(sw::app::badOptionText(QStringLiteral("--x")),
              QStringLiteral("sonwright: unknown option --x (see sonwright --help)\n"));
}

class LaunchWindowTest : public ::testing::Test, protected apptest::WindowRig {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        stubEngine();
        // The adding rules' message boxes are real: note each one and close it.
        boxCloser.setInterval(5);
        QObject::connect(&boxCloser, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxes << box->text();
                box->accept();
            }
        });
        boxCloser.start();
    }

    QString makeWav(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(testutil::makeAudio(path, QStringLiteral("sine=frequency=440:duration=1")));
        return path;
    }

    static QStringList paths(const sw::filelist::FileList& list)
    {
        QStringList out;
        for (int i = 0; i < list.rowCount(); ++i)
            out << list.row(i).filePath;
        return out;
    }

    QTimer boxCloser;
    QStringList boxes;  // the texts of the real boxes the adding showed
};

TEST_F(LaunchWindowTest, AddsFilesAndFoldersOnceStartUpHasFinished)
{
    const QString a = makeWav(dir.filePath(QStringLiteral("in/Ünïcode a.wav")));
    const QString folder = dir.filePath(QStringLiteral("album"));
    const QString b = makeWav(folder + QStringLiteral("/b.wav"));
    QDir().mkpath(folder + QStringLiteral("/sub"));
    QFile cover(folder + QStringLiteral("/cover.jpg"));
    ASSERT_TRUE(cover.open(QIODevice::WriteOnly));
    cover.close();
    const QString empty = dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);

    const auto window = makeWindow();
    ASSERT_TRUE(window);
    window->show();
    sw::app::attachLaunchFiles(*window, nullptr, {a, folder, empty, a, dir.filePath(QStringLiteral("notes.txt"))});
    const sw::filelist::FileList& list = *window->grid()->fileList();
    EXPECT_EQ(list.rowCount(), 0) << "added before the event loop ran";

    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowCount() == 2 && boxes.size() == 2; }, 20000))
        << paths(list).join(' ').toStdString() << " / " << boxes.join(" | ").toStdString();
    EXPECT_EQ(paths(list), QStringList({a, b}));
    EXPECT_EQ(list.row(0).statusText(), QStringLiteral("Waiting Conversion"));
    // The empty folder as Add Folder reports it; the duplicate, the picture and the text file
    // are reported once, at the end.
    EXPECT_EQ(boxes, QStringList({QStringLiteral("Selected Folder is empty."),
                                  QStringLiteral("Some files are not supported or already exist and will not be added\n"
                                                 "cover.jpg: not a supported type\n"
                                                 "Ünïcode a.wav: already in the list\n"
                                                 "notes.txt: not a supported type")}));
}

class HandOverTest : public LaunchWindowTest {
protected:
    void SetUp() override
    {
        LaunchWindowTest::SetUp();
        runtimeDir = dir.filePath(QStringLiteral("run"));
        ASSERT_TRUE(QDir().mkpath(runtimeDir));
        QFile::setPermissions(runtimeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtimeDir.toUtf8());
    }
    void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }

    // Starts the real program as a second start, in `cwd`; its exit code.
    int secondStart(const QStringList& args, const QString& cwd)
    {
        QProcess p;
        p.setWorkingDirectory(cwd);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        QSignalSpy finished(&p, &QProcess::finished);
        p.start(testutil::buildDir() + QStringLiteral("/sonwright"), args);
        if (!p.waitForStarted(10000))
            return -1;
        // The window's event loop must run meanwhile: it answers the hand-over.
        if (!finished.wait(30000))
            return -2;
        output = p.readAllStandardOutput() + p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -3;
    }

    QString runtimeDir;
    QByteArray output;
};

TEST_F(HandOverTest, SecondStartGivesItsFilesToTheOpenWindowAndEnds)
{
    const QString work = dir.filePath(QStringLiteral("work"));
    const QString c = makeWav(work + QStringLiteral("/c.wav"));
    const QString d = makeWav(work + QStringLiteral("/d e.wav"));

    sw::app::InstanceServer server;
    ASSERT_TRUE(server.claim());
    const auto window = makeWindow();
    ASSERT_TRUE(window);
    window->show();
    sw::app::attachLaunchFiles(*window, &server, {});
    const sw::filelist::FileList& list = *window->grid()->fileList();

    // Relative names: the second start resolves them against its own folder.
    EXPECT_EQ(secondStart({QStringLiteral("c.wav"), QStringLiteral("d e.wav")}, work), 0) << output.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.rowCount() == 2; }, 20000)) << paths(list).join(' ').toStdString();
    EXPECT_EQ(paths(list), QStringList({c, d}));

    // A plain second start opens no second window: it ends at once, and the list stays.
    EXPECT_EQ(secondStart({}, work), 0) << output.toStdString();
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(" | ").toStdString();
}

} // namespace

// A SIGKILL in the middle of a row, for each output format, of `sonwright --convert` and of the
// window: no file under an output name may be incomplete (each decodes to its input's length),
// and for the window the next start brings the list back with the right states and leaves no
// temporary file.
#include "common/TestUtil.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>

namespace {

constexpr double kShortSeconds = 3.0;
const char* const kFormats[] = {"wav", "wma", "mp3", "ogg", "flac", "opus", "m4a"};

class CrashSafety : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_inputs = new QTemporaryDir;
        // The short row completes before the kill; the long one (15 minutes of tone, a small
        // FLAC) is still being written when it comes.
        ASSERT_TRUE(testutil::makeAudio(s_inputs->filePath("short.flac"),
                                        QString("sine=frequency=440:duration=%1").arg(kShortSeconds), {"-ac", "2"}));
        ASSERT_TRUE(testutil::makeAudio(s_inputs->filePath("long.flac"), "sine=frequency=660:duration=900",
                                        {"-ac", "2"}));
    }
    static void TearDownTestSuite()
    {
        delete s_inputs;
        s_inputs = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        m_env.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        m_env.insert("HOME", m_dir.path());
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
        m_env.insert("SDL_AUDIODRIVER", "dummy");
    }

    static QString input(const QString& name) { return s_inputs->filePath(name); }
    QString out(const QString& format) const { return m_dir.filePath(QString("out-") + format); }

    // Starts `program args`, waits until the short row's output exists and the long row's
    // temporary file is growing, then kills the process outright.
    // `ready`, when given, must hold too.
    void killMidRow(const QString& program, const QStringList& args, const QString& format,
                    const std::function<bool()>& ready = {})
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.start(program, args);
        ASSERT_TRUE(p.waitForStarted(30000));
        const QString done = out(format) + "/short." + format;
        const QString part = out(format) + "/.long." + format + ".part";
        const bool midRow = QTest::qWaitFor(
            [&] { return QFileInfo::exists(done) && QFileInfo(part).size() > 100000 && (!ready || ready()); },
            120000);
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        p.waitForFinished(30000);
        ASSERT_TRUE(midRow) << p.readAllStandardError().toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    }

    // Every file under an output name decodes, from start to end, to its input's length.
    void expectOnlyCompleteOutputs(const QString& format)
    {
        const QStringList names = QDir(out(format)).entryList(QDir::Files);
        EXPECT_EQ(names, QStringList{"short." + format});
        for (const QString& name : names) {
            const QByteArray pcm =
                testutil::decodeWithFfmpeg(out(format) + "/" + name, {"-xerror", "-ac", "2", "-ar", "44100"});
            const double seconds = pcm.size() / (44100.0 * 4);
            EXPECT_NEAR(seconds, kShortSeconds, 0.1) << name.toStdString();
        }
    }

    static QTemporaryDir* s_inputs;
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
};

QTemporaryDir* CrashSafety::s_inputs = nullptr;

QStringList run(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                const QString& answer = "1")
{
    QProcess p;
    QProcessEnvironment e = env;
    e.insert("SW_RESTORE_ANSWER", answer);
    p.setProcessEnvironment(e);
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST_F(CrashSafety, KilledCommandLineLeavesNoIncompleteOutput)
{
    for (const char* f : kFormats) {
        const QString format = QString::fromLatin1(f);
        SCOPED_TRACE(f);
        killMidRow(testutil::buildDir() + "/sonwright",
                   {"--convert", "--format", format, "--jobs", "1", "--out", out(format), input("short.flac"),
                    input("long.flac")},
                   format);
        expectOnlyCompleteOutputs(format);
        // What the kill cut short is only ever the hidden temporary file.
        EXPECT_TRUE(QFileInfo::exists(out(format) + "/.long." + format + ".part"));
    }
}

TEST_F(CrashSafety, KilledWindowComesBackWithItsList)
{
    const QString helper = testutil::buildDir() + "/tests/app_window_crash_helper";
    ASSERT_TRUE(QFileInfo(helper).isExecutable());
    for (const char* f : kFormats) {
        const QString format = QString::fromLatin1(f);
        SCOPED_TRACE(f);
        // The journal is written at most twice a second: the kill comes once it shows the short
        // row finished and the long one converting.
        const QString journal = m_dir.filePath("data/Sonwright/FileList.journal");
        const auto journalCaughtUp = [&journal] {
            QFile f(journal);
            const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            return text.contains("\"state\":\"complete\"") && text.contains("\"state\":\"converting\"");
        };
        killMidRow(helper, {"convert", format, out(format), input("short.flac"), input("long.flac")}, format,
                   journalCaughtUp);
        expectOnlyCompleteOutputs(format);

        // The next start: no question after a crash, the finished row keeps its state and output,
        // the row that was converting waits again and its temporary file is gone.
        const QStringList lines = run(helper, {"show"}, m_env);
        EXPECT_EQ(lines, (QStringList{"LIST\tComplete\t" + input("short.flac") + "\t" + out(format) + "/short." + format,
                                      "LIST\tWaiting Conversion\t" + input("long.flac") + "\t"}));
        EXPECT_EQ(QDir(out(format)).entryList(QDir::Files | QDir::Hidden), QStringList{"short." + format});

        // That start closed normally with rows: the next one asks. "Always" restores and is
        // remembered, so no start after it asks again.
        if (format == "wav") {
            EXPECT_EQ(run(helper, {"show"}, m_env, "2").value(0), "ASKED");
        }
        const QStringList again = run(helper, {"show"}, m_env, "1");
        EXPECT_EQ(again.size(), 2);
        EXPECT_FALSE(again.contains("ASKED"));
        // Start from an empty list for the next format.
        QFile::remove(m_dir.filePath("data/Sonwright/FileList.journal"));
    }
}

TEST_F(CrashSafety, KillRightAfterAnOutputIsReservedLeavesNoTemporaryFile)
{
    // The window dies at the first moment a temporary file exists: the output it was reserved for
    // must already be in the journal, so the next start finds the file and removes it.
    const QString helper = testutil::buildDir() + "/tests/app_window_crash_helper";
    for (const char* f : {"wav", "mp3"}) {
        const QString format = QString::fromLatin1(f);
        SCOPED_TRACE(f);
        QProcess p;
        QProcessEnvironment env = m_env;
        env.insert("SW_KILL_AT_RESERVATION", "1");
        p.setProcessEnvironment(env);
        p.start(helper, {"convert", format, out(format), input("short.flac"), input("long.flac")});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitStatus(), QProcess::CrashExit);
        ASSERT_EQ(QDir(out(format)).entryList(QDir::Files | QDir::Hidden), QStringList{".short." + format + ".part"});

        const QStringList lines = run(helper, {"show"}, m_env);
        EXPECT_EQ(lines, (QStringList{"LIST\tWaiting Conversion\t" + input("short.flac") + "\t",
                                      "LIST\tWaiting Conversion\t" + input("long.flac") + "\t"}));
        EXPECT_EQ(QDir(out(format)).entryList(QDir::Files | QDir::Hidden), QStringList{});
        QFile::remove(m_dir.filePath("data/Sonwright/FileList.journal"));
    }
}

TEST_F(CrashSafety, OptionsChangedInTheWindowSurviveAKill)
{
    // Options changed in the window are written soon after the change: a kill before the window
    // is ever closed loses none of them.
    const QString helper = testutil::buildDir() + "/tests/app_window_crash_helper";
    ASSERT_TRUE(QFileInfo(helper).isExecutable());
    const QString outDir = m_dir.filePath("chosen output");
    const sw::settings::CRegister store(m_dir.filePath("config/Sonwright/Sonwright.ini"));
    const auto stored = [&store](const char* name) {
        return store.REGGetSetting(sw::settings::RegRoot::LocalMachine,
                                   QString::fromLatin1(sw::settings::kSettingsSection), QString::fromLatin1(name), {});
    };

    QProcess p;
    p.setProcessEnvironment(m_env);
    p.start(helper, {"options", outDir});
    ASSERT_TRUE(p.waitForStarted(30000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.readAllStandardOutput().contains("CHANGED") || p.state() != QProcess::Running; },
                                60000));
    ASSERT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    // The store takes the changes while the window stays open.
    const bool written = QTest::qWaitFor(
        [&] { return stored("txtOutPath") == outDir && stored("chkIncludeSubfolders") == "True"; }, 15000);
    ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
    p.waitForFinished(30000);
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(written) << "txtOutPath=" << stored("txtOutPath").toStdString();

    // The next start shows every changed option.
    const QStringList lines = run(helper, {"show-options"}, m_env);
    EXPECT_EQ(lines, (QStringList{"OPTION\ttxtOutPath\t" + outDir, "OPTION\toptOtherFolder\t1", "OPTION\tformat\tflac",
                                  "OPTION\tsliderFLACLevel\t8", "OPTION\tsimultaneousConversions\t5",
                                  "OPTION\tchkCopyTags\t0", "OPTION\tchkIncludeSubfolders\t1"}));
}

// Killed between a source's last output taking its name and the source's move to the Trash:
// the next start finishes the move (the output is complete and there), once; with the output
// gone meanwhile the source stays where it is.
TEST_F(CrashSafety, KillBeforeASourceGoesToTheTrashIsFinishedAtTheNextStart)
{
    const QString helper = testutil::buildDir() + "/tests/app_window_crash_helper";
    ASSERT_TRUE(QFileInfo(helper).isExecutable());
    for (const bool outputLost : {false, true}) {
        SCOPED_TRACE(outputLost ? "output lost" : "output there");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QProcessEnvironment env = m_env;
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("HOME", dir.path());
        const QString source = dir.filePath("src/short.flac");
        ASSERT_TRUE(QDir().mkpath(dir.filePath("src")));
        ASSERT_TRUE(QFile::copy(input("short.flac"), source));
        const QString outDir = dir.filePath("out");
        const QString output = outDir + "/short.wav";
        const QString trashed = dir.filePath("data/Trash/files/short.flac");

        QProcess p;
        QProcessEnvironment killing = env;
        killing.insert("SW_SOURCES_TRASH", "1");
        killing.insert("SW_KILL_AT_SOURCE_TRASHING", "1");
        p.setProcessEnvironment(killing);
        p.start(helper, {"convert", "wav", outDir, source});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitStatus(), QProcess::CrashExit);
        ASSERT_TRUE(QFileInfo(output).size() > 0);
        ASSERT_TRUE(QFileInfo::exists(source));
        ASSERT_FALSE(QFileInfo::exists(trashed));
        if (outputLost)
            ASSERT_TRUE(QFile::remove(output));

        const QStringList lines = run(helper, {"show"}, env);
        EXPECT_EQ(lines.value(0).section('\t', 1, 2), "Complete\t" + source) << lines.join('|').toStdString();
        EXPECT_EQ(QFileInfo::exists(source), outputLost);
        EXPECT_EQ(QFileInfo::exists(trashed), !outputLost);
        // Once: a later start moves nothing more.
        run(helper, {"show"}, env, "2");
        EXPECT_EQ(QDir(dir.filePath("data/Trash/files")).entryList(QDir::Files),
                  outputLost ? QStringList{} : QStringList{"short.flac"});
        EXPECT_EQ(QFileInfo::exists(source), outputLost);
    }
}

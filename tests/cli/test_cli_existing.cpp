// `sonwright --convert --existing ...` as a user runs it again and again over a small library,
// with the real program and lame: an unchanged update run touches no output, a changed audio
// file or tag changes exactly its own output (a tag change without re-encoding), changed options
// convert again, skip keeps, overwrite replaces only through a finished temporary file, a file
// the program did not make is never replaced, and a stopped run never leaves a short file under
// an output's name.
#include "common/TestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/stat.h>

namespace {

struct FileState {
    ino_t inode = 0;
    qint64 size = -1;
    qint64 mtimeNs = 0;
    bool operator==(const FileState&) const = default;
};

// Every file below a folder (hidden ones too) with its inode, size and modification time.
QMap<QString, FileState> snapshot(const QString& folder)
{
    QMap<QString, FileState> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            files.insert(path.mid(folder.size() + 1),
                         {st.st_ino, qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
    }
    return files;
}

// An MP3's audio frames: the bytes between its ID3v2 tag and an ID3v1 tag at its end.
QByteArray mp3Frames(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = f.readAll();
    if (data.startsWith("ID3") && data.size() > 10) {
        const int size = (quint8(data[6]) & 0x7f) << 21 | (quint8(data[7]) & 0x7f) << 14
                         | (quint8(data[8]) & 0x7f) << 7 | (quint8(data[9]) & 0x7f);
        data.remove(0, 10 + size + ((quint8(data[5]) & 0x10) ? 10 : 0));
    }
    if (data.size() >= 128 && data.mid(data.size() - 128, 3) == "TAG")
        data.chop(128);
    return data;
}

class CliExistingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_binary = testutil::buildDir() + "/sonwright";
        if (!QFileInfo(m_binary).isExecutable())
            GTEST_SKIP() << "no " << m_binary.toStdString() << " (build the sonwright target)";
        lib = m_dir.filePath("lib");
        out = m_dir.filePath("out");
        for (int i = 1; i <= 3; ++i)
            makeSource(QStringLiteral("A/0%1.flac").arg(i), 400 + 10 * i, QStringLiteral("Song %1").arg(i));
    }

    void makeSource(const QString& name, int frequency, const QString& title)
    {
        QDir().mkpath(QFileInfo(lib + "/" + name).absolutePath());
        QFile::remove(lib + "/" + name);
        ASSERT_TRUE(testutil::makeAudio(lib + "/" + name, QStringLiteral("sine=frequency=%1:duration=1").arg(frequency),
                                        {"-metadata", "title=" + title, "-metadata", "artist=Band"}));
    }
    // The source's tags edited the way a tag editor does it: the audio stays byte for byte.
    void retitle(const QString& name, const QString& title)
    {
        const QString source = lib + "/" + name;
        const QString edited = m_dir.filePath("edited.flac");
        ASSERT_EQ(testutil::run("ffmpeg", {"-v", "error", "-y", "-i", source, "-c", "copy", "-metadata",
                                           "title=" + title, edited}),
                  0);
        ASSERT_TRUE(QFile::remove(source));
        ASSERT_TRUE(QFile::rename(edited, source));
    }
    QString output(int i) const { return QStringLiteral("%1/lib/A/0%2.mp3").arg(out).arg(i); }

    // Starts `sonwright --convert ARGS` (with `path` first on PATH when given).
    void start(QProcess& process, const QStringList& args, const QString& path = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        if (!path.isEmpty())
            env.insert("PATH", path + ":" + env.value("PATH"));
        process.setProcessEnvironment(env);
        process.start(m_binary, QStringList{"--convert", "--format", "mp3", "-r", "--out", out, "--jobs", "1"}
                                    + args + (inputs.isEmpty() ? QStringList{lib} : inputs));
    }
    int finish(QProcess& process)
    {
        if (!process.waitForFinished(300000))
            return -1;
        m_err = QString::fromUtf8(process.readAllStandardError());
        statuses.clear();
        notes.clear();
        for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split('\t');
            if (f.size() >= 4) {
                statuses.insert(QFileInfo(f[2]).fileName(), f[0]);
                notes.insert(QFileInfo(f[2]).fileName(), f[3]);
            }
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // Runs it to the end; the exit code; statuses and notes by source file name.
    int convert(const QStringList& args, const QString& path = {})
    {
        QProcess process;
        start(process, args, path);
        return finish(process);
    }
    QMap<QString, QString> expectAll(const QString& status) const
    {
        QMap<QString, QString> all;
        for (int i = 1; i <= 3; ++i)
            all.insert(QStringLiteral("0%1.flac").arg(i), status);
        return all;
    }
    // A "lame" first on PATH that says it started and then never reads: the run hangs in it
    // until it is stopped.
    QString stuckLame()
    {
        const QString bin = m_dir.filePath("stuck-bin");
        QDir().mkpath(bin);
        QFile script(bin + "/lame");
        EXPECT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\ntouch '%1'\nexec sleep 60\n").arg(m_dir.filePath("started")).toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return bin;
    }
    // A "lame" that fails at once.
    QString failingLame()
    {
        const QString bin = m_dir.filePath("failing-bin");
        QDir().mkpath(bin);
        QFile script(bin + "/lame");
        EXPECT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\necho 'lame: cannot encode' >&2\nexit 1\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return bin;
    }
    // Runs with the stuck encoder and stops it as Ctrl+C does once the encoder started.
    int convertAndStop(const QStringList& args)
    {
        QFile::remove(m_dir.filePath("started"));
        QProcess process;
        start(process, args, stuckLame());
        for (int i = 0; i < 3000 && !QFileInfo::exists(m_dir.filePath("started")); ++i)
            QThread::msleep(10);
        EXPECT_TRUE(QFileInfo::exists(m_dir.filePath("started")));
        ::kill(pid_t(process.processId()), SIGINT);
        return finish(process);
    }

    QTemporaryDir m_dir;
    QString m_binary;
    QString lib;
    QString out;
    QString m_err;
    QMap<QString, QString> statuses;
    QMap<QString, QString> notes;
    QStringList inputs;  // what the command converts; empty: the library
};

const QStringList kUpdate{"--existing", "update", "--mp3-mode", "cbr", "--mp3-bitrate", "128"};

TEST_F(CliExistingTest, UpdateKeepsWhatIsUnchangedAndRedoesOnlyWhatChanged)
{
    ASSERT_EQ(convert(kUpdate), 0) << m_err.toStdString();
    EXPECT_EQ(statuses, expectAll("Complete"));
    const auto first = snapshot(out);
    ASSERT_EQ(first.keys(), QStringList({"lib/A/01.mp3", "lib/A/02.mp3", "lib/A/03.mp3"}));

    // Unchanged: nothing is written, not even a temporary file or an index.
    ASSERT_EQ(convert(kUpdate), 0) << m_err.toStdString();
    EXPECT_EQ(statuses, expectAll("Up to date"));
    EXPECT_EQ(snapshot(out), first);
    EXPECT_TRUE(m_err.contains("0 converted") && m_err.contains("3 up to date")) << m_err.toStdString();

    // New audio in 02 (same tags), a new title in 03 (same audio).
    const QByteArray framesBefore = mp3Frames(output(3));
    makeSource("A/02.flac", 777, "Song 2");
    retitle("A/03.flac", "Song 3, retitled");
    ASSERT_EQ(convert(kUpdate), 0) << m_err.toStdString();
    EXPECT_EQ(statuses.value("01.flac"), "Up to date");
    EXPECT_EQ(statuses.value("02.flac"), "Complete");
    EXPECT_EQ(statuses.value("03.flac"), "Complete");
    EXPECT_EQ(notes.value("03.flac"), "tags updated");
    const auto third = snapshot(out);
    ASSERT_EQ(third.keys(), first.keys());  // no "_Converted" twin, no temporary file left
    EXPECT_EQ(third["lib/A/01.mp3"], first["lib/A/01.mp3"]);
    EXPECT_NE(third["lib/A/02.mp3"], first["lib/A/02.mp3"]);
    EXPECT_NE(third["lib/A/03.mp3"], first["lib/A/03.mp3"]);
    EXPECT_EQ(mp3Frames(output(3)), framesBefore);  // re-tagged, not encoded again
    EXPECT_EQ(testutil::probe(output(3), "format_tags=title"), "Song 3, retitled");
    EXPECT_EQ(testutil::probe(output(2), "format_tags=title"), "Song 2");

    // Once more unchanged after that: all up to date again.
    ASSERT_EQ(convert(kUpdate), 0);
    EXPECT_EQ(statuses, expectAll("Up to date"));
    EXPECT_EQ(snapshot(out), third);

    // Other options: every output is made again, in its place.
    QStringList other = kUpdate;
    other.last() = "192";
    ASSERT_EQ(convert(other), 0) << m_err.toStdString();
    EXPECT_EQ(statuses, expectAll("Complete"));
    const auto fifth = snapshot(out);
    ASSERT_EQ(fifth.keys(), first.keys());
    for (const QString& name : fifth.keys())
        EXPECT_GT(fifth[name].size, third[name].size) << name.toStdString();
}

TEST_F(CliExistingTest, SkipKeepsAndOverwriteReplacesOnlyWithAFinishedOutput)
{
    ASSERT_EQ(convert({}), 0) << m_err.toStdString();
    const auto made = snapshot(out);
    ASSERT_EQ(made.size(), 3);

    ASSERT_EQ(convert({"--existing", "skip"}), 0);
    EXPECT_EQ(statuses, expectAll("Up to date"));
    EXPECT_EQ(snapshot(out), made);

    // A failing encoder: every row fails and every old output stays as it was.
    EXPECT_EQ(convert({"--existing", "overwrite"}, failingLame()), 1);
    EXPECT_EQ(statuses, expectAll("Error"));
    EXPECT_EQ(snapshot(out), made);

    ASSERT_EQ(convert({"--existing", "overwrite"}), 0) << m_err.toStdString();
    EXPECT_EQ(statuses, expectAll("Complete"));
    const auto replaced = snapshot(out);
    ASSERT_EQ(replaced.keys(), made.keys());
    for (const QString& name : made.keys())
        EXPECT_NE(replaced[name].inode, made[name].inode) << name.toStdString();  // a new file renamed in

    // The default still numbers a new output beside the old one.
    ASSERT_EQ(convert({}), 0);
    EXPECT_TRUE(QFileInfo::exists(out + "/lib/A/01_Converted.mp3"));
}

TEST_F(CliExistingTest, UpdateNeverReplacesAFileItDidNotMake)
{
    QDir().mkpath(out + "/lib/A");
    QFile mine(output(1));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("the user's own file");
    mine.close();
    ASSERT_EQ(convert(kUpdate), 0) << m_err.toStdString();
    EXPECT_EQ(statuses, expectAll("Complete"));
    QFile again(output(1));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("the user's own file"));
    EXPECT_TRUE(QFileInfo::exists(out + "/lib/A/01_Converted.mp3"));
    // The next run finds its own output under the numbered name, past the user's file.
    const auto made = snapshot(out);
    ASSERT_EQ(convert(kUpdate), 0);
    EXPECT_EQ(statuses, expectAll("Up to date"));
    EXPECT_EQ(snapshot(out), made);
}

TEST_F(CliExistingTest, AStoppedUpdateRunLeavesNoShortFileUnderAnOutputName)
{
    // Nothing there yet: the stopped row's output name stays free.
    EXPECT_EQ(convertAndStop(kUpdate), 3);
    EXPECT_EQ(statuses.value("01.flac"), "Cancelled");
    for (const QString& name : snapshot(out).keys())
        EXPECT_FALSE(name.endsWith(".mp3")) << name.toStdString();

    ASSERT_EQ(convert(kUpdate), 0) << m_err.toStdString();
    EXPECT_EQ(statuses, expectAll("Complete"));
    const auto made = snapshot(out);
    EXPECT_EQ(made.keys(), QStringList({"lib/A/01.mp3", "lib/A/02.mp3", "lib/A/03.mp3"}));

    // Outputs there, to be made again with other options: stopped, they stay as they were.
    QStringList other = kUpdate;
    other.last() = "192";
    EXPECT_EQ(convertAndStop(other), 3);
    EXPECT_EQ(statuses.value("01.flac"), "Cancelled");
    auto after = snapshot(out);
    for (auto it = made.cbegin(); it != made.cend(); ++it)
        EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
    ASSERT_EQ(convert(other), 0) << m_err.toStdString();
    EXPECT_EQ(statuses, expectAll("Complete"));
    EXPECT_EQ(snapshot(out).keys(), made.keys());  // no temporary file left behind
}

// A source that changes while it converts (its time moves under the encoder) is converted
// once more; one that keeps changing fails with the reason, and no output takes its name.
TEST_F(CliExistingTest, ASourceThatChangesWhileItConvertsIsConvertedAgainOrFails)
{
    const QString lame = QStandardPaths::findExecutable("lame");
    ASSERT_FALSE(lame.isEmpty());
    struct Case {
        const char* what;
        bool everyTime;  // the encoder touches the source each time it starts, not only first
        int exitCode;
        const char* status;
    };
    const Case cases[] = {{"changed once", false, 0, "Complete"}, {"changes every time", true, 1, "Error"}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString bin = m_dir.filePath(QStringLiteral("touching-bin-%1").arg(++round));
        QDir().mkpath(bin);
        const QString source = lib + "/A/01.flac";
        const QString marker = bin + "/touched";
        QFile script(bin + "/lame");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "case \"$*\" in */.01.mp3.part) ;; *) exec '%1' \"$@\";; esac\n"
                                    "if %2 [ ! -e '%3' ]; then touch '%3'; touch '%4'; fi\n"
                                    "exec '%1' \"$@\"\n")
                         .arg(lame, c.everyTime ? QStringLiteral("true ||") : QString(), marker)
                         .arg(source)
                         .toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QDir(out).removeRecursively();
        EXPECT_EQ(convert(kUpdate, bin), c.exitCode) << m_err.toStdString();
        EXPECT_EQ(statuses.value("01.flac"), c.status);
        EXPECT_EQ(statuses.value("02.flac"), "Complete");
        if (c.everyTime) {
            EXPECT_TRUE(m_err.contains("The source file changed while it was being converted")) << m_err.toStdString();
            EXPECT_FALSE(QFileInfo::exists(output(1)));
        } else {
            // The record is of the source as it was for the conversion that counted.
            ASSERT_EQ(convert(kUpdate), 0);
            EXPECT_EQ(statuses.value("01.flac"), "Up to date");
        }
    }
}

// --prune moves to the Trash (the test's own, through XDG_DATA_HOME) exactly the outputs this
// program made of sources that are gone; a file the user put there stays, and so does every
// output of a source still there. Without update it is refused before anything happens.
TEST_F(CliExistingTest, PruneTrashesOnlyRecordedOutputsOfRemovedSources)
{
    ASSERT_EQ(convert(kUpdate), 0) << m_err.toStdString();
    QFile mine(out + "/lib/A/mine.mp3");
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("the user's own file");
    mine.close();
    const auto before = snapshot(out);

    EXPECT_EQ(convert({"--existing", "rename", "--prune"}), 2);
    EXPECT_TRUE(m_err.contains("--prune needs --existing update")) << m_err.toStdString();
    EXPECT_EQ(snapshot(out), before);

    ASSERT_TRUE(QFile::remove(lib + "/A/02.flac"));
    // A run over another folder (as when the library's drive is not mounted) prunes nothing of
    // the library's outputs.
    const QString other = m_dir.filePath("other");
    QDir().mkpath(other);
    ASSERT_TRUE(testutil::makeAudio(other + "/x.flac", "sine=frequency=500:duration=0.5"));
    inputs = QStringList{other};
    ASSERT_EQ(convert(kUpdate + QStringList{"--prune"}), 0) << m_err.toStdString();
    EXPECT_TRUE(m_err.contains("0 pruned")) << m_err.toStdString();
    auto expected = snapshot(out);
    EXPECT_TRUE(expected.contains("other/x.mp3"));
    EXPECT_TRUE(expected.contains("lib/A/02.mp3"));

    inputs.clear();
    ASSERT_EQ(convert(kUpdate + QStringList{"--prune"}), 0) << m_err.toStdString();
    EXPECT_EQ(statuses.value("01.flac"), "Up to date");
    EXPECT_EQ(statuses.value("03.flac"), "Up to date");
    EXPECT_EQ(statuses.value("02.flac"), "Pruned");
    EXPECT_TRUE(m_err.contains("1 pruned")) << m_err.toStdString();
    expected.remove("lib/A/02.mp3");
    EXPECT_EQ(snapshot(out), expected);
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath("data/Trash/files/02.mp3")));
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath("data/Trash/info/02.mp3.trashinfo")));
}

} // namespace

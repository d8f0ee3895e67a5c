// `sonwright --convert --sources trash` as a separate process: a source goes to the freedesktop
// Trash (the test's own, through XDG_DATA_HOME and HOME) only once its output is complete and
// clean, with a right ".trashinfo"; a failed, damaged or stopped source stays, so does one with no
// Trash to go to, each with its note; a cue album's audio file and sheet go after its last track.
#include "common/CliProgram.h"
#include "common/TestUtil.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <csignal>

namespace {

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class CliSourcesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(s_fixtures.isValid());
        QString error;
        ASSERT_EQ(testutil::makeDamagedInputs(s_fixtures.path(), &error).size(), 2) << error.toStdString();
        ASSERT_TRUE(testutil::makeAudio(s_fixtures.filePath("tone.wav"), "sine=frequency=440:duration=3"));
        ASSERT_TRUE(testutil::makeAudio(s_fixtures.filePath("album.flac"), "sine=frequency=330:duration=6"));
        ASSERT_TRUE(testutil::makeAudio(s_fixtures.filePath("long.flac"), "sine=frequency=220:duration=900"));
    }
    static void TearDownTestSuite() { s_fixtures.remove(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (!testutil::CliProgram(home()).available())
            GTEST_SKIP() << "build the sonwright target first";
        ASSERT_TRUE(QDir().mkpath(home() + "/data"));
        ASSERT_TRUE(QDir().mkpath(sources()));
    }

    QString home() const { return m_dir.filePath("home"); }
    QString sources() const { return m_dir.filePath("sources"); }
    QString out() const { return m_dir.filePath("out"); }
    QString trash() const { return home() + "/data/Trash"; }

    // A copy of a fixture among the sources, under `name`.
    QString source(const QString& fixture, const QString& name) const
    {
        const QString path = sources() + '/' + name;
        EXPECT_TRUE(QFile::copy(s_fixtures.filePath(fixture), path));
        return path;
    }

    // The program with HOME inside the test's folder too, so the Trash chosen for a source on
    // this file system is the test's own.
    void start(QProcess& process, const QStringList& args) const
    {
        QProcessEnvironment env = testutil::CliProgram(home()).environment();
        env.insert("HOME", home());
        process.setProcessEnvironment(env);
        const QStringList where = args.contains("--same-folder") ? QStringList{} : QStringList{"--out", out()};
        process.start(testutil::CliProgram(home()).binary(),
                      QStringList{"--convert", "--lang", "English.ini", "--jobs", "2"} + where + args);
    }
    testutil::CliOutcome convert(const QStringList& args) const
    {
        QProcess process;
        start(process, args);
        return testutil::CliProgram::finish(process);
    }
    // The tab line of `input`: STATUS, OUTPUT, INPUT, NOTE.
    static QStringList lineOf(const testutil::CliOutcome& outcome, const QString& input)
    {
        for (const QString& line : outcome.lines()) {
            const QStringList f = line.split('\t');
            if (f.size() == 4 && f[2] == input)
                return f;
        }
        return {};
    }

    static QTemporaryDir s_fixtures;
    QTemporaryDir m_dir;
};

QTemporaryDir CliSourcesTest::s_fixtures;

TEST_F(CliSourcesTest, CompleteSourceGoesToTheTrashWithItsInfo)
{
    const QString name = QString::fromUtf8("my song é 50% #1.wav");
    const QString input = source("tone.wav", name);
    const QByteArray bytes = readAll(input);
    // A file of that name is in the Trash already: the new one takes the next name.
    ASSERT_TRUE(QDir().mkpath(trash() + "/files"));
    ASSERT_TRUE(writeAll(trash() + "/files/" + name, "an older file"));
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const testutil::CliOutcome run = convert({"--format", "flac", "--sources", "trash", input});
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();

    const QStringList f = lineOf(run, input);
    ASSERT_EQ(f.size(), 4) << run.out.toStdString();
    EXPECT_EQ(f[0], "Complete");
    EXPECT_EQ(f[3], "Source moved to the Trash.");
    EXPECT_TRUE(QFileInfo(f[1]).size() > 0);
    EXPECT_FALSE(QFileInfo::exists(input));
    EXPECT_TRUE(run.err.contains("1 converted, 0 failed, 0 cancelled, 0 not started, 0 refused, 1 sources trashed"))
        << run.err.toStdString();

    const QString kept = QString::fromUtf8("my song é 50% #1.2.wav");
    EXPECT_EQ(readAll(trash() + "/files/" + name), QByteArray("an older file"));
    EXPECT_EQ(readAll(trash() + "/files/" + kept), bytes);
    const QStringList info = QString::fromUtf8(readAll(trash() + "/info/" + kept + ".trashinfo")).split('\n');
    ASSERT_GE(info.size(), 3) << info.join('|').toStdString();
    EXPECT_EQ(info[0], "[Trash Info]");
    // The original path, percent-encoded as a URL path is (the slashes kept).
    EXPECT_EQ(info[1], "Path=" + QString::fromLatin1(QUrl::toPercentEncoding(input, "/")));
    EXPECT_TRUE(info[1].contains("my%20song%20%C3%A9%2050%25%20%231.wav")) << info[1].toStdString();
    ASSERT_TRUE(info[2].startsWith("DeletionDate="));
    const QDateTime deleted = QDateTime::fromString(info[2].mid(13), "yyyy-MM-ddTHH:mm:ss");
    ASSERT_TRUE(deleted.isValid()) << info[2].toStdString();
    EXPECT_GE(deleted, before.addMSecs(-before.time().msec()));
    EXPECT_LE(deleted, after);
}

// What stays: the default keeps every source; a damaged decode keeps it even when the row is
// complete; a failed row (damage made an error) keeps it; the JSON summary counts what went.
TEST_F(CliSourcesTest, OnlyCleanCompleteSourcesGo)
{
    struct Case {
        const char* fixture;
        QStringList args;
        const char* status;
        const char* note;  // the end of the note
        bool trashed;
    };
    const std::vector<Case> cases{
        {"tone.wav", {}, "Complete", "", false},
        {"tone.wav", {"--sources", "keep"}, "Complete", "", false},
        {"damaged.flac", {"--sources", "trash"}, "Complete", "Source kept: its input was damaged.", false},
        {"damaged.flac", {"--sources", "trash", "--strict"}, "Error", "", false},
        {"tone.wav", {"--sources", "trash"}, "Complete", "Source moved to the Trash.", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.fixture, c.args.join(' ')).toStdString());
        const QString input = source(c.fixture, QString("case%1.%2").arg(++n).arg(QFileInfo(c.fixture).suffix()));
        const testutil::CliOutcome run = convert(QStringList{"--format", "flac", "--json"} + c.args + QStringList{input});
        QJsonObject row;
        QJsonObject summary;
        for (const QString& line : run.lines()) {
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
            if (o.value("input").toString() == input)
                row = o;
            if (o.contains("summary"))
                summary = o.value("summary").toObject();
        }
        EXPECT_EQ(row.value("status_text").toString(), c.status) << run.out.toStdString();
        EXPECT_TRUE(row.value("note").toString().endsWith(c.note)) << row.value("note").toString().toStdString();
        EXPECT_EQ(QFileInfo::exists(input), !c.trashed);
        EXPECT_EQ(QFileInfo::exists(trash() + "/files/" + QFileInfo(input).fileName()), c.trashed);
        if (c.args.contains("trash"))
            EXPECT_EQ(summary.value("trashed").toInt(-1), c.trashed ? 1 : 0);
        else
            EXPECT_FALSE(summary.contains("trashed"));
    }
}

// No Trash to go to: the data folder is a file, or the Trash in it is. The source stays, its
// output too, and the note says why; nothing is deleted.
TEST_F(CliSourcesTest, WithoutATrashTheSourceStaysWithANote)
{
    for (const QString& blocker : {home() + "/data/Trash", home() + "/data"}) {
        SCOPED_TRACE(blocker.toStdString());
        if (QFileInfo(home() + "/data").isDir())
            QDir(home() + "/data").removeRecursively();
        else
            QFile::remove(home() + "/data");
        ASSERT_TRUE(QDir().mkpath(QFileInfo(blocker).absolutePath()));
        ASSERT_TRUE(writeAll(blocker, "not a folder"));
        const QString input = source("tone.wav", QFileInfo(blocker).fileName() + ".wav");
        const testutil::CliOutcome run = convert({"--format", "flac", "--sources", "trash", input});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        const QStringList f = lineOf(run, input);
        ASSERT_EQ(f.size(), 4) << run.out.toStdString();
        EXPECT_EQ(f[0], "Complete");
        EXPECT_EQ(f[3], "Source kept: it could not be moved to the Trash.");
        EXPECT_TRUE(QFileInfo::exists(input));
        EXPECT_TRUE(QFileInfo(f[1]).size() > 0);
        EXPECT_TRUE(run.err.contains(", 0 sources trashed")) << run.err.toStdString();
    }
}

// A cue album: the audio file and its sheet go together once every track is complete; a run of
// one track of it keeps both and says why.
TEST_F(CliSourcesTest, CueAlbumGoesAfterItsLastTrack)
{
    const QString audio = source("album.flac", "album.flac");
    const QByteArray sheet = "FILE \"album.flac\" WAVE\n"
                             "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                             "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n"
                             "  TRACK 03 AUDIO\n    INDEX 01 00:04:00\n";
    const QString cue = sources() + "/album.cue";
    ASSERT_TRUE(writeAll(cue, sheet));

    const testutil::CliOutcome one = convert({"--format", "wav", "--sources", "trash", cue + "/Track02.cda"});
    ASSERT_EQ(one.status, 0) << one.err.toStdString();
    EXPECT_EQ(lineOf(one, cue + "/Track02.cda").value(3), "Source kept: not every track of its album was converted.")
        << one.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(audio));
    EXPECT_TRUE(QFileInfo::exists(cue));

    const testutil::CliOutcome all = convert({"--format", "wav", "--sources", "trash", "--existing", "overwrite", cue});
    ASSERT_EQ(all.status, 0) << all.err.toStdString();
    for (int track = 1; track <= 3; ++track) {
        const QStringList f = lineOf(all, cue + QString("/Track%1.cda").arg(track, 2, 10, QChar('0')));
        ASSERT_EQ(f.size(), 4) << all.out.toStdString();
        EXPECT_EQ(f[0], "Complete");
        EXPECT_EQ(f[3], "Source moved to the Trash.");
        EXPECT_NEAR(testutil::probe(f[1], "format=duration").toDouble(), 2.0, 0.01);
    }
    EXPECT_FALSE(QFileInfo::exists(audio));
    EXPECT_FALSE(QFileInfo::exists(cue));
    EXPECT_EQ(readAll(trash() + "/files/album.cue"), sheet);
    EXPECT_TRUE(QFileInfo(trash() + "/files/album.flac").size() > 0);
    EXPECT_TRUE(QFileInfo::exists(trash() + "/info/album.flac.trashinfo"));
    EXPECT_TRUE(QFileInfo::exists(trash() + "/info/album.cue.trashinfo"));
    EXPECT_TRUE(all.err.contains(", 1 sources trashed")) << all.err.toStdString();
}

// WAV to WAV beside the source, replacing existing outputs: the output never takes the source's
// own name, so the source goes and the output beside it stays whole.
TEST_F(CliSourcesTest, SameFolderSameFormatNeverTrashesTheOutput)
{
    const QString input = source("tone.wav", "take.wav");
    const QByteArray pcm = testutil::decodeWithFfmpeg(input);
    const testutil::CliOutcome run =
        convert({"--format", "wav", "--same-folder", "--existing", "overwrite", "--sources", "trash", input});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList f = lineOf(run, input);
    ASSERT_EQ(f.size(), 4) << run.out.toStdString();
    EXPECT_NE(QFileInfo(f[1]).absoluteFilePath(), QFileInfo(input).absoluteFilePath());
    EXPECT_EQ(QFileInfo(f[1]).absolutePath(), sources());
    EXPECT_EQ(testutil::decodeWithFfmpeg(f[1]), pcm);
    EXPECT_EQ(f[3], "Source moved to the Trash.");
    EXPECT_EQ(testutil::decodeWithFfmpeg(trash() + "/files/take.wav"), pcm);
}

// Stopped (SIGINT, as the Stop button): the row ends "Cancelled" and its source stays.
TEST_F(CliSourcesTest, StoppedSourceStays)
{
    const QString input = source("long.flac", "long.flac");
    QProcess process;
    start(process, {"--format", "mp3", "--sources", "trash", input});
    ASSERT_TRUE(process.waitForStarted(30000));
    // Stopped once its output is being written (its temporary file is there).
    for (int i = 0; i < 3000 && testutil::filesBelow(out()).isEmpty(); ++i)
        QThread::msleep(10);
    ASSERT_FALSE(testutil::filesBelow(out()).isEmpty());
    ::kill(pid_t(process.processId()), SIGINT);
    const testutil::CliOutcome run = testutil::CliProgram::finish(process);
    EXPECT_EQ(run.status, 3) << run.err.toStdString();
    EXPECT_EQ(lineOf(run, input).value(0), "Cancelled") << run.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(input));
    EXPECT_FALSE(QFileInfo::exists(trash() + "/files/long.flac"));
}

} // namespace

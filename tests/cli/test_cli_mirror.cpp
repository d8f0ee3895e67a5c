// `sonwright --convert` keeping a library's copy as a user runs it, with the real program, lame,
// oggenc and ffmpeg: files already in the output format copied byte for byte, lossy files kept
// lossy, cover files carried over once without replacing the user's, a playlist per output
// folder in track order, and outputs that keep their sources' modification times.
#include "common/TestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

struct Line {
    QString status;
    QString output;
    QString note;
};

class CliMirrorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_binary = testutil::buildDir() + "/sonwright";
        if (!QFileInfo(m_binary).isExecutable())
            GTEST_SKIP() << "no " << m_binary.toStdString() << " (build the sonwright target)";
        lib = m_dir.filePath("lib");
        out = m_dir.filePath("out");
    }

    // A short tone at `path` below the library; `args` are ffmpeg's (codec, tags).
    void make(const QString& name, const QStringList& args = {})
    {
        QDir().mkpath(QFileInfo(lib + "/" + name).absolutePath());
        ASSERT_TRUE(testutil::makeAudio(lib + "/" + name, "sine=frequency=440:duration=0.5", args)) << name.toStdString();
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static struct stat statOf(const QString& path)
    {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st;
    }

    // Runs `sonwright --convert ARGS`; returns the exit code. Each file's line by its input.
    int convert(const QStringList& args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(m_binary, QStringList{"--convert", "--lang", "English.ini"} + args);
        if (!process.waitForFinished(300000))
            return -1;
        m_err = QString::fromUtf8(process.readAllStandardError());
        lines.clear();
        for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split('\t');
            EXPECT_EQ(f.size(), f.value(0) == "Planned" ? 3 : 4) << line.toStdString();
            if (f.size() >= 3)
                lines.insert(f[2].mid(lib.size() + 1), {f[0], f[1], f.value(3)});
        }
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QTemporaryDir m_dir;
    QString m_binary;
    QString lib;
    QString out;
    QString m_err;
    QMap<QString, Line> lines;  // by input, relative to lib
};

} // namespace

TEST_F(CliMirrorTest, SameFormatIsCopiedByteForByteTheCodecDecides)
{
    make("a.flac", {"-metadata", "title=Alpha", "-metadata", "artist=Band"});
    make("b.mp3", {"-b:a", "192k"});
    make("c.ogg", {"-c:a", "libvorbis"});
    // MP3 data under a FLAC name: not a FLAC file, so converted.
    make("fake.mp3");
    ASSERT_TRUE(QFile::rename(lib + "/fake.mp3", lib + "/fake.flac"));

    struct Case {
        const char* format;
        const char* input;
        const char* output;  // relative to out; copied when `copied`
        bool copied;
    };
    const Case cases[] = {
        {"flac", "a.flac", "lib/a.flac", true},
        {"flac", "b.mp3", "lib/b.flac", false},
        {"flac", "fake.flac", "lib/fake.flac", false},
        {"mp3", "b.mp3", "lib/b.mp3", true},
        {"mp3", "a.flac", "lib/a.mp3", false},
        {"ogg", "c.ogg", "lib/c.ogg", true},
    };
    for (const char* format : {"flac", "mp3", "ogg"}) {
        QDir(out).removeRecursively();
        ASSERT_EQ(convert({"--format", format, "--copy-if-same-format", "-r", "--out", out, lib}), 0)
            << format << ": " << m_err.toStdString();
        for (const Case& c : cases) {
            if (QLatin1String(c.format) != QLatin1String(format))
                continue;
            const Line line = lines.value(c.input);
            const QString output = out + "/" + c.output;
            EXPECT_EQ(line.status, "Complete") << c.input;
            EXPECT_EQ(line.output, output) << c.input << " -> " << format;
            const QByteArray bytes = readFile(output);
            ASSERT_FALSE(bytes.isEmpty()) << c.output;
            EXPECT_EQ(bytes == readFile(lib + "/" + c.input), c.copied) << c.input << " -> " << format;
            EXPECT_EQ(line.note, c.copied ? QString("copied") : QString()) << c.input << " -> " << format;
        }
    }
    // Tags as they are: the copy has the source's (the same bytes), and nothing else came in.
    EXPECT_EQ(testutil::probe(out + "/lib/c.ogg", "stream=codec_name"), "vorbis");

    // Off (the default), the same file is converted.
    QDir(out).removeRecursively();
    ASSERT_EQ(convert({"--format", "flac", "-r", "--out", out, lib}), 0) << m_err.toStdString();
    EXPECT_NE(readFile(out + "/lib/a.flac"), readFile(lib + "/a.flac"));
    EXPECT_EQ(lines.value("a.flac").note, QString());
}

TEST_F(CliMirrorTest, LossyStaysLossyOnlyWhenAsked)
{
    make("song.mp3", {"-b:a", "192k"});
    make("tune.m4a", {"-c:a", "aac", "-b:a", "128k"});
    make("master.flac");
    const QString kept = "copied (a lossy file is not converted to another lossy format)";

    // The dry run promises the names the run writes.
    ASSERT_EQ(convert({"--dry-run", "--format", "opus", "--never-lossy-to-lossy", "-r", "--out", out, lib}), 0)
        << m_err.toStdString();
    const QMap<QString, QString> planned{{"song.mp3", out + "/lib/song.mp3"},
                                         {"tune.m4a", out + "/lib/tune.m4a"},
                                         {"master.flac", out + "/lib/master.opus"}};
    for (auto it = planned.cbegin(); it != planned.cend(); ++it) {
        EXPECT_EQ(lines.value(it.key()).status, "Planned") << it.key().toStdString();
        EXPECT_EQ(lines.value(it.key()).output, it.value()) << it.key().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(out));

    ASSERT_EQ(convert({"--format", "opus", "--never-lossy-to-lossy", "-r", "--out", out, lib}), 0)
        << m_err.toStdString();
    // The lossy files keep their format and extension, byte for byte.
    for (const char* name : {"song.mp3", "tune.m4a"}) {
        EXPECT_EQ(lines.value(name).status, "Complete") << name;
        EXPECT_EQ(lines.value(name).output, out + "/lib/" + name) << name;
        EXPECT_EQ(lines.value(name).note, kept) << name;
        EXPECT_TRUE(readFile(out + "/lib/" + name) == readFile(lib + "/" + name)) << name;
    }
    // A lossless source is still converted.
    EXPECT_EQ(lines.value("master.flac").output, out + "/lib/master.opus");
    EXPECT_EQ(testutil::probe(out + "/lib/master.opus", "stream=codec_name"), "opus");
    EXPECT_EQ(lines.value("master.flac").note, QString());

    // A lossless target is no lossy one: everything converted to FLAC.
    QDir(out).removeRecursively();
    ASSERT_EQ(convert({"--format", "flac", "--never-lossy-to-lossy", "-r", "--out", out, lib}), 0)
        << m_err.toStdString();
    EXPECT_EQ(lines.value("song.mp3").output, out + "/lib/song.flac");
    EXPECT_EQ(testutil::probe(out + "/lib/song.flac", "stream=codec_name"), "flac");

    // Without the option, the MP3 is encoded again.
    QDir(out).removeRecursively();
    ASSERT_EQ(convert({"--format", "opus", "-r", "--out", out, lib}), 0) << m_err.toStdString();
    EXPECT_EQ(lines.value("song.mp3").output, out + "/lib/song.opus");
    EXPECT_FALSE(QFileInfo::exists(out + "/lib/song.mp3"));
}

TEST_F(CliMirrorTest, CoverFilesCopiedOnceAndTheUsersOwnKept)
{
    make("A/t1.flac");
    make("A/t2.flac");
    make("B/u.flac");
    writeFile(lib + "/A/folder.jpg", QByteArray(3000, 'F'));
    writeFile(lib + "/A/Cover.PNG", "png of the source");
    writeFile(lib + "/A/back.jpg", "not a cover name");
    writeFile(lib + "/B/FRONT.jpg", "front of B");
    writeFile(lib + "/C/cover.jpg", "beside no audio file");
    // The user put a picture of their own under one of the names.
    writeFile(out + "/lib/A/Cover.PNG", "the user's picture");

    ASSERT_EQ(convert({"--format", "mp3", "--cover-files", "-r", "--out", out, lib}), 0) << m_err.toStdString();
    EXPECT_EQ(readFile(out + "/lib/A/folder.jpg"), QByteArray(3000, 'F'));
    EXPECT_EQ(readFile(out + "/lib/A/Cover.PNG"), QByteArray("the user's picture"));
    EXPECT_EQ(readFile(out + "/lib/B/FRONT.jpg"), QByteArray("front of B"));
    EXPECT_FALSE(QFileInfo::exists(out + "/lib/A/back.jpg"));
    EXPECT_FALSE(QFileInfo::exists(out + "/lib/C"));
    EXPECT_EQ(statOf(out + "/lib/A/folder.jpg").st_mtim.tv_sec, statOf(lib + "/A/folder.jpg").st_mtim.tv_sec);

    // A second run copies nothing again: the cover there is the same file.
    const struct stat before = statOf(out + "/lib/A/folder.jpg");
    ASSERT_EQ(convert({"--format", "mp3", "--cover-files", "-r", "--out", out, lib}), 0) << m_err.toStdString();
    const struct stat after = statOf(out + "/lib/A/folder.jpg");
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_ctim.tv_nsec, after.st_ctim.tv_nsec);
    EXPECT_EQ(readFile(out + "/lib/A/Cover.PNG"), QByteArray("the user's picture"));
    // No temporary file anywhere.
    QDirIterator it(out, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        EXPECT_FALSE(QFileInfo(file).fileName().startsWith('.')) << file.toStdString();
    }

    // Without the option, no cover goes over.
    QDir(out).removeRecursively();
    ASSERT_EQ(convert({"--format", "mp3", "-r", "--out", out, lib}), 0) << m_err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out + "/lib/A/folder.jpg"));
}

TEST_F(CliMirrorTest, PlaylistPerFolderInDiscAndTrackOrder)
{
    const QString odd = QString::fromUtf8("Ça ü 日本 #1");
    make("Album/zeta.flac", {"-metadata", "track=1", "-metadata", "disc=1", "-metadata", "title=Z"});
    make("Album/alpha.flac", {"-metadata", "track=2", "-metadata", "disc=1"});
    make("Album/" + odd + ".flac", {"-metadata", "track=10", "-metadata", "disc=1"});
    make("Album/beta.flac", {"-metadata", "track=1/12", "-metadata", "disc=2/2"});
    make("Album/gamma.flac", {"-metadata", "track=3", "-metadata", "disc=1"});
    make("Other/x.flac");
    // An output already in the folder from before, and a file that is no output of ours.
    QDir().mkpath(out + "/lib/Album");
    ASSERT_TRUE(testutil::makeAudio(out + "/lib/Album/old.mp3", "sine=duration=0.3",
                                    {"-metadata", "track=5", "-metadata", "disc=2"}));
    writeFile(out + "/lib/Album/notes.txt", "not audio");

    ASSERT_EQ(convert({"--format", "mp3", "--playlist", "-r", "--out", out, lib}), 0) << m_err.toStdString();
    const QByteArray text = readFile(out + "/lib/Album/Album.m3u8");
    EXPECT_EQ(text, QByteArray("#EXTM3U\nzeta.mp3\nalpha.mp3\ngamma.mp3\n") + (odd + ".mp3\n").toUtf8()
                        + "beta.mp3\nold.mp3\n");
    EXPECT_TRUE(QString::fromUtf8(text).toUtf8() == text) << "valid UTF-8";
    EXPECT_EQ(readFile(out + "/lib/Other/Other.m3u8"), QByteArray("#EXTM3U\nx.mp3\n"));
    // Only folders that got outputs.
    EXPECT_FALSE(QFileInfo::exists(out + "/lib/lib.m3u8"));

    // Without the option, none is written.
    QDir(out).removeRecursively();
    ASSERT_EQ(convert({"--format", "mp3", "-r", "--out", out, lib}), 0) << m_err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out + "/lib/Album/Album.m3u8"));
}

TEST_F(CliMirrorTest, OutputsKeepTheirSourcesModificationTimes)
{
    make("conv.flac");
    make("copy.mp3");
    const timespec when[2] = {{1234567890, 987654321}, {1234567890, 987654321}};
    for (const char* name : {"conv.flac", "copy.mp3"})
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(lib + "/" + name).constData(), when, 0), 0);

    struct Case {
        QStringList options;
        bool kept;
    };
    const Case cases[] = {{{"--keep-times"}, true}, {{}, false}};
    for (const Case& c : cases) {
        QDir(out).removeRecursively();
        ASSERT_EQ(convert(QStringList{"--format", "mp3", "--copy-if-same-format", "-r", "--out", out, lib} + c.options),
                  0)
            << m_err.toStdString();
        ASSERT_EQ(lines.value("copy.mp3").note, "copied");
        for (const char* output : {"lib/conv.mp3", "lib/copy.mp3"}) {
            const struct stat st = statOf(out + "/" + output);
            EXPECT_EQ(st.st_mtim.tv_sec == 1234567890, c.kept) << output;
            if (c.kept) {
                EXPECT_EQ(st.st_mtim.tv_nsec, 987654321) << output;
            }
        }
    }
}

// `sonwright --convert --name-pattern` as a user runs it: a small tagged tree with a cue album
// converted by the real program and lame, the names the dry run promised are the names written,
// a second run overwrites nothing, a bad pattern touches nothing, and safe names are names a
// FAT card takes without losing a file.
#include "common/TestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString kPattern = QStringLiteral("{albumartist|artist|\"Unknown\"}/{album}/[{track:02} - ]{title}");

class CliNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_binary = testutil::buildDir() + "/sonwright";
        if (!QFileInfo(m_binary).isExecutable())
            GTEST_SKIP() << "no " << m_binary.toStdString() << " (build the sonwright target)";
        lib = m_dir.filePath("lib");
        makeTagged("A/x1.flac", {"artist=Band", "album=First", "track=1", "title=Dawn"});
        makeTagged("A/x2.flac", {"artist=Band", "album=First", "track=2", "title=Part 1: \"Intro\"?"});
        makeTagged("A/x3.flac", {"artist=Band", "album=First", "track=3", "title=aux"});
        makeTagged("B/y.flac", {"title=AC/DC tribute "});
        makeTagged("B/notags.flac", {});
        // A single-file album with its cue sheet: the tracks are named from the sheet.
        QDir().mkpath(lib + "/Cue");
        ASSERT_TRUE(testutil::makeAudio(lib + "/Cue/album.flac", "sine=frequency=330:duration=2", {"-ac", "2"}));
        QFile cue(lib + "/Cue/album.cue");
        ASSERT_TRUE(cue.open(QIODevice::WriteOnly));
        cue.write("PERFORMER \"Cue Band\"\nTITLE \"Cue Album\"\nFILE \"album.flac\" WAVE\n"
                  "  TRACK 01 AUDIO\n    TITLE \"One\"\n    INDEX 01 00:00:00\n"
                  "  TRACK 02 AUDIO\n    TITLE \"Two: Reprise\"\n    INDEX 01 00:01:00\n");
    }

    void makeTagged(const QString& name, const QStringList& tags)
    {
        QStringList args;
        for (const QString& tag : tags)
            args << "-metadata" << tag;
        QDir().mkpath(QFileInfo(lib + "/" + name).absolutePath());
        ASSERT_TRUE(testutil::makeAudio(lib + "/" + name, "sine=frequency=440:duration=0.5", args));
    }

    // Runs `sonwright --convert ARGS`; returns the exit code, stdout in m_out, stderr in m_err.
    int convert(const QStringList& args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(m_binary, QStringList{"--convert"} + args);
        if (!process.waitForFinished(300000))
            return -1;
        m_out = QString::fromUtf8(process.readAllStandardOutput());
        m_err = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    // Output path by input, from the lines of standard output (column `outputColumn`).
    QMap<QString, QString> outputs(const QString& firstColumn) const
    {
        QMap<QString, QString> byInput;
        for (const QString& line : m_out.split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = line.split('\t');
            EXPECT_GE(f.size(), 3) << line.toStdString();
            if (f.size() < 3)
                continue;
            EXPECT_EQ(f[0], firstColumn) << line.toStdString();
            byInput.insert(f[2], f[1]);
        }
        return byInput;
    }
    static QStringList filesBelow(const QString& folder) { return testutil::filesBelow(folder); }

    QTemporaryDir m_dir;
    QString m_binary;
    QString lib;
    QString m_out;
    QString m_err;
};

// What FAT (vfat, exfat) refuses in a name, or would take as the same name as another.
QStringList fatProblems(const QString& root)
{
    QStringList problems;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    QMap<QString, QSet<QString>> seen;  // folder -> names without case
    static const QStringList reserved{"CON", "PRN", "AUX", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
                                      "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6",
                                      "LPT7", "LPT8", "LPT9"};
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const QString name = info.fileName();
        for (const QChar c : name) {
            if (c.unicode() < 0x20 || QStringLiteral("<>:\"|?*\\").contains(c))
                problems << name + ": " + c;
        }
        if (name.endsWith('.') || name.endsWith(' '))
            problems << name + ": ends with a dot or blank";
        if (reserved.contains(name.section('.', 0, 0).toUpper()))
            problems << name + ": a device name";
        if (name.size() > 255)
            problems << name + ": longer than 255 characters";
        QSet<QString>& names = seen[info.absolutePath()];
        if (names.contains(name.toCaseFolded()))
            problems << name + ": twice without case";
        names.insert(name.toCaseFolded());
    }
    return problems;
}

} // namespace

TEST_F(CliNamesTest, DryRunPromisesTheNamesARunWritesAndNothingIsOverwritten)
{
    const QString out = m_dir.filePath("out");
    const QStringList args{"--format", "mp3", "-r", "--out", out, "--name-pattern", kPattern, lib};

    // The dry run: every row's planned output, nothing written.
    ASSERT_EQ(convert(QStringList{"--dry-run"} + args), 0) << m_err.toStdString();
    const QMap<QString, QString> planned = outputs("Planned");
    EXPECT_FALSE(QFileInfo::exists(out));
    const QMap<QString, QString> expected{
        {lib + "/A/x1.flac", out + "/Band/First/01 - Dawn.mp3"},
        {lib + "/A/x2.flac", out + "/Band/First/02 - Part 1: \"Intro\"?.mp3"},
        {lib + "/A/x3.flac", out + "/Band/First/03 - aux.mp3"},
        {lib + "/B/y.flac", out + "/Unknown/_/AC-DC tribute.mp3"},
        {lib + "/B/notags.flac", out + "/Unknown/_/notags.mp3"},
        {lib + "/Cue/album.cue/Track01.cda", out + "/Cue Band/Cue Album/01 - One.mp3"},
        {lib + "/Cue/album.cue/Track02.cda", out + "/Cue Band/Cue Album/02 - Two: Reprise.mp3"},
    };
    EXPECT_EQ(planned, expected);

    // The run writes exactly those.
    ASSERT_EQ(convert(args), 0) << m_err.toStdString();
    const QMap<QString, QString> written = outputs("Complete");
    EXPECT_EQ(written, expected);
    QStringList files;
    for (const QString& path : expected)
        files << path.mid(out.size() + 1);
    files.sort();
    EXPECT_EQ(filesBelow(out), files);
    for (const QString& path : expected)
        EXPECT_EQ(testutil::probe(path, "stream=codec_name"), "mp3") << path.toStdString();

    // Again: every name exists now, so every output is a "_Converted" one beside it.
    QMap<QString, qint64> sizes;
    for (const QString& path : expected)
        sizes.insert(path, QFileInfo(path).size());
    ASSERT_EQ(convert(QStringList{"--dry-run"} + args), 0);
    const QMap<QString, QString> again = outputs("Planned");
    ASSERT_EQ(convert(args), 0) << m_err.toStdString();
    EXPECT_EQ(outputs("Complete"), again);
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        EXPECT_EQ(again.value(it.key()), it.value().chopped(4) + "_Converted.mp3");
        EXPECT_EQ(QFileInfo(it.value()).size(), sizes.value(it.value()));
    }
}

TEST_F(CliNamesTest, ABadPatternIsRefusedWithItsPlaceAndTouchesNothing)
{
    const QString out = m_dir.filePath("out");
    for (const QStringList& extra : {QStringList{}, QStringList{"--dry-run"}}) {
        EXPECT_EQ(convert(extra + QStringList{"--format", "mp3", "--out", out, "--name-pattern", "{artist}/{album", lib}), 2);
        EXPECT_TRUE(m_out.isEmpty()) << m_out.toStdString();
        EXPECT_TRUE(m_err.contains("'{'")) << m_err.toStdString();
        EXPECT_TRUE(m_err.contains("10")) << m_err.toStdString();  // the '{' of {album}, counted from 1
        EXPECT_FALSE(QFileInfo::exists(out));
    }
    EXPECT_EQ(convert({"--format", "mp3", "--out", out, "--name-pattern", "{artist}/{albun}", lib}), 2);
    EXPECT_TRUE(m_err.contains("albun")) << m_err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
}

// Copies `tree` onto a new FAT image with mtools (a FAT implementation of its own, needing no
// mount) and back into `back`; what FAT refused or took for another file's name is missing there.
// False when the tools are missing.
bool copyThroughFat(const QString& tree, const QString& image, const QString& back)
{
    if (QStandardPaths::findExecutable("mcopy").isEmpty()
        || (QStandardPaths::findExecutable("mkfs.vfat").isEmpty()
            && QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"}).isEmpty()))
        return false;
    QString mkfs = QStandardPaths::findExecutable("mkfs.vfat");
    if (mkfs.isEmpty())
        mkfs = QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"});
    EXPECT_EQ(testutil::run(mkfs, {"-C", image, "16384"}), 0);
    // -D s: a name FAT already holds (in any case) is skipped, as a copy onto a card loses it.
    testutil::run("mcopy", {"-s", "-D", "s", "-i", image, tree, "::/"});
    QDir().mkpath(back);
    EXPECT_EQ(testutil::run("mcopy", {"-s", "-n", "-i", image, "::/" + QFileInfo(tree).fileName(), back}), 0);
    return true;
}

QMap<QString, QByteArray> treeContents(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        files.insert(f.fileName().mid(folder.size() + 1), f.readAll());
    }
    return files;
}

// The converted tree with safe names is copied onto a FAT file system and back, byte for byte
// and name for name (no FAT can be mounted here, so mtools writes the image); the same tree
// without safe names loses files on the way, which is what safe names are for. Every name is
// also checked against FAT's rules: one FAT takes, and none two names it would take as one.
TEST_F(CliNamesTest, SafeNamesAreNamesAFatCardTakesWithoutLosingAFile)
{
    const QString out = m_dir.filePath("card");
    makeTagged("A/x4.flac", {"artist=Band", "album=First", "track=2", "title=PART 1: \"INTRO\"?"});
    makeTagged("C/z.flac", {"artist=Dots...", "album=Vol. 2 ", "title=nul"});
    const QStringList args{"--format", "mp3", "-r", "--out", out, "--safe-names", "--name-pattern", kPattern, lib};
    ASSERT_EQ(convert(args), 0) << m_err.toStdString();
    const QMap<QString, QString> written = outputs("Complete");
    EXPECT_EQ(written.size(), 9);
    EXPECT_EQ(filesBelow(out).size(), 9) << filesBelow(out).join('\n').toStdString();
    EXPECT_EQ(fatProblems(out), QStringList{});
    EXPECT_EQ(written.value(lib + "/A/x2.flac"), out + "/Band/First/02 - Part 1_ _Intro__.mp3");
    EXPECT_EQ(written.value(lib + "/A/x4.flac"), out + "/Band/First/02 - PART 1_ _INTRO___Converted.mp3");
    EXPECT_EQ(written.value(lib + "/A/x3.flac"), out + "/Band/First/03 - aux.mp3");
    EXPECT_EQ(written.value(lib + "/C/z.flac"), out + "/Dots/Vol. 2/nul_.mp3");

    const QString back = m_dir.filePath("back");
    if (!copyThroughFat(out, m_dir.filePath("card.img"), back))
        GTEST_SKIP() << "mtools or mkfs.vfat missing: FAT's rules checked, no copy made";
    const auto before = treeContents(out);
    EXPECT_EQ(treeContents(back + "/card"), before);
    EXPECT_EQ(before.size(), 9);

    // Without safe names, FAT refuses or merges names of this tree.
    const QString plain = m_dir.filePath("plain");
    ASSERT_EQ(convert({"--format", "mp3", "-r", "--out", plain, "--name-pattern", kPattern, lib}), 0);
    EXPECT_FALSE(fatProblems(plain).isEmpty());
    ASSERT_TRUE(copyThroughFat(plain, m_dir.filePath("plain.img"), m_dir.filePath("plainback")));
    EXPECT_LT(treeContents(m_dir.filePath("plainback/plain")).size(), treeContents(plain).size());
}

// `sonwright --convert` run in-process with the real engine and converters: argument errors,
// the status lines, the exit status, and SIGINT acting as Stop.
#include "common/TestUtil.h"
#include "cli/ConvertCli.h"
#include "common/UnreadableFolder.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

// Filled by runCli from one run. Blank lines are dropped from both lists, so their sizes count
// lines that hold text.
struct CliResult {
    // Set to -1 so that an unfilled result cannot pass for one of the statuses the tests expect, 0
    // to 3.
    int status = -1;
    QStringList lines;     // standard output
    QStringList errLines;  // standard error
};

// A file that cannot be opened and an empty file both give an empty list, so callers cannot tell
// the two apart.
QStringList readLines(const QString& path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    // Skipping empty parts drops the piece after the last newline: "a\nb\n" gives two entries, not
    // three.
    return QString::fromUtf8(in.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Runs the command line with standard output and standard error captured through temporary
// files (neither is a terminal, so no progress bar is drawn).
CliResult runCli(const QStringList& args)
{
    QTemporaryDir capture;
    const QString outPath = capture.filePath("stdout.txt");
    const QString errPath = capture.filePath("stderr.txt");
    // Text already buffered by the test runner must leave now, or it would be flushed into the
    // capture files once the descriptors are switched.
    std::fflush(stdout);
    std::fflush(stderr);
    // The real outputs are kept under spare descriptor numbers so that they can be put back after
    // the run. Switching at descriptor level catches stdio output as well as direct writes to
    // descriptors 1 and 2.
    const int savedOut = ::dup(STDOUT_FILENO);
    const int savedErr = ::dup(STDERR_FILENO);
    FILE* out = std::fopen(QFile::encodeName(outPath).constData(), "w");
    FILE* err = std::fopen(QFile::encodeName(errPath).constData(), "w");
    ::dup2(::fileno(out), STDOUT_FILENO);
    ::dup2(::fileno(err), STDERR_FILENO);
    CliResult result;
    result.status = sw::cli::runConvertCli(args);
    // This flush has to come before the descriptors are restored. Otherwise the buffered end of
    // the command's output would go to the real output and be absent from the captured lines.
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, STDOUT_FILENO);
    ::dup2(savedErr, STDERR_FILENO);
    ::close(savedOut);
    ::close(savedErr);
    // Nothing is written through these two streams. They lend their descriptors to dup2, so
    // closing them after the restore leaves the real standard output and error open.
    std::fclose(out);
    std::fclose(err);
    // Read while capture is still in scope, because its destructor removes the folder with both
    // files.
    result.lines = readLines(outPath);
    result.errLines = readLines(errPath);
    return result;
}

// Reads four bytes, lowest first, as WAV headers store sizes. The caller must make sure that at +
// 3 lies inside b. The cast to quint8 stops bytes from 0x80 up being sign-extended: 44 AC 00 00
// gives 0xAC44, which is 44100.
quint32 le32(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 |
           quint32(quint8(b[at + 2])) << 16 | quint32(quint8(b[at + 3])) << 24;
}

// Gives each test its own temporary folder and settings store. The command runs inside the test
// process, so the store is redirected through environment variables of that same process, and they
// have to be put back afterwards.
class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Stored settings come from (and LoadSettings writes to) a private store.
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        m_oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath("data")));
        // The input folder is made here but config is not, so a test can take the absence of
        // config after a run as proof that no settings were stored.
        QDir(m_dir.path()).mkpath("in");
    }
    void TearDown() override
    {
        // qgetenv gives an empty array for a variable that was not set, so such a variable comes
        // back as an empty one, which the XDG rules treat like an unset one.
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
        qputenv("XDG_DATA_HOME", m_oldData);
    }
    // Lies under the folder that SetUp puts in XDG_CONFIG_HOME, so a store saved here is the one
    // the command reads.
    QString storeFile() const { return m_dir.filePath("config/Sonwright/Sonwright.ini"); }
    void writeStore(const QByteArray& ini) const
    {
        QDir().mkpath(QFileInfo(storeFile()).absolutePath());
        QFile f(storeFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ini);
    }

    // Names a file among the inputs, while path() names one beside that folder. Keeping outputs
    // out of "in" lets a test list "in" to see whether anything was added.
    QString in(const QString& name) const { return m_dir.filePath("in/" + name); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QByteArray m_oldConfig;
    QByteArray m_oldData;
};

} // namespace

TEST_F(CliTest, BadArgumentsTouchNothing)
{
    const QString out = path("never-made");
    // The input is real audio, so a refusal can be put down to the arguments, and a case accepted
    // by mistake would leave a converted file to find.
    const QString input = in("x.flac");
    ASSERT_TRUE(testutil::makeAudio(input, "sine=frequency=440:duration=1", {}));
    // The cases cover an unknown option, options whose value is cut off at the end, values out of
    // range or not numeric, two output choices that exclude each other, no input at all, and
    // language files that cannot be found.
    const std::vector<QStringList> cases = {
        {"--bogus", input},
        {"--format"},
        {input, "--out"},
        {"--format", "alac", "--out", out, input},
        {"--format", "flac", "--flac-level", "9", "--out", out, input},
        {"--jobs", "0", "--out", out, input},
        {"--jobs", "many", "--out", out, input},
        {"--out", out, "--same-folder", input},
        {"--format", "wav", "--out", out},  // no input
        {},
        {"--format", "mp3", "--mp3-bitrate", "fast", "--out", out, input},
        {"--format", "mp3", "--mp3-bitrate", "100", "--out", out, input},
        {"--format", "mp3", "--mp3-mode", "abr", "--mp3-bitrate", "320", "--out", out, input},
        {"--format", "ogg", "--ogg-bitrate", "32", "--out", out, input},
        {"--format", "wav", "--lang", path("missing.ini"), "--out", out, input},
        {"--format", "wav", "--lang", "NoSuchLanguage", "--out", out, input},
    };
    for (const QStringList& args : cases) {
        const CliResult r = runCli(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.lines.isEmpty());
        // An ASSERT, because at(0) below needs an entry. The arguments are printed with the
        // failure, as the loop would not otherwise tell which case broke.
        ASSERT_EQ(r.errLines.size(), 1) << args.join(' ').toStdString();
        EXPECT_TRUE(r.errLines.at(0).startsWith("sonwright: ")) << r.errLines.at(0).toStdString();
    }
    // The folders are checked once after the loop. No case cleans up after itself, so anything
    // that one of them wrote would still be here.
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_FALSE(QFileInfo::exists(path("config")));
    // Compares the whole listing, which also catches an output written beside the input, as the
    // --same-folder case would do if it were accepted.
    EXPECT_EQ(QDir(m_dir.filePath("in")).entryList(QDir::Files), QStringList{"x.flac"});
}

TEST_F(CliTest, HelpExitsZero)
{
    // Help that was asked for goes to standard output with status 0, whereas a usage error goes to
    // standard error with status 2.
    const CliResult r = runCli({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.lines.join('\n').contains("--mp3-bitrate"));
    EXPECT_TRUE(r.errLines.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path("config")));
}

TEST_F(CliTest, ConvertsFlacToWavAndReportsEachRow)
{
    // The accented letter checks that a name outside ASCII survives the argument, the output file
    // name and both path columns.
    const QString flac = in("tone é.flac");
    ASSERT_TRUE(testutil::makeAudio(flac, "sine=frequency=440:duration=2:sample_rate=44100", {"-ac", "2"}));
    const QString out = path("out");
    const CliResult r = runCli({"--format", "wav", "--out", out, flac});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 1);
    // A row is four fields parted by tabs: status, output, input and note. The tab at the end
    // stands before an empty note.
    EXPECT_EQ(r.lines.at(0), "Complete\t" + out + "/tone é.wav\t" + flac + "\t");
    QFile wav(out + "/tone é.wav");
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray data = wav.readAll();
    ASSERT_GT(data.size(), 44);
    EXPECT_EQ(data.left(4), "RIFF");
    // The RIFF size at offset 4 leaves out its own 8 byte start, and the data size at offset 40
    // leaves out the 44 byte header. Two seconds of 44.1 kHz 16 bit stereo are 352800 bytes of
    // audio, so the file has 352844 bytes and the RIFF size is 352836.
    EXPECT_EQ(le32(data, 4), quint32(data.size() - 8));
    EXPECT_EQ(le32(data, 40), quint32(data.size() - 44));
    EXPECT_EQ(testutil::probe(out + "/tone é.wav", "stream=sample_rate"), "44100");
    EXPECT_EQ(r.errLines, QStringList{"1 converted, 0 failed, 0 cancelled, 0 not started, 0 refused"});
    // The window's settings are read, never written.
    EXPECT_FALSE(QFileInfo::exists(path("config")));

    // Again into the same folder: the plain name is taken now.
    const CliResult again = runCli({"--format", "wav", "--out", out, flac});
    // A name already taken is no error: the new file gets the _Converted suffix and the run still
    // counts as a success.
    EXPECT_EQ(again.status, 0);
    ASSERT_EQ(again.lines.size(), 1);
    EXPECT_TRUE(again.lines.at(0).startsWith("Complete\t" + out + "/tone é_Converted.wav\t"));
}

// With a ceiling, each row's note says what its output holds; AAC's own 48 kHz limit is told too,
// and a row nothing lowered (and no ceiling asked) keeps an empty note.
TEST_F(CliTest, CeilingsLowerTheOutputAndTheNoteSaysWhatItHolds)
{
    // 96 kHz and 24 bit lie above every ceiling used below, so each limit has something to lower.
    // The 24 bit samples travel in 32 bit ones, hence s32 with 24 raw bits.
    const QString hi = in("hi.flac");
    ASSERT_TRUE(testutil::makeAudio(hi, "sine=frequency=440:duration=1:sample_rate=96000",
                                    {"-ac", "2", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"}));
    struct Case {
        QStringList args;
        QString output;
        QString note;
    };
    // The WAV case sets no --max-bits and still expects 16 bit in its note. The M4A note names no
    // bit depth. The last case runs without any limit and shows that the note is empty then.
    const Case cases[] = {
        {{"--format", "flac", "--max-rate", "48", "--max-bits", "16"}, "hi.flac", "48 kHz, 16 bit, stereo"},
        {{"--format", "wav", "--max-rate", "44.1", "--channels", "1"}, "hi.wav", "44.1 kHz, 16 bit, mono"},
        {{"--format", "m4a"}, "hi.m4a", "48 kHz, stereo"},
        {{"--format", "flac"}, "hi.flac", ""},
    };
    // Each case gets a folder of its own. The first and the last both write hi.flac, and in a
    // shared folder the second of them would be renamed to hi_Converted.flac.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QString out = path(QString("out%1").arg(n++));
        const CliResult r = runCli(c.args + QStringList{"--out", out, hi});
        EXPECT_EQ(r.status, 0);
        ASSERT_EQ(r.lines.size(), 1);
        EXPECT_EQ(r.lines.at(0), "Complete\t" + out + "/" + c.output + "\t" + hi + "\t" + c.note);
    }
}

TEST_F(CliTest, SameFolderAndFolderInput)
{
    ASSERT_TRUE(testutil::makeAudio(in("a.flac"), "sine=frequency=300:duration=1", {}));
    ASSERT_TRUE(testutil::makeAudio(in("b.wav"), "sine=frequency=500:duration=1", {}));
    {
        QFile notes(in("notes.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("not audio");
    }
    // The status stays 0 although notes.txt is not audio: a file met while reading a folder is
    // passed over, while one named on the command line counts as refused, as
    // AnyRowNotCompleteExitsOne shows.
    const CliResult r = runCli({"--same-folder", "--format", "wav", m_dir.filePath("in")});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 2);
    // Sorted so that the check does not depend on the order in which the folder's files were
    // taken.
    QStringList sorted = r.lines;
    sorted.sort();
    EXPECT_EQ(sorted.at(0), "Complete\t" + in("a.wav") + "\t" + in("a.flac") + "\t");
    // The output b.wav would be the input itself, so the suffix keeps the source from being
    // overwritten.
    EXPECT_EQ(sorted.at(1), "Complete\t" + in("b_Converted.wav") + "\t" + in("b.wav") + "\t");
}

// A library converted with -r: every file of the tree, in order, once despite a link loop, an
// unreadable folder reported once, a path of 300 characters, and the outputs keeping the tree.
TEST_F(CliTest, RecursiveFolderKeepsItsTreeInTheOutputFolder)
{
    const QString lib = in("Música Library");
    // 120 times ö takes 240 bytes in UTF-8, which stays below the usual limit of 255 bytes for one
    // name while making the path long.
    const QString deep = lib + "/Ärtist/" + QString(120, u'ö');
    ASSERT_TRUE(QDir().mkpath(deep));
    // The deep file's name fills its path up to 300 characters.
    const QString deepFile = deep + "/" + QString(300 - deep.size() - 1 - 5, u'x') + ".flac";
    // The 1 stands for the slash and the 5 for ".flac". With deep at 170 characters the name gets
    // 124 letters, and 170 + 1 + 124 + 5 makes 300.
    ASSERT_EQ(deepFile.size(), 300);
    // Listed in the order the rows must have: a folder's own files before those of its
    // sub-folders, and "track 2" before "track 10", which plain text sorting would turn round.
    const QStringList inputs{lib + "/track 2.flac", lib + "/track 10.flac", lib + "/Ärtist/01 Sång.flac",
                             deepFile};
    for (const QString& f : inputs) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(f).path()));
        ASSERT_TRUE(testutil::makeAudio(f, "sine=frequency=440:duration=0.3", {})) << f.toStdString();
    }
    // The link leads from Ärtist back to the library, so a walk that followed it without noticing
    // would list the same files again and again.
    ASSERT_EQ(::symlink("..", QFile::encodeName(lib + "/Ärtist/back up").constData()), 0);
    ASSERT_TRUE(testutil::makeUnreadableFolder(lib + "/Locked"));
    // A process allowed to read everything, such as one run by root, would not find the folder
    // locked. The guard has to be in effect before the run, and it stays in scope for both runs.
    testutil::WithoutReadOverride noOverride;
    ASSERT_TRUE(noOverride.effective());

    const QString out = path("out");
    const CliResult r = runCli({"--format", "wav", "-r", "--out", out, lib});
    // A skipped unreadable folder is reported but does not count as a failure, so the status is
    // still 0.
    EXPECT_EQ(r.status, 0) << r.errLines.join('\n').toStdString();
    QStringList expectedLines;
    for (const QString& f : inputs) {
        // What is left after the library path is the sub-folder part: empty for "track 2.flac",
        // "/Ärtist" for "01 Sång.flac". The output puts the library's own folder name in front of
        // it.
        const QString rel = QFileInfo(f).path().mid(lib.size());
        const QString output = out + "/Música Library" + rel + "/" + QFileInfo(f).completeBaseName() + ".wav";
        expectedLines << "Complete\t" + output + "\t" + f + "\t";
        EXPECT_FALSE(testutil::decodeWithFfmpeg(output).isEmpty()) << output.toStdString();
    }
    // Comparing whole lists checks the order and shows that the link added no extra rows.
    EXPECT_EQ(r.lines, expectedLines);
    EXPECT_TRUE(r.errLines.contains("Folders that could not be read were skipped: 1."))
        << r.errLines.join('\n').toStdString();

    // Without -r the folder's own files go flat into the output folder, in natural order.
    const QString flat = path("flat");
    const CliResult f = runCli({"--format", "wav", "--out", flat, lib});
    EXPECT_EQ(f.status, 0);
    EXPECT_EQ(f.lines, (QStringList{"Complete\t" + flat + "/track 2.wav\t" + inputs[0] + "\t",
                                    "Complete\t" + flat + "/track 10.wav\t" + inputs[1] + "\t"}));
}

// A folder whose audio files are all in sub-folders adds nothing without -r, and says to use it.
TEST_F(CliTest, FolderWithAudioOnlyInSubFoldersPointsToRecursive)
{
    const QString box = in("Box Set");
    ASSERT_TRUE(QDir().mkpath(box + "/Disc 1"));
    ASSERT_TRUE(testutil::makeAudio(box + "/Disc 1/01 a.flac", "sine=frequency=440:duration=0.3", {}));
    {
        // The picture keeps the folder from being truly empty, so the message has to come from
        // there being no audio directly in it.
        QFile cover(box + "/cover.jpg");
        ASSERT_TRUE(cover.open(QIODevice::WriteOnly));
        cover.write("not a picture");
    }
    const CliResult r = runCli({"--format", "wav", "--out", path("out"), box});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.lines.isEmpty()) << r.lines.join('\n').toStdString();
    EXPECT_TRUE(r.errLines.contains(
        "Selected Folder is empty. Its audio files are all in sub-folders: add -r to take them too."))
        << r.errLines.join('\n').toStdString();

    // The same folder with -r gives one row, which shows that the advice in the message works.
    const CliResult recursive = runCli({"--format", "wav", "-r", "--out", path("out"), box});
    EXPECT_EQ(recursive.status, 0) << recursive.errLines.join('\n').toStdString();
    EXPECT_EQ(recursive.lines.size(), 1);
}

// A FLAC album with its cue sheet converted track by track: each WAV holds exactly the samples
// between its INDEX 01 points (the last one to the end), and together they are the whole album.
TEST_F(CliTest, CueSheetAlbumSplitsSampleExactIntoWavTracks)
{
    // Noise does not repeat the way a sine does, so a cut placed a few samples off could not match
    // by chance.
    const QString flac = in("album.flac");
    ASSERT_TRUE(testutil::makeAudio(flac, "anoisesrc=d=6:c=pink:r=44100:a=0.3:seed=5",
                                    {"-ac", "2", "-c:a", "flac", "-sample_fmt", "s16"}));
    const QString cue = in("album.cue");
    {
        // The inner block closes the file, and so writes it out, before the command reads it.
        // Track 2 also has an INDEX 00 at 00:01:50, and the audio from there to INDEX 01 must stay
        // with track 1.
        QFile f(cue);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                "  TRACK 02 AUDIO\n    INDEX 00 00:01:50\n    INDEX 01 00:02:03\n"
                "  TRACK 03 AUDIO\n    INDEX 01 00:04:74\n");
    }
    const QString out = path("out");
    const CliResult r = runCli({"--format", "wav", "--out", out, cue});
    EXPECT_EQ(r.status, 0) << r.errLines.join('\n').toStdString();
    ASSERT_EQ(r.lines.size(), 3) << r.lines.join('\n').toStdString();
    const QByteArray whole = testutil::decodeWithFfmpeg(flac);
    // Cue times count 75 frames a second, so at 44.1 kHz a frame is 588 samples, and 4 bytes for
    // each 16 bit stereo sample make 2352 bytes.
    const qint64 frame = 588 * 4;
    // Track 2 starts at frame 153, which is byte 359856, and track 3 at frame 374, which is byte
    // 879648. The fourth entry is the end of the album, so track i always runs from starts[i] to
    // starts[i + 1].
    const qint64 starts[] = {0, (2 * 75 + 3) * frame, (4 * 75 + 74) * frame, whole.size()};
    QByteArray joined;
    for (int i = 0; i < 3; ++i) {
        const QString wav = out + QString("/album - Track0%1.wav").arg(i + 1);
        // Compares the first three fields and leaves the note out. The input column shows the cue
        // sheet followed by a track name, as the tracks have no files of their own.
        EXPECT_EQ(r.lines.at(i).section(u'\t', 0, 2), "Complete\t" + wav + "\t" + cue + QString("/Track0%1.cda").arg(i + 1));
        QFile file(wav);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << wav.toStdString();
        const QByteArray data = file.readAll();
        // The track's tags (from the cue sheet) follow the audio in chunks of their own.
        const quint32 audio = le32(data, 40);
        EXPECT_EQ(audio, quint32(starts[i + 1] - starts[i])) << "track " << i + 1;
        EXPECT_GE(data.size() - 44, qint64(audio));
        // Taking just the counted bytes leaves out the tag chunks, so joined holds nothing but
        // samples.
        joined += data.mid(44, audio);
    }
    // The lengths alone would miss a shifted cut. Equal bytes prove that no sample is lost,
    // doubled or altered at the borders. EXPECT_EQ would print both arrays on failure.
    EXPECT_TRUE(joined == whole);
}

TEST_F(CliTest, AnyRowNotCompleteExitsOne)
{
    ASSERT_TRUE(testutil::makeAudio(in("good.flac"), "sine=frequency=440:duration=1", {}));
    {
        QFile bad(in("bad.mp3"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        // The name is accepted as audio, so the file gets a row, and the conversion then fails on
        // its content. Its output column stays empty.
        bad.write(QByteArray(4096, 'z'));
    }
    const QString out = path("out");
    const CliResult r = runCli({"--format", "wav", "--out", out, in("good.flac"), in("bad.mp3")});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.lines.size(), 2);
    EXPECT_EQ(r.lines.at(0), "Complete\t" + out + "/good.wav\t" + in("good.flac") + "\t");
    EXPECT_EQ(r.lines.at(1), "Codec Not Supported\t\t" + in("bad.mp3") + "\t");
    ASSERT_FALSE(r.errLines.isEmpty());
    // The summary is the last line on standard error, and messages about single files may come
    // before it.
    EXPECT_EQ(r.errLines.last(), "1 converted, 1 failed, 0 cancelled, 0 not started, 0 refused");

    // An input the adding rules refuse has no row, but the command did not do what was asked.
    {
        QFile txt(in("readme.txt"));
        ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
    }
    const CliResult refused = runCli({"--format", "wav", "--out", out, in("good.flac"), in("readme.txt")});
    EXPECT_EQ(refused.status, 1);
    ASSERT_EQ(refused.lines.size(), 1);
    // good.wav is already there from the first run, so the output name differs this time and just
    // the status is compared.
    EXPECT_TRUE(refused.lines.at(0).startsWith("Complete\t"));
    ASSERT_FALSE(refused.errLines.isEmpty());
    EXPECT_EQ(refused.errLines.last(), "1 converted, 0 failed, 0 cancelled, 0 not started, 1 refused");
}

TEST_F(CliTest, SigintStopsMidFileAndLeavesAValidPartialWav)
{
    // Long enough that the conversion is still running when the signal arrives.
    const QString flac = in("long.flac");
    ASSERT_TRUE(testutil::makeAudio(flac, "sine=frequency=440:duration=900:sample_rate=44100", {"-ac", "2"}));
    ASSERT_TRUE(testutil::makeAudio(in("later.flac"), "sine=frequency=440:duration=1", {}));
    const QString out = path("out");
    const QString wavPath = out + "/long.wav";
    // 900 seconds at 44100 samples of 4 bytes are 158760000 bytes, the size the audio would reach
    // if nothing stopped it.
    const qint64 fullData = qint64(900) * 44100 * 4;

    // Lets the thread end as soon as the command has returned. Without it, join would wait for the
    // deadline whenever the signal was not sent.
    std::atomic<bool> done{false};
    std::thread interrupter([&]() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!done.load() && std::chrono::steady_clock::now() < deadline) {
            // The output grows under a hidden .part name. Waiting for a million bytes beyond the
            // header, under 6 seconds of audio, puts the signal well inside the file. A file not
            // yet made has size 0, so polling early does no harm.
            if (QFileInfo(out + "/.long.wav.part").size() > 44 + 1000000) {
                ::kill(::getpid(), SIGINT);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    // With one job, later.flac has to wait behind long.flac, so it is certain not to have started
    // when the signal comes.
    const CliResult r = runCli({"--format", "wav", "--jobs", "1", "--out", out, flac, in("later.flac")});
    done.store(true);
    interrupter.join();

    EXPECT_EQ(r.status, 3);  // stopped by a signal
    ASSERT_EQ(r.lines.size(), 2);
    // The row still names an output, because the part converted so far is kept under the final
    // name.
    EXPECT_EQ(r.lines.at(0), "Cancelled\t" + wavPath + "\t" + flac + "\t");
    EXPECT_EQ(r.lines.at(1), "Waiting Conversion\t\t" + in("later.flac") + "\t");
    EXPECT_FALSE(QFileInfo::exists(out + "/later.wav"));
    ASSERT_FALSE(r.errLines.isEmpty());
    EXPECT_EQ(r.errLines.last(), "0 converted, 0 failed, 1 cancelled, 1 not started, 0 refused");

    QFile wav(wavPath);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray data = wav.readAll();
    ASSERT_GT(data.size(), 44);
    // Less audio than the full length proves that the run was cut short. The header checks below
    // then show that the sizes were set to what was really written.
    EXPECT_LT(data.size() - 44, fullData);
    EXPECT_EQ(data.left(4), "RIFF");
    EXPECT_EQ(le32(data, 4), quint32(data.size() - 8));
    EXPECT_EQ(le32(data, 40), quint32(data.size() - 44));
}

TEST_F(CliTest, TwoJobsToMp3AndOgg)
{
    ASSERT_TRUE(testutil::makeAudio(in("a.flac"), "sine=frequency=300:duration=2", {"-ac", "2"}));
    ASSERT_TRUE(testutil::makeAudio(in("b.flac"), "sine=frequency=600:duration=2", {"-ac", "2"}));
    const QString out = path("out");
    for (const QString& fmt : {QString("mp3"), QString("ogg")}) {
        // The rows must follow the order of the inputs, even though two jobs may finish in either
        // order.
        const CliResult r = runCli({"--format", fmt, "--jobs", "2", "--out", out, in("a.flac"), in("b.flac")});
        EXPECT_EQ(r.status, 0) << fmt.toStdString();
        ASSERT_EQ(r.lines.size(), 2);
        EXPECT_EQ(r.lines.at(0), "Complete\t" + out + "/a." + fmt + "\t" + in("a.flac") + "\t");
        EXPECT_EQ(r.lines.at(1), "Complete\t" + out + "/b." + fmt + "\t" + in("b.flac") + "\t");
        const QString codec = testutil::probe(out + "/a." + fmt, "stream=codec_name");
        EXPECT_EQ(codec, fmt == "mp3" ? "mp3" : "vorbis");
    }
}

TEST_F(CliTest, StoredSettingsAreTheDefaultsAndStayUntouched)
{
    // The window last chose WAV beside the inputs.
    sw::settings::OutputOptions stored = sw::settings::defaultOutputOptions();
    // Format, folder choice and path are set together, so the first run can show that each stored
    // choice is obeyed. stored-out is filled in but not selected, and must not be created.
    stored.optFileFormat = 0;
    stored.optSameFolder = true;
    stored.optOtherFolder = false;
    stored.txtOutPath = path("stored-out");
    sw::settings::SaveSettings(sw::settings::CRegister(storeFile()), stored);
    QFile store(storeFile());
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    const QByteArray before = store.readAll();
    store.close();
    // The time catches a rewrite with the same bytes, which comparing the content would miss.
    const QDateTime modified = QFileInfo(storeFile()).lastModified();

    ASSERT_TRUE(testutil::makeAudio(in("s.flac"), "sine=frequency=440:duration=1", {}));
    // No option is given, so WAV and the place beside the input can come only from the store.
    const CliResult r = runCli({in("s.flac")});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.lines.size(), 1);
    EXPECT_EQ(r.lines.at(0), "Complete\t" + in("s.wav") + "\t" + in("s.flac") + "\t");

    // Options given on the command line win for this run and are not kept.
    const CliResult other = runCli({"--format", "ogg", "--out", path("cli-out"), "--jobs", "3", in("s.flac")});
    EXPECT_EQ(other.status, 0);
    ASSERT_EQ(other.lines.size(), 1);
    EXPECT_EQ(other.lines.at(0), "Complete\t" + path("cli-out") + "/s.ogg\t" + in("s.flac") + "\t");
    EXPECT_FALSE(QFileInfo::exists(path("stored-out")));

    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_EQ(store.readAll(), before);
    EXPECT_EQ(QFileInfo(storeFile()).lastModified(), modified);
}

TEST_F(CliTest, EncoderOptionsReachTheFiles)
{
    const QString flac = in("tone.flac");
    ASSERT_TRUE(testutil::makeAudio(flac, "sine=frequency=440:duration=2:sample_rate=44100", {"-ac", "2"}));

    // The source is 44.1 kHz stereo, so 32000 Hz and one channel in the result can come only from
    // the options.
    const CliResult mp3 = runCli({"--format", "mp3", "--mp3-mode", "cbr", "--mp3-bitrate", "192", "--resample",
                                  "32", "--channel-mode", "mono", "--out", path("mp3"), flac});
    EXPECT_EQ(mp3.status, 0);
    const QString mp3File = path("mp3") + "/tone.mp3";
    EXPECT_EQ(testutil::probe(mp3File, "stream=codec_name"), "mp3");
    EXPECT_EQ(testutil::probe(mp3File, "stream=bit_rate"), "192000");
    EXPECT_EQ(testutil::probe(mp3File, "stream=sample_rate"), "32000");
    EXPECT_EQ(testutil::probe(mp3File, "stream=channels"), "1");

    const CliResult ogg = runCli({"--format", "ogg", "--ogg-mode", "cbr", "--ogg-bitrate", "96", "--out",
                                  path("ogg"), flac});
    EXPECT_EQ(ogg.status, 0);
    EXPECT_EQ(testutil::probe(path("ogg") + "/tone.ogg", "stream=bit_rate"), "96000");

    // --wma-tag may be given more than once, each time as name=value, and the value may hold
    // spaces and letters outside ASCII.
    const CliResult wma = runCli({"--format", "wma", "--wma-quality", "80", "--wma-tag", "title=Sunny é",
                                  "--wma-tag", "artist=The Band", "--out", path("wma"), flac});
    EXPECT_EQ(wma.status, 0);
    const QString wmaFile = path("wma") + "/tone.wma";
    EXPECT_EQ(testutil::probe(wmaFile, "stream=codec_name"), "wmav2");
    EXPECT_EQ(testutil::probe(wmaFile, "format_tags=title"), "Sunny é");
    EXPECT_EQ(testutil::probe(wmaFile, "format_tags=artist"), "The Band");
    // Tags not given are not written (not even the panel's placeholder texts).
    EXPECT_EQ(testutil::probe(wmaFile, "format_tags=album"), "");
}

TEST_F(CliTest, TwoJobsGiveTheSameFilesAsOne)
{
    // The lengths of 3, 1 and 2 seconds let jobs overlap and end out of order, and the inputs also
    // differ in channels and sample rate.
    const QStringList inputs{in("a.flac"), in("b.flac"), in("c.flac")};
    ASSERT_TRUE(testutil::makeAudio(inputs[0], "sine=frequency=300:duration=3", {"-ac", "2"}));
    ASSERT_TRUE(testutil::makeAudio(inputs[1], "sine=frequency=600:duration=1", {"-ac", "1"}));
    ASSERT_TRUE(testutil::makeAudio(inputs[2], "anoisesrc=d=2:seed=7:sample_rate=48000", {"-ac", "2"}));
    for (const QString& fmt : {QString("wav"), QString("mp3")}) {
        for (const QString& jobs : {QString("1"), QString("2")}) {
            // Format and job count make up the folder name, such as wav1 and wav2, so the two runs
            // cannot meet each other's files.
            const CliResult r = runCli(QStringList{"--format", fmt, "--jobs", jobs, "--out", path(fmt + jobs)} + inputs);
            EXPECT_EQ(r.status, 0) << fmt.toStdString() << jobs.toStdString();
            EXPECT_EQ(r.lines.size(), 3);
            ASSERT_FALSE(r.errLines.isEmpty());
            EXPECT_EQ(r.errLines.last(), "3 converted, 0 failed, 0 cancelled, 0 not started, 0 refused");
        }
        for (const QString& name : {QString("a"), QString("b"), QString("c")}) {
            QFile one(path(fmt + "1/" + name + "." + fmt));
            QFile two(path(fmt + "2/" + name + "." + fmt));
            ASSERT_TRUE(one.open(QIODevice::ReadOnly));
            ASSERT_TRUE(two.open(QIODevice::ReadOnly));
            const QByteArray bytes = one.readAll();
            // Two empty or cut-off files would also be equal, so a minimum size is checked first.
            EXPECT_GT(bytes.size(), 1000);
            EXPECT_TRUE(bytes == two.readAll()) << fmt.toStdString() << " " << name.toStdString();
        }
    }
}

TEST_F(CliTest, LanguageFileGivesTheStatusTexts)
{
    QDir().mkpath(path("lang"));
    {
        QFile ini(path("lang/Test.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The two numbers replace the texts seen elsewhere as "Complete" and "Codec Not
        // Supported". The file gives no other texts, and the summary line stays in English.
        ini.write("[Sonwright]\n20014=Fertig\n20015=Nicht lesbar\n");
    }
    ASSERT_TRUE(testutil::makeAudio(in("l.flac"), "sine=frequency=440:duration=1", {}));
    {
        QFile bad(in("bad.mp3"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(QByteArray(4096, 'z'));
    }
    const CliResult r = runCli({"--lang", path("lang/Test.ini"), "--format", "wav", "--out", path("out"),
                                in("l.flac"), in("bad.mp3")});
    EXPECT_EQ(r.status, 1);
    ASSERT_EQ(r.lines.size(), 2);
    EXPECT_EQ(r.lines.at(0), "Fertig\t" + path("out") + "/l.wav\t" + in("l.flac") + "\t");
    EXPECT_EQ(r.lines.at(1), "Nicht lesbar\t\t" + in("bad.mp3") + "\t");
    ASSERT_FALSE(r.errLines.isEmpty());
    EXPECT_EQ(r.errLines.last(), "1 converted, 1 failed, 0 cancelled, 0 not started, 0 refused");

    // The next run, without --lang, is back in English.
    const CliResult english = runCli({"--format", "wav", "--out", path("out2"), in("l.flac")});
    ASSERT_EQ(english.lines.size(), 1);
    EXPECT_TRUE(english.lines.at(0).startsWith("Complete\t"));
}

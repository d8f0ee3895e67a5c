// Adding files: the AddFile2Grid gate, the dialog ways, Add Folder and dropping, with real files
// probed by the real engine and message boxes captured.
#include "engine/EngineWrappers.h"
#include "filelist/FileAdder.h"
#include "filelist/FileList.h"
#include "filelist/MediaProbe.h"
#include "filelist/WmaOffer.h"
#include "FilelistTestSupport.h"
#include "lang/CaptionLookup.h"
#include "lang/MessageTable.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using namespace sw::filelist;
using fltest::CapturedMessages;
using fltest::ScriptedDialogs;

namespace {
// The separator inside a dialog answer. It is a QChar because a C string literal holding a zero
// would end at that zero when appended to a QString.
const QChar NUL(0);
}

// Shared setup for the adding tests. One tone is rendered for the whole suite and its bytes are
// kept in s_wav. Each test then writes copies under names of its choice into its own temporary
// folder, hands the paths to the adder, and compares three results: the rows in the list, the
// captured message ids and the number of row-added calls.
class Adding : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sw::engine::InitEngineForProbing();
        ASSERT_TRUE(s_dir.isValid());
        ASSERT_TRUE(fltest::makeWav(s_dir.filePath("tone.wav"), 2.0));
        QFile f(s_dir.filePath("tone.wav"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        s_wav = new QByteArray(f.readAll());
    }
    static void TearDownTestSuite()
    {
        // The array lives on the heap from suite setup to here. Nulling the pointer leaves no
        // stale address behind if the suite is run again in the same process.
        delete s_wav;
        s_wav = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A fixed locale keeps expected size texts such as "2.93 KB" the same on a machine whose
        // own locale writes a decimal comma.
        adder.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        adder.setRowAddedHook([this] { ++rowsAdded; });
    }
    // A copy of the 2-second tone under `name` in the test's folder.
    QString tone(const QString& name, const QString& in = {}) const
    {
        // Without a folder argument the copy goes into the test's own folder; a folder that is
        // given must exist already. The write is checked with EXPECT because a fatal ASSERT cannot
        // be used in a function that returns a value.
        const QString folder = in.isEmpty() ? dir.path() : in;
        const QString p = folder + "/" + name;
        EXPECT_TRUE(fltest::writeBytes(p, *s_wav));
        return p;
    }
    QString toneSize() const { return FormatFileSize(s_wav->size(), QLocale::c()); }
    QStringList listPaths() const
    {
        QStringList out;
        for (const auto& r : list.rows())
            out << r.filePath;
        return out;
    }

    static inline QTemporaryDir s_dir;
    static inline QByteArray* s_wav = nullptr;
    QTemporaryDir dir;
    FileList list;
    CapturedMessages messages;
    ScriptedDialogs dialogs;
    // Built from the list, the messages and the dialogs, so it has to stay declared after all
    // three: members are initialised in declaration order.
    FileAdder adder{list, messages, &dialogs, fltest::defaultsOnly};
    int rowsAdded = 0;
};

TEST_F(Adding, AcceptedFileGetsItsRowAndTheNormalisedPathIsWrittenBack)
{
    const QString file = tone("song.wav");
    // The doubled slash is the only difference from the real path. AddFile2Grid takes the string
    // by reference, and both this variable and the new row must end up with the single-slash form.
    QString given = dir.path() + "//song.wav";
    EXPECT_EQ(adder.AddFile2Grid(given), 1);
    EXPECT_EQ(given, file);
    ASSERT_EQ(list.rowCount(), 1);
    const FileList::Row& r = list.row(0);
    EXPECT_EQ(r.id, 0);
    EXPECT_EQ(r.checkBox, 0);
    EXPECT_EQ(r.filePath, file);
    EXPECT_EQ(r.durationText(), QString("00:02"));
    EXPECT_EQ(r.sizeText(), toneSize());
    EXPECT_EQ(r.statusText(), QString("Waiting Conversion"));
    EXPECT_FALSE(r.statusColor().isValid());
    EXPECT_EQ(rowsAdded, 1);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Adding, RefusedPathsAreNotErrors)
{
    // All of these files hold the tone's playable bytes, so a result of 0 can only come from the
    // name, not from probing. AddFile2Grid stays silent about such a refusal; it is the dialog and
    // folder ways that report it, as message 30001.
    for (const char* name : {"x.m4", "x.opu", "noextension", "x.pdf", "cover.jpg"}) {
        QString p = tone(name);
        EXPECT_EQ(adder.AddFile2Grid(p), 0) << name;
    }
    // "mid" is accepted through ".midi": it reaches probing (a WAV's bytes, so it plays).
    QString mid = tone("a.MID");
    EXPECT_EQ(adder.AddFile2Grid(mid), 1);
    EXPECT_EQ(listPaths(), QStringList{mid});
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Adding, DuplicatesAreExactAndCaseSensitive)
{
    QString upper = tone("Song.WAV");
    QString lower = tone("song.wav");
    EXPECT_EQ(adder.AddFile2Grid(upper), 1);
    // Same file, spelled with a doubled slash. It is recognised as a duplicate only because the
    // path is normalised before it is compared with the rows, while "song.wav" differs in case and
    // gets a row of its own.
    QString again = dir.path() + "//Song.WAV";
    EXPECT_EQ(adder.AddFile2Grid(again), 0);
    EXPECT_EQ(adder.AddFile2Grid(lower), 1);
    EXPECT_EQ(listPaths(), (QStringList{upper, lower}));
    EXPECT_TRUE(messages.messages.empty());
}

// The classic field held 250 characters; a path one longer is just as good a file.
TEST_F(Adding, PathsOf250And251CharactersBothFit)
{
    const QString base = dir.path() + "/";
    // Fill up with one long folder so that folder + "/" + "a.wav" has the wanted length.
    const auto makeAt = [&](int total) {
        // The filler is the wanted length less the base and the six characters of "/a.wav". With a
        // base of 20 characters and a total of 250 it is 224 long, and 20 + 224 + 6 gives 250. The
        // parity of the total picks the letter, 'f' for 250 and 'g' for 251, so the two folders
        // never share a name.
        const int folderLen = total - base.size() - int(QString("/a.wav").size());
        const QString folder = base + QString(folderLen, QChar('f' + (total % 2)));
        EXPECT_TRUE(QDir().mkpath(folder));
        return tone("a.wav", folder);
    };
    QString p250 = makeAt(250);
    QString p251 = makeAt(251);
    ASSERT_EQ(p250.size(), 250);
    ASSERT_EQ(p251.size(), 251);
    EXPECT_EQ(adder.AddFile2Grid(p250), 1);
    EXPECT_EQ(adder.AddFile2Grid(p251), 1);
    EXPECT_EQ(listPaths(), (QStringList{p250, p251}));
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Adding, UndecodableFileIsListedInRedWithItsTrueSize)
{
    QByteArray junk(3000, 'j');
    const QString p = dir.filePath("broken.mp3");
    ASSERT_TRUE(fltest::writeBytes(p, junk));
    QString given = p;
    // A file that can be measured but not decoded still counts as added, and its row carries the
    // failure instead of a message box. The size is the real one: 3000 / 1024 = 2.93 KB.
    EXPECT_EQ(adder.AddFile2Grid(given), 1);
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.row(0).durationText(), QString("Error"));
    EXPECT_EQ(list.row(0).statusText(), QString("Codec Not Supported"));
    EXPECT_EQ(list.row(0).sizeText(), QString("2.93 KB"));
    EXPECT_EQ(list.row(0).statusColor(), kColorRed);
    EXPECT_EQ(list.row(0).durationColor(), kColorRed);
    EXPECT_TRUE(messages.messages.empty());

    const QString empty = dir.filePath("empty.wav");
    ASSERT_TRUE(fltest::writeBytes(empty, {}));
    QString e = empty;
    // An empty file takes the same path as junk: it has a size, zero, so it is listed as not
    // supported rather than reported as an error.
    EXPECT_EQ(adder.AddFile2Grid(e), 1);
    EXPECT_EQ(list.row(1).sizeText(), QString("0 Bytes"));
    EXPECT_EQ(list.row(1).statusText(), QString("Codec Not Supported"));
}

TEST_F(Adding, CdTrackIsNotMeasured)
{
    // No such file needs to exist. A missing .wav gives error 30002, so a row without a message
    // shows that the track name is recognised, in upper case too, before anything tries to measure
    // the file.
    QString onDrive = "/dev/sr9/Track01.CDA";
    EXPECT_EQ(adder.AddFile2Grid(onDrive), 1);
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.row(0).sizeText(), QString("CD Track"));
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Adding, FilesThatCannotBeMeasuredAreErrorsAndAddNothing)
{
    QString missing = dir.filePath("gone.wav");
    EXPECT_EQ(adder.AddFile2Grid(missing), 0);

    // A folder with an audio extension gets past the name check, so it has to be caught when it is
    // measured. The reason reported is EISDIR.
    const QString folder = dir.filePath("album.mp3");
    ASSERT_TRUE(QDir().mkpath(folder));
    QString folderPath = folder;
    EXPECT_EQ(adder.AddFile2Grid(folderPath), 0);

    const QString fifo = dir.filePath("pipe.wav");
    // Opening a pipe for reading normally blocks until someone opens it for writing, and nobody
    // does here. The adder must therefore see that it is no regular file before opening it, or the
    // test would never end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QString fifoPath = fifo;
    EXPECT_EQ(adder.AddFile2Grid(fifoPath), 0);   // and does not hang opening it

    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(rowsAdded, 0);
    EXPECT_EQ(messages.ids(), (QStringList{"30002", "30002", "30002"}));
    // The message ends with a carriage return, the error number, a colon and the system's text for
    // it. The text goes through fromLocal8Bit because strerror answers in the encoding of the C
    // locale.
    EXPECT_TRUE(messages.messages[0].text.endsWith(
        QString("\r%1:%2").arg(ENOENT).arg(QString::fromLocal8Bit(strerror(ENOENT)))));
    EXPECT_TRUE(messages.messages[1].text.contains(QString("\r%1:").arg(EISDIR)));
}

TEST_F(Adding, UnreadableFileIsListedAsNotSupported)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their mode";
    const QString p = tone("locked.wav");
    ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0), 0);
    QString given = p;
    EXPECT_EQ(adder.AddFile2Grid(given), 1);
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.row(0).statusText(), QString("Codec Not Supported"));
    // Reading a file's size needs no read permission on the file itself, so the row shows the true
    // size even though the probe could not open it.
    EXPECT_EQ(list.row(0).sizeText(), toneSize());
    ::chmod(QFile::encodeName(p).constData(), 0644);
}

TEST_F(Adding, OddNamesAreAddedWithTheirTrueTimeAndSize)
{
    for (const QByteArray& name :
         {QByteArray("-dash.wav"), QByteArray("with \"quotes\" and 'single'.wav"),
          QByteArray("  spaces  .wav"), QByteArray("new\nline.wav"), QByteArray("tab\there.wav"),
          QByteArray("\xe6\x97\xa5\xe6\x9c\xac \xc3\xa9t\xc3\xa9.wav"), QByteArray("semi;colon&amp.wav")}) {
        const QString p = fltest::makeRawNamedFile(dir.path(), name, *s_wav);
        ASSERT_FALSE(p.isEmpty()) << name.constData();
        QString given = p;
        EXPECT_EQ(adder.AddFile2Grid(given), 1) << name.constData();
        // The row is looked up by path because rows pile up over the loop. Finding it also shows
        // that the stored path equals the one given, with line breaks, quotes and outer spaces
        // intact.
        const int row = list.findRow(p);
        ASSERT_GE(row, 0);
        EXPECT_EQ(list.row(row).durationText(), QString("00:02")) << name.constData();
        EXPECT_EQ(list.row(row).sizeText(), toneSize());
    }
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Adding, NonUtf8NameIsEitherAddedTruthfullyOrReportedNeverMisread)
{
    const QString p = fltest::makeRawNamedFile(dir.path(), QByteArray("bad\xff\xfe name.wav"), *s_wav);
    ASSERT_FALSE(p.isEmpty());
    QString given = p;
    const int added = adder.AddFile2Grid(given);
    // The bytes ff and fe cannot occur in UTF-8, so whether the name survives as a QString depends
    // on the platform's file name conversion. Both outcomes are accepted, but nothing in between:
    // a row with the right time and size, or error 30002 and no row.
    if (added == 1) {
        EXPECT_EQ(list.row(0).durationText(), QString("00:02"));
        EXPECT_EQ(list.row(0).sizeText(), toneSize());
        EXPECT_TRUE(messages.messages.empty());
    } else {
        EXPECT_EQ(list.rowCount(), 0);
        EXPECT_EQ(messages.ids(), QStringList{"30002"});
    }
}

// The row keeps what the probe found, not texts: a language whose texts are very long adds the
// file all the same, and the grid shows that language's texts.
TEST_F(Adding, AVeryLongTranslationStillAddsTheFile)
{
    QTemporaryDir langDir;
    QFile ini(langDir.filePath("Long.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // 401 characters, which become 801 bytes in the file, since U+0634 takes two bytes in UTF-8.
    const QString waiting = "W" + QString(400, QChar(0x0634));
    ini.write("[Sonwright]\n20007=" + waiting.toUtf8() + "\n");
    ini.close();
    const QString oldDir = sw::lang::languageDir();
    const QString oldFile = sw::lang::languageFile();
    sw::lang::setLanguageDir(langDir.path());
    sw::lang::setLanguageFile("Long.ini");
    // This adder's own lookup gives 31 letters for text 20007, while the language file gives 401
    // characters. The grid must show the latter, which proves that the row stores a state and that
    // its text is looked up when it is displayed.
    FileAdder wordy(list, messages, &dialogs, [](int id) {
        return id == 20007 ? QString(31, 'W') : sw::lang::defaultText(id);
    });
    QString p = tone("a.wav");
    const int added = wordy.AddFile2Grid(p);
    const QString shown = list.rowCount() == 1 ? list.data(list.index(0, FileList::ColStatus)).toString() : QString();
    // The language settings are global, so they are put back before any check that could leave the
    // test early. The shown text has to be fetched before this point, while the long language is
    // still active.
    sw::lang::setLanguageDir(oldDir);
    sw::lang::setLanguageFile(oldFile);
    EXPECT_EQ(added, 1);
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.row(0).state, FileList::RowState::Waiting);
    EXPECT_EQ(shown, waiting);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Adding, AudioDialogCancelAddsNothingAndSaysNothing)
{
    dialogs.openAnswer = "Cancel";
    adder.AddAudioFiles();
    EXPECT_EQ(dialogs.openCalls, 1);
    EXPECT_EQ(dialogs.lastTitle, QString("Select one or more audio files"));
    EXPECT_TRUE(dialogs.lastMulti);
    ASSERT_EQ(dialogs.lastFilters.size(), 19);
    EXPECT_EQ(dialogs.lastFilters[0].description, QString("All Supported Audio Formats"));
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Adding, DialogOverflowCountsAsCancel)
{
    QStringList chosen;
    // Each name is 90 digits plus ".wav", 94 characters, so sixty of them with separators pass
    // 5600 characters. Only the first three files are created: had the selection been cut short
    // instead of dropped, those three would appear as rows.
    for (int i = 0; i < 60; ++i)
        chosen << dir.filePath(QString("%1.wav").arg(i, 90, 10, QChar('0')));
    for (int i = 0; i < 3; ++i)
        tone(QFileInfo(chosen[i]).fileName());
    dialogs.openAnswer = joinSelection(chosen);
    adder.AddAudioFiles();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Adding, DialogSelectionAddsInOrderAndReportsRefusalsOnce)
{
    const QString a = tone("a.wav");
    const QString b = tone("b.wav");
    tone("c.pdf");
    tone("d.jpg");
    // The platform dialog's answer ends with two NULs, which are removed first.
    dialogs.openAnswer = dir.path() + NUL + "b.wav" + NUL + "c.pdf" + NUL + "a.wav" + NUL + "d.jpg" +
                         NUL + "b.wav" + NUL + NUL;
    // The first piece is the folder and the rest are names in it. b.wav becomes row 0, c.pdf is
    // refused, a.wav becomes row 1, d.jpg is refused, and the second b.wav is a silent duplicate.
    // Two refusals thus lead to a single 30001 at the end.
    adder.AddAudioFiles();
    EXPECT_EQ(listPaths(), (QStringList{b, a}));
    EXPECT_EQ(messages.ids(), QStringList{"30001"});
    EXPECT_EQ(messages.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(rowsAdded, 2);

    // One piece is a complete path.
    messages.messages.clear();
    const QString e = tone("e.wav");
    // A selection passed in replaces the dialog. The scripted answer still holds the earlier
    // selection, and using it would have added no row and raised 30001 again.
    adder.AddAudioFiles(e);
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Adding, VideoDialogUsesTheVideoFilters)
{
    const QString v = tone("clip.avi");
    dialogs.openAnswer = v;
    adder.AddVideoFiles();
    EXPECT_EQ(dialogs.lastTitle, QString("Select one or more video files"));
    ASSERT_EQ(dialogs.lastFilters.size(), 5);
    EXPECT_EQ(dialogs.lastFilters[0].description, QString("All Supported Video Formats"));
    EXPECT_EQ(listPaths(), QStringList{v});
}

TEST_F(Adding, FolderWithAPictureAndAnAudioFile)
{
    const QString folder = dir.filePath("album");
    ASSERT_TRUE(QDir().mkpath(folder + "/inner"));
    const QString song = tone("song.wav", folder);
    ASSERT_TRUE(fltest::writeBytes(folder + "/cover.jpg", "\xff\xd8\xff not really a jpeg"));
    tone("deep.wav", folder + "/inner");     // sub-folders are not entered
    dialogs.folderAnswer = folder;
    adder.AddFolder();
    EXPECT_EQ(dialogs.lastInstruction, QString("Select folder to add"));
    EXPECT_FALSE(dialogs.lastNewStyle);
    EXPECT_EQ(listPaths(), QStringList{song});
    EXPECT_EQ(messages.ids(), QStringList{"30001"});
}

TEST_F(Adding, FolderOrderIsNaturalAndHiddenFilesCount)
{
    const QString folder = dir.filePath("many");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Created in an order that differs from the expected one, so the rows can only match if the
    // folder's entries are sorted. The dot sorts before the letters.
    for (const char* n : {"z.wav", "a.wav", ".hidden.wav", "m.wav"})
        tone(n, folder);
    QStringList expected;
    for (const char* n : {".hidden.wav", "a.wav", "m.wav", "z.wav"})
        expected << folder + "/" + n;
    dialogs.folderAnswer = folder;
    adder.AddFolder();
    EXPECT_EQ(listPaths(), expected);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(Adding, EmptyOrUnreadableFolderSaysSo)
{
    const QString onlySub = dir.filePath("onlysub");
    // A folder holding nothing but another folder counts as empty, because sub-folders are not
    // entered here. It gets the same message as a folder that does not exist.
    ASSERT_TRUE(QDir().mkpath(onlySub + "/child"));
    dialogs.folderAnswer = onlySub;
    adder.AddFolder();
    dialogs.folderAnswer = dir.filePath("does-not-exist");
    adder.AddFolder();
    EXPECT_EQ(messages.ids(), (QStringList{"30003", "30003"}));
    EXPECT_EQ(messages.messages[0].icon, MessageIcon::Exclamation);

    messages.messages.clear();
    dialogs.folderAnswer.clear();   // cancelled
    adder.AddFolder();
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(list.rowCount(), 0);
}

TEST_F(Adding, DroppedFilesAreAddedInOrderAndRefusalsAreSilent)
{
    const QString a = tone("a.wav");
    const QString b = tone("b.wav");
    const QString pic = dir.filePath("pic.png");
    ASSERT_TRUE(fltest::writeBytes(pic, "png"));
    const QString sub = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkpath(sub));
    // b.wav and a.wav become rows in drop order, the picture is refused without a message, and the
    // repeated b.wav is skipped. Unlike the dialog ways, a drop never raises 30001 here.
    adder.AddDroppedFiles({b, pic, sub, a, b});
    EXPECT_EQ(listPaths(), (QStringList{b, a}));
    // A dropped folder is added as Add Folder adds it: this empty one is reported as such.
    EXPECT_EQ(messages.ids(), QStringList{"30003"});
}

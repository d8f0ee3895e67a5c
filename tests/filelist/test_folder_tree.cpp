// Adding folder trees: natural order, "Include subfolders" for Add Folder, dropped and named
// folders, link loops, unreadable folders, and paths far longer than the classic 250 characters.
#include "common/UnreadableFolder.h"
#include "engine/EngineWrappers.h"
#include "filelist/FileAdder.h"
#include "filelist/FileList.h"
#include "filelist/FolderListing.h"
#include "FilelistTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <unistd.h>

using namespace sw::filelist;
using fltest::CapturedMessages;
using fltest::ScriptedDialogs;

TEST(NaturalOrder, NumbersCompareByValueAndLettersWithoutCase)
{
    struct Case { const char* before; const char* after; };
    const Case cases[] = {
        {"track 2.flac", "track 10.flac"},
        {"Track 9.mp3", "track 10.mp3"},
        {"a.wav", "B.wav"},
        {"01 intro.mp3", "2 song.mp3"},
        {"disc1", "disc1 bonus"},
        {"x007.ogg", "x8.ogg"},
        {"song.mp3", "song2.mp3"},
        {"Ärger 2.mp3", "Ärger 10.mp3"},
        {"99999999999999999999 a", "100000000000000000000 a"},  // beyond any integer type
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(naturalLess(QString::fromUtf8(c.before), QString::fromUtf8(c.after))) << c.before;
        EXPECT_FALSE(naturalLess(QString::fromUtf8(c.after), QString::fromUtf8(c.before))) << c.after;
    }
    // Names equal apart from letter case still have one fixed order.
    EXPECT_NE(naturalLess("A.wav", "a.wav"), naturalLess("a.wav", "A.wav"));

    QStringList shuffled{"track 3.mp3", "track 1.mp3", "track 10.mp3", "track 2.mp3", "Track 11.mp3"};
    std::mt19937 rng(7);
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    sortNaturally(shuffled);
    EXPECT_EQ(shuffled, (QStringList{"track 1.mp3", "track 2.mp3", "track 3.mp3", "track 10.mp3",
                                     "Track 11.mp3"}));
}

class FolderTree : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sw::engine::InitEngineForProbing();
        ASSERT_TRUE(s_dir.isValid());
        ASSERT_TRUE(fltest::makeWav(s_dir.filePath("tone.wav"), 0.5));
        QFile f(s_dir.filePath("tone.wav"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        s_wav = new QByteArray(f.readAll());
    }
    static void TearDownTestSuite()
    {
        delete s_wav;
        s_wav = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString put(const QString& relative)
    {
        const QString p = dir.path() + "/" + relative;
        EXPECT_TRUE(QDir().mkpath(QFileInfo(p).path()));
        EXPECT_TRUE(fltest::writeBytes(p, *s_wav)) << p.toStdString();
        return p;
    }
    QStringList listPaths() const
    {
        QStringList out;
        for (const auto& r : list.rows())
            out << r.filePath;
        return out;
    }

    // The library: three levels, spaces and non-ASCII names, files in every level, a picture,
    // and numbers that the file system's order and a plain sort both get wrong.
    QStringList makeLibrary()
    {
        const QString lib = "Bibliothèque";
        const QStringList inOrder{
            put(lib + "/track 2.wav"),
            put(lib + "/track 10.wav"),
            put(lib + "/Ålborg Band/Best of 2.wav"),
            put(lib + "/Ålborg Band/Disc 2/02 Zweites Lied.wav"),
            put(lib + "/Ålborg Band/Disc 2/10 Ünd so weiter.wav"),
            put(lib + "/Ålborg Band/Disc 10/01 Last.wav"),
            put(lib + "/Zebra/Ζ 1.wav"),
        };
        EXPECT_TRUE(fltest::writeBytes(dir.path() + "/" + lib + "/Zebra/cover.jpg", "\xff\xd8 no"));
        return inOrder;
    }
    QString libraryRoot() const { return dir.path() + "/Bibliothèque"; }

    static inline QTemporaryDir s_dir;
    static inline QByteArray* s_wav = nullptr;
    QTemporaryDir dir;
    FileList list;
    CapturedMessages messages;
    ScriptedDialogs dialogs;
    FileAdder adder{list, messages, &dialogs, fltest::defaultsOnly};
};

TEST_F(FolderTree, AddFolderListsItsOwnFilesInNaturalOrderByDefault)
{
    const QString folder = dir.filePath("many");
    for (const char* n : {"track 10.wav", "track 2.wav", ".hidden.wav", "Track 1.wav", "track 3.wav"})
        put(QString("many/") + n);
    put("many/inner/deep.wav");
    EXPECT_FALSE(adder.includeSubfolders());
    dialogs.folderAnswer = folder;
    adder.AddFolder();
    QStringList expected;
    for (const char* n : {".hidden.wav", "Track 1.wav", "track 2.wav", "track 3.wav", "track 10.wav"})
        expected << folder + "/" + n;
    EXPECT_EQ(listPaths(), expected);
    EXPECT_TRUE(messages.messages.empty());
    for (const auto& r : list.rows())
        EXPECT_TRUE(r.treeRoot.isEmpty());  // a flat folder has no tree to keep
    EXPECT_EQ(ListFolderFiles(folder), "*.hidden.wav*Track 1.wav*track 2.wav*track 3.wav*track 10.wav");
}

TEST_F(FolderTree, IncludeSubfoldersAddsTheTreeInOrderOnceDespiteALoopAndSkipsTheUnreadable)
{
    const QStringList expected = makeLibrary();
    // A link back to the top and a link to a sibling: each file still comes once.
    ASSERT_EQ(::symlink(QFile::encodeName(libraryRoot()).constData(),
                        QFile::encodeName(libraryRoot() + "/Zebra/loop").constData()), 0);
    ASSERT_EQ(::symlink("../Zebra", QFile::encodeName(libraryRoot() + "/Ålborg Band/to zebra").constData()), 0);
    ASSERT_TRUE(testutil::makeUnreadableFolder(libraryRoot() + "/Locked"));
    ASSERT_TRUE(testutil::makeUnreadableFolder(libraryRoot() + "/Zebra/Locked too"));

    testutil::WithoutReadOverride noOverride;
    ASSERT_TRUE(noOverride.effective()) << "cannot make a folder unreadable here";
    adder.setIncludeSubfolders(true);
    dialogs.folderAnswer = libraryRoot();
    adder.AddFolder();

    // The sibling link is met first (in "Ålborg Band"), so Zebra's file comes through it and the
    // real Zebra folder is not walked a second time.
    QStringList want = expected;
    want.last() = libraryRoot() + "/Ålborg Band/to zebra/Ζ 1.wav";
    EXPECT_EQ(listPaths(), want);
    for (const auto& r : list.rows())
        EXPECT_EQ(r.treeRoot, libraryRoot());
    // One summary for both unreadable folders, then the refused picture.
    ASSERT_EQ(messages.messages.size(), 2u);
    EXPECT_EQ(messages.messages[0].text, "Folders that could not be read were skipped: 2.");
    EXPECT_EQ(messages.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(messages.ids().at(1), "30001");
}

TEST_F(FolderTree, DroppedAndNamedFoldersFollowTheSetting)
{
    const QStringList expected = makeLibrary();
    // Off: a dropped folder is Add Folder: only its own files.
    adder.AddDroppedFiles({libraryRoot()});
    EXPECT_EQ(listPaths(), expected.mid(0, 2));
    // So is a named folder (command line, second start).
    FileList named;
    FileAdder namedAdder{named, messages, &dialogs, fltest::defaultsOnly};
    namedAdder.AddPaths({libraryRoot()});
    QStringList namedPaths;
    for (const auto& r : named.rows())
        namedPaths << r.filePath;
    EXPECT_EQ(namedPaths, expected.mid(0, 2));

    FileList other;
    FileAdder treeAdder{other, messages, &dialogs, fltest::defaultsOnly};
    treeAdder.setIncludeSubfolders(true);
    messages.messages.clear();
    treeAdder.AddDroppedFiles({libraryRoot() + "/"});
    QStringList got;
    for (const auto& r : other.rows())
        got << r.filePath;
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(messages.messages.empty());  // dropping reports no refusals
}

TEST_F(FolderTree, UnreadableChosenFolderCountsAsEmpty)
{
    ASSERT_TRUE(testutil::makeUnreadableFolder(dir.filePath("locked")));
    testutil::WithoutReadOverride noOverride;
    ASSERT_TRUE(noOverride.effective());
    adder.setIncludeSubfolders(true);
    dialogs.folderAnswer = dir.filePath("locked");
    adder.AddFolder();
    EXPECT_EQ(messages.ids(), QStringList{"30003"});
}

// A library's paths run long: artist, album with edition, disc, long titles.
TEST_F(FolderTree, DeepPathsUpToTheSystemLimitAreAddedAndProbed)
{
    const auto deepFolder = [&](int total) {
        // Components of 200 characters (the file system allows 255 bytes) until the path is
        // long enough.
        QString folder = dir.path();
        while (folder.size() + 201 + 20 < total)
            folder += "/" + QString(QChar(u'é')) + QString(199, QChar('a'));
        folder += "/" + QString(total - folder.size() - 1 - 10, QChar('d'));
        return folder;
    };
    QStringList paths;
    for (int total : {300, 1000, 4000}) {
        const QString folder = deepFolder(total);
        ASSERT_TRUE(QDir().mkpath(folder));
        paths << folder + "/tone_.wav";
        ASSERT_TRUE(fltest::writeBytes(paths.last(), *s_wav));
    }
    ASSERT_EQ(paths[0].size(), 300);
    for (QString p : paths)
        EXPECT_EQ(adder.AddFile2Grid(p), 1) << p.size();
    EXPECT_EQ(listPaths(), paths);
    for (const auto& r : list.rows()) {
        EXPECT_EQ(r.durationText(), "00:00");  // probed, not "Error"
        EXPECT_EQ(r.state, FileList::RowState::Waiting);
    }
    EXPECT_TRUE(messages.messages.empty());
    // A path the system itself refuses (PATH_MAX bytes with its NUL) is reported as it would be.
    QString tooLong = dir.path() + "/" + QString(PATH_MAX, 'x') + ".wav";
    EXPECT_EQ(adder.AddFile2Grid(tooLong), 0);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, QString("An error occured while Adding File\r%1:%2")
                                             .arg(ENAMETOOLONG)
                                             .arg(QString::fromLocal8Bit(strerror(ENAMETOOLONG))));
}

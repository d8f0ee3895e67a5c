// Output naming: the candidate order, the "_Converted" rule, the numbered names and their end,
// the reservation of the chosen name, and the output folder's creation.
#include "convert/OutputNaming.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

using sw::convert::GetOutputPath;
using sw::convert::NamingRequest;

namespace {

// Checks which output path GetOutputPath picks for a NamingRequest, using temporary folders in
// which touch() plants the names that count as taken. The candidates are the plain name, then
// "_Converted", then numbers from 0 up to 10000. Unless reserve is switched off, a call also
// claims its choice by creating an empty hidden ".part" file, so repeating the same request yields
// the next name. Failure to get an output folder is reported by folderFailed, while running out of
// names gives an empty path without that flag.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

struct NamingCase {
    // Only the name matters: the table test never creates the input file.
    const char* input;              // name inside the input folder
    const char* extension;
    std::vector<const char*> taken; // names already in the output folder
    const char* expected;           // name chosen
};

} // namespace

TEST(OutputNaming, CandidateTable)
{
    const std::vector<NamingCase> cases = {
        {"song.mp3", "wav", {}, "song.wav"},
        {"song.mp3", "wav", {"song.wav"}, "song_Converted.wav"},
        {"song.mp3", "wav", {"song.wav", "song_Converted.wav"}, "song_Converted_0.wav"},
        {"song.mp3", "wav", {"song.wav", "song_Converted.wav", "song_Converted_0.wav", "song_Converted_1.wav"},
         "song_Converted_2.wav"},
        // A gap in the numbers is filled before going on.
        {"song.mp3", "ogg", {"song.ogg", "song_Converted.ogg", "song_Converted_1.ogg"}, "song_Converted_0.ogg"},
        // Already named ..._Converted: no second suffix.
        {"song_Converted.mp3", "wav", {"song_Converted.wav"}, "song_Converted_0.wav"},
        // The suffix test is case-sensitive.
        {"song_converted.mp3", "wav", {"song_converted.wav"}, "song_converted_Converted.wav"},
        // Only the text from the last dot on is dropped.
        {"a.b.c.flac", "mp3", {}, "a.b.c.mp3"},
        {"noext", "wma", {}, "noext.wma"},
        {"ünï cödé.flac", "wav", {"ünï cödé.wav"}, "ünï cödé_Converted.wav"},
        // Other formats' files do not count.
        {"song.mp3", "wav", {"song.mp3", "song.ogg"}, "song.wav"},
    };
    for (const NamingCase& c : cases) {
        // Fresh folders for each row, since the reservation left by one row would count as a taken
        // name in the next.
        QTemporaryDir in;
        QTemporaryDir out;
        ASSERT_TRUE(in.isValid() && out.isValid());
        for (const char* name : c.taken)
            touch(out.filePath(QString::fromUtf8(name)));
        NamingRequest r;
        r.filePath = in.filePath(QString::fromUtf8(c.input));
        r.extension = QString::fromLatin1(c.extension);
        r.outPath = out.path();  // no trailing "/": one is added
        const auto result = GetOutputPath(r);
        EXPECT_FALSE(result.folderFailed);
        EXPECT_EQ(result.path, out.path() + "/" + QString::fromUtf8(c.expected))
            << c.input << " -> " << c.expected;
        // Reserved: the chosen name's temporary file now exists, empty; the name itself stays free.
        EXPECT_TRUE(QFileInfo(sw::convert::partPathOf(result.path)).isFile());
        // Empty is what marks it as a mere reservation; no converter has written to it yet.
        EXPECT_EQ(QFileInfo(sw::convert::partPathOf(result.path)).size(), 0);
        EXPECT_FALSE(QFileInfo::exists(result.path));
    }
}

TEST(OutputNaming, TreeFolderBelowTheRoot)
{
    // treeFolderOf works on the path text alone; none of these folders has to exist.
    struct Case { const char* file; const char* root; const char* expected; };
    // The root's own name becomes the first level, followed by the folders between root and file:
    // "/m/Lib" with "/m/Lib/Artist/Album 2/a.mp3" gives "Lib/" plus "Artist/Album 2/". A trailing
    // slash on the root changes nothing. The root must match whole folder names, so "/m/Library"
    // is not below "/m/Lib". The root "/" has no name to contribute, which leaves just "a/".
    const Case cases[] = {
        {"/m/Lib/a.mp3", "/m/Lib", "Lib/"},
        {"/m/Lib/Artist/Album 2/a.mp3", "/m/Lib", "Lib/Artist/Album 2/"},
        {"/m/Lib/Artist/a.mp3", "/m/Lib/", "Lib/Artist/"},
        {"/m/Library/a.mp3", "/m/Lib", ""},   // not inside the root
        {"/m/Lib/a.mp3", "", ""},             // added on its own
        {"/a/b.mp3", "/", "a/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sw::convert::treeFolderOf(QString::fromUtf8(c.file), QString::fromUtf8(c.root)),
                  QString::fromUtf8(c.expected)) << c.file << " in " << c.root;
}

TEST(OutputNaming, KeptTreeCreatesItsFoldersAndNamesInsideThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Not created on disk until the last step, so the first three calls work from the path text
    // only.
    const QString root = dir.filePath("in/Bibliothèque");
    const QString input = root + "/Ärtist/Disc 2/song.mp3";
    NamingRequest r;
    r.filePath = input;
    r.extension = "wav";
    // This folder does not exist either. With keepTree every level from "out" down to "Disc 2" is
    // created, whereas the flat rule makes only one level.
    r.outPath = dir.filePath("out");
    r.treeRoot = root;
    r.keepTree = true;
    const QString folder = dir.filePath("out/Bibliothèque/Ärtist/Disc 2/");
    // This call also reserves song.wav, which is why the same request gives the "_Converted" name
    // next.
    EXPECT_EQ(GetOutputPath(r).path, folder + "song.wav");
    // The naming rule holds inside the kept folder.
    EXPECT_EQ(GetOutputPath(r).path, folder + "song_Converted.wav");
    // Without keeping, or beside the input, the flat rule of the output folder is unchanged.
    r.keepTree = false;
    // song.wav is free here, because the earlier reservations lie in the deeper folder.
    EXPECT_EQ(GetOutputPath(r).path, dir.filePath("out/song.wav"));
    r.keepTree = true;
    // sameFolder takes precedence: keepTree is still set, yet no tree is built below outPath.
    r.sameFolder = true;
    // The input's folder has to be there now, as the reservation is created inside it.
    ASSERT_TRUE(QDir().mkpath(root + "/Ärtist/Disc 2"));
    EXPECT_EQ(GetOutputPath(r).path, root + "/Ärtist/Disc 2/song.wav");
}

TEST(OutputNaming, SameFolderWavToWavGetsConvertedSuffix)
{
    QTemporaryDir dir;
    const QString input = dir.filePath("take.wav");
    // The input itself occupies the first candidate, take.wav, so the conversion cannot land on
    // its own source.
    touch(input);
    NamingRequest r;
    r.filePath = input;
    r.extension = "wav";
    r.sameFolder = true;
    // With sameFolder set, outPath must not be looked at; using this folder would make the call
    // fail.
    r.outPath = "/nonexistent/must/not/be/used";
    EXPECT_EQ(GetOutputPath(r).path, dir.filePath("take_Converted.wav"));
}

TEST(OutputNaming, OutPathWithTrailingSlashGetsNoSecond)
{
    QTemporaryDir dir;
    NamingRequest r;
    r.filePath = "/music/x.mp3";
    r.extension = "ogg";
    r.outPath = dir.path() + "/";
    // Compared as text, so a doubled slash would show up although it names the same file.
    EXPECT_EQ(GetOutputPath(r).path, dir.path() + "/x.ogg");
}

TEST(OutputNaming, ReservationHandsOutDistinctNames)
{
    QTemporaryDir dir;
    NamingRequest r;
    r.filePath = "/a/song.mp3";
    r.extension = "wav";
    r.outPath = dir.path();
    // Three identical requests with no output written in between: only the reservations can make
    // the names differ.
    const QString first = GetOutputPath(r).path;
    const QString second = GetOutputPath(r).path;
    const QString third = GetOutputPath(r).path;
    EXPECT_EQ(first, dir.filePath("song.wav"));
    EXPECT_EQ(second, dir.filePath("song_Converted.wav"));
    EXPECT_EQ(third, dir.filePath("song_Converted_0.wav"));

    // Without reserving, the call still respects the three reservations and so offers number 1,
    // but creates nothing itself.
    r.reserve = false;
    const QString peek = GetOutputPath(r).path;
    EXPECT_EQ(peek, dir.filePath("song_Converted_1.wav"));
    EXPECT_FALSE(QFileInfo::exists(peek));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(".song_Converted_1.wav.part")));
    // A reservation is the hidden temporary file: nothing stands under an output name yet.
    for (const QString& name : {first, second, third}) {
        // The final name appears only when an output is really there, so a reserved row cannot be
        // mistaken for a finished file.
        EXPECT_FALSE(QFileInfo::exists(name)) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(sw::convert::partPathOf(name))) << name.toStdString();
    }
}

TEST(OutputNaming, TemporaryFileOrOutputEachTakesTheName)
{
    EXPECT_EQ(sw::convert::partPathOf("/out/song.wav"), "/out/.song.wav.part");
    // Turning a temporary path back gives the output path, and a path that is not a temporary one
    // comes back unchanged.
    EXPECT_EQ(sw::convert::outputPathOfPart("/out/.song.wav.part"), "/out/song.wav");
    EXPECT_EQ(sw::convert::outputPathOfPart("/out/song.wav"), "/out/song.wav");
    struct Case {
        const char* existing;
        const char* expected;
    } cases[] = {
        {"song.wav", "song_Converted.wav"},
        {".song.wav.part", "song_Converted.wav"},
        {".song_Converted.wav.part", "song.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing);
        for (bool reserve : {false, true}) {
            // Made anew for both values of reserve, because the reserving pass leaves a ".part"
            // file behind. Peeking and reserving must pick the same name.
            QTemporaryDir dir;
            touch(dir.filePath(c.existing));
            NamingRequest r;
            r.filePath = "/a/song.mp3";
            r.extension = "wav";
            r.outPath = dir.path();
            r.reserve = reserve;
            EXPECT_EQ(GetOutputPath(r).path, dir.filePath(c.expected));
        }
    }
}

TEST(OutputNaming, DanglingSymlinkCountsAsTaken)
{
    QTemporaryDir dir;
    const QString link = dir.filePath("song.wav");
    // The link's target does not exist. QFileInfo::exists follows links and would report false for
    // it, so an ordinary existence test would call the name free, and writing through the link
    // would create the target.
    ASSERT_EQ(::symlink("/nonexistent/target.wav", QFile::encodeName(link).constData()), 0);
    NamingRequest r;
    r.filePath = "/a/song.mp3";
    r.extension = "wav";
    r.outPath = dir.path();
    EXPECT_EQ(GetOutputPath(r).path, dir.filePath("song_Converted.wav"));
    EXPECT_FALSE(QFileInfo::exists("/nonexistent/target.wav"));
}

TEST(OutputNaming, AllNumberedNamesTakenGivesEmpty)
{
    // The real bound, 10000: every name up to song_Converted_9999 taken leaves _10000; taking that
    // too leaves nothing.
    QTemporaryDir dir;
    touch(dir.filePath("song.wav"));
    touch(dir.filePath("song_Converted.wav"));
    // Together with the two files above this plants 10002 names, leaving number 10000 as the only
    // candidate.
    for (int n = 0; n < 10000; ++n)
        touch(dir.filePath(QString("song_Converted_%1.wav").arg(n)));
    NamingRequest r;
    r.filePath = "/a/song.mp3";
    r.extension = "wav";
    r.outPath = dir.path();
    // This call reserves the last candidate, and that is what leaves the next one with nothing.
    EXPECT_EQ(GetOutputPath(r).path, dir.filePath("song_Converted_10000.wav"));
    const auto none = GetOutputPath(r);
    EXPECT_TRUE(none.path.isEmpty());
    // The folder was fine, so the caller can tell "no name left" from "no folder".
    EXPECT_FALSE(none.folderFailed);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("song_Converted_10001.wav")));
}

TEST(OutputNaming, CreatesOnlyTheLastFolderLevel)
{
    QTemporaryDir dir;
    NamingRequest r;
    r.filePath = "/a/song.mp3";
    r.extension = "mp3";

    r.outPath = dir.filePath("Converted Files");
    const auto made = GetOutputPath(r);
    EXPECT_FALSE(made.folderFailed);
    EXPECT_TRUE(QFileInfo(dir.filePath("Converted Files")).isDir());
    EXPECT_EQ(made.path, dir.filePath("Converted Files/song.mp3"));

    // Two levels are missing here. The call has to give up without creating even the first one.
    r.outPath = dir.filePath("missing/deeper");
    const auto deep = GetOutputPath(r);
    EXPECT_TRUE(deep.folderFailed);
    EXPECT_TRUE(deep.path.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));

    // An ordinary file stands where the folder should be, so the folder can be neither used nor
    // created.
    touch(dir.filePath("plainfile"));
    r.outPath = dir.filePath("plainfile");
    EXPECT_TRUE(GetOutputPath(r).folderFailed);

    // An empty outPath counts as a folder failure and is not read as the current directory.
    r.outPath.clear();
    EXPECT_TRUE(GetOutputPath(r).folderFailed);
}

TEST(OutputNaming, ReadOnlyFolderStillNamesTheFile)
{
    // Root may create files despite the mode bits, so the folder would not behave as read-only.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores folder permissions";
    QTemporaryDir dir;
    const QString ro = dir.filePath("ro");
    ASSERT_TRUE(QDir().mkdir(ro));
    // Read and search permission stay, so names can still be checked; only creating files is
    // denied.
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    NamingRequest r;
    r.filePath = "/a/song.mp3";
    r.extension = "wav";
    r.outPath = ro;
    const auto result = GetOutputPath(r);
    // Free but not creatable: named anyway, so the converter fails on it and the row says "Error".
    EXPECT_FALSE(result.folderFailed);
    EXPECT_EQ(result.path, ro + "/song.wav");
    // Gives write permission back before the temporary folder is removed.
    QFile::setPermissions(ro, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(OutputNaming, ReleaseRemovesOnlyEmptyReservations)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath("e.wav");
    const QString full = dir.filePath("f.wav");
    touch(empty);
    {
        QFile f(full);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
    }
    // The same call on both files: the empty one is deleted, the one with content is kept.
    sw::convert::releaseEmptyReservation(empty);
    sw::convert::releaseEmptyReservation(full);
    EXPECT_FALSE(QFileInfo::exists(empty));
    EXPECT_TRUE(QFileInfo::exists(full));
}

TEST(OutputNaming, EachFreeCandidateIsAnnouncedBeforeItsTemporaryFileExists)
{
    QTemporaryDir dir;
    touch(dir.filePath("song.wav"));                     // taken by an output
    // With the plain name and "_Converted" both taken, number 0 is the first free candidate.
    touch(dir.filePath(".song_Converted.wav.part"));      // taken by another row's reservation
    NamingRequest r;
    r.filePath = "/a/song.mp3";
    r.extension = "wav";
    r.outPath = dir.path();
    QStringList announced;
    // Runs inside GetOutputPath, between choosing a name and creating its temporary file. It
    // captures the list by reference, so the list must outlive the calls made with this request.
    r.beforeReserve = [&](const QString& output) {
        announced << output;
        // Announced first, created after: a crash in between leaves nothing unrecorded.
        EXPECT_FALSE(QFileInfo::exists(sw::convert::partPathOf(output)));
    };
    const QString chosen = GetOutputPath(r).path;
    EXPECT_EQ(chosen, dir.filePath("song_Converted_0.wav"));
    // Exactly one entry: the two taken candidates were passed over without being announced.
    EXPECT_EQ(announced, QStringList{chosen});
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(".song_Converted_0.wav.part")));

    // Peeking (no reservation) announces nothing.
    announced.clear();
    // The callback is still set, so the empty list shows that it is skipped when nothing is
    // reserved.
    r.reserve = false;
    GetOutputPath(r);
    EXPECT_TRUE(announced.isEmpty());
}

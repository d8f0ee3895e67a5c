// The planner: names that meet (two rows, or a file already there) follow the naming rule, the
// source-name rule gives exactly what GetOutputPath gives, nothing is created, and the file
// system type is found for folders that do not exist yet.
#include "convert/OutputNaming.h"
#include "naming/NameCleaning.h"
#include "naming/OutputPlan.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using sw::naming::PlanEnvironment;
using sw::naming::PlannedOutput;
using sw::naming::PlanRow;
using sw::tags::Field;
using sw::tags::TagRecord;

namespace {

// Fills the two fields that the fixture's pattern {artist}/{title} uses, so the arguments read as
// folder and file name.
TagRecord titled(const char* artist, const char* title)
{
    TagRecord r;
    r.set(Field::Artist, QString::fromUtf8(artist));
    r.set(Field::Title, QString::fromUtf8(title));
    return r;
}

// A failed ASSERT returns from this helper only; the test that called it goes on, already marked
// as failed.
void touch(const QString& path)
{
    // Opening a file for writing does not create missing folders, so they are made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// Plans against a temporary folder. env.exists is not replaced, so files made with touch() count
// as taken, while tags and file system type are faked. Tests change options, env or fileSystem
// first and then call plan(), which reads them anew each time.
class PlanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running without a folder.
        ASSERT_TRUE(m_dir.isValid());
        // Only a path: the folder is not created here, which lets a test check that planning did
        // not create it either.
        out = m_dir.filePath("out");
        options.optFileFormat = 2;  // mp3
        options.txtOutPath = out;
        options.chkNameFromTags = true;
        options.txtNamePattern = "{artist}/{title}";
        // Reads the member when called, so a test can switch fileSystem between two plans.
        env.fileSystemType = [this](const QString&) { return fileSystem; };
        env.readTags = [](const QString&) { return TagRecord{}; };
    }
    std::vector<PlannedOutput> plan(const std::vector<PlanRow>& rows)
    {
        return sw::naming::planOutputs(rows, options, env);
    }
    // Gives a path and creates nothing; most rows name inputs that do not exist.
    QString in(const QString& name) const { return m_dir.filePath("in/" + name); }

    QTemporaryDir m_dir;
    QString out;
    QString fileSystem = "ext4";
    sw::settings::OutputOptions options;
    PlanEnvironment env;
};

} // namespace

TEST_F(PlanTest, RowsThatMeetOnOneNameFollowTheNamingRule)
{
    // Rows are served in order and the first keeps the plain name. Candidate 0 is Song, 1 is
    // Song_Converted, and from 2 on a number is added that starts at 0, so candidate 2 is
    // Song_Converted_0.
    const auto plans = plan({{in("1.flac"), {}, titled("A", "Song")},
                             {in("2.flac"), {}, titled("A", "Song")},
                             {in("3.flac"), {}, titled("A", "Song")},
                             {in("4.flac"), {}, titled("A", "Other")},
                             {in("5.flac"), {}, titled("B", "Song")}});
    const QStringList expected{out + "/A/Song.mp3", out + "/A/Song_Converted.mp3", out + "/A/Song_Converted_0.mp3",
                               out + "/A/Other.mp3", out + "/B/Song.mp3"};
    // Only the rows that had to give way are marked, not the row they met.
    const std::vector<bool> conflicts{false, true, true, false, false};
    for (size_t i = 0; i < plans.size(); ++i) {
        EXPECT_EQ(plans[i].output, expected[int(i)]);
        EXPECT_EQ(plans[i].conflict, conflicts[i]) << i;
    }
    // The relative name stays free of suffix and extension; the suffix is carried by candidate.
    // GetOutputPath needs both to arrive at the same path.
    EXPECT_EQ(plans[1].relativeName, "A/Song");
    EXPECT_EQ(plans[1].candidate, 1);
    EXPECT_EQ(plans[2].candidate, 2);
    // Planning creates nothing.
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(PlanTest, NamesThatExistOnDiskAreNeverPlanned)
{
    touch(out + "/A/Song.mp3");
    touch(out + "/A/.Song_Converted.mp3.part");  // another run's reservation
    touch(out + "/A/Other_Converted.mp3");
    const auto plans = plan({{in("1.flac"), {}, titled("A", "Song")}, {in("2.flac"), {}, titled("A", "Other")},
                             {in("3.flac"), {}, titled("A", "Other")}});
    // Song.mp3 exists, and the hidden .part file holds Song_Converted.mp3 although that file is
    // not there yet, so the first free name is number 0.
    EXPECT_EQ(plans[0].output, out + "/A/Song_Converted_0.mp3");
    EXPECT_TRUE(plans[0].conflict);
    // A taken later candidate does not matter while the plain name is free.
    EXPECT_EQ(plans[1].output, out + "/A/Other.mp3");
    EXPECT_FALSE(plans[1].conflict);
    // "_Converted" exists, so the next is numbered.
    EXPECT_EQ(plans[2].output, out + "/A/Other_Converted_0.mp3");
}

TEST_F(PlanTest, SafeNamesCompareWithoutCase)
{
    // The two names differ only in case: two files on ext4, one and the same on a FAT card.
    const std::vector<PlanRow> rows{{in("1.flac"), {}, titled("A", "Song")}, {in("2.flac"), {}, titled("a", "SONG")}};
    auto plans = plan(rows);
    EXPECT_EQ(plans[1].output, out + "/a/SONG.mp3");
    fileSystem = "vfat";
    plans = plan(rows);
    // The suffix goes on the row's own spelling; the folder and title are not changed to match the
    // first row.
    EXPECT_EQ(plans[1].output, out + "/a/SONG_Converted.mp3");
    EXPECT_TRUE(plans[1].conflict);
}

TEST_F(PlanTest, EveryNameTakenLeavesTheRowWithoutOne)
{
    // The highest number allowed, which leaves four names: Song, Song_Converted, Song_Converted_0
    // and Song_Converted_1. The fifth row finds none.
    env.maxNumber = 1;
    std::vector<PlanRow> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back({in(QString::number(i) + ".flac"), {}, titled("A", "Song")});
    const auto plans = plan(rows);
    EXPECT_EQ(plans[3].output, out + "/A/Song_Converted_1.mp3");
    // An empty output stands for "no name"; the row is not given a name that is already taken.
    EXPECT_TRUE(plans[4].output.isEmpty());
    EXPECT_TRUE(plans[4].conflict);
}

TEST_F(PlanTest, NoOutputFolderMeansNoName)
{
    options.txtOutPath.clear();
    const auto plans = plan({{in("1.flac"), {}, titled("A", "Song")}});
    EXPECT_TRUE(plans[0].output.isEmpty());
    // The empty output comes with folderFailed here, and with conflict when every name is taken.
    EXPECT_TRUE(plans[0].folderFailed);
}

TEST_F(PlanTest, SameFolderPatternIsBelowTheInputsFolder)
{
    // The two options are one choice held in two flags, so both are set. txtOutPath is still
    // filled in and must have no effect.
    options.optSameFolder = true;
    options.optOtherFolder = false;
    const auto plans = plan({{m_dir.filePath("in/x/1.flac"), {}, titled("A", "Song")}});
    EXPECT_EQ(plans[0].output, m_dir.filePath("in/x/A/Song.mp3"));
}

TEST_F(PlanTest, TagsAreReadOnlyForRowsThatBringNone)
{
    QStringList read;
    env.readTags = [&read](const QString& input) {
        read << input;
        return titled("R", "Read");
    };
    const auto plans = plan({{in("1.flac"), {}, titled("A", "Given")}, {in("2.flac"), {}, std::nullopt}});
    // The first row brings its tags, so only the second input is read.
    EXPECT_EQ(read, QStringList{in("2.flac")});
    EXPECT_EQ(plans[1].output, out + "/R/Read.mp3");
    // Without a pattern no tags are needed at all.
    options.chkNameFromTags = false;
    read.clear();
    // The result is dropped on purpose: only whether readTags was called counts.
    plan({{in("3.flac"), {}, std::nullopt}});
    EXPECT_TRUE(read.isEmpty());
}

// Names from the source's name are exactly GetOutputPath's, in every mode, with what is on disk.
TEST_F(PlanTest, SourceNamesAreWhatGetOutputPathGives)
{
    options.chkNameFromTags = false;
    // Drops the faked file system and tag reader, so the planner and GetOutputPath look at the
    // same real disk.
    env = PlanEnvironment{};
    // The files made here set up the clashes: b.mp3 and c_Converted.mp3 in the output folder,
    // a.mp3 beside its source. album.cue is a file, so album.cue/Track03.cda is a path below
    // something that is not a folder.
    touch(in("tree/sub/a.flac"));
    touch(in("b.flac"));
    touch(in("c_Converted.flac"));
    touch(in("album.cue"));
    touch(out + "/b.mp3");
    touch(out + "/c_Converted.mp3");
    touch(in("tree/sub/a.mp3"));
    struct Case {
        QString input;
        QString treeRoot;
        bool sameFolder;
        bool keepTree;
    };
    const Case cases[] = {
        {in("b.flac"), {}, false, false},
        {in("b.flac"), {}, false, true},
        {in("c_Converted.flac"), {}, false, false},
        {in("tree/sub/a.flac"), in("tree"), false, true},
        {in("tree/sub/a.flac"), in("tree"), false, false},
        {in("tree/sub/a.flac"), in("tree"), true, true},
        {in("album.cue/Track03.cda"), {}, false, false},
        {in("album.cue/Track03.cda"), {}, true, false},
        {in("no-dot"), {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString() + (c.sameFolder ? " same" : "") + (c.keepTree ? " tree" : ""));
        options.optSameFolder = c.sameFolder;
        options.optOtherFolder = !c.sameFolder;
        options.chkKeepFolderStructure = c.keepTree;
        const auto plans = plan({{c.input, c.treeRoot, std::nullopt}});
        sw::convert::NamingRequest request;
        request.filePath = c.input;
        request.extension = "mp3";
        request.sameFolder = c.sameFolder;
        request.outPath = out;
        request.treeRoot = c.treeRoot;
        request.keepTree = c.keepTree;
        // A reservation would leave a .part file behind, and the second call below would then have
        // to move on to the next name.
        request.reserve = false;
        const auto named = sw::convert::GetOutputPath(request);
        // Compared with the live result of GetOutputPath, not with fixed texts, so the two cannot
        // drift apart unnoticed.
        EXPECT_EQ(plans[0].output, named.path);
        EXPECT_FALSE(plans[0].safeNames);
        // The run hands the plan back to GetOutputPath: the same name again.
        request.relativeName = plans[0].relativeName;
        // The search starts at the planned candidate, so the names before it are not tried again.
        request.firstCandidate = plans[0].candidate;
        // Beside the input, the input's folder still counts; elsewhere its name no longer does.
        if (!c.sameFolder)
            request.filePath = "/elsewhere/ignored.flac";
        EXPECT_EQ(sw::convert::GetOutputPath(request).path, named.path);
    }
}

TEST_F(PlanTest, GetOutputPathTakesAPlannedNameAndGoesOnByTheRuleWhenItWasTaken)
{
    sw::convert::NamingRequest request;
    request.filePath = in("x.flac");
    request.extension = "mp3";
    request.outPath = out;
    request.relativeName = "Artist/Album/01 - Song";
    // Starts at _Converted, so the plain name is passed over although nothing has taken it.
    request.firstCandidate = 1;
    auto named = sw::convert::GetOutputPath(request);
    EXPECT_EQ(named.path, out + "/Artist/Album/01 - Song_Converted.mp3");
    // Unlike planning, this call creates the folders and reserves the name with a hidden .part
    // file.
    EXPECT_TRUE(QFileInfo::exists(out + "/Artist/Album/.01 - Song_Converted.mp3.part"));
    // Taken meanwhile (by another program): the next name, never the taken one.
    named = sw::convert::GetOutputPath(request);
    // The request is unchanged; the reservation left by the first call is what makes candidate 1
    // taken.
    EXPECT_EQ(named.path, out + "/Artist/Album/01 - Song_Converted_0.mp3");
}

TEST(FileSystemType, FoundForFoldersThatDoNotExistYet)
{
    QTemporaryDir dir;
    const QString type = sw::naming::fileSystemTypeOf(dir.path());
    EXPECT_FALSE(type.isEmpty());
    // None of the three folders exists, so the answer has to come from the nearest parent that
    // does.
    EXPECT_EQ(sw::naming::fileSystemTypeOf(dir.filePath("not/made/yet")), type);
    // A second file system with a known type shows that the answer follows the path.
    EXPECT_EQ(sw::naming::fileSystemTypeOf("/proc/self"), "proc");
    // Holds for a temporary folder on a usual Linux file system such as ext4 or tmpfs; the type is
    // printed in case it is another.
    EXPECT_FALSE(sw::naming::needsSafeNames(type)) << type.toStdString();
}

// The decision whether a converted source may go to the Trash, on real files: only when every
// task of it ended complete and clean, and no output is the source itself (its path, or its file
// under another name), and the source is still the file that was read; a cue album only once
// every track of it has ended.
#include "convert/SourceDisposal.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

using sw::convert::SourceDisposal;
using Verdict = SourceDisposal::Verdict;

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

class SourceDisposalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(writeAll(source(), "RIFF source"));
        ASSERT_TRUE(writeAll(output(), "fLaC output"));
    }
    QString source() const { return m_dir.filePath("a.wav"); }
    QString output() const { return m_dir.filePath("a.flac"); }
    static SourceDisposal::TaskEnd clean(const QString& output)
    {
        SourceDisposal::TaskEnd end;
        end.complete = true;
        end.output = output;
        return end;
    }

    QTemporaryDir m_dir;
};

TEST_F(SourceDisposalTest, OneTaskEndingCleanMovesTheSource)
{
    SourceDisposal disposal;
    disposal.taskStarting(source(), "flac");
    const SourceDisposal::Decision decision = disposal.taskEnded(source(), "flac", clean(output()));
    EXPECT_EQ(decision.verdict, Verdict::Move);
    EXPECT_EQ(decision.unit.files, QStringList{source()});
    EXPECT_TRUE(disposal.leftOver().empty());
}

// Each way a task can end that must keep the source, with the note it gets.
TEST_F(SourceDisposalTest, AnythingLessKeepsTheSource)
{
    struct Case {
        const char* what;
        std::function<SourceDisposal::TaskEnd(const QString& dir)> end;
        int reasonId;
    };
    const QString dir = m_dir.path();
    const std::vector<Case> cases{
        {"failed or stopped", [](const QString& d) { auto e = clean(d + "/a.flac"); e.complete = false; return e; }, 0},
        {"damaged decode", [](const QString& d) { auto e = clean(d + "/a.flac"); e.damaged = true; return e; }, 40935},
        {"copied over the source", [](const QString& d) { auto e = clean(d + "/a.flac"); e.copiedOverSource = true; return e; }, 40933},
        {"output under the source's name", [](const QString& d) { return clean(d + "/./a.wav"); }, 40933},
        {"output is the source through a hard link",
         [](const QString& d) {
             QFile::remove(d + "/link.wav");
             EXPECT_EQ(::link(QFile::encodeName(d + "/a.wav").constData(), QFile::encodeName(d + "/link.wav").constData()), 0);
             return clean(d + "/link.wav");
         },
         40933},
        {"source replaced while converting",
         [](const QString& d) {
             EXPECT_TRUE(writeAll(d + "/new.wav", "another file"));
             EXPECT_EQ(::rename(QFile::encodeName(d + "/new.wav").constData(), QFile::encodeName(d + "/a.wav").constData()), 0);
             return clean(d + "/a.flac");
         },
         40933},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceDisposal disposal;
        disposal.taskStarting(source(), "flac");
        const SourceDisposal::Decision decision = disposal.taskEnded(source(), "flac", c.end(dir));
        EXPECT_EQ(decision.verdict, Verdict::Keep);
        EXPECT_EQ(decision.reasonId, c.reasonId);
    }
}

// Several outputs of one row (one per format): the source waits for the last, and one bad
// output keeps it whatever the others did.
TEST_F(SourceDisposalTest, EveryTaskOfARowMustEnd)
{
    for (const bool secondComplete : {true, false}) {
        SourceDisposal disposal;
        disposal.taskStarting(source(), "flac");
        disposal.taskStarting(source(), "opus");
        EXPECT_EQ(disposal.taskEnded(source(), "flac", clean(output())).verdict, Verdict::Pending);
        // An end reported twice, or of a task never started, decides nothing.
        EXPECT_EQ(disposal.taskEnded(source(), "flac", clean(output())).verdict, Verdict::Pending);
        EXPECT_EQ(disposal.taskEnded(source(), "mp3", clean(output())).verdict, Verdict::Pending);
        SourceDisposal::TaskEnd second = clean(m_dir.filePath("a.opus"));
        second.complete = secondComplete;
        EXPECT_EQ(disposal.taskEnded(source(), "opus", second).verdict, secondComplete ? Verdict::Move : Verdict::Keep);
    }
}

// A cue album: its audio file and sheet go together, after the last of its tracks; tracks of it
// that never ran keep both when the run ends.
TEST_F(SourceDisposalTest, CueAlbumWaitsForEveryTrack)
{
    const QString cue = m_dir.filePath("album.cue");
    ASSERT_TRUE(writeAll(m_dir.filePath("album.flac"), "fLaC album"));
    ASSERT_TRUE(writeAll(cue, "FILE \"album.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                              "  TRACK 02 AUDIO\n    INDEX 01 00:02:00\n"));
    const QString one = cue + "/Track01.cda";
    const QString two = cue + "/Track02.cda";
    const sw::convert::SourceUnit unit = sw::convert::sourceUnitOf(two);
    EXPECT_TRUE(unit.movable);
    EXPECT_EQ(unit.files, (QStringList{m_dir.filePath("album.flac"), cue}));
    EXPECT_EQ(unit.rows, (QStringList{one, two}));

    SourceDisposal disposal;
    disposal.taskStarting(one, {});
    EXPECT_EQ(disposal.taskEnded(one, {}, clean(m_dir.filePath("01.wav"))).verdict, Verdict::Pending);
    disposal.taskStarting(two, {});
    const SourceDisposal::Decision decision = disposal.taskEnded(two, {}, clean(m_dir.filePath("02.wav")));
    EXPECT_EQ(decision.verdict, Verdict::Move);
    EXPECT_EQ(decision.unit.files, unit.files);

    SourceDisposal partial;
    partial.taskStarting(two, {});
    EXPECT_EQ(partial.taskEnded(two, {}, clean(m_dir.filePath("02.wav"))).verdict, Verdict::Pending);
    const std::vector<SourceDisposal::Decision> left = partial.leftOver();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].verdict, Verdict::Keep);
    EXPECT_EQ(left[0].reasonId, 40934);
    EXPECT_TRUE(partial.leftOver().empty());

    // One failed track keeps the album; the complete ones are told why.
    SourceDisposal failing;
    failing.taskStarting(one, {});
    failing.taskStarting(two, {});
    SourceDisposal::TaskEnd failed = clean(m_dir.filePath("01.wav"));
    failed.complete = false;
    EXPECT_EQ(failing.taskEnded(one, {}, failed).verdict, Verdict::Pending);
    const SourceDisposal::Decision kept = failing.taskEnded(two, {}, clean(m_dir.filePath("02.wav")));
    EXPECT_EQ(kept.verdict, Verdict::Keep);
    EXPECT_EQ(kept.reasonId, 40934);
}

// A disc in a drive (or a track file naming one) is never a file to move.
TEST_F(SourceDisposalTest, DiscTracksAreNeverMoved)
{
    EXPECT_FALSE(sw::convert::sourceUnitOf("/dev/sr0/Track01.cda").movable);
    SourceDisposal disposal;
    disposal.taskStarting("/dev/sr0/Track01.cda", {});
    EXPECT_EQ(disposal.taskEnded("/dev/sr0/Track01.cda", {}, clean(output())).verdict, Verdict::Keep);
}

} // namespace

// Recovery at start: the restore decision (a crash restores without asking, a remembered answer
// decides, else the user), the removal of what the last session left half-written, and an
// unreadable journal set aside; all through real journal files on disk.
#include "filelist/FileList.h"
#include "filelist/ListJournal.h"
#include "filelist/ListRecovery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using sw::filelist::FileList;
using sw::filelist::JournalContent;
using sw::filelist::JournalRead;
using sw::filelist::JournalRow;
using sw::filelist::ListJournal;
using sw::filelist::ListRecovery;
using Answer = ListRecovery::Answer;

namespace {

// The hooks of a start, recording what recovery asked and remembered.
struct Start {
    QString remembered;
    std::optional<Answer> answer;   // nothing: the question must not come
    int asked = 0;
    QStringList stored;

    ListRecovery recovery()
    {
        ListRecovery::Hooks hooks;
        hooks.partPathOf = [](const QString& output) {
            const QFileInfo info(output);
            return info.path() + "/." + info.fileName() + ".part";
        };
        hooks.remembered = [this] { return remembered; };
        hooks.remember = [this](const QString& a) { stored << a; };
        hooks.ask = [this] {
            ++asked;
            EXPECT_TRUE(answer.has_value()) << "asked though the answer was known";
            return answer.value_or(Answer::DoNotRestore);
        };
        return ListRecovery(std::move(hooks));
    }
};

} // namespace

TEST(ListRecovery, CrashRestoresWithoutAskingElseTheRememberedAnswerOrTheUserDecides)
{
    struct Case {
        bool cleanEnd;
        const char* remembered;
        std::optional<Answer> answer;
        bool restores;
        const char* stored;
    };
    const Case cases[] = {
        {false, "", std::nullopt, true, ""},
        {false, "Never", std::nullopt, true, ""},
        {true, "Always", std::nullopt, true, ""},
        {true, "Never", std::nullopt, false, ""},
        {true, "", Answer::Restore, true, ""},
        {true, "", Answer::DoNotRestore, false, ""},
        {true, "", Answer::Always, true, "Always"},
        {true, "", Answer::Never, false, "Never"},
        {true, "sometimes", Answer::Restore, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cleanEnd ? "clean " : "crash ") + c.remembered);
        Start start;
        start.remembered = c.remembered;
        start.answer = c.answer;
        EXPECT_EQ(start.recovery().shouldRestore(c.cleanEnd), c.restores);
        EXPECT_EQ(start.asked, c.answer ? 1 : 0);
        EXPECT_EQ(start.stored, *c.stored ? QStringList{c.stored} : QStringList{});
    }
}

namespace {

class Recovering : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A journal of three rows: finished, converting (its output never named, its temporary file
    // left behind) and waiting.
    void writeJournal(bool cleanEnd)
    {
        JournalContent content;
        content.cleanEnd = cleanEnd;
        JournalRow done;
        done.filePath = "/in/done.flac";
        done.state = "complete";
        done.output = dir.filePath("done.wav");
        done.rowOutput = done.output;
        JournalRow busy;
        busy.filePath = "/in/busy.flac";
        busy.state = "converting";
        busy.output = dir.filePath("busy.wav");
        JournalRow waiting;
        waiting.filePath = "/in/waiting.flac";
        waiting.state = "waiting";
        content.rows = {done, busy, waiting};
        ASSERT_TRUE(ListJournal::writeFile(journal(), ListJournal::serialize(content)));
        QFile part(busyPart());
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
        part.write("half an output");
    }
    QString journal() const { return dir.filePath("FileList.journal"); }
    QString busyPart() const { return dir.filePath(".busy.wav.part"); }

    QTemporaryDir dir;
    FileList list;
};

} // namespace

TEST_F(Recovering, AfterACrashTheListComesBackAndTheHalfWrittenOutputGoes)
{
    writeJournal(false);
    Start start;
    const ListRecovery::Outcome outcome = start.recovery().recover(journal(), list);
    EXPECT_EQ(outcome.found, JournalRead::Ok);
    EXPECT_TRUE(outcome.restored);
    EXPECT_EQ(start.asked, 0);
    EXPECT_FALSE(QFileInfo::exists(busyPart()));
    EXPECT_TRUE(outcome.leftoverParts.isEmpty());
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.row(0).state, FileList::RowState::Complete);
    EXPECT_EQ(list.row(1).state, FileList::RowState::Waiting);
    EXPECT_EQ(outcome.outputs.value("/in/done.flac"), dir.filePath("done.wav"));
    EXPECT_FALSE(outcome.outputs.contains("/in/busy.flac"));
}

TEST_F(Recovering, NotRestoredTheHalfWrittenOutputGoesAllTheSame)
{
    writeJournal(true);
    Start start;
    start.answer = Answer::DoNotRestore;
    const ListRecovery::Outcome outcome = start.recovery().recover(journal(), list);
    EXPECT_EQ(outcome.found, JournalRead::Ok);
    EXPECT_FALSE(outcome.restored);
    EXPECT_EQ(start.asked, 1);
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(busyPart()));
}

TEST_F(Recovering, WhatCannotBeRemovedNowIsHandedBack)
{
    writeJournal(false);
    // In the place of the temporary file, something a file removal cannot take.
    ASSERT_TRUE(QFile::remove(busyPart()));
    ASSERT_TRUE(QDir().mkpath(busyPart() + "/inside"));
    Start start;
    const ListRecovery::Outcome outcome = start.recovery().recover(journal(), list);
    EXPECT_EQ(outcome.leftoverParts, QStringList{busyPart()});
    EXPECT_TRUE(outcome.restored);
}

TEST_F(Recovering, AnUnreadableJournalIsSetAsideAndNothingIsRestored)
{
    QFile broken(journal());
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{\"sonwright-list-journal\":2,\"rows\":[{\"pa");
    broken.close();
    Start start;
    const ListRecovery::Outcome outcome = start.recovery().recover(journal(), list);
    EXPECT_EQ(outcome.found, JournalRead::Unreadable);
    EXPECT_FALSE(outcome.why.isEmpty());
    EXPECT_FALSE(outcome.restored);
    EXPECT_FALSE(QFileInfo::exists(journal()));
    ASSERT_FALSE(outcome.setAsidePath.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(outcome.setAsidePath));
    EXPECT_EQ(list.rowCount(), 0);

    // No journal at all: nothing to do.
    const ListRecovery::Outcome none = start.recovery().recover(dir.filePath("absent.journal"), list);
    EXPECT_EQ(none.found, JournalRead::Missing);
    EXPECT_FALSE(none.restored);
}

// A source's move to the Trash recorded in the journal and never marked done: the next start
// finishes it while every output it was made into is there (the files that remain, in order),
// leaves the source when an output is missing or empty, and never moves anything for an entry
// whose files are all gone already (the move was done). The entry survives a write and a read.
TEST(ListRecovery, UnfinishedSourceMovesAreFinishedOnlyWhileTheirOutputsAreThere)
{
    struct Case {
        const char* what;
        bool audioThere;
        bool sheetThere;
        const char* output;  // its content; nullptr: missing
        QStringList moved;   // file names handed to the Trash
    };
    const std::vector<Case> cases{
        {"outputs there", true, true, "RIFF", {"album.flac", "album.cue"}},
        {"the audio went before the end", false, true, "RIFF", {"album.cue"}},
        {"everything went before the end", false, false, "RIFF", {}},
        {"an output missing", true, true, nullptr, {}},
        {"an output empty", true, true, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const auto make = [&dir](const QString& name, const QByteArray& bytes) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        if (c.audioThere)
            make("album.flac", "fLaC");
        if (c.sheetThere)
            make("album.cue", "FILE");
        if (c.output)
            make("out.wav", c.output);
        make("kept.wav", "RIFF");
        JournalContent content;
        const QString row = dir.filePath("album.cue/Track01.cda");
        content.rows.push_back({row, 1, "complete"});
        content.moves.push_back({{row}, {dir.filePath("album.flac"), dir.filePath("album.cue")},
                                 {dir.filePath("out.wav"), dir.filePath("kept.wav")}});
        const QString journal = dir.filePath("FileList.journal");
        ASSERT_TRUE(ListJournal::writeFile(journal, ListJournal::serialize(content)));

        QStringList moved;
        ListRecovery::Hooks hooks;
        hooks.partPathOf = [](const QString& output) { return output + ".part"; };
        hooks.trash = [&moved](const QString& file) {
            moved << QFileInfo(file).fileName();
            return QFile::remove(file);
        };
        FileList list;
        const ListRecovery::Outcome outcome = ListRecovery(std::move(hooks)).recover(journal, list);
        EXPECT_EQ(moved, c.moved);
        EXPECT_EQ(outcome.trashedRows, c.moved.isEmpty() ? QStringList{} : QStringList{row});
        ASSERT_TRUE(outcome.restored);
        EXPECT_EQ(list.row(0).note.endsWith("Source moved to the Trash."), !c.moved.isEmpty());
        if (c.audioThere && c.moved.isEmpty())
            EXPECT_TRUE(QFileInfo::exists(dir.filePath("album.flac")));
    }
}

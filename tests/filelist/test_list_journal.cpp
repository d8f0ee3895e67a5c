// The list journal: what it keeps and brings back, that its writes are whole even when the
// writer is killed in the middle of one, that it is written at most twice a second, and that an
// unreadable journal is set aside instead of read.
#include "filelist/FileList.h"
#include "filelist/ListJournal.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using sw::filelist::FileList;
using sw::filelist::JournalContent;
using sw::filelist::JournalRead;
using sw::filelist::ListJournal;

// Sends a list through capture, serialize, parse and restore in memory, without a journal file,
// and compares the restored rows with a table. What decides a converting row is whether its output
// exists under its final name: if so it comes back as complete, if not it goes back to waiting and
// its output is handed to the discard callback.
TEST(ListJournal, RestoreKeepsFinishedRowsAndPutsConvertingRowsBackToWaiting)
{
    using State = FileList::RowState;
    // A numeric status such as "42.5" marks a row as converting at that percentage. Only that row
    // both changes its status and loses its output; the cancelled row keeps the path it had.
    struct Case {
        const char* path;
        const char* status;
        const char* output;
        const char* restoredStatus;
        bool keepsOutput;
    } cases[] = {
        {"/in/a.flac", "Complete", "/out/a.wav", "Complete", true},
        {"/in/b.flac", "42.5", "/out/b.wav", "Waiting Conversion", false},
        {"/in/c.flac", "Cancelled", "/out/c.wav", "Cancelled", true},
        {"/in/d.flac", "Error", "", "Error", false},
        {"/in/e.flac", "Waiting Conversion", "", "Waiting Conversion", false},
        {"/in/f.flac", "Codec Not Supported", "", "Codec Not Supported", false},
    };
    FileList before;
    QHash<QString, QString> outputs;
    QTemporaryDir dir;
    // A row that finished after the last write: its output already has its name.
    const QString finished = dir.filePath("g.wav");
    // The temporary QFile creates an empty file and closes it at the end of the statement. That is
    // enough here, since the row is expected back as complete on the strength of the name
    // existing, whatever the content.
    QFile(finished).open(QIODevice::WriteOnly);
    // This row goes in first and takes row 0, so entry i of the table sits at row i + 1 in both
    // lists. The row numbers used below depend on this order.
    ASSERT_TRUE(before.appendRow("/in/g.flac", "01:00", "1 MB", "99.5"));
    outputs.insert("/in/g.flac", finished);
    for (const Case& c : cases) {
        ASSERT_TRUE(before.appendRow(c.path, "01:00", "1 MB", c.status));
        outputs.insert(c.path, c.output);
    }
    // Row 2 is /in/b.flac, the converting row. Its tick must survive the restore although its
    // status, reason and output do not.
    before.setChecked(2, 1);
    // What a row says beyond its status, and where a recursive add started, come back too; a row
    // that was converting starts afresh.
    before.setNoteByPath("/in/a.flac", "The cover was not kept");
    before.setOutputByPath("/in/a.flac", "/out/a.wav");
    before.setReasonByPath("/in/d.flac", "The disk is full");
    // A reason on a row still converting belongs to the broken-off run, so the restored row is
    // expected to have none.
    before.setReasonByPath("/in/b.flac", "half-way text");
    before.setTreeRoot(3, "/in");
    ListJournal journal(before, QString());
    // The lambda holds outputs by reference, so the hash has to outlive the journal; it does,
    // being declared before it.
    journal.setOutputLookup([&outputs](const QString& in) { return outputs.value(in); });

    JournalContent content;
    ASSERT_TRUE(ListJournal::parse(ListJournal::serialize(journal.capture()), content));
    EXPECT_FALSE(content.cleanEnd);
    FileList after;
    QStringList discarded;
    // restore fills the empty list, returns the outputs it kept, keyed by input path, and calls
    // the callback with each output it gives up.
    const auto restored =
        ListJournal::restore(content, after, [&discarded](const QString& out) { discarded << out; });
    ASSERT_EQ(after.rowCount(), 7);
    EXPECT_EQ(after.row(0).state, State::Complete);
    EXPECT_EQ(restored.value("/in/g.flac"), finished);
    for (int i = 0; i < 6; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.path);
        EXPECT_EQ(after.row(i + 1).filePath, c.path);
        EXPECT_EQ(after.row(i + 1).statusText(), c.restoredStatus);
        EXPECT_EQ(after.row(i + 1).seconds, 60.0);
        // "1 MB" is read in binary units: 1024 * 1024 = 1048576 bytes. In the same way "01:00"
        // becomes 60.0 seconds.
        EXPECT_EQ(after.row(i + 1).bytes, 1048576);
        EXPECT_EQ(restored.value(c.path), c.keepsOutput ? QString(c.output) : QString());
    }
    EXPECT_EQ(after.row(1).statusColor(), sw::filelist::kColorGreen);
    // An invalid colour means that a waiting row has no status colour of its own, unlike the
    // finished row with its green.
    EXPECT_FALSE(after.row(2).statusColor().isValid());
    EXPECT_EQ(after.row(2).checkBox, 1);
    // /in/g.flac was converting too, but its output exists and so must not be discarded. The
    // cancelled row's output is kept and is not listed either.
    EXPECT_EQ(discarded, QStringList{"/out/b.wav"});
    EXPECT_EQ(after.row(1).note, "The cover was not kept");
    EXPECT_EQ(after.row(1).output, "/out/a.wav");
    EXPECT_EQ(after.row(4).reason, "The disk is full");
    EXPECT_EQ(after.row(2).reason, QString());
    EXPECT_EQ(after.row(3).treeRoot, "/in");
    EXPECT_EQ(after.row(1).treeRoot, QString());
}

// A row of several formats keeps every output: a finished row shows them all again, and a row
// caught converting has the temporary files of its unfinished outputs removed.
TEST(ListJournal, EveryOutputOfARowOfSeveralFormatsIsKept)
{
    QTemporaryDir dir;
    const QString flac = dir.filePath("a.flac");
    // This file exists under a final name and is listed below among the outputs of /in/b.flac, so
    // one of that row's three outputs is finished and two are not.
    QFile(flac).open(QIODevice::WriteOnly);  // finished under its name after the last write
    FileList before;
    ASSERT_TRUE(before.appendRow("/in/a.flac", "01:00", "1 MB", "Complete"));
    ASSERT_TRUE(before.appendRow("/in/b.flac", "01:00", "1 MB", "12.5"));
    before.setOutputByPath("/in/a.flac", "/out/a.flac");
    before.setOtherOutputsByPath("/in/a.flac", {"/out/a.opus", "/out/a.mp3"});
    const QHash<QString, QStringList> outputs{{"/in/a.flac", {"/out/a.flac", "/out/a.opus", "/out/a.mp3"}},
                                              {"/in/b.flac", {dir.filePath("b.flac"), flac, dir.filePath("b.mp3")}}};
    ListJournal journal(before, QString());
    // The first path of a row goes through the main lookup and the rest through the second one.
    // value(0) and mid(1) give an empty result for an input the hash doesn't know, so neither
    // lookup needs a check.
    journal.setOutputLookup([&outputs](const QString& in) { return outputs.value(in).value(0); });
    journal.setOtherOutputsLookup([&outputs](const QString& in) { return outputs.value(in).mid(1); });

    JournalContent content;
    ASSERT_TRUE(ListJournal::parse(ListJournal::serialize(journal.capture()), content));
    // a.flac is left out because it exists under its final name. The finished row's outputs are
    // not listed although nothing exists at their paths: only rows caught converting count.
    EXPECT_EQ(ListJournal::unfinishedOutputs(content), (QStringList{dir.filePath("b.flac"), dir.filePath("b.mp3")}));
    FileList after;
    QStringList discarded;
    ListJournal::restore(content, after, [&discarded](const QString& out) { discarded << out; });
    ASSERT_EQ(after.rowCount(), 2);
    EXPECT_EQ(after.data(after.index(0, FileList::ColStatus), Qt::ToolTipRole).toString(),
              "/out/a.flac\n/out/a.opus\n/out/a.mp3");
    // One finished output out of three does not make the row complete; it is converted again as a
    // whole.
    EXPECT_EQ(after.row(1).state, FileList::RowState::Waiting);
    // restore discards the further outputs before the main one, so the order differs from that of
    // unfinishedOutputs above. The finished a.flac must not appear, or a good file would be lost.
    EXPECT_EQ(discarded, (QStringList{dir.filePath("b.mp3"), dir.filePath("b.flac")}));
}

// Version 2 keeps states by name and times and sizes as numbers, whatever the language: a
// journal written in one language reads the same in another, and no state is told by its text.
TEST(ListJournal, StatesAreKeptByNameAndNumbersAsNumbers)
{
    using State = FileList::RowState;
    FileList before;
    // Converting is absent because it comes back as waiting and could not pass the equality checks
    // below.
    const State states[] = {State::Waiting, State::Cancelled, State::Complete, State::Error, State::CodecNotSupported,
                            State::UpToDate};
    // The size is 2^54 + 1 = 18014398509481985. Doubles are 4 apart at that magnitude, so a detour
    // through one would give 2^54 and fail the check. 187.25 has an exact binary form and can be
    // compared with EXPECT_EQ.
    for (State state : states)
        ASSERT_TRUE(before.appendRow(QString("/in/%1.flac").arg(int(state)), 187.25, (qint64(1) << 54) + 1, state));
    // Unknown length and CD track size are special values rather than measurements, and have to
    // come back unchanged for the grid to show them as such.
    ASSERT_TRUE(before.appendRow("/in/cd.cda", FileList::kUnknownLength, FileList::kCdTrackSize, State::Waiting));
    ListJournal journal(before, QString());
    const QByteArray bytes = ListJournal::serialize(journal.capture());
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    EXPECT_EQ(root.value("sonwright-list-journal").toInt(), 2);
    const QJsonArray rows = root.value("rows").toArray();
    ASSERT_EQ(rows.size(), 7);
    // Runs parallel to states, with a seventh entry for the CD track. These names are the file
    // format: changing one makes journals already on disk unreadable in that state.
    const char* names[] = {"waiting", "cancelled", "complete", "error", "unsupported", "uptodate", "waiting"};
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject o = rows[i].toObject();
        EXPECT_EQ(o.value("state").toString(), QString(names[i])) << i;
        EXPECT_FALSE(o.contains("status")) << i;   // no text the grid shows
        EXPECT_FALSE(o.contains("duration")) << i;
    }

    JournalContent content;
    ASSERT_TRUE(ListJournal::parse(bytes, content));
    FileList after;
    ListJournal::restore(content, after, {});
    ASSERT_EQ(after.rowCount(), 7);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(after.row(i).state, states[i]) << i;
        EXPECT_EQ(after.row(i).seconds, 187.25) << i;
        EXPECT_EQ(after.row(i).bytes, (qint64(1) << 54) + 1) << i;   // more than a double holds exactly
    }
    EXPECT_EQ(after.row(6).seconds, FileList::kUnknownLength);
    EXPECT_EQ(after.row(6).bytes, FileList::kCdTrackSize);
    for (State state : states)
        EXPECT_EQ(ListJournal::stateOfName(ListJournal::stateName(state)), state);
    // The text on the screen differs from the stored name "complete" only in its capital, and
    // still must not be accepted as a name.
    EXPECT_EQ(ListJournal::stateOfName("Complete"), std::nullopt);
}

// A journal of the previous version, written by a session in German (its texts, its decimal
// commas), still comes back, in the language current now.
TEST(ListJournal, AJournalOfVersionOneStillRestores)
{
    using State = FileList::RowState;
    // The test needs SW_SOURCE_DIR in its environment. Without it the path starts at /tests and
    // the assertion below stops the test, printing the path it tried.
    QFile fixture(qEnvironmentVariable("SW_SOURCE_DIR") + "/tests/filelist/list-journal-v1.json");
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly)) << fixture.fileName().toStdString();
    JournalContent content;
    QString why;
    ASSERT_TRUE(ListJournal::parse(fixture.readAll(), content, &why)) << why.toStdString();
    EXPECT_TRUE(content.cleanEnd);
    // Unfinished outputs are reported even though this journal ended cleanly, so their removal
    // doesn't hang on how the session ended.
    EXPECT_EQ(ListJournal::unfinishedOutputs(content), QStringList{"/out/b.wav"});

    FileList after;
    // The expected texts use a decimal point, as in "4.77 MB". Fixing the C locale keeps them
    // independent of the machine's settings and of the commas in the journal.
    after.setLocale(QLocale::c());
    QStringList discarded;
    const auto outputs = ListJournal::restore(content, after, [&discarded](const QString& out) { discarded << out; });
    struct Expected {
        const char* path;
        State state;
        const char* status;
        const char* time;
        const char* size;
        const char* tooltip;
    };
    // One entry for each row of the fixture, in its order, with the texts the grid shows. Minutes
    // do not roll over into hours: 7500 seconds read as "125:00".
    const Expected expected[] = {
        {"/in/a.flac", State::Complete, "Complete", "03:07", "4.77 MB", "/out/a.wav\nNicht übernommen: Cover"},
        {"/in/b.flac", State::Waiting, "Waiting Conversion", "01:00", "1 MB", ""},
        {"/in/c.flac", State::Cancelled, "Cancelled", "01:00", "1023 Bytes", "/out/c.wav"},
        {"/in/d.flac", State::Error, "Error", "00:59", "2.93 KB", "Die Platte ist voll"},
        {"/in/e.xyz", State::CodecNotSupported, "Codec Not Supported", "Error", "0 Bytes", ""},
        {"/in/album.cue/Track01.cda", State::Waiting, "Waiting Conversion", "00:02", "CD Track", ""},
        {"/in/f.flac", State::Error, "Error", "00:01", "1 KB", ""},   // a status no state names
        {"/in/sub/g.flac", State::Waiting, "Waiting Conversion", "125:00", "1.5 KB", ""},
    };
    ASSERT_EQ(after.rowCount(), int(std::size(expected)));
    for (int i = 0; i < after.rowCount(); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.path);
        EXPECT_EQ(after.row(i).filePath, QString::fromUtf8(e.path));
        EXPECT_EQ(after.row(i).state, e.state);
        EXPECT_EQ(after.data(after.index(i, FileList::ColStatus)).toString(), QString(e.status));
        EXPECT_EQ(after.data(after.index(i, FileList::ColDuration)).toString(), QString(e.time));
        EXPECT_EQ(after.data(after.index(i, FileList::ColFileSize)).toString(), QString(e.size));
        EXPECT_EQ(after.data(after.index(i, FileList::ColStatus), Qt::ToolTipRole).toString(), QString::fromUtf8(e.tooltip));
    }
    EXPECT_EQ(after.data(after.index(4, FileList::ColDuration), Qt::ForegroundRole).value<QColor>(), sw::filelist::kColorRed);
    EXPECT_EQ(after.row(0).checkBox, 1);
    EXPECT_EQ(after.row(7).checkBox, -1);
    EXPECT_EQ(after.row(7).treeRoot, QString("/in"));
    EXPECT_EQ(discarded, QStringList{"/out/b.wav"});
    EXPECT_EQ(outputs.value("/in/a.flac"), QString("/out/a.wav"));
    EXPECT_EQ(outputs.value("/in/c.flac"), QString("/out/c.wav"));
    EXPECT_FALSE(outputs.contains("/in/b.flac"));
}

TEST(ListJournal, UnreadableJournalsAreSetAside)
{
    const QByteArray cases[] = {
        "",
        "{\"sonwright-list-journal\":1,\"rows\":[{\"path\":\"/a.fl",         // cut short
        "\x00\x01\x02garbage",
        "{\"sonwright-list-journal\":99,\"cleanEnd\":false,\"rows\":[]}",     // a newer program's
        "{\"rows\":[]}",
        "[1,2,3]",
    };
    // Each case gets a directory of its own, so a journal set aside in one round can't affect the
    // name or the checks of the next.
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath("FileList.journal");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // Closing flushes the buffered bytes to disk; read opens the path itself and would
        // otherwise see less than was written.
        f.close();
        JournalContent content;
        QString why;
        EXPECT_EQ(ListJournal::read(path, content, &why), JournalRead::Unreadable);
        EXPECT_FALSE(why.isEmpty());
        const QString kept = ListJournal::setAside(path);
        EXPECT_FALSE(kept.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(path));
        QFile k(kept);
        ASSERT_TRUE(k.open(QIODevice::ReadOnly));
        // Setting aside moves the bytes unchanged, so the user's list can still be examined or
        // recovered by hand.
        EXPECT_EQ(k.readAll(), bytes);
    }
}

TEST(ListJournal, KillDuringAWriteLeavesAWholeJournal)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("FileList.journal");
    // Two lists big enough that a write takes a while; the child writes them in turn forever.
    JournalContent a;
    JournalContent b;
    for (int i = 0; i < 20000; ++i) {
        sw::filelist::JournalRow r;
        r.filePath = QString("/music/track %1.flac").arg(i);
        r.state = "waiting";
        a.rows.push_back(r);
        // Both lists share their paths and differ only in the state, so a mixture of the two
        // writes would match neither byte array.
        r.state = "complete";
        b.rows.push_back(r);
    }
    const QByteArray bytesA = ListJournal::serialize(a);
    const QByteArray bytesB = ListJournal::serialize(b);
    // Puts a whole journal in place first, so there is something valid to find even if a kill
    // comes before any replacement.
    ASSERT_TRUE(ListJournal::writeFile(path, bytesA));

    for (int round = 0; round < 8; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        // The child must not leave the loop below by returning, or it would go on running the
        // tests as a second process. It ends by the kill or by _exit.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            for (int n = 0;; ++n) {
                // Even turns write list B and odd turns list A, so successive writes change the
                // content. The byte sent afterwards tells the parent that one write is complete.
                ListJournal::writeFile(path, n % 2 ? bytesA : bytesB);
                const char done = 1;
                if (::write(pipeFds[1], &done, 1) != 1)
                    ::_exit(0);
            }
        }
        ::close(pipeFds[1]);
        // Let it finish a few writes, so the kill falls inside a later one.
        char buf[1];
        // Waits for 1, 2 or 3 finished writes in turn over the rounds, which varies the moment of
        // the kill.
        for (int n = 0; n < 1 + round % 3; ++n)
            ASSERT_EQ(::read(pipeFds[0], buf, 1), 1);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(pipeFds[0]);

        // The child has been reaped by now, so nothing can change the file while it is being read.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
        // Either list is right, since the kill may fall before or after the new content takes the
        // place of the old. What fails is a partial or mixed file.
        EXPECT_TRUE(now == bytesA || now == bytesB) << "round " << round << ": " << now.size() << " bytes";
        JournalContent content;
        EXPECT_EQ(ListJournal::read(path, content), JournalRead::Ok);
        EXPECT_EQ(content.rows.size(), 20000u);
    }
}

TEST(ListJournal, WritesAtMostTwiceASecondAndGoesWithTheLastRow)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("FileList.journal");
    FileList list;
    ListJournal journal(list, path);
    journal.watch();
    // The spy has to exist before the first change to the list, or the count of writes below could
    // miss one.
    QSignalSpy written(&journal, &ListJournal::written);

    ASSERT_TRUE(list.appendRow("/in/a.flac", "01:00", "1 MB", "Waiting Conversion"));
    QElapsedTimer clock;
    clock.start();
    // A burst of progress updates: one write carries the last of them.
    for (int i = 0; i <= 100; ++i)
        list.setStatus(0, QString::number(i));
    // The burst ran without returning to the event loop; wait runs it, which lets the delayed
    // write happen. It only notices signals emitted after it starts.
    ASSERT_TRUE(written.wait(5000));
    const qint64 first = clock.elapsed();
    for (int i = 0; i <= 100; ++i)
        list.setStatus(0, QString::number(100 - i));
    ASSERT_TRUE(written.wait(5000));
    // Two bursts of 101 updates gave one write each, not one per update.
    EXPECT_EQ(written.count(), 2);
    // Measured from the first write to the second. The 50 ms allow for timer inaccuracy and for
    // the delay before the first write is noticed.
    EXPECT_GE(clock.elapsed() - first, ListJournal::kWriteIntervalMs - 50);
    JournalContent content;
    ASSERT_EQ(ListJournal::read(path, content), JournalRead::Ok);
    ASSERT_EQ(content.rows.size(), 1u);
    // The second burst counts down from 100 to 0, so 0 proves that the last update was written. A
    // status of "0" is still converting, not waiting.
    EXPECT_EQ(content.rows[0].progress, 0.0);
    EXPECT_EQ(content.rows[0].state, "converting");

    // Emptying the list removes the journal.
    list.setAllChecked(true);
    // Ticking all rows and removing the ticked ones empties the list. The removal of the file is
    // announced by the same written signal as a write.
    list.removeChecked();
    ASSERT_TRUE(written.wait(5000));
    EXPECT_FALSE(QFileInfo::exists(path));
}

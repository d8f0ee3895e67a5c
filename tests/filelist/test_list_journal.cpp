// The list journal: what it keeps and brings back, that its writes are whole even when the
// writer is killed in the middle of one, that it is written at most twice a second, and that an
// unreadable journal is set aside instead of read.
#include "filelist/FileList.h"
#include "filelist/ListJournal.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using sw::filelist::FileList;
using sw::filelist::JournalContent;
using sw::filelist::JournalRead;
using sw::filelist::ListJournal;

TEST(ListJournal, RestoreKeepsFinishedRowsAndPutsConvertingRowsBackToWaiting)
{
    struct Case {
        const char* path;
        const char* status;
        QColor color;
        const char* output;
        const char* restoredStatus;
        bool keepsOutput;
    } cases[] = {
        {"/in/a.flac", "Complete", sw::filelist::kColorGreen, "/out/a.wav", "Complete", true},
        {"/in/b.flac", "42.5", {}, "/out/b.wav", "Waiting Conversion", false},
        {"/in/c.flac", "Cancelled", sw::filelist::kColorRed, "/out/c.wav", "Cancelled", true},
        {"/in/d.flac", "Error", sw::filelist::kColorRed, "", "Error", false},
        {"/in/e.flac", "Waiting Conversion", {}, "", "Waiting Conversion", false},
        {"/in/f.flac", "Codec Not Supported", sw::filelist::kColorRed, "", "Codec Not Supported", false},
    };
    FileList before;
    QHash<QString, QString> outputs;
    QTemporaryDir dir;
    // A row that finished after the last write: its output already has its name.
    const QString finished = dir.filePath("g.wav");
    QFile(finished).open(QIODevice::WriteOnly);
    ASSERT_TRUE(before.appendRow("/in/g.flac", "01:00", "1 MB", "99.5"));
    outputs.insert("/in/g.flac", finished);
    for (const Case& c : cases) {
        ASSERT_TRUE(before.appendRow(c.path, "01:00", "1 MB", c.status, c.color));
        outputs.insert(c.path, c.output);
    }
    before.setChecked(2, 1);
    // What a row says beyond its status, and where a recursive add started, come back too; a row
    // that was converting starts afresh.
    before.setNoteByPath("/in/a.flac", "The cover was not kept");
    before.setDetailByPath("/in/a.flac", "Saved as /out/a.wav");
    before.setDetailByPath("/in/d.flac", "The disk is full");
    before.setDetailByPath("/in/b.flac", "half-way text");
    before.setTreeRoot(3, "/in");
    ListJournal journal(before, QString());
    journal.setOutputLookup([&outputs](const QString& in) { return outputs.value(in); });

    JournalContent content;
    ASSERT_TRUE(ListJournal::parse(ListJournal::serialize(journal.capture()), content));
    EXPECT_FALSE(content.cleanEnd);
    FileList after;
    QStringList discarded;
    const auto restored =
        ListJournal::restore(content, after, [&discarded](const QString& out) { discarded << out; });
    ASSERT_EQ(after.rowCount(), 7);
    EXPECT_EQ(after.row(0).status, "Complete");
    EXPECT_EQ(restored.value("/in/g.flac"), finished);
    for (int i = 0; i < 6; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.path);
        EXPECT_EQ(after.row(i + 1).filePath, c.path);
        EXPECT_EQ(after.row(i + 1).status, c.restoredStatus);
        EXPECT_EQ(after.row(i + 1).duration, "01:00");
        EXPECT_EQ(restored.value(c.path), c.keepsOutput ? QString(c.output) : QString());
    }
    EXPECT_EQ(after.row(1).statusColor, sw::filelist::kColorGreen);
    EXPECT_FALSE(after.row(2).statusColor.isValid());
    EXPECT_EQ(after.row(2).checkBox, 1);
    EXPECT_EQ(discarded, QStringList{"/out/b.wav"});
    EXPECT_EQ(after.row(1).note, "The cover was not kept");
    EXPECT_EQ(after.row(1).detail, "Saved as /out/a.wav");
    EXPECT_EQ(after.row(4).detail, "The disk is full");
    EXPECT_EQ(after.row(2).detail, QString());
    EXPECT_EQ(after.row(3).treeRoot, "/in");
    EXPECT_EQ(after.row(1).treeRoot, QString());
}

TEST(ListJournal, RowsStoppedByStopComeBackCancelledNotComplete)
{
    // Stop was pressed and recorded; then the program died. A stopped row's partial output that
    // took its name is a cancelled one; a row that had not got that far starts again.
    QTemporaryDir dir;
    const QString kept = dir.filePath("a.wav");
    QFile(kept).open(QIODevice::WriteOnly);
    FileList before;
    ASSERT_TRUE(before.appendRow("/in/a.flac", "01:00", "1 MB", "40.0"));
    ASSERT_TRUE(before.appendRow("/in/b.flac", "01:00", "1 MB", "10.0"));
    ListJournal journal(before, QString());
    journal.setOutputLookup([&](const QString& in) { return in.endsWith("a.flac") ? kept : dir.filePath("b.wav"); });
    journal.setActiveLookup([](const QString&) { return true; });
    bool stopping = false;
    journal.setStoppingLookup([&stopping] { return stopping; });
    EXPECT_EQ(journal.capture().rows.at(0).state, "converting");
    stopping = true;
    JournalContent content;
    ASSERT_TRUE(ListJournal::parse(ListJournal::serialize(journal.capture()), content));
    EXPECT_EQ(content.rows.at(0).state, "stopping");
    EXPECT_EQ(ListJournal::unfinishedOutputs(content), QStringList{dir.filePath("b.wav")});

    FileList after;
    QStringList discarded;
    const auto restored =
        ListJournal::restore(content, after, [&discarded](const QString& out) { discarded << out; });
    ASSERT_EQ(after.rowCount(), 2);
    EXPECT_EQ(after.row(0).status, "Cancelled");
    EXPECT_EQ(after.row(0).statusColor, sw::filelist::kColorRed);
    EXPECT_EQ(restored.value("/in/a.flac"), kept);
    EXPECT_EQ(after.row(1).status, "Waiting Conversion");
    EXPECT_EQ(discarded, QStringList{dir.filePath("b.wav")});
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
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath("FileList.journal");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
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
        r.state = "complete";
        b.rows.push_back(r);
    }
    const QByteArray bytesA = ListJournal::serialize(a);
    const QByteArray bytesB = ListJournal::serialize(b);
    ASSERT_TRUE(ListJournal::writeFile(path, bytesA));

    for (int round = 0; round < 8; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            for (int n = 0;; ++n) {
                ListJournal::writeFile(path, n % 2 ? bytesA : bytesB);
                const char done = 1;
                if (::write(pipeFds[1], &done, 1) != 1)
                    ::_exit(0);
            }
        }
        ::close(pipeFds[1]);
        // Let it finish a few writes, so the kill falls inside a later one.
        char buf[1];
        for (int n = 0; n < 1 + round % 3; ++n)
            ASSERT_EQ(::read(pipeFds[0], buf, 1), 1);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(pipeFds[0]);

        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray now = f.readAll();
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
    QSignalSpy written(&journal, &ListJournal::written);

    ASSERT_TRUE(list.appendRow("/in/a.flac", "01:00", "1 MB", "Waiting Conversion"));
    QElapsedTimer clock;
    clock.start();
    // A burst of progress updates: one write carries the last of them.
    for (int i = 0; i <= 100; ++i)
        list.setStatus(0, QString::number(i));
    ASSERT_TRUE(written.wait(5000));
    const qint64 first = clock.elapsed();
    for (int i = 0; i <= 100; ++i)
        list.setStatus(0, QString::number(100 - i));
    ASSERT_TRUE(written.wait(5000));
    EXPECT_EQ(written.count(), 2);
    EXPECT_GE(clock.elapsed() - first, ListJournal::kWriteIntervalMs - 50);
    JournalContent content;
    ASSERT_EQ(ListJournal::read(path, content), JournalRead::Ok);
    ASSERT_EQ(content.rows.size(), 1u);
    EXPECT_EQ(content.rows[0].status, "0");
    EXPECT_EQ(content.rows[0].state, "converting");

    // Emptying the list removes the journal.
    list.setAllChecked(true);
    list.removeChecked();
    ASSERT_TRUE(written.wait(5000));
    EXPECT_FALSE(QFileInfo::exists(path));
}

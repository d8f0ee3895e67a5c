// A run in update mode on an output folder whose file system keeps no extended attributes: the
// records go to the folder's index and the next run finds its outputs up to date through it
// (names from tags planned onto the existing outputs); a damaged index is set aside with one
// message and its outputs are treated as unknown: new outputs are numbered, none is replaced.
#include "common/TestUtil.h"
#include "convert/ConversionRun.h"
#include "engine/EngineWrappers.h"
#include "filelist/FileList.h"
#include "mirror/RecordStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/xattr.h>

using sw::convert::ConversionRun;
using sw::convert::MessageIcon;
using sw::filelist::FileList;

namespace {

constexpr int kWaitMs = 60000;

struct Stamp {
    ino_t inode = 0;
    qint64 mtimeNs = 0;
    QByteArray bytes;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const QString& path)
{
    Stamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        s.inode = st.st_ino;
        s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        s.bytes = f.readAll();
    return s;
}

class RunExistingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sw::engine::InitEngineForProbing(); }
    void SetUp() override
    {
        ASSERT_TRUE(m_in.isValid() && m_out.isValid());
        options.optFileFormat = 0;  // wav: no encoder program needed
        options.optOtherFolder = true;
        options.optSameFolder = false;
        options.txtOutPath = m_out.path();
        options.chkNameFromTags = true;
        options.txtNamePattern = "{artist}/{title}";
        options.existingOutputs = sw::settings::ExistingOutputs::Update;
        for (const char* title : {"One", "Two", "Three"})
            ASSERT_TRUE(testutil::makeAudio(m_in.filePath(QString(title) + ".flac"), "sine=frequency=440:duration=0.3",
                                            {"-metadata", "artist=Band", "-metadata", QString("title=") + title}));
    }

    // One run over the three sources with a fresh list and run, as a new session has them.
    void runOnce()
    {
        FileList list;
        for (const char* title : {"One", "Two", "Three"})
            ASSERT_TRUE(list.appendRow(m_in.filePath(QString(title) + ".flac"), "0:01", "1 KB", "Waiting Conversion"));
        ConversionRun run(list, [this]() { return options; });
        run.records().setXattrsUnavailable(true);
        run.setMessageHandler([this](MessageIcon, const QString& text) { messages << text; });
        QSignalSpy finished(&run, &ConversionRun::finished);
        ASSERT_TRUE(run.start(false));
        ASSERT_TRUE(finished.count() > 0 || finished.wait(kWaitMs));
        states.clear();
        outputs.clear();
        for (const FileList::Row& row : list.rows()) {
            states << row.state;
            outputs << run.outputPathOf(row.filePath);
        }
        summary = run.lastSummary();
    }
    QString out(const QString& name) const { return m_out.filePath(name); }

    QTemporaryDir m_in;
    QTemporaryDir m_out;
    sw::settings::OutputOptions options;
    QStringList messages;
    QList<FileList::RowState> states;
    QStringList outputs;
    sw::convert::RunSummary summary;
};

using State = FileList::RowState;

} // namespace

TEST_F(RunExistingTest, WithoutAttributesTheIndexKeepsTheRecordsForTheNextRun)
{
    runOnce();
    ASSERT_EQ(states, QList<State>({State::Complete, State::Complete, State::Complete}));
    EXPECT_EQ(outputs, QStringList({out("Band/One.wav"), out("Band/Two.wav"), out("Band/Three.wav")}));
    QFile index(out(QStringLiteral("Band/") + sw::mirror::kIndexFileName));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_EQ(index.readAll().count('\n'), 4);  // its first line and one per output
    char value[16];
    EXPECT_LT(::getxattr(QFile::encodeName(out("Band/One.wav")).constData(), sw::mirror::kRecordAttribute, value,
                         sizeof value),
              0);
    const Stamp one = stampOf(out("Band/One.wav"));

    runOnce();
    EXPECT_EQ(states, QList<State>({State::UpToDate, State::UpToDate, State::UpToDate}));
    EXPECT_EQ(outputs, QStringList({out("Band/One.wav"), out("Band/Two.wav"), out("Band/Three.wav")}));
    EXPECT_EQ(summary.upToDate, 3);
    EXPECT_EQ(summary.complete, 0);
    EXPECT_TRUE(summary.allComplete());
    EXPECT_EQ(stampOf(out("Band/One.wav")), one);
    EXPECT_EQ(QDir(out("Band")).entryList(QDir::Files | QDir::Hidden).size(), 4);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(RunExistingTest, ADamagedIndexIsSetAsideAndNoOutputIsReplaced)
{
    runOnce();
    ASSERT_EQ(states, QList<State>({State::Complete, State::Complete, State::Complete}));
    const QString indexPath = out(QStringLiteral("Band/") + sw::mirror::kIndexFileName);
    {
        QFile index(indexPath);
        ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
        index.write("sonwright-index 1\nOne.wav 12 half a line\n");
    }
    const Stamp one = stampOf(out("Band/One.wav"));
    const Stamp three = stampOf(out("Band/Three.wav"));

    runOnce();
    EXPECT_EQ(states, QList<State>({State::Complete, State::Complete, State::Complete}));
    EXPECT_EQ(outputs, QStringList({out("Band/One_Converted.wav"), out("Band/Two_Converted.wav"),
                                    out("Band/Three_Converted.wav")}));
    EXPECT_EQ(stampOf(out("Band/One.wav")), one);
    EXPECT_EQ(stampOf(out("Band/Three.wav")), three);
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages[0].contains(indexPath)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(out(QStringLiteral("Band/") + sw::mirror::kDamagedIndexFileName)));
    QFile aside(out(QStringLiteral("Band/") + sw::mirror::kDamagedIndexFileName));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("sonwright-index 1\nOne.wav 12 half a line\n"));

    // The new outputs carry their records in a fresh index: the next run finds them up to date.
    runOnce();
    EXPECT_EQ(states, QList<State>({State::UpToDate, State::UpToDate, State::UpToDate}));
    EXPECT_EQ(outputs, QStringList({out("Band/One_Converted.wav"), out("Band/Two_Converted.wav"),
                                    out("Band/Three_Converted.wav")}));
}

// Rows listed without their playing time (the command line's mirror runs): a row found up to
// date never has its source opened, a row converted is measured first, and one that does not
// decode ends as adding would have ended it, without an output.
TEST_F(RunExistingTest, RowsListedWithoutLengthAreMeasuredOnlyWhenConverted)
{
    QFile broken(m_in.filePath("Broken.flac"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(4096, 'x'));
    broken.close();
    const QStringList names{"One.flac", "Two.flac", "Broken.flac"};
    const auto runListedLater = [&](std::vector<FileList::Row>& rows) {
        FileList list;
        for (const QString& name : names) {
            ASSERT_TRUE(list.appendRow(m_in.filePath(name), FileList::kNoLength, 1024));
            list.setLengthLater(list.rowCount() - 1);
        }
        ConversionRun run(list, [this]() { return options; });
        QSignalSpy finished(&run, &ConversionRun::finished);
        ASSERT_TRUE(run.start(false));
        ASSERT_TRUE(finished.count() > 0 || finished.wait(kWaitMs));
        rows = list.rows();
    };

    std::vector<FileList::Row> rows;
    runListedLater(rows);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].state, State::Complete);
    EXPECT_FALSE(rows[0].lengthLater);
    EXPECT_NEAR(rows[0].seconds, 0.3, 0.05);
    EXPECT_EQ(rows[2].state, State::CodecNotSupported);
    EXPECT_EQ(rows[2].seconds, FileList::kUnknownLength);
    EXPECT_EQ(QDir(out("Band")).entryList(QDir::Files).filter(".wav").size(), 2);

    ASSERT_TRUE(testutil::makeAudio(m_in.filePath("Two.flac"), "sine=frequency=880:duration=0.5",
                                    {"-metadata", "artist=Band", "-metadata", "title=Two"}));
    runListedLater(rows);
    EXPECT_EQ(rows[0].state, State::UpToDate);
    EXPECT_TRUE(rows[0].lengthLater) << "an up-to-date source was opened to be measured";
    EXPECT_EQ(rows[0].seconds, FileList::kNoLength);
    EXPECT_EQ(rows[1].state, State::Complete);
    EXPECT_NEAR(rows[1].seconds, 0.5, 0.05);
    EXPECT_EQ(rows[2].state, State::CodecNotSupported);
}

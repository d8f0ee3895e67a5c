// The list's rows through the real window: Convert All says when nothing is waiting; "Convert
// again" converts complete, failed and cancelled rows, and a stopped row converted again takes
// its partial output's name back; a dropped folder is added as Add Folder adds it, and a folder
// whose audio files are all in sub-folders says how to take them; "Keep folder structure" is
// locked during a run; the line under the grid empties with the list; the restore question
// takes Esc; "Select/Unselect All" shows restored ticks.
#include "WindowRig.h"
#include "common/AddingWait.h"

#include "app/RowMenu.h"
#include "app/StatusLine.h"
#include "filelist/FileAdder.h"
#include "filelist/ListJournal.h"

#include <QAction>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>

namespace {

using sw::app::MainWindow;
using sw::filelist::FileList;

class WindowRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig.seams.addingMessage = [this](const QString& text) { addingMessages << text; };
    }

    QString tone(const QString& relative, double seconds = 1)
    {
        const QString path = rig.dir.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        EXPECT_TRUE(testutil::makeAudio(path, QStringLiteral("sine=frequency=440:duration=%1").arg(seconds)));
        return path;
    }
    static void waitForRunEnd(MainWindow& w)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isConverting(); }, 60000));
    }
    static void toOtherFolderAsWav(apptest::WindowRig& rig, MainWindow& w)
    {
        w.findChild<QRadioButton*>(QStringLiteral("optFileFormat(0)"))->click();
        w.findChild<QRadioButton*>(QStringLiteral("optOtherFolder"))->click();
        w.findChild<QLineEdit*>(QStringLiteral("txtOutPath"))->setText(rig.outDir());
    }
    static QPushButton* button(MainWindow& w, const char* name)
    {
        return w.findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // The rows' menu as a right click on `row` opens it, with `rows` selected.
    static QMenu* menuOn(MainWindow& w, int row, const QList<int>& rows)
    {
        FileList& list = *w.grid()->fileList();
        QItemSelectionModel* selection = w.grid()->selectionModel();
        selection->clearSelection();
        for (int r : rows)
            selection->select(list.index(r, FileList::ColFilePath),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const QRect cell = w.grid()->visualRect(list.index(row, FileList::ColFilePath));
        return w.rowMenu()->popup(cell.center());
    }
    static void drop(MainWindow& w, const QStringList& paths)
    {
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        QMimeData mime;
        mime.setUrls(urls);
        QWidget* viewport = w.grid()->viewport();
        const QPoint pos = viewport->rect().center();
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent event(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
        ASSERT_TRUE(testutil::waitForAdding(*w.grid()->fileAdder()));
    }
    static QStringList listed(MainWindow& w)
    {
        QStringList out;
        for (const auto& r : w.grid()->fileList()->rows())
            out << r.filePath;
        return out;
    }
    QStringList outputs() const
    {
        return QDir(rig.outDir()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    void writeJournal(bool cleanEnd, const QList<int>& ticks)
    {
        sw::filelist::JournalContent content;
        content.cleanEnd = cleanEnd;
        for (int i = 0; i < ticks.size(); ++i) {
            sw::filelist::JournalRow row;
            row.filePath = rig.dir.filePath(QStringLiteral("restored %1.wav").arg(i));
            row.checkBox = ticks[i];
            row.state = QStringLiteral("waiting");
            row.seconds = 1;
            row.bytes = 1024;
            content.rows.push_back(row);
        }
        QFile f(journal());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sw::filelist::ListJournal::serialize(content));
    }
    QString journal() const { return rig.dir.filePath(QStringLiteral("FileList.journal")); }

    apptest::WindowRig rig;
    QStringList addingMessages;
};

TEST_F(WindowRows, ConvertAllWithNothingWaitingSaysSo)
{
    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);
    FileList& list = *w->grid()->fileList();
    ASSERT_TRUE(list.appendRow(tone(QStringLiteral("done.wav")), QStringLiteral("00:01"), QStringLiteral("1 KB"),
                               FileList::RowState::Complete));
    ASSERT_TRUE(list.appendRow(rig.dir.filePath(QStringLiteral("odd.wav")), QStringLiteral("Error"),
                               QStringLiteral("1 KB"), FileList::RowState::CodecNotSupported));
    rig.boxes.clear();  // the start's own (an engine a test before this one still holds)
    button(*w, "cmdConvert")->click();
    EXPECT_FALSE(w->isConverting());
    EXPECT_EQ(rig.boxes, QStringList{"There is nothing to convert: no file in the list is waiting. To convert a file "
                                     "again, right-click it and choose \"Convert again\"."});
    EXPECT_EQ(button(*w, "cmdConvert")->text(), QStringLiteral("Convert All"));

    // Convert Selected with nothing ticked keeps its quiet way.
    rig.boxes.clear();
    button(*w, "cmdConvertSelected")->click();
    EXPECT_EQ(rig.boxes, QStringList{});
}

// A complete row, a failed one and one stopped half-way: "Convert again" is offered for each and
// converts them at once; the stopped row's new output takes the name of its partial one.
TEST_F(WindowRows, ConvertAgainConvertsCompleteFailedAndCancelledRows)
{
    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);
    toOtherFolderAsWav(rig, *w);
    FileList& list = *w->grid()->fileList();
    const QString done = tone(QStringLiteral("done.wav"));
    const QString failed = tone(QStringLiteral("failed.wav"));
    ASSERT_TRUE(list.appendRow(done, QStringLiteral("00:01"), QStringLiteral("1 KB"), FileList::RowState::Waiting));
    ASSERT_TRUE(list.appendRow(failed, QStringLiteral("00:01"), QStringLiteral("1 KB"), FileList::RowState::Waiting));
    ASSERT_TRUE(QFile::rename(failed, failed + QStringLiteral(".away")));
    button(*w, "cmdConvert")->click();
    waitForRunEnd(*w);
    ASSERT_EQ(list.row(0).state, FileList::RowState::Complete);
    ASSERT_EQ(list.row(1).state, FileList::RowState::Error);
    ASSERT_TRUE(QFile::rename(failed + QStringLiteral(".away"), failed));

    // The third row is stopped after its first block: a partial output under its name.
    const QString stopped = rig.makeInput();
    ASSERT_FALSE(stopped.isEmpty());
    rig.startRun(*w, stopped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.converter.held(); }, 20000));
    button(*w, "cmdConvert")->click();
    waitForRunEnd(*w);
    ASSERT_EQ(list.row(2).state, FileList::RowState::Cancelled);
    const QString partial = QDir(rig.outDir()).filePath(QStringLiteral("long tone é.wav"));
    ASSERT_TRUE(QFileInfo::exists(partial));
    const qint64 partialSize = QFileInfo(partial).size();
    w->conversionRun()->setConverters(sw::convert::ConverterTable::standard());

    for (int row = 0; row < 3; ++row) {
        QMenu* menu = menuOn(*w, row, {row});
        ASSERT_NE(menu, nullptr);
        auto* again = menu->findChild<QAction*>(QStringLiteral("actConvertAgain"));
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->isEnabled()) << "row " << row;
        menu->close();
    }
    QSignalSpy finished(w->conversionRun(), &sw::convert::ConversionRun::finished);
    QMenu* menu = menuOn(*w, 0, {0, 1, 2});
    ASSERT_NE(menu, nullptr);
    menu->findChild<QAction*>(QStringLiteral("actConvertAgain"))->trigger();
    menu->close();
    ASSERT_TRUE(w->isConverting());
    ASSERT_TRUE(finished.wait(60000));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list.row(row).state, FileList::RowState::Complete) << "row " << row;

    // The complete row's first output stays and the new one stands beside it; the stopped row's
    // output replaced its partial file under the same name.
    EXPECT_EQ(outputs(), (QStringList{"done.wav", "done_Converted.wav", "failed.wav", "long tone é.wav"}));
    EXPECT_GT(QFileInfo(partial).size(), partialSize);
    EXPECT_NEAR(testutil::probe(partial, QStringLiteral("format=duration")).toDouble(), 30.0, 0.1);
}

// Dropped folders go in as Add Folder takes them: its own files, or the tree when "Include
// subfolders" is ticked. One whose audio files are all in sub-folders says how to take them.
TEST_F(WindowRows, DroppedFolderIsAddedAsAddFolderAddsIt)
{
    const QString top = tone(QStringLiteral("lib/top.wav"));
    const QString below = tone(QStringLiteral("lib/cd 2/below.wav"));
    const QString onlyBelow = tone(QStringLiteral("box set/disc 1/track.wav"));
    {
        QFile cover(rig.dir.filePath(QStringLiteral("box set/cover.jpg")));
        ASSERT_TRUE(cover.open(QIODevice::WriteOnly));
        cover.write("not a picture");
    }
    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);
    auto* subfolders = w->findChild<QCheckBox*>(QStringLiteral("chkIncludeSubfolders"));
    ASSERT_FALSE(subfolders->isChecked());

    drop(*w, {rig.dir.filePath(QStringLiteral("lib"))});
    EXPECT_EQ(listed(*w), QStringList{top});
    EXPECT_EQ(addingMessages, QStringList{});

    drop(*w, {rig.dir.filePath(QStringLiteral("box set"))});
    EXPECT_EQ(listed(*w), QStringList{top});
    EXPECT_EQ(addingMessages, QStringList{"Selected Folder is empty.\nIts audio files are all in sub-folders: tick "
                                          "\"Include subfolders\" and add it again to take them too."});

    addingMessages.clear();
    subfolders->click();
    drop(*w, {rig.dir.filePath(QStringLiteral("lib")), rig.dir.filePath(QStringLiteral("box set"))});
    EXPECT_EQ(listed(*w), (QStringList{top, below, onlyBelow}));
    // Dropping says nothing of the refused picture (or of the file listed already).
    EXPECT_EQ(addingMessages, QStringList{});
}

TEST_F(WindowRows, KeepFolderStructureIsLockedDuringARun)
{
    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);
    auto* keep = w->findChild<QCheckBox*>(QStringLiteral("chkKeepFolderStructure"));
    ASSERT_NE(keep, nullptr);
    w->findChild<QRadioButton*>(QStringLiteral("optOtherFolder"))->click();
    ASSERT_TRUE(keep->isEnabled());
    const QString input = rig.makeInput();
    rig.startRun(*w, input);
    ASSERT_TRUE(w->isConverting());
    EXPECT_FALSE(keep->isEnabled());
    EXPECT_FALSE(w->findChild<QWidget*>(QStringLiteral("cmdBrowse"))->isEnabled());
    button(*w, "cmdConvert")->click();  // Stop
    EXPECT_TRUE(keep->isEnabled());
    waitForRunEnd(*w);
    EXPECT_TRUE(keep->isEnabled());

    // Beside the inputs there is no tree to keep: the box stays off after a run, as Browse does.
    w->findChild<QRadioButton*>(QStringLiteral("optSameFolder"))->click();
    ASSERT_FALSE(keep->isEnabled());
    button(*w, "cmdConvert")->click();
    button(*w, "cmdConvert")->click();  // Stop
    waitForRunEnd(*w);
    EXPECT_FALSE(keep->isEnabled());
}

TEST_F(WindowRows, LineUnderTheGridIsClearedWhenTheListIsEmptied)
{
    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);
    toOtherFolderAsWav(rig, *w);
    FileList& list = *w->grid()->fileList();
    ASSERT_TRUE(list.appendRow(tone(QStringLiteral("one.wav")), QStringLiteral("00:01"), QStringLiteral("1 KB"),
                               FileList::RowState::Waiting));
    button(*w, "cmdConvert")->click();
    waitForRunEnd(*w);
    auto* line = w->findChild<QLabel*>(QStringLiteral("lblStatusLine"));
    ASSERT_TRUE(line->text().startsWith(QStringLiteral("1 converted"))) << line->text().toStdString();
    ASSERT_TRUE(button(*w, "cmdOpenOutputFolder")->isVisibleTo(w.get()));

    w->findChild<QCheckBox*>(QStringLiteral("chkSelectAll"))->click();
    button(*w, "cmdRemove")->click();
    ASSERT_EQ(list.rowCount(), 0);
    EXPECT_EQ(line->text(), QString());
    EXPECT_FALSE(button(*w, "cmdOpenOutputFolder")->isVisibleTo(w.get()));
}

// Esc answers the restore question for this start only: the list is not restored and nothing is
// remembered, so the question comes again next time.
TEST_F(WindowRows, EscInTheRestoreQuestionAsksAgainNextTime)
{
    writeJournal(true, {0, 1});
    rig.seams.journalPath = journal();
    QString asked;
    bool escClosedIt = false;
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        answer.stop();
        asked = box->text();
        QTest::keyClick(box, Qt::Key_Escape);
        escClosedIt = !box->isVisible();
        if (!escClosedIt)
            box->buttons().at(1)->click();  // so a failing run ends
    });
    answer.start();
    {
        const auto w = rig.makeWindow();
        ASSERT_TRUE(w);
        EXPECT_EQ(asked, QStringLiteral("The list of files of your last session can be restored. Restore it?"));
        EXPECT_TRUE(escClosedIt);
        EXPECT_EQ(w->grid()->fileList()->rowCount(), 0);
    }
    sw::settings::CRegister reg(rig.seams.storePath);
    EXPECT_EQ(reg.REGGetSetting(sw::settings::RegRoot::CurrentUser, QStringLiteral("FileList"),
                                QStringLiteral("Restore"), QString()),
              QString());
}

TEST_F(WindowRows, SelectAllReflectsRestoredTicks)
{
    rig.seams.journalPath = journal();
    for (const QList<int>& ticks : {QList<int>{1, 1}, QList<int>{1, 0}}) {
        writeJournal(false, ticks);  // after a crash: restored without a question
        const auto w = rig.makeWindow();
        ASSERT_TRUE(w);
        FileList& list = *w->grid()->fileList();
        ASSERT_EQ(list.rowCount(), 2);
        auto* selectAll = w->findChild<QCheckBox*>(QStringLiteral("chkSelectAll"));
        const bool all = ticks == QList<int>{1, 1};
        EXPECT_EQ(selectAll->isChecked(), all);
        // One click gives the other state to every row.
        selectAll->click();
        EXPECT_EQ(list.row(0).checkBox != 0, !all);
        EXPECT_EQ(list.row(1).checkBox != 0, !all);
    }
}

} // namespace

// The library box and the loudness list in the real window: the choices through the store and
// Restore Defaults, what is enabled when, the lock during a run, the question "Ask" puts before a
// run over outputs that exist (each answer, and Cancel), and an update run that prunes the
// output of a removed source into a Trash of the test's own.
#include "WindowRig.h"
#include "app/MainWindow.h"
#include "app/RowMenu.h"
#include "convert/ConversionRun.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "mirror/Prune.h"
#include "optionspanel/FormatPanel.h"
#include "optionspanel/LibraryBox.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using sw::filelist::FileList;
using sw::optionspanel::LibraryBox;
using sw::settings::ExistingOutputs;

// Moves files into a folder of the test, and remembers them.
class FolderTrash final : public sw::mirror::Trash {
public:
    // The argument has been moved from by the time the body runs, so the folder is made from the
    // member.
    explicit FolderTrash(QString folder) : m_folder(std::move(folder)) { QDir().mkpath(m_folder); }
    // Notes the path before trying the move, so a failed move is listed too. Only the file name is
    // kept, and QFile::rename does not overwrite: a second file of the same name from another
    // folder would return false.
    bool moveToTrash(const QString& path) override
    {
        moved << path;
        return QFile::rename(path, m_folder + QLatin1Char('/') + QFileInfo(path).fileName());
    }
    // Tests compare the whole list, so one file too many fails them just as a missing one does.
    QStringList moved;

private:
    QString m_folder;
};

// Drives the real window through its named child widgets and checks three places after a run: the
// rows' states, the files on disk and the run's summary. Windows are opened one after another on
// the same settings, so a choice made before close() is in force in the next one.
class WindowLibraryBox : public ::testing::Test, protected apptest::WindowRig {
protected:
    // Gives null when no child has both this name and this type; most callers use the result
    // directly, so a renamed widget has to be renamed here as well.
    template <typename T>
    static T* child(sw::app::MainWindow& w, const char* name)
    {
        return w.findChild<T*>(QString::fromLatin1(name));
    }

    // Makes a short source in lib/ and returns its path, or an empty string when that fails, which
    // callers assert on before using it.
    QString tone(const QString& name)
    {
        QDir().mkpath(dir.filePath(QStringLiteral("lib")));
        const QString path = dir.filePath(QStringLiteral("lib/") + name);
        return testutil::makeAudio(path, QStringLiteral("sine=frequency=440:duration=0.3")) ? path : QString();
    }

    // WAV into out/, these files as the list's waiting rows.
    std::unique_ptr<sw::app::MainWindow> open(const QStringList& inputs)
    {
        // A null window is handed back for the test to assert on, since gtest's ASSERT macros work
        // only in functions returning void.
        auto w = makeWindow();
        if (!w)
            return w;
        child<QRadioButton>(*w, "optFileFormat(0)")->click();
        child<QLineEdit>(*w, "txtOutPath")->setText(outDir());
        // Rows go straight into the list, so there is no adding to wait for. The length and size
        // are fixed texts, not read from the file.
        for (const QString& input : inputs)
            w->grid()->fileList()->appendRow(input, QStringLiteral("00:01"), QStringLiteral("10 KB"),
                                             FileList::RowState::Waiting);
        return w;
    }

    // Returns once the window no longer reports a run. A start that was refused also ends the
    // wait, so callers check the rows and files afterwards. A timeout here is recorded as a
    // failure but leaves only this helper, not the test.
    static void convertAll(sw::app::MainWindow& w)
    {
        child<QPushButton>(w, "cmdConvert")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isConverting(); }, 60000));
    }

    // Tells an output left alone from one replaced by a new file, even when name and content are
    // alike. Gives 0 for a file that cannot be read, so a lost output also differs from its
    // earlier number.
    static ino_t inodeOf(const QString& path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }
};

TEST_F(WindowLibraryBox, TheChoicesAreStoredRestoredAndReset)
{
    {
        auto w = open({});
        ASSERT_TRUE(w);
        child<QPushButton>(*w, "cmdLibrary")->click();
        ASSERT_TRUE(w->formatPanel()->libraryBoxShown());
        // Comes before the check boxes because pruning is disabled under the default choice, as
        // the end of this test shows.
        child<QComboBox>(*w, "cmbExistingOutputs")->setCurrentIndex(LibraryBox::Update);
        for (const char* name : {"chkPruneOutputs", "chkCopySameFormat", "chkNeverLossyToLossy", "chkCoverFiles",
                                 "chkPlaylist", "chkKeepTimes"}) {
            auto* box = child<QCheckBox>(*w, name);
            // click() does nothing on a disabled box, so without this check a locked box would
            // show up only later, as a wrong stored value.
            ASSERT_TRUE(box->isEnabled()) << name;
            box->click();
        }
        // Set before the true peak box, which is disabled while this list stands at 0.
        child<QComboBox>(*w, "cmbReplayGain")->setCurrentIndex(2);
        child<QCheckBox>(*w, "chkReplayGainTruePeak")->click();
        // The ceilings' row: 48 kHz, 16 bit, stereo.
        auto* rate = child<QComboBox>(*w, "cmbMaxRate");
        // The store keeps the position in the list, so an entry added or moved would change what a
        // saved number means.
        ASSERT_EQ(rate->count(), 7);
        EXPECT_EQ(rate->itemText(0), "As source");
        EXPECT_EQ(rate->itemText(1), "44.1 kHz");
        rate->setCurrentIndex(2);
        auto* bits = child<QComboBox>(*w, "cmbMaxBits");
        EXPECT_EQ(bits->itemText(1), "16 bit");
        bits->setCurrentIndex(1);
        auto* channels = child<QComboBox>(*w, "cmbChannels");
        EXPECT_EQ(channels->itemText(2), "Stereo");
        channels->setCurrentIndex(2);
        w->close();
    }
    // The names and spellings the store uses: a word for the existing outputs, "True" for a box,
    // the index for a list. They need not match the widgets; chkCopySameFormat is stored as
    // chkCopyIfSameFormat.
    const std::pair<const char*, const char*> stored[] = {
        {"ExistingOutputs", "update"}, {"chkPruneOutputs", "True"}, {"chkCopyIfSameFormat", "True"},
        {"chkNeverLossyToLossy", "True"}, {"chkCoverFiles", "True"}, {"chkPlaylist", "True"},
        {"chkKeepTimes", "True"}, {"cmbReplayGain", "2"}, {"chkReplayGainTruePeak", "True"},
        {"cmbMaxRate", "2"}, {"cmbMaxBits", "1"}, {"cmbChannels", "2"},
    };
    for (const auto& [name, value] : stored)
        EXPECT_EQ(storedSetting(QString::fromLatin1(name)), QString::fromLatin1(value)) << name;

    auto w = makeWindow();
    ASSERT_TRUE(w);
    const sw::settings::OutputOptions o = w->formatPanel()->snapshot();
    EXPECT_EQ(o.existingOutputs, ExistingOutputs::Update);
    EXPECT_TRUE(o.chkPruneOutputs && o.chkCopyIfSameFormat && o.chkNeverLossyToLossy && o.chkCoverFiles &&
                o.chkPlaylist && o.chkKeepTimes);
    EXPECT_EQ(o.cmbReplayGain, 2);
    EXPECT_TRUE(o.chkReplayGainTruePeak);
    EXPECT_EQ(o.cmbMaxRate, 2);
    EXPECT_EQ(o.cmbMaxBits, 1);
    EXPECT_EQ(o.cmbChannels, 2);

    child<QPushButton>(*w, "cmdDefaults")->click();
    const sw::settings::OutputOptions d = w->formatPanel()->snapshot();
    // Default-constructed options are the yardstick, so the default rule for existing outputs is
    // not repeated here.
    const sw::settings::OutputOptions fresh;
    EXPECT_EQ(d.existingOutputs, fresh.existingOutputs);
    // Joined with "or", so a single flag left on is enough to fail.
    EXPECT_EQ(d.chkPruneOutputs || d.chkCopyIfSameFormat || d.chkNeverLossyToLossy || d.chkCoverFiles ||
                  d.chkPlaylist || d.chkKeepTimes || d.chkReplayGainTruePeak,
              false);
    EXPECT_EQ(d.cmbReplayGain, 0);
    EXPECT_EQ(d.cmbMaxRate + d.cmbMaxBits + d.cmbChannels, 0);
    // The widgets are checked besides the snapshot, as both have to go back.
    EXPECT_EQ(child<QComboBox>(*w, "cmbMaxRate")->currentIndex(), 0);
    EXPECT_EQ(child<QComboBox>(*w, "cmbExistingOutputs")->currentIndex(), int(LibraryBox::Rename));
    // What only counts with another choice is off with it.
    EXPECT_FALSE(child<QCheckBox>(*w, "chkPruneOutputs")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(*w, "chkNeverLossyToLossy")->isEnabled());
    EXPECT_FALSE(child<QCheckBox>(*w, "chkReplayGainTruePeak")->isEnabled());
}

TEST_F(WindowLibraryBox, OneBoxAboveTheFolderBoxAtATimeAndTheChoicesWaitForARunsEnd)
{
    const QString input = makeInput();
    ASSERT_FALSE(input.isEmpty());
    auto w = makeWindow();
    ASSERT_TRUE(w);
    sw::optionspanel::FormatPanel* panel = w->formatPanel();
    // The names box is opened first, so the next click has to close one box as well as open the
    // other; the third click tries it the other way round.
    child<QPushButton>(*w, "cmdNames")->click();
    child<QPushButton>(*w, "cmdLibrary")->click();
    EXPECT_TRUE(panel->libraryBoxShown());
    EXPECT_FALSE(panel->namesBoxShown());
    child<QPushButton>(*w, "cmdNames")->click();
    EXPECT_FALSE(panel->libraryBoxShown());
    EXPECT_TRUE(panel->namesBoxShown());

    startRun(*w, input);
    // The converter stops and holds the run here, so the checks below cannot race with its end.
    // Nothing moves on until release().
    ASSERT_TRUE(QTest::qWaitFor([&] { return converter.held(); }, 20000));
    // Pruning, never lossy to lossy and true peak are not in this list: the default choices
    // disable them anyway, so they would not come back after the run.
    for (const char* name : {"cmbExistingOutputs", "chkCopySameFormat", "chkCoverFiles", "chkPlaylist", "chkKeepTimes"})
        EXPECT_FALSE(child<QWidget>(*w, name)->isEnabled()) << name;
    converter.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isConverting(); }, 60000));
    for (const char* name : {"cmbExistingOutputs", "chkCopySameFormat", "chkCoverFiles", "chkPlaylist", "chkKeepTimes"})
        EXPECT_TRUE(child<QWidget>(*w, name)->isEnabled()) << name;
}

// "Ask": one question over the rows whose output exists; each answer decides the run, Cancel
// starts nothing.
TEST_F(WindowLibraryBox, AskPutsOneQuestionAndItsAnswerDecidesTheRun)
{
    const QString input = tone(QStringLiteral("song.wav"));
    const QString other = tone(QStringLiteral("new.wav"));
    ASSERT_FALSE(input.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    const QString output = outDir() + QStringLiteral("/song.wav");
    struct Case {
        int answer;          // the question's button: Skip all, Overwrite all, Rename all, Update, Cancel
        // Read from new.wav, which has no output beforehand: it appears if the run went ahead,
        // whatever was decided about song.wav.
        bool started;
        bool sameInode;      // the old output kept as it was
        bool numberedTwin;   // "song_Converted.wav" made beside it
        FileList::RowState state;
    };
    // For example, answer 2 leaves the old song.wav with its inode, adds song_Converted.wav and
    // completes the row. Answer 1 completes it too, but with another inode and no second file.
    // Answer 4 leaves the row waiting and new.wav unmade.
    const Case cases[] = {
        {0, true, true, false, FileList::RowState::UpToDate},
        {1, true, false, false, FileList::RowState::Complete},
        {2, true, true, true, FileList::RowState::Complete},
        {4, false, true, false, FileList::RowState::Waiting},
    };
    for (const Case& c : cases) {
        // Each case starts without outputs. Otherwise the song_Converted.wav of the Rename case
        // would still be there for the Cancel case, which expects none, and the run that prepares
        // a case could already meet an existing output.
        QDir(outDir()).removeRecursively();
        {
            // The first run makes the output, with the default rule.
            auto w = open({input});
            ASSERT_TRUE(w);
            convertAll(*w);
            ASSERT_TRUE(QFileInfo::exists(output));
            w->close();
        }
        // Taken between the two runs: the first has made the output, the second has not yet had a
        // chance to replace it.
        const ino_t before = inodeOf(output);
        QStringList questions;
        // The answer comes from the table instead of a dialog, and each question's text is kept
        // for the checks. The lambda refers to locals of this pass through the loop, so it is
        // taken out again once the run is over.
        seams.askChoice = [&](const QString& text, const QStringList&) {
            questions << text;
            return c.answer;
        };
        auto w = open({input, other});
        ASSERT_TRUE(w);
        child<QComboBox>(*w, "cmbExistingOutputs")->setCurrentIndex(LibraryBox::Ask);
        child<QPushButton>(*w, "cmdConvert")->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isConverting(); }, 60000));
        seams.askChoice = nullptr;
        // Asked once, naming the one output that exists and not the new file's.
        ASSERT_EQ(questions.size(), 1) << c.answer;
        EXPECT_TRUE(questions[0].contains(QDir::toNativeSeparators(output))) << questions[0].toStdString();
        EXPECT_FALSE(questions[0].contains(QStringLiteral("new.wav"))) << questions[0].toStdString();
        // Row 0 is song.wav, because open() adds the files in the order given.
        const FileList& list = *w->grid()->fileList();
        EXPECT_EQ(list.row(0).state, c.state) << c.answer;
        EXPECT_EQ(QFileInfo::exists(outDir() + QStringLiteral("/new.wav")), c.started) << c.answer;
        // Compared as two truth values: Overwrite must change the inode just as surely as the
        // other answers must keep it.
        EXPECT_EQ(inodeOf(output) == before, c.sameInode) << c.answer;
        EXPECT_EQ(QFileInfo::exists(outDir() + QStringLiteral("/song_Converted.wav")), c.numberedTwin) << c.answer;
        // The stored choice stays "Ask": the next start asks again.
        EXPECT_EQ(w->formatPanel()->snapshot().existingOutputs, ExistingOutputs::Ask);
        w->close();
    }
}

TEST_F(WindowLibraryBox, AnUpdateRunThatPrunesMovesOnlyTheRemovedSourcesOutput)
{
    const QString kept = tone(QStringLiteral("kept.wav"));
    const QString removed = tone(QStringLiteral("removed.wav"));
    ASSERT_FALSE(kept.isEmpty());
    ASSERT_FALSE(removed.isEmpty());
    // A file of the user's own in the output folder carries no record: never touched.
    ASSERT_TRUE(QDir().mkpath(outDir()));
    // Has the same extension and folder as the real outputs, so neither of these can be what
    // spares it from pruning.
    QFile mine(outDir() + QStringLiteral("/mine.wav"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("RIFF");
    mine.close();
    // Declared before the windows and so destroyed after them; the rig is given only its address.
    FolderTrash trash(dir.filePath(QStringLiteral("trash")));
    seams.trash = &trash;
    {
        auto w = open({kept, removed});
        ASSERT_TRUE(w);
        child<QComboBox>(*w, "cmbExistingOutputs")->setCurrentIndex(LibraryBox::Update);
        child<QCheckBox>(*w, "chkPruneOutputs")->click();
        convertAll(*w);
        // Both sources are still there, so the first run with pruning on has nothing to move.
        EXPECT_EQ(trash.moved, QStringList{});
        w->close();
    }
    // The source goes from the disk and is also left out of the next window's list. Update and
    // pruning are not chosen again there; they come from what the first window stored.
    ASSERT_TRUE(QFile::remove(removed));
    auto w = open({kept});
    ASSERT_TRUE(w);
    convertAll(*w);
    EXPECT_EQ(w->grid()->fileList()->row(0).state, FileList::RowState::UpToDate);
    // The whole list is compared: removed.wav went, and neither kept.wav nor mine.wav was even
    // tried.
    EXPECT_EQ(trash.moved, QStringList{outDir() + QStringLiteral("/removed.wav")});
    EXPECT_TRUE(QFileInfo::exists(outDir() + QStringLiteral("/kept.wav")));
    EXPECT_TRUE(QFileInfo::exists(outDir() + QStringLiteral("/mine.wav")));
    EXPECT_EQ(w->conversionRun()->lastSummary().pruned, 1);

    // The up-to-date row can be converted again from its menu, and its output folder opened.
    const FileList& list = *w->grid()->fileList();
    // Opened at the middle of the row's path cell. The call returns with the menu still open, so
    // its actions can be looked up, and the test closes it itself.
    QMenu* menu = w->rowMenu()->popup(w->grid()->visualRect(list.index(0, FileList::ColFilePath)).center());
    ASSERT_NE(menu, nullptr);
    auto* again = menu->findChild<QAction*>(QStringLiteral("actConvertAgain"));
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isEnabled());
    auto* folder = menu->findChild<QAction*>(QStringLiteral("actOpenOutputFolder"));
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(folder->isEnabled());
    menu->close();
}

// "Sources after conversion:" beside step 2's heading: stored, reset to Keep by Restore Defaults;
// with "Move to the Trash" a run sends the complete source to the Trash (the test's own) and
// says so on its row and in the status line, while a row that fails keeps its source.
TEST_F(WindowLibraryBox, SourcesAfterConversionStoredResetAndApplied)
{
    {
        auto w = open({});
        ASSERT_TRUE(w);
        auto* sources = child<QComboBox>(*w, "cmbSourcesAfter");
        ASSERT_NE(sources, nullptr);
        ASSERT_EQ(sources->count(), 2);
        EXPECT_EQ(sources->itemText(0), "Keep");
        EXPECT_EQ(sources->itemText(1), "Move to the Trash");
        EXPECT_EQ(sources->currentIndex(), 0);
        EXPECT_EQ(child<QLabel>(*w, "lblSourcesAfter")->text(), "Sources after conversion:");
        EXPECT_TRUE(sources->toolTip().contains("Trash")) << sources->toolTip().toStdString();
        // Asks whether the list would show once its window does, so the answer does not depend on
        // the window being on screen.
        EXPECT_TRUE(sources->isVisibleTo(w.get()));
        sources->setCurrentIndex(1);
        w->close();
    }
    // Stored as a word and not as the list's index 1.
    EXPECT_EQ(storedSetting(QStringLiteral("SourcesAfter")), QStringLiteral("trash"));

    const QString good = tone(QStringLiteral("good.wav"));
    ASSERT_FALSE(good.isEmpty());
    const QString bad = dir.filePath(QStringLiteral("lib/bad.wav"));
    {
        // The inner scope closes the file, so its bytes are on disk before the run reads it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Starts like a WAV file but holds no audio, which makes the second row fail while the
        // first completes in the same run.
        f.write("RIFF this is no audio at all");
    }
    FolderTrash trash(dir.filePath(QStringLiteral("trash")));
    seams.trash = &trash;
    auto w = open({good, bad});
    ASSERT_TRUE(w);
    // The choice comes from the store: this window never touches the list before the run.
    EXPECT_TRUE(w->formatPanel()->snapshot().sourcesToTrash);
    convertAll(*w);
    const FileList& list = *w->grid()->fileList();
    EXPECT_EQ(list.row(0).state, FileList::RowState::Complete);
    EXPECT_EQ(list.row(0).note, QStringLiteral("Source moved to the Trash."));
    // Only "not complete" is asked for, as the point is that the source of such a row stays where
    // it is.
    EXPECT_NE(list.row(1).state, FileList::RowState::Complete);
    // Just the completed row's source was handed over, and the next check finds the failed one
    // still in lib/.
    EXPECT_EQ(trash.moved, QStringList{good});
    EXPECT_TRUE(QFileInfo::exists(bad));
    EXPECT_EQ(w->conversionRun()->lastSummary().trashed, 1);
    EXPECT_TRUE(child<QLabel>(*w, "lblStatusLine")->text().contains(QStringLiteral("1 sources moved to the Trash")))
        << child<QLabel>(*w, "lblStatusLine")->text().toStdString();

    // Reset in a window that has already run with the choice on; both the snapshot and the list
    // must go back to Keep.
    child<QPushButton>(*w, "cmdDefaults")->click();
    EXPECT_FALSE(w->formatPanel()->snapshot().sourcesToTrash);
    EXPECT_EQ(child<QComboBox>(*w, "cmbSourcesAfter")->currentIndex(), 0);
}

} // namespace

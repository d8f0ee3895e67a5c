// Whole libraries in the real window: "Include subfolders" beside Add Folder (remembered, off by
// default), a folder tree dropped on the grid and added in tree order, and "Keep folder
// structure" giving the converted files the same tree in the output folder.
#include "WindowRig.h"
#include "app/Frame.h"
#include "app/MainWindow.h"
#include "common/AddingWait.h"
#include "common/TestUtil.h"
#include "convert/ConversionRun.h"
#include "engine/EngineWrappers.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "lang/CaptionLookup.h"
#include "optionspanel/FormatPanel.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using sw::app::MainWindow;

// Runs the real main window over a temporary folder, with the rig's engine stub in place before a
// window is made. A test drops folder paths on the grid, waits for the file adder to finish, then
// reads the rows back in list order. The second test carries the same rows on into a conversion
// and looks for the results on disk.
class LibraryWindow : public ::testing::Test, protected apptest::WindowRig {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sw::engine::InitEngineForProbing();
        stubEngine();
    }

    // Sends the enter and the drop straight to the grid's viewport, with no mouse or desktop drag
    // involved. Adding may still be under way on return, so callers go through waitForAdding
    // before they read the rows.
    static void drop(MainWindow& w, const QStringList& paths)
    {
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        // The events hold only a pointer to this object; sendEvent delivers before it returns, so
        // a local is enough.
        QMimeData mime;
        mime.setUrls(urls);
        QWidget* viewport = w.grid()->viewport();
        const QPoint pos = viewport->rect().center();
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent event(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    static QStringList paths(MainWindow& w)
    {
        QStringList out;
        for (const auto& r : w.grid()->fileList()->rows())
            out << r.filePath;
        return out;
    }
};

} // namespace

TEST_F(LibraryWindow, IncludeSubfoldersIsOffByDefaultAndRemembered)
{
    {
        const auto w = makeWindow();
        ASSERT_TRUE(w);
        auto* box = w->mainFrame()->findChild<QCheckBox*>(QStringLiteral("chkIncludeSubfolders"));
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(box->text(), QStringLiteral("Include subfolders"));
        auto* keep = w->mainFrame()->findChild<QCheckBox*>(QStringLiteral("chkKeepFolderStructure"));
        ASSERT_NE(keep, nullptr);
        EXPECT_TRUE(keep->isChecked());
        EXPECT_EQ(keep->text(), QStringLiteral("Keep folder structure"));
        // Both boxes are moved off their defaults (subfolders to on, structure to off), so a
        // second window that merely came up with defaults fails both checks below.
        box->click();
        keep->click();
        w->show();
        w->close();
    }
    // Made only after the first window has closed and left its scope, so the states can reach it
    // only through what was stored.
    const auto again = makeWindow();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->mainFrame()->findChild<QCheckBox*>(QStringLiteral("chkIncludeSubfolders"))->isChecked());
    EXPECT_FALSE(again->mainFrame()->findChild<QCheckBox*>(QStringLiteral("chkKeepFolderStructure"))->isChecked());
}

TEST_F(LibraryWindow, DroppedTreeIsAddedInOrderAndConvertsIntoTheSameTree)
{
    const QString lib = dir.filePath(QStringLiteral("in/My Library"));
    // "track 2" before "track 10" tells number order from plain character order, which would put
    // "track 10" first. The expected lists below refer to these entries by index.
    const QStringList files{lib + "/track 2.flac", lib + "/track 10.flac", lib + "/Ærtist/Album (Deluxe)/1 Ouverture.flac",
                            lib + "/Ærtist/Album (Deluxe)/12 Finale.flac", lib + "/Ærtist/Single.flac"};
    for (const QString& f : files) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(f).path()));
        ASSERT_TRUE(testutil::makeAudio(f, QStringLiteral("sine=frequency=330:duration=0.4"), {})) << f.toStdString();
    }
    const auto w = makeWindow();
    ASSERT_TRUE(w);
    // Off: a dropped folder is added as Add Folder adds it, its own files only.
    drop(*w, {lib});
    ASSERT_TRUE(testutil::waitForAdding(*w->grid()->fileAdder()));
    EXPECT_EQ(paths(*w), (QStringList{files[0], files[1]}));
    // Emptied so that the second drop is compared on its own.
    w->grid()->fileList()->setAllChecked(true);
    w->grid()->removeSelected();
    ASSERT_TRUE(paths(*w).isEmpty());

    w->mainFrame()->findChild<QCheckBox*>(QStringLiteral("chkIncludeSubfolders"))->click();
    drop(*w, {lib});
    ASSERT_TRUE(testutil::waitForAdding(*w->grid()->fileAdder()));
    // The folder's own files first, then its sub-folder with its files before its sub-folders'.
    const QStringList order{files[0], files[1], files[4], files[2], files[3]};
    EXPECT_EQ(paths(*w), order);

    const QString out = dir.filePath(QStringLiteral("out"));
    w->findChild<QLineEdit*>(QStringLiteral("txtOutPath"))->setText(out);
    w->findChild<QWidget*>(QStringLiteral("optFileFormat(0)"))->setProperty("checked", true);
    ASSERT_EQ(w->formatPanel()->snapshot().optFileFormat, 0);
    // The spy must exist before the click, or a finish signalled early would go uncounted.
    QSignalSpy finished(w->conversionRun(), &sw::convert::ConversionRun::finished);
    w->findChild<QPushButton*>(QStringLiteral("cmdConvert"))->click();
    // wait() only notices a signal that arrives after it is called, so the count is looked at
    // first.
    ASSERT_TRUE(finished.count() > 0 || finished.wait(60000));
    for (const QString& f : order) {
        // What lies between the dropped folder and the file: empty for "track 2.flac",
        // "/Ærtist/Album (Deluxe)" for "1 Ouverture.flac". That one is expected at out/My
        // Library/Ærtist/Album (Deluxe)/1 Ouverture.wav, so the dropped folder's own name is the
        // top level.
        const QString rel = QFileInfo(f).path().mid(lib.size());
        const QString wav = out + "/My Library" + rel + "/" + QFileInfo(f).completeBaseName() + ".wav";
        EXPECT_TRUE(QFileInfo(wav).isFile()) << wav.toStdString();
        // Reading the codec back shows that the file holds converted audio and is not just a name
        // in the right place.
        EXPECT_EQ(testutil::probe(wav, QStringLiteral("stream=codec_name")), QStringLiteral("pcm_s16le"));
    }
    for (const auto& r : w->grid()->fileList()->rows())
        EXPECT_EQ(r.state, sw::filelist::FileList::RowState::Complete) << r.filePath.toStdString();
}

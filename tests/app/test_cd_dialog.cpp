// "Add CD Tracks..." in the window: the button beside the add buttons (locked during a run), and
// its dialog listing the drives through libcdio, taking a CD image instead, and saying why a
// drive without a disc gives no tracks. Also the window adding a large tree in the background.
#include "WindowRig.h"
#include "app/CdTracksDialog.h"
#include "app/Frame.h"
#include "common/AddingWait.h"
#include "engine/EngineWrappers.h"
#include "filelist/FileAdder.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using sw::app::CdTracksDialog;

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

class CdDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sw::engine::InitEngineForProbing();
        // A BIN/CUE image of two audio tracks, one and two seconds long.
        QByteArray pcm;
        ASSERT_EQ(testutil::run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=330:duration=3",
                                           "-ac", "2", "-ar", "44100", "-f", "s16le", "-"},
                                &pcm),
                  0);
        ASSERT_TRUE(writeBytes(rig.dir.filePath("Live Ünïcode.bin"), pcm));
        image = rig.dir.filePath("Live Ünïcode.cue");
        ASSERT_TRUE(writeBytes(image, "FILE \"Live \xc3\x9cn\xc3\xaf" "code.bin\" BINARY\n"
                                      "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                      "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n"));
    }

    CdTracksDialog::Seams seams(QList<sw::filelist::CdSource> drives)
    {
        CdTracksDialog::Seams s = CdTracksDialog::standardSeams();
        if (!drives.isEmpty() || forceNoDrives)
            s.listDrives = [drives] { return drives; };
        s.chooseImage = [this](QWidget*) { return imageAnswer; };
        s.showProblem = [this](const QString& text) { problems << text; };
        return s;
    }

    apptest::WindowRig rig;
    QString image;
    QString imageAnswer;
    QStringList problems;
    bool forceNoDrives = false;
};

TEST_F(CdDialogTest, WithoutADriveItSaysSoAndTakesACdImage)
{
    // The machine's own drives, as libcdio lists them (none here).
    CdTracksDialog dialog(nullptr, seams({}));
    QSignalSpy listed(&dialog, &CdTracksDialog::drivesListed);
    ASSERT_TRUE(dialog.drivesKnown() || listed.wait(20000));
    auto* drives = dialog.findChild<QListWidget*>("lstCdDrives");
    ASSERT_NE(drives, nullptr);
    if (drives->count() == 0) {
        EXPECT_EQ(dialog.findChild<QLabel*>("lblCdDrives")->text(),
                  "No CD drive was found. You can choose a CD image instead.");
    }
    EXPECT_EQ(dialog.findChild<QPushButton*>("cmdCdAdd")->isEnabled(), drives->count() > 0);

    // Choosing nothing leaves the dialog as it was; choosing the image takes it.
    dialog.show();
    auto* choose = dialog.findChild<QPushButton*>("cmdCdImage");
    ASSERT_NE(choose, nullptr);
    EXPECT_EQ(choose->text(), "Choose CD Image...");
    choose->click();
    EXPECT_TRUE(dialog.isVisible());
    imageAnswer = image;
    choose->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(sw::filelist::cdTrackPaths(dialog.chosen()),
              (QStringList{image + "/Track01.cda", image + "/Track02.cda"}));
    EXPECT_TRUE(problems.isEmpty());
}

TEST_F(CdDialogTest, ADriveWithoutADiscKeepsTheDialogOpenAndSaysWhy)
{
    // A device that is no drive with a disc, read by libcdio as any drive would be.
    const sw::filelist::CdSource none = sw::filelist::readCdSource("/dev/null");
    ASSERT_NE(none.state, sw::filelist::CdSource::State::Ready);
    CdTracksDialog dialog(nullptr, seams({none}));
    QSignalSpy listed(&dialog, &CdTracksDialog::drivesListed);
    ASSERT_TRUE(dialog.drivesKnown() || listed.wait(20000));
    dialog.show();
    auto* drives = dialog.findChild<QListWidget*>("lstCdDrives");
    ASSERT_EQ(drives->count(), 1);
    EXPECT_TRUE(drives->item(0)->text().startsWith("/dev/null - "));
    EXPECT_EQ(dialog.findChild<QLabel*>("lblCdDrives")->text(), "Choose a drive or a CD image:");
    dialog.findChild<QPushButton*>("cmdCdAdd")->click();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0], sw::filelist::cdSourceProblem(none, sw::filelist::defaultCaptionLookup()));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // A damaged image chosen instead: said the same way.
    imageAnswer = rig.dir.filePath("nothing.cue");
    dialog.findChild<QPushButton*>("cmdCdImage")->click();
    ASSERT_EQ(problems.size(), 2);
    EXPECT_EQ(problems[1], imageAnswer + " cannot be read as a CD.");
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(CdDialogTest, TheButtonSitsBesideTheAddButtonsAndIsLockedDuringARun)
{
    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);
    auto* cd = w->mainFrame()->findChild<QPushButton*>("cmdAddCdTracks");
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(cd->text(), "Add CD Tracks...");
    const QRect video = w->mainFrame()->findChild<QPushButton*>("cmdAddVideoFile")->geometry();
    EXPECT_EQ(cd->geometry().y(), video.y());
    EXPECT_GT(cd->geometry().x(), video.right());
    // Nothing of it overlaps the hint beside it.
    EXPECT_FALSE(cd->geometry().intersects(w->mainFrame()->findChild<QLabel*>("Label9")->geometry()));

    // The tracks the dialog hands over are listed in the background, in order.
    const QStringList tracks = sw::filelist::cdTrackPaths(sw::filelist::readCdSource(image));
    w->grid()->fileAdder()->AddCdTracks(tracks);
    ASSERT_TRUE(testutil::waitForAdding(*w->grid()->fileAdder()));
    ASSERT_EQ(w->grid()->fileList()->rowCount(), 2);
    EXPECT_EQ(w->grid()->fileList()->row(0).filePath, tracks[0]);
    EXPECT_EQ(w->grid()->fileList()->row(0).durationText(), "00:01");
    EXPECT_EQ(w->grid()->fileList()->row(1).durationText(), "00:02");
    EXPECT_EQ(w->grid()->fileList()->row(1).sizeText(), "CD Track");

    const QString input = rig.makeInput();
    ASSERT_FALSE(input.isEmpty());
    EXPECT_TRUE(cd->isEnabled());
    rig.startRun(*w, input);
    ASSERT_TRUE(w->isConverting());
    EXPECT_FALSE(cd->isEnabled());
    EXPECT_FALSE(w->mainFrame()->findChild<QPushButton*>("cmdAddFile")->isEnabled());
    QSignalSpy finished(w->conversionRun(), &sw::convert::ConversionRun::finished);
    w->findChild<QPushButton*>("cmdConvert")->click();  // Stop
    rig.converter.release();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000));
    EXPECT_TRUE(cd->isEnabled());
}

} // namespace

// A machine without a sound device: the real window on the real engine, with the sound library
// pointed at an output driver that does not exist. The start-up box is shown, then the window
// runs on the engine's no-sound device: a conversion completes, and Play says once, in a box of
// its own, that nothing can be played.
#include "WindowRig.h"

#include "playback/Player.h"

#include <QFileInfo>
#include <QSignalSpy>

namespace {

using sw::filelist::FileList;

class WindowNoSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.dir.isValid());
        m_driver = qgetenv("SDL_AUDIODRIVER");
        // No such output driver: the sound library finds no device at all.
        qputenv("SDL_AUDIODRIVER", "sonwright-no-such-driver");
        rig.seams.messageBox = [this](QMessageBox::Icon icon, const QString& title, const QString& text) {
            boxes.push_back({icon, title, text});
        };
    }
    void TearDown() override { qputenv("SDL_AUDIODRIVER", m_driver); }

    struct Box {
        QMessageBox::Icon icon;
        QString title;
        QString text;
    };
    apptest::WindowRig rig;
    std::vector<Box> boxes;
    QByteArray m_driver;
};

TEST_F(WindowNoSound, StartsConvertsAndSaysOnceThatNothingPlays)
{
    const QString input = rig.dir.filePath(QStringLiteral("tone.wav"));
    ASSERT_TRUE(testutil::makeAudio(input, QStringLiteral("sine=frequency=440:duration=2:sample_rate=44100"),
                                    {QStringLiteral("-ac"), QStringLiteral("2")}));
    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->hasNoSoundDevice());
    // The start-up box for a missing device, as it always was.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].title, QStringLiteral("Initialaization Error"));
    EXPECT_TRUE(boxes[0].text.endsWith(QStringLiteral("Error Code:BASS_ERROR_DEVICE"))) << boxes[0].text.toStdString();
    EXPECT_GE(rig.steps.indexOf(QStringLiteral("LoadSettings")), 0);

    // Converting works.
    FileList& list = *w->grid()->fileList();
    ASSERT_TRUE(list.appendRow(input, QStringLiteral("00:02"), QStringLiteral("1 KB"), FileList::RowState::Waiting));
    w->findChild<QRadioButton*>(QStringLiteral("optFileFormat(0)"))->click();
    w->findChild<QRadioButton*>(QStringLiteral("optOtherFolder"))->click();
    w->findChild<QLineEdit*>(QStringLiteral("txtOutPath"))->setText(rig.outDir());
    QSignalSpy finished(w->conversionRun(), &sw::convert::ConversionRun::finished);
    w->findChild<QPushButton*>(QStringLiteral("cmdConvert"))->click();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_EQ(list.row(0).state, FileList::RowState::Complete);
    EXPECT_GT(QFileInfo(rig.outDir() + QStringLiteral("/tone.wav")).size(), 300000);
    EXPECT_EQ(boxes.size(), 1u);

    // Play: one information box saying why nothing plays, and nothing is marked as playing.
    w->grid()->selectRow(0);
    auto* play = w->findChild<QPushButton*>(QStringLiteral("cmdPlay"));
    play->click();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].icon, QMessageBox::Information);
    EXPECT_EQ(boxes[1].text, sw::playback::Player::noSoundDeviceText());
    EXPECT_EQ(boxes[1].text,
              QStringLiteral("No sound device is available: files can be converted, but not played."));
    EXPECT_TRUE(w->grid()->playingPath().isEmpty());
    // Said once: later requests to play add no box.
    play->click();
    w->findChild<QPushButton*>(QStringLiteral("cmdPlayNext"))->click();
    play->click();
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(w->grid()->playingPath().isEmpty());
    w->close();
}

} // namespace

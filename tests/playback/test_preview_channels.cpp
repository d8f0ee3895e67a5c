// Previewing row after row holds one engine channel: every replaced or stopped preview channel is
// released. Runs without a sound device (the engine's "no sound" output), which plays channels
// the same way but does not spend the test's time feeding a device.
#include "common/TestUtil.h"
#include "engine/bass.h"
#include "filelist/FileList.h"
#include "playback/GridAccess.h"
#include "playback/Player.h"

#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using sw::filelist::FileList;
using sw::playback::Player;
using sw::playback::SelectionModelGrid;

namespace {

bool isReleased(HCHANNEL handle)
{
    BASS_CHANNELINFO info;
    return !BASS_ChannelGetInfo(handle, &info) && BASS_ErrorGetCode() == BASS_ERROR_HANDLE;
}

TEST(PreviewChannels, ThousandPreviewsInTurnHoldOneChannel)
{
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    QTemporaryDir dir;
    QStringList paths;
    for (int f : {440, 880}) {
        paths.append(dir.filePath(QStringLiteral("tone %1.wav").arg(f)));
        ASSERT_TRUE(testutil::makeAudio(
            paths.last(), QStringLiteral("sine=frequency=%1:duration=1").arg(f), {"-ac", "2"}));
    }
    FileList list;
    for (const QString& p : paths)
        ASSERT_TRUE(list.appendRow(p, "00:01", "1 KB", "Waiting Conversion"));
    QItemSelectionModel selection(&list);
    SelectionModelGrid grid([&] { return &selection; });
    QStringList errors;
    Player::Hooks hooks;
    hooks.showError = [&](const QString& text) { errors.append(text); };
    auto player = std::make_unique<Player>(grid, hooks);

    // Through the buttons: Play, then Next and Previous in turn.
    selection.setCurrentIndex(list.index(0, FileList::ColFilePath), QItemSelectionModel::Select);
    player->onPlayClicked();
    HCHANNEL previous = player->playChannel();
    ASSERT_NE(previous, 0u);
    for (int i = 1; i < 1000; ++i) {
        if (i % 2 == 1)
            player->onPlayNextClicked();
        else
            player->onPlayPrevClicked();
        const HCHANNEL current = player->playChannel();
        ASSERT_NE(current, 0u) << "play " << i << ": engine error " << BASS_ErrorGetCode();
        ASSERT_NE(current, previous);
        ASSERT_EQ(player->playingFile(), paths[i % 2]);
        ASSERT_TRUE(isReleased(previous)) << "play " << i;
        previous = current;
    }
    EXPECT_EQ(BASS_ChannelIsActive(previous), BASS_ACTIVE_PLAYING);

    // Stop releases the channel; so does the player going away.
    player->stop();
    EXPECT_EQ(player->playChannel(), 0u);
    EXPECT_TRUE(isReleased(previous));
    player->PlayFile(paths[0]);
    const HCHANNEL last = player->playChannel();
    ASSERT_NE(last, 0u);
    player.reset();
    EXPECT_TRUE(isReleased(last));
    EXPECT_TRUE(errors.isEmpty());
    BASS_Free();
}

} // namespace

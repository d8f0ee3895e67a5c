// Sound output: initialisation rules, play/pause/stop and what reaches the device. SDL's "disk"
// driver writes the mixed output to a file, so the test hears exactly what was played.
#include "EngineTestUtil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace enginetest;

namespace {

// Waits for a condition, giving the event loop time; false after a generous timeout.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds returns at once, even
    // with a timeout of 0.
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

class Output : public ::testing::Test {
protected:
    // The device belongs to the whole process, so a test that leaves early through an ASSERT must
    // still release it, or the next BASS_Init would report BASS_ERROR_ALREADY. The result is
    // ignored because a test may have freed it already.
    void TearDown() override { BASS_Free(); }
    QTemporaryDir dir;
};

// Relies on no device being open on entry, since the first call expects BASS_Free to fail.
TEST_F(Output, InitRules)
{
    EXPECT_FALSE(BASS_Free());
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    EXPECT_FALSE(BASS_Init(99, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    // A successful call resets the error code, replacing the BASS_ERROR_DEVICE left by the attempt
    // before it.
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    EXPECT_FALSE(BASS_Init(1, 44100, 0, nullptr, nullptr));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
    EXPECT_TRUE(BASS_Free());
    EXPECT_FALSE(BASS_Free());
    ASSERT_TRUE(BASS_Init(-1, 44100, 0, nullptr, nullptr));
    EXPECT_TRUE(BASS_Free());
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)); // no sound
    EXPECT_TRUE(BASS_Free());
}

TEST_F(Output, PlayingNeedsInitAndFreeReleasesChannels)
{
    const QString wav = dir.filePath("a.wav");
    ASSERT_TRUE(testutil::makeAudio(wav, "sine=duration=1"));
    // Opening works without a device; only playing needs one.
    const HSTREAM h = openStream(wav, BASS_SAMPLE_FX);
    ASSERT_NE(h, 0u);
    EXPECT_FALSE(BASS_ChannelPlay(h, FALSE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
    ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
    EXPECT_TRUE(BASS_ChannelPlay(h, FALSE));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
    EXPECT_TRUE(BASS_ChannelPause(h));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PAUSED);
    // Pausing a channel that is already paused is refused rather than ignored.
    EXPECT_FALSE(BASS_ChannelPause(h));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_NOPLAY);
    EXPECT_TRUE(BASS_ChannelStop(h));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    EXPECT_TRUE(BASS_Free());
    // BASS_Free has released the channel along with the device, so its handle is no longer known.
    EXPECT_FALSE(BASS_StreamFree(h));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(Output, PauseHoldsStopKeepsThePositionAndRestartGoesBack)
{
    const QString wav = dir.filePath("long.wav");
    // Thirty seconds leave ample room, so the channel cannot reach its end while the waits run. At
    // 22050 Hz mono 16-bit, the 20000 bytes awaited below are about 0.45 s.
    ASSERT_TRUE(testutil::makeAudio(wav, "sine=duration=30:sample_rate=22050", {"-ac", "1"}));
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    const HSTREAM h = openStream(wav, BASS_SAMPLE_FX);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    ASSERT_TRUE(waitFor([&] { return BASS_ChannelGetPosition(h, BASS_POS_BYTE) > 20000; }));
    ASSERT_TRUE(BASS_ChannelPause(h));
    const QWORD paused = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
    QTest::qWait(200);
    // Exact equality: a channel still running would have moved by roughly 8800 bytes in 200 ms.
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), paused);
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    ASSERT_TRUE(waitFor([&] { return BASS_ChannelGetPosition(h, BASS_POS_BYTE) > paused; }));
    ASSERT_TRUE(BASS_ChannelStop(h));
    const QWORD stopped = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
    EXPECT_GT(stopped, paused);
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    // Not strictly greater, because the device may not have asked for more data yet.
    EXPECT_GE(BASS_ChannelGetPosition(h, BASS_POS_BYTE), stopped);
    ASSERT_TRUE(BASS_ChannelStop(h));
    ASSERT_TRUE(BASS_ChannelPlay(h, TRUE));
    // Compared with the stopped position instead of 0, since playback may already have advanced a
    // little after the restart.
    EXPECT_LT(BASS_ChannelGetPosition(h, BASS_POS_BYTE), stopped);
    BASS_StreamFree(h);
}

TEST_F(Output, DiskDriverCapturesExactlyWhatWasPlayed)
{
    const QString raw = dir.filePath("captured.raw");
    // SDL picks its driver and output file when audio is opened, so both variables must be set
    // before BASS_Init.
    qputenv("SDL_AUDIODRIVER", "disk");
    qputenv("SDL_DISKAUDIOFILE", raw.toLocal8Bit());
    const QString wav = dir.filePath("played.wav");
    // Seeded noise does not repeat the way a sine does, so a match in the capture marks one
    // definite place. The file's rate equals the device's, which lets the samples be compared bit
    // for bit.
    ASSERT_TRUE(testutil::makeAudio(wav, "anoisesrc=d=0.5:r=44100:seed=9", {"-ac", "2", "-c:a", "pcm_s16le"}));
    const QByteArray pcm = testutil::decodeWithFfmpeg(wav);
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    // Affects only later initialisations; the device opened above goes on writing to the file.
    qputenv("SDL_AUDIODRIVER", "dummy");
    const HSTREAM h = openStream(wav, BASS_SAMPLE_FX);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    // A channel that is not looped stops by itself at its end.
    ASSERT_TRUE(waitFor([&] { return BASS_ChannelIsActive(h) == BASS_ACTIVE_STOPPED; }));
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), QWORD(pcm.size()));
    // Closes the device first, so that the capture is complete when it is read.
    ASSERT_TRUE(BASS_Free());
    QFile f(raw);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray captured = f.readAll();
    // The capture may hold silence from before playback, so the first 4000 bytes (1000 stereo
    // frames) locate the start.
    const qsizetype at = captured.indexOf(pcm.left(4000));
    ASSERT_GE(at, 0) << "played sound not found in the capture";
    // Comparing the full length from there exposes gaps or repeats in the middle. The plain ==
    // keeps a failure from printing both buffers.
    EXPECT_TRUE(captured.mid(at, pcm.size()) == pcm);
}

TEST_F(Output, LoopedChannelKeepsPlayingPastItsEnd)
{
    const QString wav = dir.filePath("short.wav");
    ASSERT_TRUE(testutil::makeAudio(wav, "sine=duration=0.2"));
    ASSERT_TRUE(BASS_Init(1, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
    const HSTREAM h = openStream(wav, BASS_SAMPLE_FX | BASS_SAMPLE_LOOP);
    ASSERT_NE(h, 0u);
    const QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
    ASSERT_TRUE(BASS_ChannelPlay(h, FALSE));
    // Position goes up towards the end and then wraps back to the start at least once.
    QWORD last = 0;
    bool wrapped = false;
    ASSERT_TRUE(waitFor([&] {
        const QWORD pos = BASS_ChannelGetPosition(h, BASS_POS_BYTE);
        // A position lower than the one seen 10 ms or so earlier can only mean a wrap, and the
        // flag stays set from then on.
        wrapped = wrapped || pos < last;
        last = pos;
        return wrapped;
    }));
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
    // The position counts within one pass and does not add up over the loops.
    EXPECT_LE(last, length);
}

} // namespace

// Channel behaviour shared by every back-end: handles, errors per thread, reads of any size,
// positions, the loop flag, seeking, config options and the encoder seam.
#include "EngineTestUtil.h"
#include "engine/EncoderSink.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace enginetest;

namespace {

// Each test starts with a new one-second stereo WAV of noise and the PCM that ffmpeg decodes from
// it. That PCM is the independent reference: tests read the file through the engine in different
// ways and compare bytes, positions and lengths with it. The size check in SetUp lets them rely on
// 176400 bytes, four to a sample frame.
class ChannelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadAllPlugins(); }
    void SetUp() override
    {
        wav = dir.filePath("tone.wav");
        ASSERT_TRUE(testutil::makeAudio(wav, "anoisesrc=d=1:r=44100:seed=3", {"-ac", "2", "-c:a", "pcm_s16le"}));
        reference = testutil::decodeWithFfmpeg(wav);
        ASSERT_EQ(reference.size(), 44100 * 4);
    }
    QTemporaryDir dir;
    QString wav;
    QByteArray reference;
};

TEST_F(ChannelTest, HandlesAreNeverReusedAndStaleHandlesFail)
{
    QSet<DWORD> seen;
    for (int i = 0; i < 40; ++i) {
        const HSTREAM h = openStream(wav);
        ASSERT_NE(h, 0u);
        // If a number came back, a stale handle kept by a caller could reach somebody else's
        // channel.
        EXPECT_FALSE(seen.contains(h));
        seen.insert(h);
        ASSERT_TRUE(BASS_StreamFree(h));
        // A call that succeeds resets the code, so the handle error read below must come from the
        // second free.
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
        EXPECT_FALSE(BASS_StreamFree(h));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        char buf[16];
        // Each kind of call has its own failure value: all bits set for byte counts and positions,
        // a negative number for seconds, FALSE for the frees.
        EXPECT_EQ(BASS_ChannelGetData(h, buf, sizeof buf), DWORD(-1));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
        EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), QWORD(-1));
        EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), QWORD(-1));
        EXPECT_LT(BASS_ChannelBytes2Seconds(h, 100), 0.0);
        EXPECT_FALSE(BASS_MusicFree(h));
    }
    EXPECT_FALSE(BASS_StreamFree(0));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(ChannelTest, ErrorCodeBelongsToTheCallingThread)
{
    EXPECT_EQ(openStream(dir.filePath("missing.wav")), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    // Starts at a value no call here is expected to set, so the check below also fails if the
    // thread never stored a code.
    int other = -100;
    std::thread t([&] {
        const HSTREAM h = openStream(wav);
        other = BASS_ErrorGetCode();
        BASS_StreamFree(h);
    });
    t.join();
    EXPECT_EQ(other, BASS_OK);
    // The successful open in the other thread must not have cleared this thread's earlier error.
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

TEST_F(ChannelTest, WorkerThreadDecodesWhileTheMainThreadUsesOtherHandles)
{
    // With the loop flag the channel does not run out, so the worker stays busy for as long as the
    // main thread opens and frees other streams.
    const HSTREAM h = openStream(wav, BASS_STREAM_DECODE | BASS_SAMPLE_LOOP);
    ASSERT_NE(h, 0u);
    std::atomic<bool> stop{false};
    std::atomic<qint64> decoded{0};
    std::thread worker([&] {
        char buf[20000];
        while (!stop) {
            const DWORD n = BASS_ChannelGetData(h, buf, sizeof buf);
            if (n == DWORD(-1))
                break;
            decoded += n;
        }
    });
    for (int i = 0; i < 60; ++i) {
        const HSTREAM other = openStream(wav);
        ASSERT_NE(other, 0u);
        EXPECT_EQ(BASS_ChannelGetLength(other, BASS_POS_BYTE), QWORD(reference.size()));
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
        EXPECT_TRUE(BASS_StreamFree(other));
    }
    // The worker has to be joined before the stream is freed; otherwise it could read from a
    // handle that is already gone.
    stop = true;
    worker.join();
    EXPECT_GT(decoded.load(), 0);
    EXPECT_TRUE(BASS_StreamFree(h));
}

TEST_F(ChannelTest, ReadsOfAnySizeGiveTheSameBytes)
{
    // Sizes 1, 3, 7 and 65537 cut the 4-byte frames in two, and 262144 is more than the whole
    // file, so its first read comes back short with 176400 bytes.
    for (DWORD block : {1u, 3u, 7u, 1000u, 20000u, 65537u, 262144u}) {
        SCOPED_TRACE(block);
        const HSTREAM h = openStream(wav);
        ASSERT_NE(h, 0u);
        QByteArray out;
        QByteArray buf(static_cast<int>(block), '\0');
        while (BASS_ChannelIsActive(h)) {
            const DWORD n = BASS_ChannelGetData(h, buf.data(), block);
            ASSERT_NE(n, DWORD(-1));
            out.append(buf.constData(), static_cast<int>(n));
            ASSERT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), QWORD(out.size()));
        }
        EXPECT_TRUE(out == reference);
        // Reading past the end is an error of its own, not a read of zero bytes.
        EXPECT_EQ(BASS_ChannelGetData(h, buf.data(), block), DWORD(-1));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
        BASS_StreamFree(h);
    }
}

TEST_F(ChannelTest, LoopFlagRestartsADecodingChannelAtItsEnd)
{
    const HSTREAM h = openStream(wav, BASS_STREAM_DECODE | BASS_SAMPLE_LOOP);
    ASSERT_NE(h, 0u);
    QByteArray out;
    QByteArray buf(30000, '\0');
    // The target is 353800 bytes, so twelve reads of 30000 give 360000. The sixth read crosses the
    // end of the file and must still be full, with the start of the file following on without a
    // gap.
    while (out.size() < reference.size() * 2 + 1000) {
        ASSERT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_PLAYING);
        const DWORD n = BASS_ChannelGetData(h, buf.data(), 30000);
        ASSERT_EQ(n, 30000u);
        out.append(buf.constData(), 30000);
    }
    EXPECT_TRUE(out.left(reference.size()) == reference);
    EXPECT_TRUE(out.mid(reference.size(), reference.size()) == reference);
    // The position counts from the latest restart: 360000 less two passes of 176400 leaves 7200.
    // The length stays that of one pass.
    EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), QWORD(out.size() - 2 * reference.size()));
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), QWORD(reference.size()));
    BASS_StreamFree(h);
}

TEST_F(ChannelTest, SetPositionMovesToTheExactByte)
{
    const QString flac = dir.filePath("tone.flac");
    ASSERT_TRUE(testutil::run("ffmpeg", {"-v", "error", "-i", wav, flac}) == 0);
    for (const QString& file : {wav, flac}) {
        SCOPED_TRACE(file.toStdString());
        const HSTREAM h = openStream(file);
        ASSERT_NE(h, 0u);
        // The jumps go backwards as well as forwards. The last one is not on a frame border and is
        // rounded down: 150001 / 4 * 4 is 150000.
        for (QWORD pos : {QWORD(100000), QWORD(4), QWORD(0), QWORD(150001)}) {
            ASSERT_TRUE(BASS_ChannelSetPosition(h, pos, BASS_POS_BYTE));
            const QWORD at = pos / 4 * 4;
            EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), at);
            QByteArray buf(8000, '\0');
            ASSERT_EQ(BASS_ChannelGetData(h, buf.data(), 8000), 8000u);
            EXPECT_TRUE(buf == reference.mid(static_cast<int>(at), 8000)) << pos;
        }
        // A target of three times the length is refused, not moved to the end.
        EXPECT_FALSE(BASS_ChannelSetPosition(h, QWORD(reference.size()) * 3, BASS_POS_BYTE));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_POSITION);
        BASS_StreamFree(h);
    }
}

TEST_F(ChannelTest, InfoAttributesAndSeconds)
{
    const HSTREAM h = openStream(wav);
    ASSERT_NE(h, 0u);
    BASS_CHANNELINFO info;
    ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_EQ(info.chans, 2u);
    EXPECT_EQ(info.flags & BASS_STREAM_DECODE, BASS_STREAM_DECODE);
    EXPECT_EQ(info.ctype, BASS_CTYPE_STREAM);
    EXPECT_EQ(info.origres, 16u);
    EXPECT_EQ(info.plugin, 0u);
    // The conversion is plain arithmetic on the format, 176400 bytes a second, and is not limited
    // to the one second the file lasts.
    EXPECT_DOUBLE_EQ(BASS_ChannelBytes2Seconds(h, 44100 * 4 * 3), 3.0);
    float value = 0;
    EXPECT_FALSE(BASS_ChannelGetAttribute(h, 999, &value));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ILLTYPE);
    // A decoding channel is not played.
    EXPECT_FALSE(BASS_ChannelPlay(h, FALSE));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DECODE);
    BASS_StreamFree(h);
}

TEST(EngineConfig, StoresTheTwoOptions)
{
    EXPECT_TRUE(BASS_SetConfig(BASS_CONFIG_FLOATDSP, 0));
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_FLOATDSP), 0u);
    EXPECT_TRUE(BASS_SetConfig(BASS_CONFIG_WMA_BASSFILE, 1));
    EXPECT_EQ(BASS_GetConfig(BASS_CONFIG_WMA_BASSFILE), 1u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_OK);
    EXPECT_FALSE(BASS_SetConfig(12345, 1));
    EXPECT_GT(BASS_ErrorGetCode(), 0);
    EXPECT_EQ(BASS_GetConfig(12345), DWORD(-1));
}

// Copies all it is given and reports success each time. It counts the calls to finish instead of
// setting a flag, so a second call would be noticed.
class RecordingSink : public sw::engine::PcmSink {
public:
    bool write(const void* data, std::size_t bytes) override
    {
        received.append(static_cast<const char*>(data), static_cast<qsizetype>(bytes));
        return true;
    }
    bool finish() override
    {
        ++finished;
        return true;
    }
    QByteArray received;
    int finished = 0;
};

TEST_F(ChannelTest, AttachedSinkGetsEveryByteReadAndIsFinishedOnFree)
{
    const HSTREAM h = openStream(wav);
    ASSERT_NE(h, 0u);
    QByteArray head(1000, '\0');
    ASSERT_EQ(BASS_ChannelGetData(h, head.data(), 1000), 1000u); // before the sink: not sent
    // Shared ownership keeps the sink alive after the stream is freed, so its contents and count
    // can still be read.
    auto sink = std::make_shared<RecordingSink>();
    ASSERT_TRUE(sw::engine::attachSink(h, sink));
    const QByteArray rest = decodeAll(h, 7777);
    EXPECT_TRUE(sink->received == rest);
    EXPECT_TRUE(head + rest == reference);
    EXPECT_EQ(sink->finished, 0);
    BASS_StreamFree(h);
    // Reaching the end of the data does not finish the sink; freeing the channel does, once.
    EXPECT_EQ(sink->finished, 1);
    EXPECT_FALSE(sw::engine::attachSink(h, sink));
    EXPECT_EQ(sw::engine::detachSink(h), nullptr);

    const HSTREAM h2 = openStream(wav);
    auto first = std::make_shared<RecordingSink>();
    sw::engine::attachSink(h2, first);
    EXPECT_EQ(sw::engine::detachSink(h2), first);
    BASS_StreamFree(h2);
    EXPECT_EQ(first->finished, 0); // detached sinks belong to the caller
}

} // namespace

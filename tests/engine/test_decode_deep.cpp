// Deep decoding (BASS_SW_SAMPLE_32BIT): a source of more than 16 bits comes as 32-bit samples
// with every one of its bits; every other source, and every stream opened without the flag,
// comes as the same 16-bit PCM as always.
#include "EngineTestUtil.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DeepDecodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        BASS_Init(0, 44100, 0, nullptr, nullptr);
        enginetest::loadAllPlugins();
    }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QByteArray ffmpegS32(const QString& path)
    {
        QByteArray pcm;
        testutil::run("ffmpeg", {"-v", "error", "-i", path, "-f", "s32le", "-"}, &pcm);
        return pcm;
    }

    QTemporaryDir dir;
};

TEST_F(DeepDecodeTest, DeepSourcesKeepEveryBitOnlyWhenAsked)
{
    struct Case {
        const char* name;
        QStringList codec;
        bool deep;
    };
    const Case cases[] = {
        {"s24.wav", {"-c:a", "pcm_s24le"}, true},
        {"s24.flac", {"-sample_fmt", "s32", "-bits_per_raw_sample", "24"}, true},
        {"f32.wav", {"-c:a", "pcm_f32le"}, true},
        {"s16.flac", {"-sample_fmt", "s16"}, false},
        {"lossy.mp3", {"-c:a", "libmp3lame"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(testutil::makeAudio(path, "anoisesrc=d=0.5:r=48000:a=0.5", QStringList{"-ac", "2"} + c.codec));

        const HSTREAM plain = enginetest::openStream(path);
        ASSERT_NE(plain, 0u);
        BASS_CHANNELINFO info;
        ASSERT_TRUE(BASS_ChannelGetInfo(plain, &info));
        EXPECT_EQ(info.flags & BASS_SW_SAMPLE_32BIT, 0u);
        const QByteArray pcm16 = enginetest::decodeAll(plain);
        BASS_StreamFree(plain);

        const HSTREAM deep = enginetest::openStream(path, BASS_STREAM_DECODE | BASS_SW_SAMPLE_32BIT);
        ASSERT_NE(deep, 0u);
        ASSERT_TRUE(BASS_ChannelGetInfo(deep, &info));
        EXPECT_EQ((info.flags & BASS_SW_SAMPLE_32BIT) != 0, c.deep);
        const QByteArray pcm = enginetest::decodeAll(deep);
        const double seconds = BASS_ChannelBytes2Seconds(deep, BASS_ChannelGetLength(deep, BASS_POS_BYTE));
        BASS_StreamFree(deep);
        EXPECT_NEAR(seconds, 0.5, 0.03);

        if (!c.deep) {
            EXPECT_TRUE(pcm == pcm16);  // the flag changes nothing for a 16-bit or lossy source
            continue;
        }
        ASSERT_EQ(pcm.size(), pcm16.size() * 2);
        if (c.codec.contains("pcm_f32le"))
            continue;  // float is rounded to each width on its own
        EXPECT_TRUE(pcm == ffmpegS32(path)) << "24-bit samples differ";
        // Without the flag the same samples come cut to their top 16 bits, as before.
        bool top = true;
        for (qsizetype i = 0; i + 3 < pcm.size() && top; i += 4)
            top = pcm[i + 2] == pcm16[i / 2] && pcm[i + 3] == pcm16[i / 2 + 1];
        EXPECT_TRUE(top);
    }
}

} // namespace

// Tracker modules load through BASS_MusicLoad (libopenmpt) and never as streams.
#include "EngineTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// A 4-channel ProTracker module: one sample (a looped square wave), one pattern of 64 rows.
// Row 0 sets speed 1 and starts a note, so the song lasts 64 ticks of 20 ms = 1.28 s.
// With `jumpBack`, the last row jumps to order 0 again, so the song never ends by itself.
QByteArray makeMod(bool jumpBack)
{
    QByteArray mod;
    mod += QByteArray("test module").leftJustified(20, '\0');
    const int sampleWords = 32;
    for (int s = 0; s < 31; ++s) {
        QByteArray h = QByteArray(s == 0 ? "square" : "").leftJustified(22, '\0');
        const int words = s == 0 ? sampleWords : 0;
        h += char(words >> 8);
        h += char(words & 0xff);
        h += char(0);                 // finetune
        h += char(s == 0 ? 64 : 0);   // volume
        h += char(0);
        h += char(0);                 // repeat start
        h += char(0);
        h += char(s == 0 ? sampleWords : 1); // repeat length
        mod += h;
    }
    mod += char(1);   // song length
    mod += char(127);
    mod += QByteArray(128, '\0'); // order table: pattern 0
    mod += "M.K.";
    QByteArray pattern(64 * 4 * 4, '\0');
    auto cell = [&](int row, int chan) { return pattern.data() + (row * 4 + chan) * 4; };
    const int period = 428;
    char* c = cell(0, 0);
    c[0] = char((1 & 0xf0) | (period >> 8));
    c[1] = char(period & 0xff);
    c[2] = char(((1 & 0x0f) << 4) | 0x0f); // sample 1, effect F: speed
    c[3] = char(1);
    if (jumpBack) {
        char* j = cell(63, 1);
        j[2] = 0x0b; // effect B: position jump
        j[3] = 0;
    }
    mod += pattern;
    for (int i = 0; i < sampleWords * 2; ++i)
        mod += char(i < sampleWords ? 100 : -100);
    return mod;
}

class ModuleTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString write(const QString& name, const QByteArray& data)
    {
        const QString p = dir.filePath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(data);
        return p;
    }
};

TEST_F(ModuleTest, ModLoadsAsMusicWithItsLengthAndNotAsStream)
{
    loadAllPlugins();
    const QString path = write("song.mod", makeMod(false));
    EXPECT_EQ(openStream(path), 0u);
    EXPECT_GT(BASS_ErrorGetCode(), 0);
    const HMUSIC h = openMusic(path, BASS_STREAM_DECODE | BASS_MUSIC_RAMP);
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    BASS_CHANNELINFO info;
    ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_EQ(info.chans, 2u);
    EXPECT_EQ(info.ctype, BASS_CTYPE_MUSIC_MOD);
    const QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, length), 1.28, 0.03);
    const QByteArray pcm = decodeAll(h);
    EXPECT_EQ(QWORD(pcm.size()), length);
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), QWORD(pcm.size()));
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    int peak = 0;
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        peak = std::max(peak, std::abs(int(s[i])));
    EXPECT_GT(peak, 1000) << "the note is heard";
    EXPECT_TRUE(BASS_MusicFree(h));
}

TEST_F(ModuleTest, SongThatJumpsBackIsStillBounded)
{
    const QString path = write("loop.mod", makeMod(true));
    const HMUSIC h = openMusic(path, BASS_STREAM_DECODE);
    ASSERT_NE(h, 0u);
    const QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
    EXPECT_GT(length, 0u);
    EXPECT_LE(BASS_ChannelBytes2Seconds(h, length), sw::engine::kMaxSynthSeconds);
    const QByteArray pcm = decodeAll(h);
    EXPECT_EQ(QWORD(pcm.size()), length);
    EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
    BASS_MusicFree(h);
}

TEST_F(ModuleTest, NonModulesDoNotLoadAsMusic)
{
    const QString wav = dir.filePath("a.wav");
    ASSERT_TRUE(testutil::makeAudio(wav, "sine=duration=1"));
    EXPECT_EQ(openMusic(wav), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_EQ(openMusic(dir.filePath("none.mod")), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

} // namespace

// MIDI files open as streams through FluidSynth once the MIDI plug-in name is loaded.
#include "EngineTestUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

QByteArray be32(quint32 v)
{
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

// Format 0, 480 ticks per quarter: 480 ticks at 120 bpm (0.5 s), then 960 ticks at 240 bpm
// (0.5 s): one second in all, a note sounding throughout.
QByteArray makeMidi()
{
    QByteArray track;
    track += QByteArray("\x00\xff\x51\x03\x07\xa1\x20", 7);   // tempo 500000
    track += QByteArray("\x00\xc0\x00", 3);                   // piano
    track += QByteArray("\x00\x90\x3c\x64", 4);               // note on
    track += QByteArray("\x83\x60\xff\x51\x03\x03\xd0\x90", 8); // +480: tempo 250000
    track += QByteArray("\x87\x40\x3c\x00", 4);               // +960: note off (running status)
    track += QByteArray("\x00\xff\x2f\x00", 4);
    QByteArray smf("MThd", 4);
    smf += be32(6);
    smf += QByteArray("\x00\x00\x00\x01\x01\xe0", 6);
    smf += "MTrk";
    smf += be32(static_cast<quint32>(track.size()));
    smf += track;
    return smf;
}

TEST(Midi, OpensAfterThePluginWithTheLengthOfItsEvents)
{
    if (!QFileInfo::exists("/usr/share/sounds/sf2/TimGM6mb.sf2") &&
        !QFileInfo::exists("/usr/share/sounds/sf2/default-GM.sf2"))
        GTEST_SKIP() << "no General MIDI SoundFont installed";
    QTemporaryDir dir;
    const QString path = dir.filePath("tune.mid");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(makeMidi());
    }
    EXPECT_EQ(openStream(path), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    ASSERT_NE(BASS_PluginLoad("bassmidi.dll", 0), 0u);

    const HSTREAM h = openStream(path);
    ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
    BASS_CHANNELINFO info;
    ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_EQ(info.chans, 2u);
    EXPECT_EQ(info.ctype, BASS_CTYPE_STREAM_MIDI);
    EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), QWORD(44100 * 4));
    const QByteArray pcm = decodeAll(h, 20000);
    EXPECT_EQ(pcm.size(), 44100 * 4);
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    int peak = 0;
    for (qsizetype i = 0; i < pcm.size() / 2; ++i)
        peak = std::max(peak, std::abs(int(s[i])));
    EXPECT_GT(peak, 500) << "the note is heard";

    // The loop flag plays it again from the start.
    const HSTREAM looped = openStream(path, BASS_STREAM_DECODE | BASS_SAMPLE_LOOP);
    ASSERT_NE(looped, 0u);
    const QByteArray twice = decodeAll(looped, 17640, 44100 * 4 * 2);
    EXPECT_EQ(twice.size(), 44100 * 4 * 2);
    EXPECT_EQ(BASS_ChannelIsActive(looped), BASS_ACTIVE_PLAYING);
    BASS_StreamFree(looped);
    BASS_StreamFree(h);
}

} // namespace

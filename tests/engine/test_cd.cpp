// CD tracks: "<image>/TrackNN.cda" opens track NN of a cue/bin image made by the test.
#include "EngineTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// Builds a disc image of two tracks with different sound, noise and then a tone, so that opening
// the wrong track shows up as different bytes. The order matters: the first open must fail for
// lack of the CD plug-in, so basscd.dll must not have been loaded earlier in the process. After
// that each track is read whole, then again from a position inside it.
TEST(CdTrack, TracksOfACueImageOpenWithTheirSectors)
{
    QTemporaryDir dir;
    // Two seconds per track: 150 sectors of 2352 bytes each.
    QByteArray first;
    QByteArray second;
    ASSERT_TRUE(testutil::run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "anoisesrc=d=2:r=44100:seed=1", "-ac",
                                         "2", "-f", "s16le", "-"},
                              &first) == 0);
    ASSERT_TRUE(testutil::run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=duration=2", "-ac", "2", "-f",
                                         "s16le", "-"},
                              &second) == 0);
    ASSERT_EQ(first.size(), 150 * 2352);
    ASSERT_EQ(second.size(), 150 * 2352);
    {
        // The inner block closes both files, so their contents are flushed before the first track
        // is opened.
        QFile bin(dir.filePath("disc.bin"));
        ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
        bin.write(first + second);
        QFile cue(dir.filePath("disc.cue"));
        ASSERT_TRUE(cue.open(QIODevice::WriteOnly));
        // Index times are minutes, seconds and frames, with 75 frames a second. 00:02:00 is
        // therefore sector 150, byte 352800, exactly where the second track's data begins.
        cue.write("FILE \"disc.bin\" BINARY\n"
                  "  TRACK 01 AUDIO\n"
                  "    INDEX 01 00:00:00\n"
                  "  TRACK 02 AUDIO\n"
                  "    INDEX 01 00:02:00\n");
    }
    const QString track1 = dir.filePath("disc.cue/Track01.cda");
    // The different letter case checks that the track name is matched without regard to case.
    const QString track2 = dir.filePath("disc.cue/track02.CDA");
    EXPECT_EQ(openStream(track1), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM) << "no CD plug-in loaded yet";
    ASSERT_NE(BASS_PluginLoad("basscd.dll", 0), 0u);

    for (const auto& [path, pcm] : {std::pair{track1, first}, std::pair{track2, second}}) {
        SCOPED_TRACE(path.toStdString());
        const HSTREAM h = openStream(path);
        ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
        BASS_CHANNELINFO info;
        ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
        EXPECT_EQ(info.freq, 44100u);
        EXPECT_EQ(info.chans, 2u);
        EXPECT_EQ(info.ctype, BASS_CTYPE_STREAM_CD);
        EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), QWORD(150 * 2352));
        const QByteArray got = decodeAll(h, 20000);
        EXPECT_TRUE(got == pcm);
        // Byte 23920 lies 400 bytes into sector 10, and 5000 bytes from there end in sector 12, so
        // this read starts inside a sector and crosses two sector borders.
        ASSERT_TRUE(BASS_ChannelSetPosition(h, 2352 * 10 + 400, BASS_POS_BYTE));
        QByteArray buf(5000, '\0');
        ASSERT_EQ(BASS_ChannelGetData(h, buf.data(), 5000), 5000u);
        EXPECT_TRUE(buf == pcm.mid(2352 * 10 + 400, 5000));
        BASS_StreamFree(h);
    }
    EXPECT_EQ(openStream(dir.filePath("disc.cue/Track03.cda")), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
}

TEST(CdTrack, RiffCdaFileNamesItsTrackOnTheFirstDrive)
{
    BASS_PluginLoad("basscd.dll", 0);
    QTemporaryDir dir;
    // Lengths are given because the pieces contain zero bytes. The sizes agree with the 44 bytes
    // built: 0x24 is 36, all after the first 8, and 0x18 is 24, the four version and track bytes
    // plus 20 zeros.
    QByteArray cda("RIFF", 4);
    cda += QByteArray("\x24\x00\x00\x00", 4);
    cda += "CDDAfmt ";
    cda += QByteArray("\x18\x00\x00\x00\x01\x00\x03\x00", 8); // version 1, track 3
    cda += QByteArray(20, '\0');
    ASSERT_EQ(cda.size(), 44);
    const QString path = dir.filePath("Track03.cda");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(cda);
    f.close();
    const HSTREAM h = openStream(path);
    if (h) {
        // A machine with an audio CD in its drive: the track opens.
        BASS_CHANNELINFO info;
        BASS_ChannelGetInfo(h, &info);
        EXPECT_EQ(info.ctype, BASS_CTYPE_STREAM_CD);
        BASS_StreamFree(h);
        return;
    }
    // Recognised as a track file (not "unknown format"), but no drive or disc is here.
    EXPECT_NE(BASS_ErrorGetCode(), BASS_ERROR_FILEFORM);
    EXPECT_GT(BASS_ErrorGetCode(), 0);
}

} // namespace

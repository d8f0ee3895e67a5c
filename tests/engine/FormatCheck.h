#pragma once
// Shared by the format tests: makes a file of each case with ffmpeg and checks its decode.
#include "EngineTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace enginetest {

struct FormatCase {
    const char* name;       // file name made in the temporary folder
    QStringList ffmpegArgs; // ffmpeg output options
    int rate;
    int chans;
    bool lossless;          // decoded PCM must equal the source PCM bit for bit
    bool video;
};

// Source signal: two seconds of noise (lossless cases) or a tone (lossy ones), 16-bit.
inline const char* kNoise = "anoisesrc=d=2:c=pink:r=%1:a=0.3:seed=7";
inline const char* kTone = "sine=frequency=440:duration=2:sample_rate=%1";

class FormatFixture : public ::testing::Test {
public:
    static void SetUpTestSuite() { loadAllPlugins(); }
    QTemporaryDir dir;

    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Source PCM (s16le) as ffmpeg generates it for the given lavfi source.
    QByteArray sourcePcm(const QString& lavfi, int chans)
    {
        QByteArray out;
        testutil::run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", lavfi, "-ac", QString::number(chans), "-f",
                                 "s16le", "-"},
                      &out);
        return out;
    }

    bool make(const FormatCase& c, const QString& lavfi)
    {
        const QString out = path(c.name);
        QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", lavfi};
        if (c.video)
            args << "-f" << "lavfi" << "-i" << "testsrc=size=64x48:rate=25:d=2";
        // 16-bit in the file, so a lossless decode can match the 16-bit source exactly.
        args << "-ac" << QString::number(c.chans) << "-af" << "aformat=sample_fmts=s16|s16p" << c.ffmpegArgs << out;
        return testutil::run("ffmpeg", args) == 0 && QFile::exists(out);
    }
};


inline void checkCases(FormatFixture& f, const QList<FormatCase>& cases)
{
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString lavfi = QString::fromLatin1(c.lossless ? kNoise : kTone).arg(c.rate);
        ASSERT_TRUE(f.make(c, lavfi)) << "could not make the fixture";
        const HSTREAM h = openStream(f.path(c.name));
        ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
        BASS_CHANNELINFO info;
        ASSERT_TRUE(BASS_ChannelGetInfo(h, &info));
        const int chans = static_cast<int>(info.chans);
        EXPECT_EQ(static_cast<int>(info.freq), c.rate);
        EXPECT_EQ(chans, c.chans);
        float freq = 0;
        ASSERT_TRUE(BASS_ChannelGetAttribute(h, BASS_ATTRIB_FREQ, &freq));
        EXPECT_EQ(static_cast<int>(freq), c.rate);
        const QWORD lengthAtOpen = BASS_ChannelGetLength(h, BASS_POS_BYTE);
        const QByteArray pcm = decodeAll(h);
        const qint64 bytesPerSecond = static_cast<qint64>(c.rate) * c.chans * 2;
        // About two seconds of sound, and the position is what was read.
        EXPECT_NEAR(double(pcm.size()) / bytesPerSecond, 2.0, 0.15);
        EXPECT_EQ(BASS_ChannelGetPosition(h, BASS_POS_BYTE), QWORD(pcm.size()));
        EXPECT_EQ(BASS_ChannelGetLength(h, BASS_POS_BYTE), QWORD(pcm.size()));
        EXPECT_NEAR(double(lengthAtOpen), double(pcm.size()), 0.05 * bytesPerSecond * 2);
        EXPECT_NEAR(BASS_ChannelBytes2Seconds(h, pcm.size()), double(pcm.size()) / bytesPerSecond, 1e-9);
        const QByteArray reference = testutil::decodeWithFfmpeg(f.path(c.name), {"-vn"});
        if (c.lossless) {
            EXPECT_EQ(lengthAtOpen, QWORD(pcm.size())) << "lossless length must be exact at open";
            const QByteArray source = f.sourcePcm(lavfi, c.chans);
            ASSERT_EQ(pcm.size(), source.size());
            EXPECT_TRUE(pcm == source) << "lossless decode differs from the source";
        } else {
            // Lossy: the same decoder as ffmpeg's, so the PCM matches its decode closely.
            EXPECT_NEAR(double(pcm.size()), double(reference.size()), 0.03 * bytesPerSecond);
            EXPECT_LE(maxSampleDiff(pcm.mid(0, std::min(pcm.size(), reference.size()) - 4096),
                                    reference),
                      64);
        }
        // After the end: nothing more, with the "ended" code.
        char one[4];
        EXPECT_EQ(BASS_ChannelGetData(h, one, sizeof one), DWORD(-1));
        EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
        EXPECT_TRUE(BASS_StreamFree(h));
    }
}


} // namespace enginetest

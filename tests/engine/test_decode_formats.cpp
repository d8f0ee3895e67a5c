// Decodes one real file of each supported audio format, made at run time by the standard
// encoders, and checks format, length and that the PCM is the signal that went in.
#include "FormatCheck.h"

#include <QDir>

using namespace enginetest;

namespace {

using DecodeFormats = FormatFixture;

// Each row holds a file name, the ffmpeg arguments that make it, the sample rate, the channel
// count and two flags. In these tables the first flag is true for the lossless codecs and the
// second for the rows that also name a video codec.
TEST_F(DecodeFormats, EachFormatDecodesToTheSignalThatWentIn)
{
    checkCases(*this, {
        {"pcm.wav", {"-c:a", "pcm_s16le"}, 44100, 2, true, false},
        {"pcm.aif", {"-c:a", "pcm_s16be"}, 22050, 1, true, false},
        {"lossless.flac", {"-c:a", "flac"}, 48000, 2, true, false},
        {"lossless.alac", {"-c:a", "alac", "-f", "mp4"}, 44100, 2, true, false},
        {"lossless.tta", {"-c:a", "tta"}, 44100, 2, true, false},
        {"lossless.wv", {"-c:a", "wavpack"}, 44100, 2, true, false},
        {"layer2.mp2", {"-c:a", "mp2", "-b:a", "192k"}, 44100, 2, false, false},
        {"layer3.mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}, 44100, 2, false, false},
        {"vorbis.ogg", {"-c:a", "libvorbis"}, 44100, 2, false, false},
        {"wma2.wma", {"-c:a", "wmav2", "-b:a", "128k"}, 44100, 2, false, false},
        {"aac.m4a", {"-c:a", "aac"}, 44100, 2, false, false},
        {"aac.mp4", {"-c:a", "aac", "-vn"}, 44100, 2, false, false},
        {"adts.aac", {"-c:a", "aac"}, 44100, 2, false, false},
        {"dolby.ac3", {"-c:a", "ac3"}, 48000, 2, false, false},
        {"speex.spx", {"-c:a", "libspeex"}, 16000, 1, false, false},
        {"cri.adx", {"-c:a", "adpcm_adx"}, 44100, 2, false, false},
    });
}

// The types a music library holds beyond the classic list, each made by ffmpeg under its own
// extension; Opus needs its plug-in name loaded first.
TEST_F(DecodeFormats, LaterLibraryTypesDecode)
{
    // Two rows depend on this, opus.opus and web.webm. It is an EXPECT, so the other types are
    // still tested when the plug-in fails to load.
    EXPECT_NE(BASS_PluginLoad("bassopus.dll", 0), 0u);
    // Several rows use -f because the container is chosen apart from the extension, such as FLAC
    // inside Ogg, whose file name also tests spaces. The A-law AIFF counts as lossy although it is
    // a PCM codec, and -strict -2 lets ffmpeg use its experimental DTS encoder.
    checkCases(*this, {
        {"audiobook.m4b", {"-c:a", "aac", "-f", "mp4"}, 44100, 2, false, false},
        {"opus.opus", {"-c:a", "libopus", "-b:a", "96k"}, 48000, 2, false, false},
        {"flac in ogg.oga", {"-c:a", "flac", "-f", "ogg"}, 44100, 2, true, false},
        {"wavpack.wv", {"-c:a", "wavpack"}, 44100, 1, true, false},
        {"apple.aiff", {"-c:a", "pcm_s16be"}, 44100, 2, true, false},
        {"apple.aifc", {"-c:a", "pcm_alaw", "-f", "aiff"}, 8000, 1, false, false},
        {"matroska.mka", {"-c:a", "flac"}, 44100, 2, true, false},
        {"matroska.mkv", {"-c:a", "libvorbis", "-c:v", "mpeg4"}, 44100, 2, false, true},
        {"web.webm", {"-c:a", "libopus", "-c:v", "libvpx"}, 48000, 2, false, true},
        {"flash.flv", {"-c:a", "libmp3lame", "-c:v", "flv"}, 44100, 2, false, true},
        {"phone.3gp", {"-c:a", "aac", "-c:v", "mpeg4"}, 44100, 1, false, true},
        {"broadcast.ts", {"-c:a", "mp2", "-f", "mpegts"}, 48000, 2, false, false},
        {"camcorder.m2ts", {"-c:a", "ac3", "-f", "mpegts"}, 48000, 2, false, false},
        {"dvd.vob", {"-c:a", "ac3", "-c:v", "mpeg2video", "-f", "vob"}, 48000, 2, false, true},
        {"sony.w64", {"-c:a", "pcm_s16le"}, 44100, 2, true, false},
        {"apple.caf", {"-c:a", "pcm_s16le"}, 44100, 2, true, false},
        {"sun.au", {"-c:a", "pcm_s16be"}, 22050, 1, true, false},
        {"cinema.dts", {"-c:a", "dca", "-strict", "-2"}, 48000, 2, false, false},
    });
}

// Shows the gap in the test report as a skipped test, so that these formats are not taken for
// tested ones.
TEST_F(DecodeFormats, FormatsWithoutAnEncoderHereAreSkipped)
{
    // FFmpeg decodes Monkey's Audio, Musepack and MPEG layer 1 but cannot write them, and no
    // command-line encoder for them is installed here.
    GTEST_SKIP() << "no encoder for .ape, .mpc or .mp1 on this system";
}

TEST_F(DecodeFormats, MultichannelDownmixesToStereoOnRequest)
{
    const QString file = path("six.flac");
    // The pan filter copies the one tone into all six channels, so any mix of them should still
    // contain it.
    ASSERT_TRUE(testutil::makeAudio(file, "sine=frequency=300:duration=1:sample_rate=44100",
                                    {"-af", "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0"}));
    const HSTREAM all = openStream(file);
    ASSERT_NE(all, 0u);
    BASS_CHANNELINFO info;
    BASS_ChannelGetInfo(all, &info);
    EXPECT_EQ(info.chans, 6u);
    const QByteArray six = decodeAll(all);
    BASS_StreamFree(all);
    const HSTREAM two = openStream(file, BASS_STREAM_DECODE | BASS_SW_DOWNMIX_STEREO);
    ASSERT_NE(two, 0u);
    BASS_ChannelGetInfo(two, &info);
    EXPECT_EQ(info.chans, 2u);
    const QByteArray stereo = decodeAll(two);
    // Two channels out of six leave a third of the bytes: one second is 529200 bytes with six
    // channels and 176400 with two. The reported length must follow the mixed format, not that of
    // the file.
    EXPECT_EQ(stereo.size(), six.size() / 3);
    EXPECT_EQ(BASS_ChannelGetLength(two, BASS_POS_BYTE), QWORD(stereo.size()));
    // The downmix still carries the tone.
    const auto* s = reinterpret_cast<const qint16*>(stereo.constData());
    // The loop goes over the samples of both channels. They are widened to int before abs, so that
    // -32768 has a positive counterpart.
    int peak = 0;
    for (qsizetype i = 0; i < stereo.size() / 2; ++i)
        peak = std::max(peak, std::abs(int(s[i])));
    // 3000 is about 9 percent of full scale, enough to catch a mix that is silent or nearly
    // cancelled out.
    EXPECT_GT(peak, 3000);
    BASS_StreamFree(two);
}

TEST_F(DecodeFormats, RealFilesFromOtherProgramsDecode)
{
    const QDir real(testutil::realAudioDir());
    // Only the WAV is looked for, since it is also the reference. Once it is there, a missing file
    // from the list below is a failure, not a skip.
    if (!real.exists("strawberry.wav"))
        GTEST_SKIP() << "real audio folder not found";
    const QByteArray wavPcm = testutil::decodeWithFfmpeg(real.filePath("strawberry.wav"));
    struct RealCase {
        const char* name;
        int rate;
        bool sameAsWav; // the lossless ones hold the very same samples as the WAV
    };
    // The .oga file is expected to match the WAV byte for byte, while the .ogg is lossy and is
    // checked for format and duration only. Speex has a rate of its own, 16000.
    for (const RealCase& c : {RealCase{"strawberry.wav", 22050, true}, RealCase{"strawberry.aif", 22050, true},
                              RealCase{"strawberry.flac", 22050, true}, RealCase{"strawberry.oga", 22050, true},
                              RealCase{"strawberry.wv", 22050, true}, RealCase{"strawberry.mp3", 22050, false},
                              RealCase{"strawberry.ogg", 22050, false}, RealCase{"strawberry.m4a", 22050, false},
                              RealCase{"strawberry.mp4", 22050, false}, RealCase{"strawberry.asf", 22050, false},
                              RealCase{"strawberry.spx", 16000, false}}) {
        SCOPED_TRACE(c.name);
        const HSTREAM h = openStream(real.filePath(QString::fromLatin1(c.name)));
        ASSERT_NE(h, 0u) << "error " << BASS_ErrorGetCode();
        BASS_CHANNELINFO info;
        BASS_ChannelGetInfo(h, &info);
        EXPECT_EQ(int(info.freq), c.rate);
        EXPECT_EQ(info.chans, 1u);
        const QWORD length = BASS_ChannelGetLength(h, BASS_POS_BYTE);
        const double seconds = BASS_ChannelBytes2Seconds(h, length);
        EXPECT_NEAR(seconds, 1.65, 0.1);
        const QByteArray pcm = decodeAll(h);
        // Mono 16-bit sound takes rate * 2 bytes a second, so 1.65 seconds is 72765 bytes at 22050
        // Hz and 52800 at 16000 Hz. Lossy formats may add or drop a little at the ends, hence the
        // tolerance.
        EXPECT_NEAR(double(pcm.size()) / (c.rate * 2), 1.65, 0.1);
        // The length is asked for again after decoding, because it must cover all the bytes that
        // were really delivered, even if the first answer was an estimate.
        EXPECT_GE(BASS_ChannelGetLength(h, BASS_POS_BYTE), QWORD(pcm.size()));
        if (c.sameAsWav) {
            EXPECT_TRUE(pcm == wavPcm);
        }
        BASS_StreamFree(h);
    }
    // Opus opens once its plug-in name is loaded.
    EXPECT_NE(BASS_PluginLoad("bassopus.dll", 0), 0u);
    const HSTREAM opus = openStream(real.filePath("strawberry.opus"));
    ASSERT_NE(opus, 0u);
    // The stream itself converts the bytes to seconds, so the test need not know its rate or
    // channel count; the handle must stay open until then.
    EXPECT_NEAR(BASS_ChannelBytes2Seconds(opus, decodeAll(opus).size()), 1.65, 0.1);
    BASS_StreamFree(opus);
}

} // namespace

// Inputs that cannot be decoded: each open fails with handle 0 and an error code, without a
// crash or a hang. The same file is also built with AddressSanitizer (see CMakeLists.txt).
#include "EngineTestUtil.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// Each test gets a temporary folder of its own, while the plug-ins are loaded once for the whole
// suite. Bytes built in memory become files in that folder; the decoding tests open them by path
// and look at the handle, the error code or the decoded PCM.
class BadInput : public ::testing::Test {
protected:
    static void SetUpTestSuite() { loadAllPlugins(); }
    QTemporaryDir dir;

    // The file is flushed and closed when f goes out of scope, so the data is complete before the
    // caller gets the path. That lets the case table call this inline.
    QString write(const QString& name, const QByteArray& data)
    {
        const QString p = dir.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
        return p;
    }

    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    QByteArray randomBytes(int n, quint32 seed)
    {
        QRandomGenerator gen(seed);
        QByteArray b(n, '\0');
        for (char& c : b)
            c = static_cast<char>(gen.bounded(256));
        return b;
    }

    // Returns an empty array when the encoder fails, so callers have to check the result before
    // cutting pieces from it.
    QByteArray realFile(const QString& ext, const QStringList& args)
    {
        const QString p = dir.filePath("whole." + ext);
        if (!testutil::makeAudio(p, "sine=frequency=440:duration=2:sample_rate=44100", args))
            return {};
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};

TEST_F(BadInput, EachBadFileFailsWithAnErrorCode)
{
    const QByteArray flac = realFile("flac", {});
    const QByteArray mp3 = realFile("mp3", {"-c:a", "libmp3lame"});
    // Without these checks a failed encode would turn the truncated cases into more empty files,
    // and they would pass without testing a cut header.
    ASSERT_FALSE(flac.isEmpty());
    ASSERT_FALSE(mp3.isEmpty());
    QByteArray text;
    for (int i = 0; i < 200; ++i)
        text += "This is a plain text file, not an MP3 at all. Line " + QByteArray::number(i) + "\n";
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.mp3"));

    struct Case {
        QString path;
        QList<int> codes; // any of these is right
    };
    // The files are written while this list is built; missing.mp3 and nodisc.cue are left out on
    // purpose. The RIFF header passes its length, 16, because a plain literal would end at the
    // first zero byte, after 5 bytes. The playlist and concat texts name another file and must be
    // refused as a format, not followed.
    const QList<Case> cases{
        {write("empty.mp3", {}), {BASS_ERROR_FILEFORM}},
        {write("empty.wav", {}), {BASS_ERROR_FILEFORM}},
        {write("truncated.flac", flac.left(30)), {BASS_ERROR_FILEFORM}},
        {write("truncated.mp3", mp3.left(200)), {BASS_ERROR_FILEFORM}},
        {write("random.mp3", randomBytes(200000, 1)), {BASS_ERROR_FILEFORM}},
        {write("random.wma", randomBytes(100000, 2)), {BASS_ERROR_FILEFORM}},
        {write("random.flac", randomBytes(100000, 3)), {BASS_ERROR_FILEFORM}},
        {write("random.m4a", randomBytes(100000, 4)), {BASS_ERROR_FILEFORM}},
        {write("random.mid", "MThd" + randomBytes(5000, 5)), {BASS_ERROR_FILEFORM}},
        {write("text.mp3", text), {BASS_ERROR_FILEFORM}},
        {write("text.ogg", text), {BASS_ERROR_FILEFORM}},
        {write("header-only.wav", QByteArray("RIFF\x24\x00\x00\x00WAVEfmt ", 16)), {BASS_ERROR_FILEFORM}},
        {write("playlist.mp3", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\nfile:/etc/passwd\n"),
         {BASS_ERROR_FILEFORM}},
        {write("concat.mp3", "ffconcat version 1.0\nfile '/etc/passwd'\n"), {BASS_ERROR_FILEFORM}},
        {dir.filePath("missing.mp3"), {BASS_ERROR_FILEOPEN}},
        {dir.filePath("folder.mp3"), {BASS_ERROR_FILEOPEN}},
        {write("bad.cda", "not a cd track"), {BASS_ERROR_FILEFORM, BASS_ERROR_FILEOPEN}},
        {dir.filePath("nodisc.cue/Track01.cda"), {BASS_ERROR_FILEOPEN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const HSTREAM h = openStream(c.path);
        EXPECT_EQ(h, 0u);
        EXPECT_TRUE(c.codes.contains(BASS_ErrorGetCode())) << "code " << BASS_ErrorGetCode();
        if (h)
            BASS_StreamFree(h);
        // The same path goes through the module opener too. Here only a positive code is required,
        // which rules out both BASS_OK and the unknown error, -1.
        const HMUSIC m = openMusic(c.path);
        EXPECT_EQ(m, 0u);
        EXPECT_GT(BASS_ErrorGetCode(), 0);
        if (m)
            BASS_MusicFree(m);
    }
}

TEST_F(BadInput, FileCutOffInTheMiddleDecodesWhatIsThereAndEnds)
{
    const QByteArray mp3 = realFile("mp3", {"-c:a", "libmp3lame"});
    const QByteArray wav = realFile("wav", {});
    for (const auto& [name, data] : {std::pair{QString("half.mp3"), mp3.left(mp3.size() / 2)},
                                     std::pair{QString("half.wav"), wav.left(wav.size() / 2 + 1)}}) {
        SCOPED_TRACE(name.toStdString());
        const HSTREAM h = openStream(write(name, data));
        ASSERT_NE(h, 0u);
        const QByteArray pcm = decodeAll(h);
        // One second of the two-second mono tone.
        EXPECT_GT(pcm.size(), 44100 * 2 * 8 / 10);
        // One second of mono 16-bit sound is 88200 bytes, so the accepted sizes lie between 70560
        // and 105840; the cut need not fall exactly on one second.
        EXPECT_LT(pcm.size(), 44100 * 2 * 12 / 10);
        EXPECT_EQ(pcm.size() % 2, 0);
        EXPECT_EQ(BASS_ChannelIsActive(h), BASS_ACTIVE_STOPPED);
        // The length never stays below what was decoded, so a percentage cannot pass 100.
        EXPECT_GE(BASS_ChannelGetLength(h, BASS_POS_BYTE), QWORD(pcm.size()));
        BASS_StreamFree(h);
    }
}

TEST_F(BadInput, NullAndMemoryArgumentsAreRefused)
{
    EXPECT_EQ(BASS_StreamCreateFile(FALSE, nullptr, 0, 0, 0), 0u);
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_FILEOPEN);
    EXPECT_EQ(BASS_StreamCreateFile(TRUE, "abc", 0, 3, 0), 0u);
    EXPECT_GT(BASS_ErrorGetCode(), 0);
}

} // namespace

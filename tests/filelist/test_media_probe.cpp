// Probing: the playing-time and size texts, the engine calls behind them, the Windows Media offer.
#include "engine/EngineWrappers.h"
#include "filelist/MediaProbe.h"
#include "filelist/WmaOffer.h"
#include "FilelistTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <gtest/gtest.h>

using namespace sw::filelist;

// Pins down the texts shown for a file's playing time and size, first through the pure formatting
// functions and then through real probes of files written to a temporary folder. The ProbeFormat
// tests need no engine. The ProbeEngine tests share a fixture that starts the engine once and
// swaps the Windows Media support check and offer for recorders, so a test can see whether a
// failed probe consulted them. The later tests guard against leaked descriptors, odd file names,
// lengths past 32 bits and containers that misstate their length.
TEST(ProbeFormat, DurationRoundsHalfToEvenWithoutAnHoursField)
{
    // Ties go to the even second: 0.5 gives 0, 1.5 gives 2, and both 59.5 and 60.5 give 60, shown
    // as 01:00. Rounding happens before the split into minutes, so 5999.5 becomes 6000 and shows
    // 100:00, not 99:60.
    const struct { double seconds; const char* text; } cases[] = {
        {0.0, "00:00"},     {0.3, "00:00"},     {0.5, "00:00"},    {1.5, "00:02"},
        {4.0, "00:04"},     {59.4, "00:59"},    {59.5, "01:00"},   {60.5, "01:00"},
        {61.5, "01:02"},    {187.4, "03:07"},   {4500.0, "75:00"}, {7500.0, "125:00"},
        {7530.2, "125:30"}, {25000.0, "416:40"}, {6039.5, "100:40"}, {5999.5, "100:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDuration(c.seconds), QString(c.text)) << c.seconds;
    // A negative or NaN length gives an empty text rather than a made-up time.
    EXPECT_EQ(formatDuration(-1.0), QString());
    EXPECT_EQ(formatDuration(std::numeric_limits<double>::quiet_NaN()), QString());
}

TEST(ProbeFormat, SizeTable)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The unit is chosen before rounding, so 1048575 stays in KB and shows 1024 KB. Two decimals
    // at most, trailing zeros dropped: 1126 / 1024 = 1.0996 shows 1.1, and the exact tie 1.125
    // goes to the even 1.12. GB is the largest unit.
    const struct { qint64 bytes; const char* text; } cases[] = {
        {0, "0 Bytes"},           {1, "1 Bytes"},          {1023, "1023 Bytes"},
        {1024, "1 KB"},           {1152, "1.12 KB"},       {1536, "1.5 KB"},
        {1126, "1.1 KB"},         {10240, "10 KB"},        {1048575, "1024 KB"},
        {1048576, "1 MB"},        {5000000, "4.77 MB"},    {1073741823, "1024 MB"},
        {1073741824, "1 GB"},     {3221225472LL, "3 GB"},  {1099511627776LL, "1024 GB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileSize(c.bytes, english), QString(c.text)) << c.bytes;

    // The locale changes the decimal sign only; no thousands separator may appear, so it is 1024
    // GB and not 1.024 GB.
    const QLocale german(QLocale::German, QLocale::Germany);
    EXPECT_EQ(FormatFileSize(1536, german), QString("1,5 KB"));
    EXPECT_EQ(FormatFileSize(5000000, german), QString("4,77 MB"));
    EXPECT_EQ(FormatFileSize(1023, german), QString("1023 Bytes"));
    EXPECT_EQ(FormatFileSize(1099511627776LL, german), QString("1024 GB"));
    for (const auto& c : cases)
        EXPECT_LE(FormatFileSize(c.bytes, german).size(), 15);
}

TEST(ProbeFormat, WindowsMediaPaths)
{
    for (const char* p : {"/a.wma", "/a.WMA", "/a.asf", "/a.wmv", "/x/Song.WmV"})
        EXPECT_TRUE(isWindowsMediaPath(p)) << p;
    // The extension must match as a whole: a shorter or longer one fails, and so does a name too
    // short to hold one.
    for (const char* p : {"/a.mp3", "/a.wm", "/a.wmax", "ma"})
        EXPECT_FALSE(isWindowsMediaPath(p)) << p;
}

class ProbeEngine : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sw::engine::InitEngineForProbing(); }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        offers.clear();
        // Both lambdas capture this and read the fields when called, so a test can change
        // supported halfway without installing them again.
        setWmaSupportCheck([this] { ++checks; return supported; });
        setWmaOfferHook([this](const QString& p) { offers << p; });
    }
    void TearDown() override
    {
        // The hooks outlive the fixture object, which is new for each test; left in place they
        // would point at a destroyed one.
        setWmaSupportCheck({});
        setWmaOfferHook({});
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    QStringList offers;
    int checks = 0;
    bool supported = false;
};

TEST_F(ProbeEngine, PlayingTimesOfRealFiles)
{
    const struct { double seconds; const char* text; } cases[] = {
        {59.5, "01:00"}, {60.5, "01:00"}, {187.4, "03:07"}, {4.0, "00:04"}, {0.3, "00:00"},
    };
    for (const auto& c : cases) {
        const QString wav = path(QString("len_%1.wav").arg(c.seconds));
        ASSERT_TRUE(fltest::makeWav(wav, c.seconds));
        EXPECT_EQ(GetFileDuration(wav, "Error"), QString(c.text)) << c.seconds;
    }
    // A file that opens must not reach the support check at all.
    EXPECT_EQ(checks, 0);
    EXPECT_TRUE(offers.isEmpty());
}

TEST_F(ProbeEngine, RealFilesOfSeveralFormatsAgreeWithFfprobe)
{
    const QDir real(testutil::realAudioDir());
    for (const char* name : {"strawberry.mp3", "strawberry.ogg", "strawberry.flac",
                             "strawberry.wav", "strawberry.spx", "strawberry.asf"}) {
        const QString file = real.filePath(name);
        if (!QFileInfo::exists(file))
            continue;
        const double expected = testutil::probe(file, "format=duration").toDouble();
        const QString text = GetFileDuration(file, "Error");
        // Must come before the split, since the error text has no minutes and seconds to parse.
        ASSERT_NE(text, QString("Error")) << name;
        const QStringList parts = text.split(':');
        ASSERT_EQ(parts.size(), 2) << name;
        const int seconds = parts[0].toInt() * 60 + parts[1].toInt();
        // The text holds whole seconds, so rounding alone can shift it by half a second from the
        // exact figure.
        EXPECT_NEAR(seconds, expected, 1.0) << name << " " << text.toStdString();
    }
}

TEST_F(ProbeEngine, DamagedAndEmptyFilesGiveTheErrorTextWithoutAnOffer)
{
    const QString empty = path("empty.wav");
    ASSERT_TRUE(fltest::writeBytes(empty, {}));
    QByteArray junk(20000, '\0');
    // A fixed formula instead of random bytes keeps each run identical.
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7919) ^ (i >> 3));
    const QString damaged = path("damaged.mp3");
    ASSERT_TRUE(fltest::writeBytes(damaged, junk));
    const QString text = path("notes.ogg");
    ASSERT_TRUE(fltest::writeBytes(text, "just some words, not audio\n"));

    for (const QString& f : {empty, damaged, text})
        EXPECT_EQ(GetFileDuration(f, "Fehler"), QString("Fehler")) << f.toStdString();
    EXPECT_EQ(checks, 3);          // the support check runs for every unopenable file
    EXPECT_TRUE(offers.isEmpty()); // but only Windows Media files get the offer
}

TEST_F(ProbeEngine, UndecodableWindowsMediaFileBringsTheOfferOncePerFile)
{
    const QString a = path("a.wma");
    const QString b = path("b.WMV");
    ASSERT_TRUE(fltest::writeBytes(a, QByteArray(4096, 'x')));
    ASSERT_TRUE(fltest::writeBytes(b, QByteArray(4096, 'y')));
    EXPECT_EQ(GetFileDuration(a, "Error"), QString("Error"));
    EXPECT_EQ(GetFileDuration(b, "Error"), QString("Error"));
    // The list keeps call order, and the upper-case extension of the second file counts too.
    EXPECT_EQ(offers, (QStringList{a, b}));

    // With working WMA support there is no offer.
    supported = true;
    EXPECT_EQ(GetFileDuration(a, "Error"), QString("Error"));
    EXPECT_EQ(offers.size(), 2);
}

TEST_F(ProbeEngine, ProbingReleasesEveryChannelAndFile)
{
    const QString wav = path("short.wav");
    ASSERT_TRUE(fltest::makeWav(wav, 1.0));
    const auto openFds = [] { return QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(); };
    // Probing once before the baseline keeps anything the engine opens on first use out of the
    // comparison.
    ASSERT_EQ(GetFileDuration(wav, "Error"), QString("00:01"));
    const auto before = openFds();
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(GetFileDuration(wav, "Error"), QString("00:01"));
    EXPECT_EQ(openFds(), before);
}

TEST_F(ProbeEngine, NonUtf8AndOddNamesReachTheEngine)
{
    QByteArray wavBytes;
    {
        const QString wav = path("src.wav");
        ASSERT_TRUE(fltest::makeWav(wav, 2.0));
        QFile f(wav);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Read inside its own scope so the source file is closed before the copies are made.
        wavBytes = f.readAll();
    }
    for (const QByteArray& name : {QByteArray("-lead \"q\" 'x'.wav"), QByteArray("new\nline.wav"),
                                   QByteArray("caf\xc3\xa9 \xe2\x99\xab.wav")}) {
        const QString p = fltest::makeRawNamedFile(dir.path(), name, wavBytes);
        ASSERT_FALSE(p.isEmpty());
        EXPECT_EQ(GetFileDuration(p, "Error"), QString("00:02")) << name.constData();
    }
}

// A FLAC file whose header announces seven hours of CD-quality sound: more than 4 GiB of decoded
// PCM, so a length cut to 32 bits would show a wrong time.
TEST_F(ProbeEngine, LengthBeyondFourGiBOfSoundShowsItsTrueTime)
{
    const QString flac = path("long.flac");
    ASSERT_TRUE(testutil::makeAudio(flac, "anullsrc=r=44100:cl=stereo", {"-t", "1", "-c:a", "flac"}));
    QFile f(flac);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("fLaC"));
    // The mask drops the top bit, which marks the last metadata block; the lower seven bits are
    // the block type.
    ASSERT_EQ(bytes[4] & 0x7f, 0);   // STREAMINFO comes first
    // Bytes 18..25: 20 bits rate, 3 bits channels, 5 bits sample size, 36 bits total samples.
    quint64 packed = 0;
    // Big-endian; the quint8 cast stops a negative char from spreading its sign over the bits
    // already gathered.
    for (int i = 18; i < 26; ++i)
        packed = (packed << 8) | quint8(bytes[i]);
    // 1,111,320,000 samples at 4 bytes make 4,445,280,000 bytes. Cut to 32 bits, 150,312,704 would
    // remain, which is about 852 seconds or 14:12.
    const quint64 samples = 7ull * 3600 * 44100;   // 7 h: 4.44e9 bytes of 16-bit stereo
    // Replaces only the low 36 bits, so rate, channels and sample size survive.
    packed = (packed & ~((1ull << 36) - 1)) | samples;
    for (int i = 25; i >= 18; --i, packed >>= 8)
        bytes[i] = char(packed & 0xff);
    // readAll left the position at the end; without the seek the bytes would be appended.
    f.seek(0);
    ASSERT_EQ(f.write(bytes), bytes.size());
    // Closing flushes the patched header before the probe opens the file by path.
    f.close();
    EXPECT_EQ(GetFileDuration(flac, "Error"), QString("420:00"));
}

// Containers that only estimate their length (from the bit rate) or state it wrongly: the probe
// shows what decoding delivers, and the stream that measured it still decodes from the start.
TEST_F(ProbeEngine, UntrustedContainerLengthsAreMeasuredAsDecodingDeliversThem)
{
    QString why;
    const QStringList files = testutil::makeUntrustedLengthFiles(dir.path(), &why);
    ASSERT_EQ(files.size(), 4) << why.toStdString();
    for (const QString& file : files) {
        SCOPED_TRACE(QFileInfo(file).fileName().toStdString());
        // What decoding delivers, counted sample by sample through the engine, and by ffmpeg.
        const HSTREAM decode = sw::engine::CreateFileStream(file, BASS_STREAM_DECODE);
        ASSERT_NE(decode, 0u);
        QByteArray buf(65536, '\0');
        QWORD decodedBytes = 0;
        // The 1 GiB cap ends the loop even if a stream never reports its end.
        while (BASS_ChannelIsActive(decode) != BASS_ACTIVE_STOPPED && decodedBytes < (QWORD(1) << 30)) {
            const DWORD n = BASS_ChannelGetData(decode, buf.data(), DWORD(buf.size()));
            if (n == DWORD(-1) || n == 0)
                break;
            decodedBytes += n;
        }
        // The conversion needs the live handle, so it precedes the free.
        const double decodedSeconds = sw::engine::BytesToSeconds(decode, decodedBytes);
        BASS_StreamFree(decode);
        EXPECT_EQ(decodedBytes, QWORD(testutil::decodeWithFfmpeg(file).size()));

        // The container's own figure is off, or this case proves nothing.
        const double container = testutil::probe(file, "format=duration").toDouble();
        EXPECT_GT(std::abs(container - decodedSeconds), 1.0) << container << " vs " << decodedSeconds;

        // The length the probe reads, opened the way the probe opens it.
        const HSTREAM probed = sw::engine::CreateFileStream(file, BASS_SAMPLE_FX | BASS_SAMPLE_LOOP);
        ASSERT_NE(probed, 0u);
        const double probedSeconds = sw::engine::BytesToSeconds(probed, BASS_ChannelGetLength(probed, BASS_POS_BYTE));
        BASS_StreamFree(probed);
        EXPECT_NEAR(probedSeconds, decodedSeconds, 0.5);
        // Half a second of drift is tolerated above, but the shown text must match exactly.
        EXPECT_EQ(GetFileDuration(file, "Error").toStdString(), formatDuration(decodedSeconds).toStdString());
    }
}

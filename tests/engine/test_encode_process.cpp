// Child-process encoders: argument splitting, program lookup, the piped WAV stream, failures.
#include "common/TestUtil.h"
#include "engine/ProcessEncoder.h"
#include "engine/bass.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using sw::engine::ProcessEncoder;
using sw::engine::findEncoderProgram;
using sw::engine::splitCommandLine;

namespace {

std::vector<char> sinePcm(int rate, int chans, double seconds)
{
    const int frames = static_cast<int>(rate * seconds);
    std::vector<char> pcm(static_cast<std::size_t>(frames) * chans * 2);
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
        for (int c = 0; c < chans; ++c) {
            const std::size_t at = (static_cast<std::size_t>(i) * chans + c) * 2;
            pcm[at] = static_cast<char>(v & 0xFF);
            pcm[at + 1] = static_cast<char>((v >> 8) & 0xFF);
        }
    }
    return pcm;
}

void writeScript(const QString& path, const QByteArray& body)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n" + body);
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

class ProcessEncoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        sw::engine::setEncoderSearchDir(dir.path().toUtf8().constData());
    }
    void TearDown() override { sw::engine::setEncoderSearchDir(""); }
    QTemporaryDir dir;
};

} // namespace

TEST(SplitCommandLine, Table)
{
    struct Case {
        std::string line;
        std::vector<std::string> words;
    };
    const std::vector<Case> cases{
        {"lame.exe --cbr -b 128 -m j --resample 0 -q 4 - \"/tmp/a b.mp3\"",
         {"lame.exe", "--cbr", "-b", "128", "-m", "j", "--resample", "0", "-q", "4", "-", "/tmp/a b.mp3"}},
        {"oggenc.exe -b 128 --quality 3 - -o \"/x/$(touch y).ogg\"",
         {"oggenc.exe", "-b", "128", "--quality", "3", "-", "-o", "/x/$(touch y).ogg"}},
        {"a  \"\"  b", {"a", "", "b"}},
        {"a \"x\\\"y\"", {"a", "x\"y"}},          // \" is a literal quote
        {"a \"x\\\\\\\"y\"", {"a", "x\\\"y"}},    // \\\" gives \ and a quote
        {"a \"c:\\dir\\\\\"", {"a", "c:\\dir\\"}}, // doubled backslashes before the closing quote
        {"a b\\c", {"a", "b\\c"}},
        {"  ", {}},
        {"\"`rm -rf x` ; ls\"", {"`rm -rf x` ; ls"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitCommandLine(c.line), c.words) << c.line;
}

TEST_F(ProcessEncoderTest, FindsProgramBesideTheProgramFirstAndDropsExe)
{
    const QString fake = dir.filePath("lame");
    writeScript(fake, "exit 0\n");
    EXPECT_EQ(findEncoderProgram("lame.exe", dir.path().toStdString()), fake.toStdString());
    // Not beside the program: found on PATH (Debian's oggenc).
    const std::string ogg = findEncoderProgram("oggenc.exe", dir.path().toStdString());
    EXPECT_FALSE(ogg.empty());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(ogg)).isExecutable());
    EXPECT_TRUE(findEncoderProgram("no-such-encoder.exe", dir.path().toStdString()).empty());
    // A file that is not executable does not count.
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_TRUE(findEncoderProgram("plain", dir.path().toStdString()).empty());
}

TEST(PipeWavHeader, Fields)
{
    const auto h = sw::engine::pipeWavHeader(22050, 1, 16);
    ASSERT_EQ(h.size(), 44u);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(h.begin() + 8, h.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(std::string(h.begin() + 36, h.begin() + 40), "data");
    auto le32 = [&](int at) { return h[at] | h[at + 1] << 8 | h[at + 2] << 16 | std::uint32_t(h[at + 3]) << 24; };
    EXPECT_EQ(le32(24), 22050u);
    EXPECT_EQ(le32(28), 44100u);
    EXPECT_EQ(h[22], 1);
    EXPECT_EQ(h[32], 2);
    EXPECT_EQ(h[34], 16);
}

TEST_F(ProcessEncoderTest, LameEncodesThePipedStreamToAFileWithBlanksInItsName)
{
    const QString out = dir.filePath("my song é.mp3");
    int error = -1;
    auto enc = ProcessEncoder::start(
        "lame.exe --cbr -b 128 -m j --resample 0 -q 4 - \"" + out.toStdString() + "\"", 44100, 2, error);
    ASSERT_TRUE(enc) << error;
    const auto pcm = sinePcm(44100, 2, 1.0);
    ASSERT_TRUE(enc->write(pcm.data(), pcm.size()));
    EXPECT_TRUE(enc->finish());
    EXPECT_FALSE(enc->failed());
    EXPECT_EQ(testutil::probe(out, "stream=codec_name"), "mp3");
    EXPECT_EQ(testutil::probe(out, "stream=sample_rate"), "44100");
    EXPECT_NEAR(testutil::probe(out, "format=duration").toDouble(), 1.0, 0.06);
}

TEST_F(ProcessEncoderTest, OggencReadsTheUnknownLengthHeader)
{
    const QString out = dir.filePath("mono.ogg");
    int error = -1;
    auto enc = ProcessEncoder::start("oggenc.exe -b 128 --quality 3 - -o \"" + out.toStdString() + "\"",
                                     22050, 1, error);
    ASSERT_TRUE(enc);
    const auto pcm = sinePcm(22050, 1, 2.0);
    ASSERT_TRUE(enc->write(pcm.data(), pcm.size()));
    EXPECT_TRUE(enc->finish());
    EXPECT_EQ(testutil::probe(out, "stream=channels"), "1");
    EXPECT_NEAR(testutil::probe(out, "format=duration").toDouble(), 2.0, 0.06);
}

TEST_F(ProcessEncoderTest, NamesAreNeverRunThroughAShell)
{
    // A shell would create the marker in the working folder.
    const QString marker = QDir::current().filePath("sw-shell-marker");
    QFile::remove(marker);
    const QString out = dir.filePath("-x $(touch sw-shell-marker) `touch sw-shell-marker`;.mp3");
    int error = -1;
    auto enc = ProcessEncoder::start("lame.exe -b 64 - \"" + out.toStdString() + "\"", 44100, 1, error);
    ASSERT_TRUE(enc);
    const auto pcm = sinePcm(44100, 1, 0.2);
    ASSERT_TRUE(enc->write(pcm.data(), pcm.size()));
    EXPECT_TRUE(enc->finish());
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_TRUE(QFileInfo::exists(out)); // arrives under its exact name
}

TEST_F(ProcessEncoderTest, MissingProgramFailsToStart)
{
    int error = 0;
    EXPECT_FALSE(ProcessEncoder::start("nothing-here.exe -", 44100, 2, error));
    EXPECT_GT(error, 0);
}

TEST_F(ProcessEncoderTest, EncoderThatQuitsEarlyFailsWithItsOutputKept)
{
    // Reads a little, complains and exits 1: later writes hit a closed pipe (no SIGPIPE death).
    writeScript(dir.filePath("lame"), "head -c 1000 >/dev/null\necho 'broken encoder: bad input' >&2\nexit 1\n");
    int error = -1;
    auto enc = ProcessEncoder::start("lame.exe - \"/dev/null\"", 44100, 2, error);
    ASSERT_TRUE(enc);
    const auto pcm = sinePcm(44100, 2, 1.0);
    bool allWritten = true;
    for (int i = 0; i < 20 && allWritten; ++i)
        allWritten = enc->write(pcm.data(), pcm.size());
    EXPECT_FALSE(allWritten);
    EXPECT_TRUE(enc->failed());
    EXPECT_FALSE(enc->finish());
    EXPECT_NE(enc->outputTail().find("broken encoder: bad input"), std::string::npos);
}

TEST_F(ProcessEncoderTest, NonZeroExitIsAFailureEvenWhenEveryByteWasTaken)
{
    writeScript(dir.filePath("lame"), "cat >/dev/null\nexit 3\n");
    int error = -1;
    auto enc = ProcessEncoder::start("lame.exe -", 44100, 2, error);
    ASSERT_TRUE(enc);
    const auto pcm = sinePcm(44100, 2, 0.1);
    EXPECT_TRUE(enc->write(pcm.data(), pcm.size()));
    EXPECT_FALSE(enc->finish());
}

TEST_F(ProcessEncoderTest, KilledEncoderIsAFailure)
{
    writeScript(dir.filePath("lame"), "kill -9 $$\n");
    int error = -1;
    auto enc = ProcessEncoder::start("lame.exe -", 44100, 2, error);
    if (!enc)
        return; // it may already be gone while the header is written: also a failure
    const auto pcm = sinePcm(44100, 2, 0.5);
    for (int i = 0; i < 10; ++i)
        enc->write(pcm.data(), pcm.size());
    EXPECT_FALSE(enc->finish());
}

TEST_F(ProcessEncoderTest, ChildSeesOnlyItsStandardStreams)
{
    // The child inherits no other descriptor of ours (it lists its own open descriptors).
    const QString listing = dir.filePath("fds.txt");
    writeScript(dir.filePath("lame"), "cat >/dev/null\nls /proc/self/fd > \"$1\"\n");
    int error = -1;
    auto enc = ProcessEncoder::start("lame.exe \"" + listing.toStdString() + "\"", 44100, 2, error);
    ASSERT_TRUE(enc);
    EXPECT_TRUE(enc->finish());
    QFile f(listing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList fds = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    // 0, 1, 2, the file being written by ls, and ls's own directory handle.
    EXPECT_LE(fds.size(), 5) << fds.join(' ').toStdString();
}

TEST_F(ProcessEncoderTest, StopEndsAnEncoderThatNeitherReadsNorExitsInSteps)
{
    using Clock = std::chrono::steady_clock;
    constexpr auto kGrace = ProcessEncoder::kStopGrace;
    struct Case {
        const char* name;
        const char* body;
        Clock::duration atLeast; // its input closed, it gets this long to end by itself
        Clock::duration below;
    };
    const Case cases[] = {
        {"ends on SIGTERM", "exec sleep 600\n", kGrace, 2 * kGrace},
        {"ignores SIGTERM, has a child", "trap '' TERM\nsleep 600\n", 2 * kGrace, 4 * kGrace},
    };
    // More than the input pipe holds.
    const auto pcm = sinePcm(44100, 2, 10.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeScript(dir.filePath("lame"), c.body);
        int error = -1;
        auto enc = ProcessEncoder::start("lame.exe -", 44100, 2, error);
        ASSERT_TRUE(enc);
        std::atomic<bool> stop{true};
        enc->setStopFlag(&stop);
        const auto started = Clock::now();
        // The encoder takes nothing: once the pipe is full the write gives up instead of waiting.
        EXPECT_FALSE(enc->write(pcm.data(), pcm.size()));
        EXPECT_FALSE(enc->failed());
        EXPECT_TRUE(enc->finish()); // ended on request, not a failure of its own
        const auto took = Clock::now() - started;
        EXPECT_TRUE(enc->stoppedOnRequest());
        EXPECT_GE(took, c.atLeast);
        EXPECT_LT(took, c.below);
    }
}

// An encoder that is slow to take its input holds up only the thread feeding it: the channel's
// position and length stay answerable while the feeding write waits.
TEST_F(ProcessEncoderTest, AWaitingEncoderWriteDoesNotHoldTheChannel)
{
    using Clock = std::chrono::steady_clock;
    const QString wav = dir.filePath("long.wav");
    // 8 s of stereo PCM is more than the pipe to the encoder holds.
    ASSERT_TRUE(testutil::makeAudio(wav, "sine=frequency=440:duration=8:sample_rate=44100", {"-ac", "2"}));
    const QString reading = dir.filePath("reading");
    // The encoder takes nothing for two seconds, then says so and reads everything.
    writeScript(dir.filePath("lame"), "sleep 2\ntouch \"$1\"\ncat >/dev/null\n");
    const HSTREAM stream = BASS_StreamCreateFile(FALSE, wav.utf16(), 0, 0, BASS_STREAM_DECODE | BASS_UNICODE);
    ASSERT_NE(stream, 0u);
    ASSERT_NE(BASS_Encode_Start(stream, ("lame.exe \"" + reading.toStdString() + "\"").c_str(), 0, nullptr, nullptr), 0u);

    std::atomic<bool> fed{false};
    std::thread feeder([&] {
        std::vector<char> buf(65536);
        while (BASS_ChannelGetData(stream, buf.data(), DWORD(buf.size())) != DWORD(-1)) {
        }
        fed = true;
    });
    // While the feeder waits on the full pipe, ask for the position over and over; the slowest
    // answer must come well before the encoder starts reading.
    Clock::duration slowest{};
    while (!QFileInfo::exists(reading) && !fed) {
        const auto t0 = Clock::now();
        EXPECT_NE(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), QWORD(-1));
        slowest = std::max(slowest, Clock::now() - t0);
        std::this_thread::yield();
    }
    feeder.join();
    EXPECT_TRUE(BASS_Encode_Stop(stream));
    BASS_StreamFree(stream);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count(), 1000);
}

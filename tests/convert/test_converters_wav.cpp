// WAV conversion end to end: header, data, progress, stop, failures.
#include "ConverterFixture.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

using convtest::Job;
using convtest::le16;
using convtest::le32;
using sw::convert::RowOutcome;

namespace {

// Converts short generated inputs to WAV and checks the result byte by byte. A test gets its
// source from makeInput or a testutil helper, runs convertAs with a Job's context, then compares
// the returned outcome, the bytes on disk and the percentages the Job collected. The header is
// taken to be exactly 44 bytes, so everything after that offset counts as audio. A Job's settings,
// such as stopAfterFirst, have to be in place before convertAs runs, because its progress list
// fills during the call.
class WavConverterTest : public convtest::ConverterTest {};

} // namespace

TEST_F(WavConverterTest, StereoAndMonoHeadersAndBitExactData)
{
    // Expected values follow from 16-bit samples: align is chans * 2 and byteRate is rate * align,
    // so 44100 Hz stereo gives 4 and 176400, and 22050 Hz mono gives 2 and 44100.
    struct Case {
        int rate, chans;
        std::uint32_t byteRate;
        std::uint16_t align;
    };
    for (const Case c : {Case{44100, 2, 176400, 4}, Case{22050, 1, 44100, 2}}) {
        // The space and the "ü" in both names take non-ASCII paths through reading and writing.
        const QString in = makeInput(QString("in_%1_%2 ü.flac").arg(c.rate).arg(c.chans), c.rate, c.chans, 1.3);
        const QString out = dir.filePath(QString("out_%1_%2 ü.wav").arg(c.rate).arg(c.chans));
        Job job;
        ASSERT_EQ(convtest::convertAs("wav", in, out, {}, job.ctx).outcome, RowOutcome::Complete);
        const QByteArray wav = convtest::readAll(out);
        // Fatal on purpose: the checks below read at fixed offsets up to byte 43.
        ASSERT_GE(wav.size(), 44);
        EXPECT_EQ(wav.left(4), "RIFF");
        EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
        // 16 is the length of a plain PCM format chunk, and the format tag 1 after it means PCM.
        EXPECT_EQ(le32(wav, 16), 16u);
        EXPECT_EQ(le16(wav, 20), 1);
        EXPECT_EQ(le16(wav, 22), c.chans);
        EXPECT_EQ(le32(wav, 24), std::uint32_t(c.rate));
        EXPECT_EQ(le32(wav, 28), c.byteRate);
        EXPECT_EQ(le16(wav, 32), c.align);
        EXPECT_EQ(le16(wav, 34), 16);
        EXPECT_EQ(wav.mid(36, 4), "data");
        // The data size leaves out the whole header, while the RIFF size leaves out only its own
        // first 8 bytes, so the two differ by 36.
        EXPECT_EQ(le32(wav, 40), std::uint32_t(wav.size() - 44));
        EXPECT_EQ(le32(wav, 4), std::uint32_t(wav.size() - 8));
        // ffmpeg decodes the same input separately, which makes the byte comparison independent of
        // the converter's own decoding.
        const QByteArray reference = testutil::decodeWithFfmpeg(in);
        ASSERT_FALSE(reference.isEmpty());
        EXPECT_TRUE(wav.mid(44) == reference) << "data differs from the decoded input";
        // Progress rises and reaches the end.
        ASSERT_FALSE(job.progress.empty());
        for (std::size_t i = 1; i < job.progress.size(); ++i)
            EXPECT_GE(job.progress[i], job.progress[i - 1]);
        // There is one report per block, with a short last block counted: 1.3 s of 44100 Hz stereo
        // is 57330 frames or 229320 bytes, hence 11 full blocks plus 9320 bytes, 12 reports.
        EXPECT_FLOAT_EQ(job.progress.back(), 100.0f);
        // Blocks of 20000 bytes.
        EXPECT_EQ(job.progress.size(), std::size_t((reference.size() + 19999) / 20000));
    }
}

// Files whose container only estimates its length (or states it wrongly): each percentage is
// the share of what decoding delivers, so the bar neither sticks at 100 early nor jumps at the end.
TEST_F(WavConverterTest, PercentagesOfUntrustedContainerLengthsFollowTheDecodedLength)
{
    QString why;
    const QStringList files = testutil::makeUntrustedLengthFiles(dir.path(), &why);
    ASSERT_EQ(files.size(), 4) << why.toStdString();
    for (const QString& in : files) {
        SCOPED_TRACE(QFileInfo(in).fileName().toStdString());
        // Appending to the full name keeps outputs apart even for inputs that differ only in their
        // extension.
        const QString out = in + ".wav";
        Job job;
        ASSERT_EQ(convtest::convertAs("wav", in, out, {}, job.ctx).outcome, RowOutcome::Complete);
        // The true length is taken from the audio actually written, not from what the container
        // claims.
        const double decoded = double(QFileInfo(out).size() - 44);
        ASSERT_GT(decoded, 0.0);
        ASSERT_GE(job.progress.size(), 2u);
        EXPECT_FLOAT_EQ(job.progress.back(), 100.0f);
        double worst = 0.0;
        // Report i comes after i + 1 blocks. With 70000 decoded bytes the first three should be
        // 28.57, 57.14 and 85.71. The last report is left out because its block may be short: the
        // formula would give 114.29 there, not 100.
        for (std::size_t i = 0; i + 1 < job.progress.size(); ++i)
            worst = std::max(worst, std::abs(job.progress[i] - 100.0 * double((i + 1) * 20000) / decoded));
        EXPECT_LT(worst, 0.01) << "percentage points off the share of the decoded length";
    }
}

TEST_F(WavConverterTest, StopAfterFirstBlockLeavesAValidShorterFile)
{
    // Three seconds are 529200 bytes, or 27 blocks, so stopping after one cuts the file well
    // before its end.
    const QString in = makeInput("long.flac", 44100, 2, 3.0);
    const QString out = dir.filePath("cancelled.wav");
    Job job;
    job.stopAfterFirst = true;
    ASSERT_EQ(convtest::convertAs("wav", in, out, {}, job.ctx).outcome, RowOutcome::Cancelled);
    EXPECT_EQ(job.progress.size(), 1u);
    const QByteArray wav = convtest::readAll(out);
    EXPECT_EQ(wav.size(), 44 + 20000);
    // Both size fields must describe what was written before the stop, not the full input: 20000
    // bytes of data, and 20000 + 36 for the RIFF size.
    EXPECT_EQ(le32(wav, 40), 20000u);
    EXPECT_EQ(le32(wav, 4), 20036u);
    EXPECT_TRUE(wav.mid(44) == testutil::decodeWithFfmpeg(in).left(20000));
}

TEST_F(WavConverterTest, MoreThanTwoChannelsAreMixedDownSoTheHeaderMatches)
{
    const QString in = makeInput("surround.flac", 48000, 6, 1.0);
    const QString out = dir.filePath("surround.wav");
    Job job;
    ASSERT_EQ(convtest::convertAs("wav", in, out, {}, job.ctx).outcome, RowOutcome::Complete);
    const QByteArray wav = convtest::readAll(out);
    ASSERT_GE(wav.size(), 44);
    // Six channels kept as they are would give an align of 12 and a byte rate of 576000; mixed
    // down to stereo they give 4 and 48000 * 4 = 192000.
    EXPECT_EQ(le16(wav, 22), 2);
    EXPECT_EQ(le16(wav, 32), 4);
    EXPECT_EQ(le32(wav, 28), 192000u);
    EXPECT_EQ(le32(wav, 40), std::uint32_t(wav.size() - 44));
    EXPECT_EQ((wav.size() - 44) % 4, 0);
    // One second of audio at 48 kHz in 4-byte frames.
    EXPECT_EQ(le32(wav, 40), 48000u * 4);
    EXPECT_EQ(testutil::probe(out, "stream=channels"), "2");
}

TEST_F(WavConverterTest, Failures)
{
    const QString in = makeInput("ok.flac", 44100, 2, 0.5);
    Job job;
    // Input that no longer exists: Error, nothing written.
    const QString noOut = dir.filePath("never.wav");
    EXPECT_EQ(convtest::convertAs("wav", dir.filePath("gone.flac"), noOut, {}, job.ctx).outcome, RowOutcome::Error);
    EXPECT_FALSE(QFileInfo::exists(noOut));
    // No output path could be chosen.
    EXPECT_EQ(convtest::convertAs("wav", in, QString(), {}, job.ctx).outcome, RowOutcome::Error);
    // Folder that does not exist / full disk.
    EXPECT_EQ(convtest::convertAs("wav", in, dir.filePath("missing/x.wav"), {}, job.ctx).outcome, RowOutcome::Error);
    // Linux's /dev/full can be opened, but writing to it fails with "no space left".
    EXPECT_EQ(convtest::convertAs("wav", in, "/dev/full", {}, job.ctx).outcome, RowOutcome::Error);
    // Something that does not decode.
    const QString junk = dir.filePath("junk.mp3");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(5000, 'x'));
    // Closing flushes the 5000 bytes to disk before the converter opens the file.
    f.close();
    EXPECT_EQ(convtest::convertAs("wav", junk, dir.filePath("junk.wav"), {}, job.ctx).outcome, RowOutcome::Error);
}

// Equal bytes mean that neither the time of the run nor state left by the first conversion gets
// into the file. The input makes 25600 bytes, so a full and a short block are both covered.
TEST_F(WavConverterTest, SameInputTwiceGivesTwoIdenticalFiles)
{
    const QString in = makeInput("twice.flac", 32000, 1, 0.4);
    Job a, b;
    ASSERT_EQ(convtest::convertAs("wav", in, dir.filePath("a.wav"), {}, a.ctx).outcome, RowOutcome::Complete);
    ASSERT_EQ(convtest::convertAs("wav", in, dir.filePath("b.wav"), {}, b.ctx).outcome, RowOutcome::Complete);
    EXPECT_EQ(convtest::readAll(dir.filePath("a.wav")), convtest::readAll(dir.filePath("b.wav")));
}

// The in-process FLAC/Opus/AAC writer hands each block to an encoding thread of its own: blocks
// must reach the file whole and in order however the caller splits them, and a file that cannot
// be written must make write() or close() fail instead of leaving the caller waiting.
#include "EngineTestUtil.h"
#include "engine/AudioFileEncoder.h"

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <vector>

namespace {

using sw::engine::AudioFileEncoder;
using sw::engine::EncodedFormat;
using sw::engine::EncoderSetup;

// Ten seconds of stereo 16-bit noise-like PCM (a fixed generator, so the output is the same).
QByteArray makePcm(int seconds, unsigned rate)
{
    QByteArray pcm(static_cast<int>(seconds * rate * 4), '\0');
    auto* s = reinterpret_cast<qint16*>(pcm.data());
    unsigned x = 12345;
    for (qsizetype i = 0; i < pcm.size() / 2; ++i) {
        x = x * 1103515245u + 12345u;
        const double tone = std::sin(static_cast<double>(i / 2) * 0.05 * (1 + i % 2));
        s[i] = static_cast<qint16>(tone * 12000 + static_cast<int>((x >> 16) % 4000) - 2000);
    }
    return pcm;
}

// Writes `pcm` in blocks of the sizes given, round and round, then closes.
bool writeInBlocks(AudioFileEncoder& enc, const QByteArray& pcm, const std::vector<int>& sizes)
{
    qsizetype at = 0;
    for (std::size_t i = 0; at < pcm.size(); ++i) {
        const qsizetype n = std::min<qsizetype>(sizes[i % sizes.size()], pcm.size() - at);
        if (!enc.write(pcm.constData() + at, static_cast<std::size_t>(n)))
            return false;
        at += n;
    }
    return enc.close();
}

TEST(AudioFileEncoderTest, OddlySplitBlocksReachTheFileWholeAndInOrder)
{
    QTemporaryDir dir;
    const QByteArray pcm = makePcm(10, 44100);
    // Sizes that cut sample frames in two, tiny ones, and more than the queue holds at once.
    const std::vector<std::vector<int>> splits{{1001}, {3, 65536, 7, 250001}, {4 * 44100 * 3}};
    for (const auto& sizes : splits) {
        SCOPED_TRACE(sizes.front());
        const QString path = dir.filePath(QStringLiteral("out%1.flac").arg(sizes.front()));
        EncoderSetup setup;
        setup.format = EncodedFormat::Flac;
        auto enc = AudioFileEncoder::open(setup, path.toStdString());
        ASSERT_TRUE(enc);
        ASSERT_TRUE(writeInBlocks(*enc, pcm, sizes));
        enc.reset();
        const QByteArray decoded = testutil::decodeWithFfmpeg(path);
        ASSERT_EQ(decoded.size(), pcm.size());
        EXPECT_EQ(QCryptographicHash::hash(decoded, QCryptographicHash::Md5),
                  QCryptographicHash::hash(pcm, QCryptographicHash::Md5));
    }
}

// A file size limit stands in for a full disk: with SIGXFSZ ignored, writes past it fail (EFBIG).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, savedHandler_);
    }

private:
    rlimit saved_{};
    void (*savedHandler_)(int) = SIG_DFL;
};

TEST(AudioFileEncoderTest, AFullDiskMidFileFailsTheFileInEveryFormat)
{
    QTemporaryDir dir;
    const QByteArray pcm = makePcm(10, 44100);
    for (const char* ext : {"flac", "opus", "m4a"}) {
        SCOPED_TRACE(ext);
        EncoderSetup setup;
        setup.format = QByteArray(ext) == "flac" ? EncodedFormat::Flac
                       : QByteArray(ext) == "opus" ? EncodedFormat::Opus : EncodedFormat::Aac;
        const QString path = dir.filePath(QStringLiteral("full.") + QLatin1String(ext));
        // Room for the header, not for ten seconds in any of the formats (over 100 kB each).
        FileSizeLimit limit(48 * 1024);
        auto enc = AudioFileEncoder::open(setup, path.toStdString());
        ASSERT_TRUE(enc);
        // The encoding thread meets the refusal; the writer learns of it instead of waiting on a
        // thread that has stopped taking blocks (a hang would end in the test's time limit).
        EXPECT_FALSE(writeInBlocks(*enc, pcm, {65536}));
    }
}

} // namespace

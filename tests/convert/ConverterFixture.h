#pragma once
// Shared set-up of the converter tests: an engine ready to decode, a temporary folder, inputs
// made by ffmpeg, and a job context that records progress and can stop after the first block.
#include "common/TestUtil.h"
#include "convert/ConverterApi.h"
#include "settings/FormatRegistry.h"
#include "engine/bass.h"
#include "engine/EngineWrappers.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace convtest {

inline std::uint32_t le32(const QByteArray& b, int at)
{
    return std::uint32_t(std::uint8_t(b[at])) | std::uint32_t(std::uint8_t(b[at + 1])) << 8
           | std::uint32_t(std::uint8_t(b[at + 2])) << 16 | std::uint32_t(std::uint8_t(b[at + 3])) << 24;
}

inline std::uint16_t le16(const QByteArray& b, int at)
{
    return std::uint16_t(std::uint8_t(b[at]) | std::uint8_t(b[at + 1]) << 8);
}

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Converts as a row of a run does, into the format whose registry id is `id`.
inline sw::convert::ConversionResult convertAs(const char* id, const QString& in, const QString& out,
                                               sw::settings::OutputOptions options, sw::convert::JobContext& ctx)
{
    const sw::settings::OutputFormat* format = sw::settings::formatById(QString::fromLatin1(id));
    EXPECT_NE(format, nullptr) << id;
    options.optFileFormat = format ? format->index : -1;
    return sw::convert::convertFile(in, out, options, ctx);
}

// Records progress; with stopAfterFirst set, asks the job to stop after the first block.
struct Job {
    std::atomic<bool> stop{false};
    std::vector<float> progress;
    bool stopAfterFirst = false;
    sw::convert::JobContext ctx;
    Job()
    {
        ctx.stopRequested = &stop;
        ctx.progress = [this](float p) {
            progress.push_back(p);
            if (stopAfterFirst)
                stop = true;
        };
    }
};

class ConverterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sw::engine::InitEngineForProbing(); }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A sine of `seconds` at `rate` Hz with `chans` channels, 16-bit, in a FLAC file.
    QString makeInput(const QString& name, int rate, int chans, double seconds)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(testutil::makeAudio(
            path, QString("sine=frequency=440:duration=%1:sample_rate=%2").arg(seconds).arg(rate),
            {"-ac", QString::number(chans), "-sample_fmt", "s16"}));
        return path;
    }

    QTemporaryDir dir;
};

} // namespace convtest

// WMA conversion end to end: output format, tags, stop, failures.
#include "ConverterFixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using convtest::Job;
using sw::convert::ConvertToWMA;
using sw::convert::RowOutcome;
using sw::settings::OutputOptions;

namespace {

class WmaConverterTest : public convtest::ConverterTest {};

QJsonObject formatTags(const QString& path)
{
    QByteArray out;
    testutil::run("ffprobe", {"-v", "error", "-show_entries", "format_tags", "-of", "json", path}, &out);
    const QJsonObject tags = QJsonDocument::fromJson(out).object()["format"].toObject()["tags"].toObject();
    QJsonObject lower;
    for (auto it = tags.begin(); it != tags.end(); ++it)
        lower[it.key().toLower()] = it.value();
    return lower;
}

} // namespace

TEST_F(WmaConverterTest, RateAndChannelsKept)
{
    struct Case {
        int rate, chans;
        const char* outChans;
    };
    for (const Case c : {Case{22050, 1, "1"}, Case{44100, 2, "2"}, Case{48000, 6, "2"}}) {
        const QString in = makeInput(QString("in_%1_%2.flac").arg(c.rate).arg(c.chans), c.rate, c.chans, 1.5);
        const QString out = dir.filePath(QString("out_%1_%2.wma").arg(c.rate).arg(c.chans));
        Job job;
        OutputOptions o;
        o.optFileFormat = 1;
        ASSERT_EQ(ConvertToWMA(in, out, o, job.ctx), RowOutcome::Complete);
        EXPECT_EQ(testutil::probe(out, "stream=codec_name"), "wmav2");
        EXPECT_EQ(testutil::probe(out, "stream=sample_rate"), QString::number(c.rate));
        EXPECT_EQ(testutil::probe(out, "stream=channels"), c.outChans);
        EXPECT_NEAR(testutil::probe(out, "format=duration").toDouble(), 1.5, 0.2);
        EXPECT_FLOAT_EQ(job.progress.back(), 100.0f);
        // Not ticked: no tags of ours.
        EXPECT_FALSE(formatTags(out).contains("title"));
    }
}

TEST_F(WmaConverterTest, TickedTagsAreWrittenExceptEmptyOnes)
{
    const QString in = makeInput("in.flac", 44100, 2, 1.0);
    const QString out = dir.filePath("tagged ü.wma");
    OutputOptions o;
    o.optFileFormat = 1;
    o.chkWMAFileTags = true;
    o.txtWMATags = {"Mein Titel", "Künstlerin", "", "Notes", "Rating", "Copyright", "Jazz", "1987"};
    Job job;
    ASSERT_EQ(ConvertToWMA(in, out, o, job.ctx), RowOutcome::Complete);
    const QJsonObject t = formatTags(out);
    EXPECT_EQ(t["title"].toString(), "Mein Titel");
    EXPECT_EQ(t["artist"].toString(), "Künstlerin");
    EXPECT_FALSE(t.contains("album"));
    EXPECT_EQ(t["comment"].toString(), "Notes");
    EXPECT_EQ(t["rating"].toString(), "Rating"); // placeholder texts are written as they are
    EXPECT_EQ(t["copyright"].toString(), "Copyright");
    EXPECT_EQ(t["genre"].toString(), "Jazz");
    EXPECT_EQ(t["wm/year"].toString(), "1987");
}

TEST_F(WmaConverterTest, StopAfterFirstBlock)
{
    const QString in = makeInput("long.flac", 44100, 2, 4.0);
    const QString out = dir.filePath("partial.wma");
    OutputOptions o;
    o.optFileFormat = 1;
    Job job;
    job.stopAfterFirst = true;
    ASSERT_EQ(ConvertToWMA(in, out, o, job.ctx), RowOutcome::Cancelled);
    EXPECT_EQ(job.progress.size(), 1u);
    EXPECT_EQ(testutil::probe(out, "stream=codec_name"), "wmav2");
    EXPECT_LT(testutil::probe(out, "format=duration").toDouble(), 0.5);
}

TEST_F(WmaConverterTest, Failures)
{
    OutputOptions o;
    o.optFileFormat = 1;
    Job job;
    EXPECT_EQ(ConvertToWMA(dir.filePath("gone.flac"), dir.filePath("x.wma"), o, job.ctx), RowOutcome::Error);
    const QString in = makeInput("in.flac", 44100, 2, 2.0);
    EXPECT_EQ(ConvertToWMA(in, "/dev/full", o, job.ctx), RowOutcome::Error);
    EXPECT_EQ(ConvertToWMA(in, dir.filePath("missing/x.wma"), o, job.ctx), RowOutcome::Error);
    EXPECT_EQ(ConvertToWMA(in, QString(), o, job.ctx), RowOutcome::Error);
    // 96 kHz is beyond what the encoder offers rates for.
    const QString hi = makeInput("hi.flac", 96000, 2, 0.3);
    EXPECT_EQ(ConvertToWMA(hi, dir.filePath("hi.wma"), o, job.ctx), RowOutcome::Error);
}

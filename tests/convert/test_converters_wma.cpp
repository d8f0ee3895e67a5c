// WMA conversion end to end: output format, tags, stop, failures.
#include "ConverterFixture.h"

#include "controls/Slider.h"
#include "optionspanel/FormatPanel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRadioButton>
#include <cmath>
#include <set>

using convtest::Job;
using sw::convert::RowOutcome;
using sw::settings::OutputOptions;

namespace {

// Converts generated FLAC inputs to WMA and inspects the results through ffprobe, since lossy
// output cannot be compared byte by byte. Options reach convertAs either as an OutputOptions
// filled by hand or, for the quality slider, as the snapshot of a real FormatPanel. Codec, rate,
// channels and duration come from testutil::probe, and tags from formatTags, which lowers the key
// names first.
class WmaConverterTest : public convtest::ConverterTest {};

// Asks ffprobe for the container's tags as JSON and returns them with lower-case keys, so a lookup
// does not depend on how the container spells them. Output without a tags object, or that is not
// JSON, ends as an empty object because each Qt step falls back to an empty value.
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
        // Text, because probe's answer is compared as text. Six channels come out as two.
        const char* outChans;
    };
    for (const Case c : {Case{22050, 1, "1"}, Case{44100, 2, "2"}, Case{48000, 6, "2"}}) {
        const QString in = makeInput(QString("in_%1_%2.flac").arg(c.rate).arg(c.chans), c.rate, c.chans, 1.5);
        const QString out = dir.filePath(QString("out_%1_%2.wma").arg(c.rate).arg(c.chans));
        Job job;
        OutputOptions o;
        o.optFileFormat = 1;
        ASSERT_EQ(convtest::convertAs("wma", in, out, o, job.ctx).outcome, RowOutcome::Complete);
        EXPECT_EQ(testutil::probe(out, "stream=codec_name"), "wmav2");
        EXPECT_EQ(testutil::probe(out, "stream=sample_rate"), QString::number(c.rate));
        EXPECT_EQ(testutil::probe(out, "stream=channels"), c.outChans);
        // The encoder works in blocks of its own size, so the duration may differ a little; 1.3 to
        // 1.7 s is accepted.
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
    ASSERT_EQ(convtest::convertAs("wma", in, out, o, job.ctx).outcome, RowOutcome::Complete);
    const QJsonObject t = formatTags(out);
    EXPECT_EQ(t["title"].toString(), "Mein Titel");
    EXPECT_EQ(t["artist"].toString(), "Künstlerin");
    // Tests for the key itself, since an album written as empty text would also read back as "".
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
    ASSERT_EQ(convtest::convertAs("wma", in, out, o, job.ctx).outcome, RowOutcome::Cancelled);
    EXPECT_EQ(job.progress.size(), 1u);
    // A stopped conversion must still leave a file that ffprobe can read, holding only a small
    // part of the 4 s input.
    EXPECT_EQ(testutil::probe(out, "stream=codec_name"), "wmav2");
    EXPECT_LT(testutil::probe(out, "format=duration").toDouble(), 0.5);
}

TEST_F(WmaConverterTest, Failures)
{
    OutputOptions o;
    o.optFileFormat = 1;
    Job job;
    EXPECT_EQ(convtest::convertAs("wma", dir.filePath("gone.flac"), dir.filePath("x.wma"), o, job.ctx).outcome, RowOutcome::Error);
    const QString in = makeInput("in.flac", 44100, 2, 2.0);
    EXPECT_EQ(convtest::convertAs("wma", in, "/dev/full", o, job.ctx).outcome, RowOutcome::Error);
    EXPECT_EQ(convtest::convertAs("wma", in, dir.filePath("missing/x.wma"), o, job.ctx).outcome, RowOutcome::Error);
    EXPECT_EQ(convtest::convertAs("wma", in, QString(), o, job.ctx).outcome, RowOutcome::Error);
}

TEST_F(WmaConverterTest, ARateBeyondTheEncodersTableIsLoweredTo48kHz)
{
    OutputOptions o;
    Job job;
    // The encoder offers no bitrate for 96 kHz; the output gets the highest rate of its table.
    const QString hi = makeInput("hi.flac", 96000, 2, 0.3);
    ASSERT_EQ(convtest::convertAs("wma", hi, dir.filePath("hi.wma"), o, job.ctx).outcome, RowOutcome::Complete);
    EXPECT_EQ(testutil::probe(dir.filePath("hi.wma"), "stream=sample_rate"), "48000");
}

TEST_F(WmaConverterTest, OutputBitrateFollowsTheQualitySlider)
{
    const QString in = makeInput("slider.flac", 44100, 2, 2.0);
    // What the encoder offers for this input, highest first.
    QList<std::uint32_t> offered;
    // BASS returns a list ended by a zero, or null when it has no rates. The arguments must match
    // the input made above, as the offer depends on rate and channels.
    for (const DWORD* p = BASS_WMA_EncodeGetRates(44100, 2, BASS_WMA_ENCODE_STANDARD); p && *p; ++p)
        offered << *p;
    ASSERT_GE(offered.size(), 4);
    const int n = int(offered.size());

    QWidget host;
    QWidget folderHost;
    // Both host widgets are declared before the panel, so they are destroyed after it.
    sw::optionspanel::FormatPanel panel(&host, &folderHost);
    auto* slider = panel.findChild<sw::controls::Slider*>(QStringLiteral("sliderWMA"));
    ASSERT_NE(slider, nullptr);
    // A real click selects WMA and sends the button's signals, as a user's choice would.
    panel.findChild<QRadioButton*>(QStringLiteral("optFileFormat(1)"))->click();

    std::set<QString> seen;
    for (const int quality : {20, 90}) {
        SCOPED_TRACE(quality);
        slider->setValue(quality);
        panel.UpdateFormatDescription();
        EXPECT_EQ(panel.formatDescription(), QStringLiteral("WMA,Encoding Quality= %1").arg(quality));
        // Item n - a of the offered list, a = quality / 100 * n to the nearest (halves to even),
        // at least 1; the encoder gets that item's whole kilobits.
        int a = int(std::nearbyint(quality / 100.0 * n));
        // Zero would index offered[n], one past the end; raised to 1 it means the lowest rate.
        if (a == 0)
            a = 1;
        // An offered rate of 128016 becomes 128 kilobits, so 128000 is expected.
        const int expected = int(std::nearbyint(offered[n - a] / 1000.0)) * 1000;

        const QString out = dir.filePath(QStringLiteral("q%1.wma").arg(quality));
        Job job;
        // The snapshot carries the slider's position into the conversion; nothing is set by hand.
        ASSERT_EQ(convtest::convertAs("wma", in, out, panel.snapshot(), job.ctx).outcome, RowOutcome::Complete);
        const QString rate = testutil::probe(out, "stream=bit_rate");
        EXPECT_EQ(rate, QString::number(expected));
        seen.insert(rate);
    }
    EXPECT_EQ(seen.size(), 2u);  // the two positions give two different rates
}

// The batch's progress over the rows of a run: weighted by duration, with the time left and the
// speed from a fake clock; and the texts the window and the command line show for it.
#include "convert/BatchProgress.h"
#include "lang/CaptionLookup.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using sw::convert::BatchProgress;

namespace {

struct Fixture {
    Fixture()
    {
        sw::lang::setLanguageDir(dir.filePath(QStringLiteral("NoLang")));
        sw::lang::setLanguageFile(QStringLiteral("English.ini"));
    }
    QTemporaryDir dir;
    qint64 now = 0;
    BatchProgress progress{[this] { return now; }};
};

} // namespace

TEST(BatchProgress, WeighsRowsByDurationAcrossSimultaneousRows)
{
    Fixture f;
    // 1 min, 3 min and one of unknown length (it weighs the average of the known: 2 min).
    f.progress.begin({{"a", 60.0}, {"b", 180.0}, {"c", -1.0}});
    f.progress.rowStarted("a");
    f.progress.rowStarted("b");
    f.progress.rowProgress("a", 50.0f);
    f.progress.rowProgress("b", 10.0f);
    f.now = 2000;
    BatchProgress::Snapshot s = f.progress.snapshot();
    EXPECT_EQ(s.started, 2);
    EXPECT_EQ(s.total, 3);
    EXPECT_NEAR(s.fraction, (30.0 + 18.0) / 360.0, 1e-9);
    EXPECT_LT(s.secondsLeft, 0);  // too early to say
    EXPECT_EQ(s.speed, 0.0);      // one length is unknown

    f.progress.rowFinished("a");
    f.progress.rowStarted("c");
    f.progress.rowProgress("c", 50.0f);
    f.now = 12000;
    s = f.progress.snapshot();
    EXPECT_EQ(s.started, 3);
    const double fraction = (60.0 + 18.0 + 60.0) / 360.0;
    EXPECT_NEAR(s.fraction, fraction, 1e-9);
    EXPECT_NEAR(s.secondsLeft, 12.0 * (1.0 - fraction) / fraction, 1e-6);
}

TEST(BatchProgress, SpeedIsAudioSecondsPerWallSecondWhenEveryLengthIsKnown)
{
    Fixture f;
    f.progress.begin({{"a", 100.0}, {"b", 300.0}});
    f.progress.rowStarted("a");
    f.progress.rowFinished("a");
    f.now = 20000;
    const BatchProgress::Snapshot s = f.progress.snapshot();
    EXPECT_NEAR(s.speed, 5.0, 1e-9);             // 100 s of audio in 20 s
    EXPECT_NEAR(s.secondsLeft, 60.0, 1e-9);      // 300 s more at that pace
}

TEST(BatchProgress, Texts)
{
    Fixture f;
    struct Case {
        int started, total;
        double fraction, left;
        const char* expected;
    };
    const Case cases[] = {
        {12, 200, 0.3799, 231.0, "Converting 12 of 200 - 37% - about 4 min left"},
        {1, 2, 0.125, -1.0, "Converting 1 of 2 - 12%"},
        {3, 3, 0.99, 40.2, "Converting 3 of 3 - 99% - about 41 s left"},
        {5, 900, 0.2, 3900.0, "Converting 5 of 900 - 20% - about 1 h 05 min left"},
    };
    for (const Case& c : cases) {
        BatchProgress::Snapshot s;
        s.started = c.started;
        s.total = c.total;
        s.fraction = c.fraction;
        s.secondsLeft = c.left;
        EXPECT_EQ(sw::convert::batchProgressText(s), QString::fromUtf8(c.expected));
    }
    const std::pair<qint64, const char*> elapsed[] = {
        {0, "0 s"}, {12400, "12 s"}, {184000, "3 min 04 s"}, {3723000, "1 h 02 min 03 s"}};
    for (const auto& [ms, text] : elapsed)
        EXPECT_EQ(sw::convert::elapsedText(ms), QString::fromUtf8(text)) << ms;

    sw::convert::RunSummary summary;
    summary.taken = 15;
    summary.complete = 12;
    summary.errors = 1;
    summary.cancelled = 2;
    EXPECT_EQ(sw::convert::outcomeText(summary, 184000), "12 converted, 1 failed, 2 cancelled in 3 min 04 s");
}

TEST(BatchProgress, DurationCells)
{
    const std::pair<const char*, double> cases[] = {
        {"03:25", 205.0}, {"75:03", 4503.0}, {"1:02:03", 3723.0}, {"Error", -1.0}, {"", -1.0}, {"-1:00", -1.0}};
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(sw::convert::durationCellSeconds(QString::fromUtf8(text)), seconds) << text;
}

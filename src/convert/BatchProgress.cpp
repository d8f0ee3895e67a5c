/*
 * Estimates how far a batch of conversions has come and words the result for display. begin
 * weights each row by its duration and starts the clock; the row calls then update single rows by
 * input name, ignoring names begin was not given. snapshot adds up the weighted progress and
 * derives the time left and the speed, and the text functions turn those numbers into captions in
 * the current language.
 */
#include "convert/BatchProgress.h"

#include "lang/MessageTable.h"

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace sw::convert {

namespace {

// A steady clock does not jump when the system time is changed, so elapsed times stay right.
qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

// An empty clock is replaced by the steady one; passing another lets the caller control time.
BatchProgress::BatchProgress(Clock clock) : m_clock(clock ? std::move(clock) : Clock(steadyMs)) {}

void BatchProgress::begin(const std::vector<std::pair<QString, double>>& rows)
{
    m_startMs = m_clock();
    m_rows.clear();
    m_started = 0;
    m_knownSeconds = 0.0;
    m_allKnown = !rows.empty();
    int known = 0;
    for (const auto& [input, seconds] : rows) {
        if (seconds > 0) {
            m_knownSeconds += seconds;
            ++known;
        } else {
            m_allKnown = false;
        }
    }
    // Rows of unknown length get the average of the known ones: 100 s, 300 s and one unknown weigh
    // 100, 300 and 200. With no known length each row weighs 1, so progress simply counts rows.
    const double average = known > 0 ? m_knownSeconds / known : 1.0;
    m_totalWeight = 0.0;
    for (const auto& [input, seconds] : rows) {
        Row row;
        row.weight = seconds > 0 ? seconds : average;
        m_totalWeight += row.weight;
        m_rows.insert(input, row);
    }
}

void BatchProgress::rowStarted(const QString& input)
{
    auto it = m_rows.find(input);
    if (it == m_rows.end() || it->started)
        return;
    it->started = true;
    ++m_started;
}

void BatchProgress::rowProgress(const QString& input, float percent)
{
    auto it = m_rows.find(input);
    // A NaN would pass through std::clamp and spoil the sum in snapshot, so such a report is
    // dropped and the last progress stays.
    if (it == m_rows.end() || !std::isfinite(percent))
        return;
    it->done = std::clamp(static_cast<double>(percent) / 100.0, 0.0, 1.0);
}

void BatchProgress::rowFinished(const QString& input)
{
    auto it = m_rows.find(input);
    if (it == m_rows.end())
        return;
    // A row may finish without having been reported as started; this counts it once either way.
    // rowStarted inserts nothing, so the iterator stays valid.
    rowStarted(input);
    it->done = 1.0;
}

qint64 BatchProgress::elapsedMs() const
{
    return std::max<qint64>(0, m_clock() - m_startMs);
}

BatchProgress::Snapshot BatchProgress::snapshot() const
{
    Snapshot s;
    s.started = m_started;
    s.total = static_cast<int>(m_rows.size());
    s.elapsedMs = elapsedMs();
    // Before begin, or with no rows, there is nothing to divide by, so the remaining fields keep
    // their defaults.
    if (m_totalWeight <= 0.0)
        return s;
    double done = 0.0;
    for (const Row& row : m_rows)
        done += row.weight * row.done;
    s.fraction = std::clamp(done / m_totalWeight, 0.0, 1.0);
    const double elapsed = static_cast<double>(s.elapsedMs) / 1000.0;
    // Assumes the rest runs at the pace so far: 30 s for a quarter of the work leaves 90 s. Very
    // early figures would swing widely, hence the two minimums.
    if (s.elapsedMs >= kMinElapsedMs && s.fraction >= kMinFraction)
        s.secondsLeft = elapsed * (1.0 - s.fraction) / s.fraction;
    // Seconds of audio converted per second of real time: a quarter of 600 s done in 30 s is a
    // speed of 5. One unknown length is enough to leave it out.
    if (m_allKnown && elapsed > 0.0)
        s.speed = s.fraction * m_knownSeconds / elapsed;
    return s;
}

double durationCellSeconds(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return -1.0;
    double seconds = 0.0;
    for (const QString& part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0)
            return -1.0;
        // Each further part shifts the earlier ones up by a factor of 60: "1:02:03" goes 1, 62,
        // 3723. Parts above 59 are accepted, and a lone number without a colon was already
        // refused.
        seconds = seconds * 60.0 + value;
    }
    return seconds;
}

QString timeLeftText(double seconds)
{
    const auto s = static_cast<qint64>(std::ceil(std::max(0.0, seconds)));
    if (s < 60)
        return lang::caption(40277).arg(s);
    // Minutes are rounded up like the seconds above, so 61 s counts as 2 minutes. From 3541 s on
    // this reaches 60 and the hour form is used.
    const qint64 minutes = (s + 59) / 60;
    if (minutes < 60)
        return lang::caption(40281).arg(minutes);
    return lang::caption(40278)
        .arg(minutes / 60)
        .arg(twoDigits(minutes % 60));
}

QString elapsedText(qint64 ms)
{
    // Rounds to the nearest second before a form is chosen, so 59500 ms becomes 60 s and is shown
    // as 1 and 00 in the minute form.
    const qint64 s = std::max<qint64>(0, (ms + 500) / 1000);
    if (s < 60)
        return lang::caption(40277).arg(s);
    if (s < 3600)
        return lang::caption(40276)
            .arg(s / 60)
            .arg(twoDigits(s % 60));
    return lang::caption(40282)
        .arg(s / 3600)
        .arg(twoDigits(s / 60 % 60))
        .arg(twoDigits(s % 60));
}

QString batchProgressText(const BatchProgress::Snapshot& s)
{
    // Rounding down keeps 100 from showing before the work is complete: 0.999 gives 99.
    const int percent = static_cast<int>(std::floor(s.fraction * 100.0));
    if (s.secondsLeft < 0)
        return lang::caption(40280)
            .arg(s.started)
            .arg(s.total)
            .arg(percent);
    return lang::caption(40279)
        .arg(s.started)
        .arg(s.total)
        .arg(percent)
        .arg(timeLeftText(s.secondsLeft));
}

QString outcomeText(const RunSummary& summary, qint64 elapsedMs)
{
    // The damaged count has a caption of its own with one more placeholder. QString::arg fills the
    // lowest numbered placeholder first, so the order of these calls must match the captions.
    QString text = summary.damaged > 0 ? lang::caption(40424)
                                             .arg(summary.complete)
                                             .arg(summary.errors)
                                             .arg(summary.cancelled)
                                             .arg(summary.damaged)
                                             .arg(elapsedText(elapsedMs))
                                       : lang::caption(40275)
                                             .arg(summary.complete)
                                             .arg(summary.errors)
                                             .arg(summary.cancelled)
                                             .arg(elapsedText(elapsedMs));
    // Rows kept as they were, and outputs of removed sources, only when there are any.
    if (summary.upToDate > 0)
        text += QStringLiteral("; ") + lang::caption(40888).arg(summary.upToDate);
    if (summary.pruned > 0)
        text += QStringLiteral("; ") + lang::caption(40889).arg(summary.pruned);
    if (summary.trashed > 0)
        text += QStringLiteral("; ") + lang::caption(40940).arg(summary.trashed);
    return text;
}

} // namespace sw::convert

#include "cli/CliProgress.h"

#include "common/PrintableText.h"
#include "lang/MessageTable.h"

#include <QStringList>

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>

namespace sw::cli {

namespace {

constexpr int kBarCells = 20;
constexpr int kRedrawMs = 100;
constexpr int kDefaultWidth = 80;

void writeErr(const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace

QString batchEstimateText(const convert::BatchProgress::Snapshot& s)
{
    QStringList parts;
    if (s.secondsLeft >= 0)
        parts << lang::caption(40295).arg(convert::timeLeftText(s.secondsLeft));
    if (s.speed > 0)
        parts << lang::caption(40299).arg(QString::number(s.speed, 'f', 1));
    return parts.join(QStringLiteral(" - "));
}

QString formatProgressLine(float percent, int row, int rowCount, const QString& fileName,
                           int othersRunning, int width, const QString& extraText)
{
    const float clamped = std::clamp(std::isfinite(percent) ? percent : 0.0f, 0.0f, 100.0f);
    const int filled = static_cast<int>(clamped * kBarCells / 100.0f);
    const int whole = static_cast<int>(clamped);
    QString line = QLatin1Char('[') + QString(filled, QLatin1Char('#')) +
                   QString(kBarCells - filled, QLatin1Char('.')) + QLatin1Char(']') +
                   QStringLiteral(" %1% row %2/%3").arg(whole, 3).arg(row).arg(rowCount);
    QString tail = othersRunning > 0 ? QStringLiteral(" (+%1 running)").arg(othersRunning) : QString();
    if (!extraText.isEmpty())
        tail += QStringLiteral(" - ") + extraText;
    // The file name gives way first: its start is dropped, since the end tells files apart.
    const int room = width - 1 - static_cast<int>(line.size() + tail.size()) - 1;
    QString name = fileName;
    if (room < 4) {
        name.clear();
    } else if (name.size() > room) {
        name = QStringLiteral("...") + name.right(room - 3);
    }
    if (!name.isEmpty())
        line += QLatin1Char(' ') + name;
    line += tail;
    if (width > 1 && line.size() > width - 1)
        line.truncate(width - 1);  // never touch the last column: some terminals wrap there
    return line;
}

CliProgress::CliProgress(bool enabled, QObject* parent, convert::BatchProgress::Clock clock)
    : QObject(parent), m_enabled(enabled), m_batch(std::move(clock))
{
    if (!m_enabled)
        return;
    m_timer.setInterval(kRedrawMs);
    connect(&m_timer, &QTimer::timeout, this, &CliProgress::redraw);
}

CliProgress::~CliProgress()
{
    clearLine();
}

bool CliProgress::stderrIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

int CliProgress::terminalWidth()
{
    struct winsize ws {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    return kDefaultWidth;
}

void CliProgress::beginBatch(const std::vector<std::pair<QString, double>>& rows)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_batch.begin(rows);
}

void CliProgress::rowStarted(int row, const QString& input)
{
    if (!m_enabled)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_running[input] = Running{row + 1, 0.0f};
        m_batch.rowStarted(input);
    }
    if (!m_timer.isActive())
        m_timer.start();
    redraw();
}

void CliProgress::rowFinished(const QString& input)
{
    if (!m_enabled)
        return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_running.erase(input);
    m_batch.rowFinished(input);
}

void CliProgress::report(const QString& input, float percent)
{
    if (!m_enabled)
        return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_running.find(input);
    if (it != m_running.end())
        it->second.percent = percent;
    m_batch.rowProgress(input, percent);
}

void CliProgress::clearLine()
{
    if (!m_enabled || m_drawnWidth == 0)
        return;
    writeErr("\r" + QByteArray(m_drawnWidth, ' ') + "\r");
    m_drawnWidth = 0;
}

void CliProgress::redraw()
{
    if (!m_enabled)
        return;
    const int width = terminalWidth();
    const QString line = currentLine(width);
    if (line.isEmpty())
        return;
    // Blanks over whatever a longer previous line left behind (widths in characters, not bytes).
    const int pad = std::max(0, m_drawnWidth - static_cast<int>(line.size()));
    writeErr("\r" + line.toUtf8() + QByteArray(pad, ' '));
    m_drawnWidth = static_cast<int>(line.size());
}

QString CliProgress::currentLine(int width)
{
    QString name;
    int others = 0;
    convert::BatchProgress::Snapshot batch;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_running.empty())
            return {};
        // The row that started first stays on the line until it ends, so it does not flicker
        // between the rows converting side by side.
        const auto first = std::min_element(m_running.begin(), m_running.end(),
                                            [](const auto& a, const auto& b) { return a.second.row < b.second.row; });
        // Escaped: the line is redrawn in place, and a name must not move the cursor or colour it.
        name = common::printableText(QFileInfo(first->first).fileName());
        others = static_cast<int>(m_running.size()) - 1;
        batch = m_batch.snapshot();
    }
    // The whole batch: its share of the audio and the rows started of the rows it set out with.
    const int total = batch.total > 0 ? batch.total : m_rowCount;
    return formatProgressLine(static_cast<float>(batch.fraction * 100.0), batch.started, total, name, others,
                              width, batchEstimateText(batch));
}

} // namespace sw::cli

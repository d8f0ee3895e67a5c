#pragma once
// The event-loop probe of the latency benches: a precise 10 ms timer on the calling thread whose
// every tick records how far past its interval it landed, into the series it is pointed at (a
// bench with phases points it at one series per phase). Header only, Qt Core.
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace bench {

inline constexpr int kTickMs = 10;

// The value below which a share `p` (0..1) of `values` lies, nearest rank; 0 for none.
inline double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// How late the ticks of one phase landed, and how long the phase took (until the probe moved
// on to another series or stopped; until now while it still ticks into this one).
struct LateSeries {
    std::vector<double> lateMs;
    QElapsedTimer wall;
    qint64 endedNs = -1;

    double maxLate() const { return lateMs.empty() ? 0.0 : *std::max_element(lateMs.begin(), lateMs.end()); }
    double p99Late() const { return percentile(lateMs, 0.99); }
    double wallSeconds() const
    {
        if (!wall.isValid())
            return 0.0;
        return static_cast<double>(endedNs >= 0 ? endedNs : wall.nsecsElapsed()) / 1e9;
    }
};

class LoopProbe {
public:
    LoopProbe()
    {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(kTickMs);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            const double elapsed = static_cast<double>(m_sinceTick.nsecsElapsed()) / 1e6;
            m_sinceTick.restart();
            if (m_into)
                m_into->lateMs.push_back(std::max(0.0, elapsed - kTickMs));
        });
    }

    // Starts ticking into `series` (call from inside the event loop).
    void start(LateSeries& series)
    {
        into(series);
        m_sinceTick.start();
        m_ticker.start();
    }
    // Ticks go to `series` from now on; its wall clock starts now and its earlier ticks go.
    void into(LateSeries& series)
    {
        end();
        series.lateMs.clear();
        series.endedNs = -1;
        series.lateMs.reserve(1 << 16);
        series.wall.start();
        m_into = &series;
    }
    void stop()
    {
        m_ticker.stop();
        end();
    }

private:
    void end()
    {
        if (m_into && m_into->wall.isValid())
            m_into->endedNs = m_into->wall.nsecsElapsed();
        m_into = nullptr;
    }

    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    LateSeries* m_into = nullptr;
};

} // namespace bench

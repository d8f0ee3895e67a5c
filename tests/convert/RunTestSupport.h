/*
 * Test doubles that drive a conversion run without decoding or encoding and record what it asked
 * for. A test scripts an input with hold, failOn or reportProgress, then hands table() to the run;
 * the table's entries lead to the private convert, which reads that script under the mutex, so
 * rows may run on several threads. The entries capture a pointer to their FakeConverters, which
 * must outlive them. FakePowerOff just counts requests.
 */
#pragma once
// A converter table whose converters do no audio work: each call is logged, writes a few bytes
// to its output, and ends as the test asks (at once, or when a gate opens or Stop arrives).
#include "convert/ConversionRun.h"
#include "convert/PowerOff.h"

#include <QFile>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace runtest {

class FakeConverters {
public:
    struct Call {
        QString input;
        QString output;
        int format;
    };

    // Inputs whose converter holds until open(input) or Stop.
    void hold(const QString& input)
    {
        std::lock_guard lock(m_mutex);
        // Has to be set before the row starts: convert looks for the entry once, on entry.
        m_held[input] = false;
    }
    // Opening before the converter starts also works: the entry stays true and the wait is
    // skipped.
    void open(const QString& input)
    {
        {
            std::lock_guard lock(m_mutex);
            m_held[input] = true;
        }
        m_cv.notify_all();
    }
    // With writeNothing false the failed row leaves a partial output file behind; with true it
    // leaves none.
    void failOn(const QString& input, bool writeNothing)
    {
        std::lock_guard lock(m_mutex);
        m_fail[input] = writeNothing;
    }
    void reportProgress(const QString& input, float percent)
    {
        std::lock_guard lock(m_mutex);
        m_progress[input] = percent;
    }

    std::vector<Call> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // Calls are logged on entry and counted here on exit, so a value below calls().size() means
    // some converter is still running.
    int returned() const
    {
        std::lock_guard lock(m_mutex);
        return m_returned;
    }

    sw::convert::ConverterTable table()
    {
        auto make = [this](int format) {
            // A negative format defers to the row's options: with optFileFormat 2, mp3ogg logs 2,
            // while wav logs 0 regardless.
            return [this, format](const QString& in, const QString& out,
                                  const sw::settings::OutputOptions& o,
                                  sw::convert::JobContext& ctx) {
                return convert(in, out, format < 0 ? o.optFileFormat : format, ctx);
            };
        };
        sw::convert::ConverterTable t;
        t.wav = make(0);
        t.wma = make(1);
        t.mp3ogg = make(-1);
        t.flac = make(4);
        t.opus = make(5);
        t.aac = make(6);
        return t;
    }

private:
    sw::convert::RowOutcome convert(const QString& in, const QString& out, int format,
                                    sw::convert::JobContext& ctx)
    {
        using sw::convert::RowOutcome;
        bool held = false;
        bool failing = false;
        bool writeNothing = false;
        float progress = -1;
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back({in, out, format});
            held = m_held.count(in) != 0;
            if (auto it = m_fail.find(in); it != m_fail.end()) {
                failing = true;
                writeNothing = it->second;
            }
            if (auto it = m_progress.find(in); it != m_progress.end())
                progress = it->second;
        }
        RowOutcome outcome = RowOutcome::Complete;
        if (!writeNothing) {
            QFile f(out);
            if (f.open(QIODevice::WriteOnly))
                f.write("partial");
        }
        // Called with the mutex released, so the callback may use this object without deadlock.
        if (progress >= 0 && ctx.progress)
            ctx.progress(progress);
        if (held) {
            // One "block" per wake-up: stop is honoured between blocks, as in a real converter.
            std::unique_lock lock(m_mutex);
            // Stop does not notify m_cv, so the timed wait rechecks it about every 5 ms.
            while (!m_held[in] && !ctx.stopped())
                m_cv.wait_for(lock, std::chrono::milliseconds(5));
            // The gate decides, not Stop: an input opened before this check completes even if Stop
            // came too.
            if (!m_held[in])
                outcome = RowOutcome::Cancelled;
        }
        // Failure overrides a cancellation.
        if (failing)
            outcome = RowOutcome::Error;
        std::lock_guard lock(m_mutex);
        ++m_returned;
        return outcome;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::map<QString, bool> m_held;
    std::map<QString, bool> m_fail;
    std::map<QString, float> m_progress;
    std::vector<Call> m_calls;
    int m_returned = 0;
};

class FakePowerOff final : public sw::convert::PowerOff {
public:
    // Leaves summary unchanged.
    void powerOff() override { ++calls; }
    void powerOff(const sw::convert::RunSummary& s) override
    {
        summary = s;
        ++calls;
    }
    int calls = 0;
    sw::convert::RunSummary summary;  // what the last request was told
};

} // namespace runtest

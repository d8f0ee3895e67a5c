/*
 * Meters the PCM blocks of a conversion with libebur128 and turns the results into note texts. The
 * tap's start() builds a measure and a worker thread, block() queues copies of the PCM, and the
 * worker feeds them to the measure. end() joins the worker before it reads the results, because
 * the measure has no lock of its own and must be used by one thread at a time. A loudness that
 * cannot be determined is carried as -infinity.
 */
#include "convert/Loudness.h"

#include "lang/MessageTable.h"

#include <QLocale>

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <thread>

namespace sw::convert {

struct LoudnessMeasure::State {
    ebur128_state* meter = nullptr;
    ~State()
    {
        if (meter)
            ebur128_destroy(&meter);
    }
};

namespace {

constexpr double kNoLoudness = -std::numeric_limits<double>::infinity();

// Channel weights by the decoder's order (FL FR FC LFE BL BR SL SR): the LFE does not count,
// every surround channel weighs as a side one.
void mapChannels(ebur128_state* meter, unsigned channels)
{
    if (channels < 6)
        return;  // L R C Ls Rs is the meter's own order
    for (unsigned c = 0; c < channels; ++c) {
        int role = EBUR128_UNUSED;
        switch (c) {
        case 0: role = EBUR128_LEFT; break;
        case 1: role = EBUR128_RIGHT; break;
        case 2: role = EBUR128_CENTER; break;
        case 3: role = EBUR128_UNUSED; break;
        // From channel 4 on, even indexes go left and odd ones right: with 8 channels, 4 and 6 are
        // left, 5 and 7 right.
        default: role = (c % 2 == 0) ? EBUR128_LEFT_SURROUND : EBUR128_RIGHT_SURROUND; break;
        }
        ebur128_set_channel(meter, c, role);
    }
}

} // namespace

LoudnessMeasure::LoudnessMeasure(unsigned channels, unsigned rate, bool truePeak)
    : state_(std::make_unique<State>()), truePeak_(truePeak), lufs_(kNoLoudness)
{
    // finish() can only ask for what is enabled here: libebur128 refuses a peak query whose mode
    // was not set at init.
    const int mode = EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK | (truePeak ? EBUR128_MODE_TRUE_PEAK : 0);
    if (channels > 0 && rate > 0)
        state_->meter = ebur128_init(channels, rate, mode);
    if (state_->meter)
        mapChannels(state_->meter, channels);
}

LoudnessMeasure::~LoudnessMeasure() = default;

bool LoudnessMeasure::valid() const
{
    return state_->meter != nullptr;
}

void LoudnessMeasure::add(const void* data, unsigned bytes, unsigned sampleBytes)
{
    if (!state_->meter || sampleBytes == 0)
        return;
    // Counts whole frames, so a trailing partial frame is dropped: 262144 bytes of 4-byte stereo
    // give 262144 / 8 = 32768 frames.
    const size_t frames = bytes / (sampleBytes * state_->meter->channels);
    if (frames == 0)
        return;
    // Every width other than 4 is read as 16-bit samples.
    if (sampleBytes == 4)
        ebur128_add_frames_int(state_->meter, static_cast<const int*>(data), frames);
    else
        ebur128_add_frames_short(state_->meter, static_cast<const short*>(data), frames);
}

void LoudnessMeasure::finish()
{
    // Old results are cleared first, so a missing meter or a failed query leaves -infinity and 0
    // rather than stale values.
    lufs_ = kNoLoudness;
    peak_ = 0;
    if (!state_->meter)
        return;
    double lufs = kNoLoudness;
    if (ebur128_loudness_global(state_->meter, &lufs) == EBUR128_SUCCESS && std::isfinite(lufs))
        lufs_ = lufs;
    // The peak takes in every channel, the LFE too, although that one has no weight in the
    // loudness. A channel whose query fails is passed over.
    for (unsigned c = 0; c < state_->meter->channels; ++c) {
        double p = 0;
        const int got = truePeak_ ? ebur128_true_peak(state_->meter, c, &p)
                                  : ebur128_sample_peak(state_->meter, c, &p);
        if (got == EBUR128_SUCCESS && std::isfinite(p))
            peak_ = std::max(peak_, p);
    }
}

bool LoudnessMeasure::measured() const
{
    return std::isfinite(lufs_);
}

// Pools the gating blocks of all the meters and gates them as one programme; averaging the tracks'
// LUFS would give another figure. It reads the meters' states, not lufs_, so no worker may still
// be adding to these tracks.
double LoudnessMeasure::albumLufs(const std::vector<const LoudnessMeasure*>& tracks)
{
    std::vector<ebur128_state*> states;
    for (const LoudnessMeasure* t : tracks) {
        if (t && t->state_->meter)
            states.push_back(t->state_->meter);
    }
    double lufs = kNoLoudness;
    if (states.empty()
        || ebur128_loudness_global_multiple(states.data(), states.size(), &lufs) != EBUR128_SUCCESS
        || !std::isfinite(lufs))
        return kNoLoudness;
    return lufs;
}

// Hands copies of the blocks to a thread that meters them. A few blocks may wait (the pump
// waits when they are all taken), and their buffers are used again, so a long file allocates
// nothing after its first blocks.
class LoudnessTap::Feeder {
public:
    Feeder(std::shared_ptr<LoudnessMeasure> measure, unsigned sampleBytes)
        : measure_(std::move(measure)), sampleBytes_(sampleBytes), thread_([this]() { run(); })
    {
    }
    // Destroying a std::thread that is still joinable ends the process, so the join must happen
    // here at the latest.
    ~Feeder() { finish(); }

    // With one thread pushing, the queue cannot pass kDepth although the lock is dropped between
    // the wait and the push: meanwhile the worker only takes blocks away. The copy is made outside
    // the lock so that it does not hold up the worker.
    void push(const void* data, size_t bytes)
    {
        std::vector<char> buffer;
        {
            std::unique_lock lock(mutex_);
            roomFree_.wait(lock, [this]() { return waiting_.size() < kDepth; });
            if (!spare_.empty()) {
                buffer = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        const char* bytesIn = static_cast<const char*>(data);
        buffer.assign(bytesIn, bytesIn + bytes);
        {
            std::lock_guard lock(mutex_);
            waiting_.push_back(std::move(buffer));
        }
        blockReady_.notify_one();
    }

    // Returns once every block handed over has been metered.
    void finish()
    {
        if (!thread_.joinable())
            return;
        {
            // Set under the mutex, or the worker could find closed_ false, miss the notify and
            // sleep for good, with join() waiting on it.
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        blockReady_.notify_one();
        thread_.join();
    }

private:
    // With one pushing thread this bounds the buffers to nine: seven waiting, one being metered
    // and one being filled.
    static constexpr size_t kDepth = 8;

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            // closed_ alone does not end the loop: blocks still queued are metered first.
            blockReady_.wait(lock, [this]() { return closed_ || !waiting_.empty(); });
            if (waiting_.empty())
                return;  // closed, and nothing left
            std::vector<char> buffer = std::move(waiting_.front());
            waiting_.pop_front();
            // Metering runs unlocked so that push() can go on queueing; the buffer is the worker's
            // alone until it lands in spare_.
            lock.unlock();
            roomFree_.notify_one();
            measure_->add(buffer.data(), static_cast<unsigned>(buffer.size()), sampleBytes_);
            lock.lock();
            spare_.push_back(std::move(buffer));
        }
    }

    std::shared_ptr<LoudnessMeasure> measure_;
    const unsigned sampleBytes_;
    std::mutex mutex_;
    std::condition_variable blockReady_;
    std::condition_variable roomFree_;
    std::deque<std::vector<char>> waiting_;
    std::vector<std::vector<char>> spare_;
    bool closed_ = false;
    std::thread thread_;  // last: it starts once everything above is set up
};

LoudnessTap::LoudnessTap(bool truePeak) : truePeak_(truePeak) {}

LoudnessTap::~LoudnessTap() = default;  // a conversion ended early: the feeder's thread is joined

void LoudnessTap::start(HSTREAM /*stream*/, const BASS_CHANNELINFO& info)
{
    // Joins the worker of an earlier start() before its measure is replaced.
    feeder_.reset();
    const unsigned sampleBytes = (info.flags & BASS_SW_SAMPLE_32BIT) ? 4u : 2u;
    measure_ = std::make_shared<LoudnessMeasure>(info.chans, info.freq, truePeak_);
    // Without a feeder, block() ignores its data and end() leaves the result untouched.
    if (measure_->valid())
        feeder_ = std::make_unique<Feeder>(measure_, sampleBytes);
}

void LoudnessTap::block(const void* data, DWORD bytes)
{
    if (feeder_ && bytes > 0)
        feeder_->push(data, bytes);
}

void LoudnessTap::end(ConversionResult& result)
{
    if (!measure_ || !measure_->valid())
        return;
    feeder_.reset();  // every block metered
    measure_->finish();
    result.loudness = std::move(measure_);
}

QString loudnessNote(const LoudnessMeasure& measure)
{
    // Tested first, since the gain of an unmeasured file would come out as -18 - (-infinity) =
    // +infinity.
    if (!measure.measured())
        return lang::caption(40801);
    const QLocale c = QLocale::c();
    return lang::caption(40800)
        .arg(c.toString(measure.lufs(), 'f', 1), c.toString(measure.gain(), 'f', 2),
             c.toString(measure.peak(), 'f', 2));
}

QString levelingNote(const LevelingReport& report)
{
    if (report.silent())
        return lang::caption(40965);
    const QLocale c = QLocale::c();
    // Only the plus has to be added, as a negative number brings its own sign: 4.2 becomes
    // "+4.20", -3 becomes "-3.00" and 0 stays "0.00".
    const auto signedDb = [&c](double db) {
        return (db > 0 ? QStringLiteral("+") : QString()) + c.toString(db, 'f', 2);
    };
    const QString target = c.toString(report.targetLufs, 'f', 0);
    // Below 0.01 dB the limiter's share would mostly print as "0.00", so the shorter note is used.
    if (report.limitedDb >= 0.01)
        return lang::caption(40964).arg(target, signedDb(report.gainDb), c.toString(report.limitedDb, 'f', 2));
    return lang::caption(40899).arg(target, signedDb(report.gainDb));
}

} // namespace sw::convert

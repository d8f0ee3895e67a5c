/*
 * Sorts the output of FFmpeg's one process-wide log callback by stream. A message of warning level
 * or worse is formatted, prefixed with its component's name and given to the first taker: the log
 * routed for its context or a parent, then the log scoped to the calling thread, then the unowned
 * sink. With none of these it is dropped.
 */
#include "engine/FfmpegLog.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

extern "C" {
#include <libavutil/log.h>
}

namespace sw::engine {

namespace {

std::mutex g_routesLock;
// Never destroyed: a worker of a thread pool may still close a stream (and so unroute its log)
// while the program's static objects are being torn down at exit.
std::unordered_map<const void*, std::shared_ptr<StreamLog>>& routes()
{
    static auto* table = new std::unordered_map<const void*, std::shared_ptr<StreamLog>>;
    return *table;
}
thread_local std::shared_ptr<StreamLog> t_scopeLog;
std::atomic<UnownedLogSink> g_unownedSink{nullptr};

// The log of `context`, or of the parent its class points to; under g_routesLock.
std::shared_ptr<StreamLog> ownerOf(void* context)
{
    const auto& table = routes();
    // Tries the context itself and up to three parents; the bound also ends a chain that loops.
    for (int depth = 0; context && depth < 4; ++depth) {
        if (const auto it = table.find(context); it != table.end())
            return it->second;
        // FFmpeg's logging contexts begin with a pointer to their AVClass, whose offset says where
        // in the context the parent pointer lies; 0 means there is none.
        const AVClass* cls = *static_cast<const AVClass**>(context);
        if (!cls || cls->parent_log_context_offset <= 0)
            break;
        context = *reinterpret_cast<void**>(static_cast<char*>(context) + cls->parent_log_context_offset);
    }
    return nullptr;
}

void routeMessage(void* context, int level, const char* format, va_list args)
{
    // Details and debugging output say nothing about damage; only warnings and worse are kept.
    if (level > AV_LOG_WARNING)
        return;
    char line[1024];
    int printPrefix = 0;  // the component is named below, without FFmpeg's "[name @ 0x...]"
    av_log_format_line2(context, level, format, args, line, sizeof line, &printPrefix);
    // Line ends are trimmed so that repeats compare equal in StreamLog::add.
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    if (text.empty())
        return;
    if (context) {
        const AVClass* cls = *static_cast<const AVClass**>(context);
        if (cls && cls->item_name)
            if (const char* name = cls->item_name(context); name && *name)
                text = std::string(name) + ": " + text;
    }
    // Holding a reference lets add() run after the table is unlocked, even if the stream is
    // unrouted meanwhile.
    std::shared_ptr<StreamLog> owner;
    {
        std::lock_guard guard(g_routesLock);
        owner = ownerOf(context);
    }
    if (!owner)
        owner = t_scopeLog;
    if (owner) {
        // FFmpeg's levels fall as severity rises, so this covers fatal and panic as well as error.
        owner->add(text, level <= AV_LOG_ERROR);
        return;
    }
    if (const UnownedLogSink sink = g_unownedSink.load())
        sink(level, text.c_str());
}

} // namespace

void StreamLog::add(const std::string& text, bool error)
{
    std::lock_guard guard(lock_);
    // Counts repeats and messages past the limit too: ten equal warnings give a count of 10 and
    // one kept text.
    ++count_;
    // Stored apart from the kept list, so an error that comes after eight warnings is not lost.
    if (error && firstError_.empty())
        firstError_ = text;
    if (kept_.size() < kMaxKept && std::find(kept_.begin(), kept_.end(), text) == kept_.end())
        kept_.push_back(text);
}

std::vector<std::string> StreamLog::messages() const
{
    std::lock_guard guard(lock_);
    return kept_;
}

std::string StreamLog::firstError() const
{
    std::lock_guard guard(lock_);
    return firstError_;
}

unsigned StreamLog::count() const
{
    std::lock_guard guard(lock_);
    return count_;
}

void StreamLog::clear()
{
    std::lock_guard guard(lock_);
    kept_.clear();
    firstError_.clear();
    count_ = 0;
}

void installFfmpegLogRouting()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&routeMessage); });
}

void routeFfmpegLog(const void* context, std::shared_ptr<StreamLog> log)
{
    if (!context)
        return;
    std::lock_guard guard(g_routesLock);
    routes()[context] = std::move(log);
}

void unrouteFfmpegLog(const void* context)
{
    // FfmpegStream::close() unroutes contexts that may not have been created yet.
    if (!context)
        return;
    std::lock_guard guard(g_routesLock);
    routes().erase(context);
}

// Scopes nest, as when seekFrame calls openInput: the outer log is parked in previous_ and comes
// back on destruction, so scopes must end in reverse order on their own thread.
FfmpegLogScope::FfmpegLogScope(std::shared_ptr<StreamLog> log) : previous_(std::move(t_scopeLog))
{
    t_scopeLog = std::move(log);
}

FfmpegLogScope::~FfmpegLogScope()
{
    t_scopeLog = std::move(previous_);
}

void setUnownedFfmpegLogSink(UnownedLogSink sink)
{
    g_unownedSink.store(sink);
}

} // namespace sw::engine

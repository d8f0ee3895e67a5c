#pragma once
// FFmpeg's own log, routed: a message about a decoding stream goes to that stream's StreamLog
// (so it can name its file in the row's note and the error log), never raw to the terminal.
// FFmpeg logs on whatever thread called it, and several rows decode at once, so the routing
// table is locked and every StreamLog locks itself.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sw::engine {

// What FFmpeg said about one stream: the first few distinct messages (warnings and worse), and
// how many there were in all.
class StreamLog {
public:
    static constexpr std::size_t kMaxKept = 8;
    // `error`: FFmpeg logged it as an error (or worse), not a warning.
    void add(const std::string& text, bool error);
    std::vector<std::string> messages() const;
    unsigned count() const;
    // The first message logged as an error; empty when there was none.
    std::string firstError() const;
    void clear();

private:
    mutable std::mutex lock_;
    std::vector<std::string> kept_;
    std::string firstError_;
    unsigned count_ = 0;
};

// Installs the process's av_log callback; harmless when done already.
void installFfmpegLogRouting();

// Messages logged for `context` (an AVFormatContext, AVCodecContext, SwrContext, ... or a child
// whose class names one of those as its parent) go to `log` until unrouted. Unroute before the
// context is freed: FFmpeg may reuse its address.
void routeFfmpegLog(const void* context, std::shared_ptr<StreamLog> log);
void unrouteFfmpegLog(const void* context);

// While one lives, messages from this thread whose context is not routed (the demuxer's own
// parser, its I/O) go to `log`: FFmpeg logs on the thread that called it.
class FfmpegLogScope {
public:
    explicit FfmpegLogScope(std::shared_ptr<StreamLog> log);
    ~FfmpegLogScope();
    FfmpegLogScope(const FfmpegLogScope&) = delete;
    FfmpegLogScope& operator=(const FfmpegLogScope&) = delete;

private:
    std::shared_ptr<StreamLog> previous_;
};

// Where messages with no owner go when they are warnings or worse (less severe ones are
// dropped): `level` is FFmpeg's, `text` names the component ("mp4: ..."). Called on any thread;
// null drops them all.
using UnownedLogSink = void (*)(int level, const char* text);
void setUnownedFfmpegLogSink(UnownedLogSink sink);

} // namespace sw::engine

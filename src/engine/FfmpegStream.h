#pragma once
// A file stream decoded by FFmpeg: the best audio stream of an audio or video file.
#include "engine/Channel.h"
#include "engine/FfmpegLog.h"

#include <chrono>
#include <memory>
#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace sw::engine {

class FfmpegStream final : public Channel {
public:
    // Opens a local file; nullptr with `error` set (BASS_ERROR_*) when it cannot be decoded or its
    // codec family is not enabled.
    static std::unique_ptr<FfmpegStream> open(const std::string& path, DWORD flags, int& error);
    ~FfmpegStream() override;

    std::size_t read(std::uint8_t* dst, std::size_t bytes) override;
    bool atEnd() override;
    bool seekFrame(QWORD frame) override;
    QWORD lengthBytes() const override { return lengthFrames_ * format_.bytesPerFrame(); }
    DecodeIssues decodeIssues() const override;

private:
    FfmpegStream(std::string path, DWORD flags);
    int openInput();  // BASS error code
    void close();
    bool nextFrame(); // false at the end of the stream
    bool deliverFrame();
    int outputSampleFormat() const; // AVSampleFormat of what read() delivers
    bool convertFrame(const AVFrame* f); // nullptr drains the resampler
    void armDeadline(std::chrono::seconds span);
    QWORD scanLengthFrames(int rate);
    static int interruptCallback(void* opaque);
    void noteDecodeError();
    void routeLog(bool on);

    std::string path_;
    DWORD flags_ = 0;
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* dec_ = nullptr;
    AVPacket* pkt_ = nullptr;
    AVFrame* frame_ = nullptr;
    SwrContext* swr_ = nullptr;
    int swrFormat_ = -1;
    int swrRate_ = 0;
    std::uint64_t swrLayoutKey_ = 0;
    int swrChannels_ = 0;
    int streamIndex_ = -1;
    bool demuxEnded_ = false;
    bool decoderEnded_ = false;
    bool ended_ = false;
    bool opened_ = false; // format and length fixed by the first open
    int errorsInRow_ = 0;
    unsigned decodeErrors_ = 0;   // since the last open
    QWORD firstErrorFrame_ = 0;
    QWORD decodedFrames_ = 0;     // frames decoded since the last open, at the output rate
    // What FFmpeg logs about this stream; shared with the log router, which may outlive us.
    std::shared_ptr<StreamLog> log_ = std::make_shared<StreamLog>();
    std::vector<std::uint8_t> conv_;
    const std::uint8_t* cur_ = nullptr;
    std::size_t curLeft_ = 0;
    QWORD lengthFrames_ = 0;
    std::chrono::steady_clock::time_point deadline_{};
};

} // namespace sw::engine

#pragma once
// WMA v2 in an ASF file, written by FFmpeg's wmav2 encoder and asf muxer. Takes 16-bit
// interleaved PCM in any block size; the header (with the tags) is written before the first audio.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace sw::engine {

class WmaEncoder {
public:
    // Opens `utf8Path` for writing; nullptr when the encoder or the file cannot be opened.
    static std::unique_ptr<WmaEncoder> open(unsigned rate, unsigned chans, unsigned bitrate,
                                            const std::string& utf8Path);
    ~WmaEncoder();
    WmaEncoder(const WmaEncoder&) = delete;
    WmaEncoder& operator=(const WmaEncoder&) = delete;

    // ASF tag names ("Title", "Author", "WM/AlbumTitle", ...). False once audio was written.
    bool setTag(const std::string& name, const std::string& text);
    bool write(const void* pcm16, std::size_t bytes);
    // Encodes what is left (the last frame padded with silence), writes the index and closes.
    bool close();

private:
    WmaEncoder() = default;
    bool writeHeader();
    bool encodeFrame(bool flush);
    bool drainPackets();

    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int streamIndex_ = 0;
    unsigned chans_ = 0;
    int frameSize_ = 0;
    std::vector<std::vector<float>> pending_; // per channel, samples not yet encoded
    std::vector<unsigned char> partial_;      // bytes of an incomplete sample frame
    long long nextPts_ = 0;
    bool headerWritten_ = false;
    bool failed_ = false;
    bool closed_ = true; // until open() has finished
};

} // namespace sw::engine

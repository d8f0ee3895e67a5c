#pragma once
// FLAC, Opus (in Ogg), AAC (in an .m4a MP4 file) and WMA v2 (in ASF), written in-process by FFmpeg's
// encoders and muxers. Takes interleaved signed PCM (16 or 32 bits, as a decoding stream delivers it) in any
// block size; whatever the codec needs (its sample format, rate or channel order) is made here.
//
// Encoding runs on a thread of its own: write() converts the block (sample format, rate) on the
// caller's thread and hands it over, so decoding the next block overlaps encoding this one, as a
// decoder and an encoder in two processes would. At most a few blocks wait between the two.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct AVAudioFifo;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace sw::engine {

enum class EncodedFormat { Flac, Opus, Aac, Wma };

struct EncoderSetup {
    EncodedFormat format = EncodedFormat::Flac;
    unsigned rate = 44100;     // of the PCM given to write()
    unsigned chans = 2;
    unsigned sampleBytes = 2;  // 2: signed 16-bit; 4: signed 32-bit (a 24-bit source in the top bits)
    int flacLevel = 5;         // 0..8
    int bitrateKbps = 128;     // Opus: per stereo pair (a mono file gets it whole); AAC: the file's
    int bitrateBps = 0;        // WMA: the file's rate in bits per second (one the encoder offers)
    bool opusSpeech = false;   // Opus tuned for voice instead of music
    // Container tags written ahead of the audio (WMA: "Title", "Author", "WM/AlbumTitle", ...).
    std::vector<std::pair<std::string, std::string>> tags;
};

class AudioFileEncoder {
public:
    // Opens `utf8Path` for writing; nullptr when the encoder or the file cannot be opened.
    static std::unique_ptr<AudioFileEncoder> open(const EncoderSetup& setup, const std::string& utf8Path);
    ~AudioFileEncoder();
    AudioFileEncoder(const AudioFileEncoder&) = delete;
    AudioFileEncoder& operator=(const AudioFileEncoder&) = delete;

    // Adds a container tag; only before the first write() (false after it, or for a bad name).
    bool setTag(const std::string& name, const std::string& text);
    bool write(const void* pcm, std::size_t bytes);
    // Encodes what is left, finishes the container (lengths, seek tables, checksums) and closes.
    // A file closed early (Stop) is a complete, playable file of what was written.
    bool close();

    // What the file holds.
    unsigned outputRate() const;
    unsigned outputChannels() const;
    unsigned outputBits() const;  // FLAC: 16 or 24; 0 for the lossy formats

    // The rate AAC gets for a source rate: the same when AAC allows it, else the nearest allowed
    // one above it (the highest allowed for anything beyond).
    static unsigned aacRateFor(unsigned sourceRate);

private:
    // A converted block on its way to the encoding thread: the codec's sample format, one buffer
    // (planes laid out by av_samples_alloc).
    struct Block {
        std::uint8_t* planes[8] = {};
        int samples = 0;
    };

    AudioFileEncoder() = default;
    bool openCodec(const EncoderSetup& setup);
    bool writeHeader();
    bool padLastFrame();
    bool queueInput(const unsigned char* whole, int frames);
    bool handOver(Block block);
    void encodeLoop();
    void stopEncoding();
    bool encodeFrames(bool final);
    bool sendFrame(int samples);
    bool drainPackets();

    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    SwrContext* swr_ = nullptr;  // null: the PCM goes to the codec as it comes (FLAC)
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    int streamIndex_ = 0;
    unsigned inChans_ = 0;
    unsigned inSampleBytes_ = 2;
    int frameSize_ = 0;
    unsigned bits_ = 0;
    std::vector<unsigned char> partial_;  // bytes of an incomplete sample frame
    std::vector<unsigned char> converted_;
    long long nextPts_ = 0;
    bool headerWritten_ = false;
    bool failed_ = false;

    // Between write() and the encoding thread.
    std::mutex queueMutex_;
    std::condition_variable queueChanged_;
    std::deque<Block> queue_;
    bool inputEnded_ = false;
    std::atomic<bool> encodeFailed_{false};
    std::thread encoder_;
    bool closed_ = true;  // until open() has finished
};

} // namespace sw::engine

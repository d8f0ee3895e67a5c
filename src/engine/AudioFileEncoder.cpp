#include "engine/AudioFileEncoder.h"

#include "engine/PacketMux.h"

#include <algorithm>
#include <array>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace sw::engine {

namespace {

constexpr unsigned kMaxChannels = 8;
constexpr unsigned kAacMaxChannels = 6;  // more is mixed down to 5.1
constexpr unsigned kWmaMaxChannels = 2;
// Encoders that take any frame size get this many samples at a time.
constexpr int kVariableFrameSize = 4096;
// Blocks converted ahead of the encoder: enough that neither side waits on the other's bursts.
constexpr std::size_t kQueuedBlocks = 4;

// The rates AAC (ISO 14496-3 sampling frequency index) allows, highest first.
constexpr std::array<unsigned, 13> kAacRates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                             22050, 16000, 12000, 11025, 8000, 7350};

// Opus in Ogg (mapping family 1) and Vorbis share one channel order per channel count.
std::uint64_t vorbisLayoutMask(unsigned chans)
{
    static constexpr std::array<std::uint64_t, kMaxChannels> masks{
        AV_CH_LAYOUT_MONO,         AV_CH_LAYOUT_STEREO,       AV_CH_LAYOUT_SURROUND,
        AV_CH_LAYOUT_QUAD,         AV_CH_LAYOUT_5POINT0_BACK, AV_CH_LAYOUT_5POINT1_BACK,
        AV_CH_LAYOUT_6POINT1,      AV_CH_LAYOUT_7POINT1};
    return masks[chans - 1];
}

// The layout the codec takes for `chans` channels: the stream's own order when the codec lists it
// (or lists nothing), else the codec's first layout of that count.
void codecLayout(const AVCodec* codec, unsigned chans, AVChannelLayout& out)
{
    AVChannelLayout wanted{};
    av_channel_layout_default(&wanted, static_cast<int>(chans));
    if (!codec->ch_layouts) {
        av_channel_layout_copy(&out, &wanted);
        return;
    }
    const AVChannelLayout* sameCount = nullptr;
    for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels; ++l) {
        if (av_channel_layout_compare(l, &wanted) == 0) {
            av_channel_layout_copy(&out, &wanted);
            return;
        }
        if (!sameCount && l->nb_channels == static_cast<int>(chans))
            sameCount = l;
    }
    if (sameCount)
        av_channel_layout_copy(&out, sameCount);
    else
        av_channel_layout_copy(&out, &wanted);
}

// A new thread starts with its creator's vector registers. When their upper halves are in use
// (AVX code before the thread was made leaves them so), every SSE instruction of the codecs in
// this thread pays for merging them, until something clears them; libopus never does. Clearing
// them once at the start saves about an eighth of the Opus encoder's time.
void clearUpperVectorHalves()
{
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx"))
        asm volatile("vzeroupper");
#endif
}

} // namespace

unsigned AudioFileEncoder::aacRateFor(unsigned sourceRate)
{
    unsigned chosen = kAacRates.front();
    for (unsigned r : kAacRates)
        if (r >= sourceRate)
            chosen = r;  // the list runs downwards: the last one still above is the nearest
    return chosen;
}

std::unique_ptr<AudioFileEncoder> AudioFileEncoder::open(const EncoderSetup& setup, const std::string& utf8Path)
{
    if (setup.rate == 0 || setup.chans == 0 || setup.chans > kMaxChannels || utf8Path.empty()
        || (setup.sampleBytes != 2 && setup.sampleBytes != 4)
        || (setup.format == EncodedFormat::Wma && setup.chans > kWmaMaxChannels))
        return nullptr;
    std::unique_ptr<AudioFileEncoder> enc(new AudioFileEncoder);
    if (!enc->openCodec(setup))
        return nullptr;
    // The "file:" protocol prefix keeps a name containing ':' from being read as a protocol.
    const std::string url = "file:" + utf8Path;
    if (avio_open(&enc->fmt_->pb, url.c_str(), AVIO_FLAG_WRITE) < 0)
        return nullptr;
    enc->closed_ = false;
    for (const auto& [name, text] : setup.tags)
        enc->setTag(name, text);
    enc->encoder_ = std::thread([e = enc.get()] { e->encodeLoop(); });
    return enc;
}

bool AudioFileEncoder::openCodec(const EncoderSetup& setup)
{
    const AVCodec* codec = nullptr;
    const char* muxer = nullptr;
    unsigned outRate = setup.rate;
    unsigned outChans = setup.chans;
    AVSampleFormat sampleFmt = AV_SAMPLE_FMT_FLTP;
    AVDictionary* opts = nullptr;
    inChans_ = setup.chans;
    inSampleBytes_ = setup.sampleBytes;

    switch (setup.format) {
    case EncodedFormat::Flac:
        codec = avcodec_find_encoder(AV_CODEC_ID_FLAC);
        muxer = "flac";
        // Lossless: the samples go in untouched, 16 bits as 16, anything deeper as 24.
        sampleFmt = setup.sampleBytes == 4 ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
        bits_ = setup.sampleBytes == 4 ? 24 : 16;
        break;
    case EncodedFormat::Opus:
        codec = avcodec_find_encoder_by_name("libopus");
        muxer = av_guess_format("opus", nullptr, nullptr) ? "opus" : "ogg";
        outRate = 48000;
        sampleFmt = AV_SAMPLE_FMT_FLT;
        av_dict_set(&opts, "application", setup.opusSpeech ? "voip" : "audio", 0);
        av_dict_set(&opts, "vbr", "on", 0);
        break;
    case EncodedFormat::Aac:
        codec = avcodec_find_encoder_by_name("aac");
        muxer = "ipod";
        outRate = aacRateFor(setup.rate);
        outChans = std::min(setup.chans, kAacMaxChannels);
        break;
    case EncodedFormat::Wma:
        codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
        muxer = "asf";
        break;
    }
    if (!codec) {
        av_dict_free(&opts);
        return false;
    }
    if (avformat_alloc_output_context2(&fmt_, nullptr, muxer, nullptr) < 0 || !fmt_) {
        av_dict_free(&opts);
        return false;
    }
    codec_ = avcodec_alloc_context3(codec);
    if (!codec_) {
        av_dict_free(&opts);
        return false;
    }
    codec_->sample_rate = static_cast<int>(outRate);
    codec_->sample_fmt = sampleFmt;
    codec_->time_base = AVRational{1, static_cast<int>(outRate)};

    AVChannelLayout inLayout{};
    av_channel_layout_default(&inLayout, static_cast<int>(setup.chans));
    switch (setup.format) {
    case EncodedFormat::Flac: {
        // FLAC keeps the channels as they are; an order it has no name for is stored unnamed.
        codecLayout(codec, outChans, codec_->ch_layout);
        if (av_channel_layout_compare(&codec_->ch_layout, &inLayout) != 0) {
            av_channel_layout_uninit(&codec_->ch_layout);
            codec_->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
            codec_->ch_layout.nb_channels = static_cast<int>(outChans);
        }
        codec_->bits_per_raw_sample = static_cast<int>(bits_);
        codec_->compression_level = std::clamp(setup.flacLevel, 0, 8);
        break;
    }
    case EncodedFormat::Opus: {
        av_channel_layout_from_mask(&codec_->ch_layout, vorbisLayoutMask(outChans));
        const unsigned pairs = std::max(1u, outChans / 2);
        codec_->bit_rate = static_cast<std::int64_t>(setup.bitrateKbps) * 1000 * pairs;
        break;
    }
    case EncodedFormat::Aac:
        codecLayout(codec, outChans, codec_->ch_layout);
        codec_->bit_rate = static_cast<std::int64_t>(setup.bitrateKbps) * 1000;
        break;
    case EncodedFormat::Wma:
        codecLayout(codec, outChans, codec_->ch_layout);
        codec_->bit_rate = setup.bitrateBps;
        break;
    }
    if (fmt_->oformat->flags & AVFMT_GLOBALHEADER)
        codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    const int opened = avcodec_open2(codec_, codec, &opts);
    av_dict_free(&opts);
    if (opened < 0) {
        av_channel_layout_uninit(&inLayout);
        return false;
    }
    frameSize_ = codec_->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE)
                     ? codec_->frame_size
                     : kVariableFrameSize;

    if (setup.format != EncodedFormat::Flac) {
        const AVSampleFormat inFmt = setup.sampleBytes == 4 ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
        int rc = swr_alloc_set_opts2(&swr_, &codec_->ch_layout, sampleFmt, static_cast<int>(outRate),
                                     &inLayout, inFmt, static_cast<int>(setup.rate), 0, nullptr);
        if (rc >= 0 && outRate != setup.rate) {
            // The best resampler at hand: SoX's at very high precision, else FFmpeg's own with a
            // long filter.
            av_opt_set_int(swr_, "resampler", SWR_ENGINE_SOXR, 0);
            av_opt_set_int(swr_, "precision", 28, 0);
            if (swr_init(swr_) < 0) {
                av_opt_set_int(swr_, "resampler", SWR_ENGINE_SWR, 0);
                av_opt_set_int(swr_, "filter_size", 64, 0);
                av_opt_set_int(swr_, "phase_shift", 14, 0);
            }
        }
        if (rc < 0 || (!swr_is_initialized(swr_) && swr_init(swr_) < 0)) {
            av_channel_layout_uninit(&inLayout);
            return false;
        }
    }
    av_channel_layout_uninit(&inLayout);

    AVStream* st = avformat_new_stream(fmt_, nullptr);
    if (!st || avcodec_parameters_from_context(st->codecpar, codec_) < 0)
        return false;
    st->time_base = codec_->time_base;
    streamIndex_ = st->index;

    fifo_ = av_audio_fifo_alloc(sampleFmt, static_cast<int>(outChans), frameSize_ * 2);
    frame_ = av_frame_alloc();
    packet_ = av_packet_alloc();
    if (!fifo_ || !frame_ || !packet_)
        return false;
    frame_->format = sampleFmt;
    frame_->nb_samples = frameSize_;
    frame_->sample_rate = codec_->sample_rate;
    return av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout) >= 0
           && av_frame_get_buffer(frame_, 0) >= 0;
}

AudioFileEncoder::~AudioFileEncoder()
{
    if (!closed_)
        close();
    stopEncoding();
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    if (fifo_)
        av_audio_fifo_free(fifo_);
    swr_free(&swr_);
    avcodec_free_context(&codec_);
    if (fmt_) {
        if (fmt_->pb)
            avio_closep(&fmt_->pb);
        avformat_free_context(fmt_);
    }
}

unsigned AudioFileEncoder::outputRate() const
{
    return codec_ ? static_cast<unsigned>(codec_->sample_rate) : 0;
}

unsigned AudioFileEncoder::outputChannels() const
{
    return codec_ ? static_cast<unsigned>(codec_->ch_layout.nb_channels) : 0;
}

unsigned AudioFileEncoder::outputBits() const
{
    return bits_;
}

bool AudioFileEncoder::drainPackets()
{
    return drainEncodedPackets(codec_, fmt_, packet_, streamIndex_);
}

bool AudioFileEncoder::sendFrame(int samples)
{
    if (av_frame_make_writable(frame_) < 0)
        return false;
    frame_->nb_samples = samples;
    if (av_audio_fifo_read(fifo_, reinterpret_cast<void**>(frame_->data), samples) != samples)
        return false;
    frame_->pts = nextPts_;
    nextPts_ += samples;
    return avcodec_send_frame(codec_, frame_) >= 0 && drainPackets();
}

// Fills the last frame up with silence, for a codec that takes whole frames only (WMA).
bool AudioFileEncoder::padLastFrame()
{
    const int missing = frameSize_ - av_audio_fifo_size(fifo_);
    std::uint8_t* planes[8] = {};
    if (av_samples_alloc(planes, nullptr, codec_->ch_layout.nb_channels, missing, codec_->sample_fmt, 0) < 0)
        return false;
    av_samples_set_silence(planes, 0, missing, codec_->ch_layout.nb_channels, codec_->sample_fmt);
    const bool ok = av_audio_fifo_write(fifo_, reinterpret_cast<void**>(planes), missing) == missing;
    av_freep(&planes[0]);
    return ok;
}

bool AudioFileEncoder::encodeFrames(bool final)
{
    while (av_audio_fifo_size(fifo_) >= frameSize_)
        if (!sendFrame(frameSize_))
            return false;
    // Encoders that would pad the last frame with silence are told its true length instead;
    // one that takes whole frames only gets the silence.
    if (final && av_audio_fifo_size(fifo_) > 0) {
        if (!(codec_->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE))) {
            if (!padLastFrame())
                return false;
            return sendFrame(frameSize_);
        }
        return sendFrame(av_audio_fifo_size(fifo_));
    }
    return true;
}

// The container's header (with the tags) goes out ahead of the first audio, or at close for a
// file that got none.
bool AudioFileEncoder::writeHeader()
{
    if (headerWritten_)
        return true;
    if (avformat_write_header(fmt_, nullptr) < 0)
        return false;
    headerWritten_ = true;
    return true;
}

bool AudioFileEncoder::setTag(const std::string& name, const std::string& text)
{
    if (closed_ || headerWritten_)
        return false;
    if (name.empty())
        return text.empty();
    return av_dict_set(&fmt_->metadata, name.c_str(), text.c_str(), 0) >= 0;
}

// Converts `frames` whole sample frames into the codec's sample format (and rate) and hands them
// to the encoding thread; with no input, hands over what the resampler still holds.
bool AudioFileEncoder::queueInput(const unsigned char* whole, int frames)
{
    const int maxOut = swr_ ? swr_get_out_samples(swr_, frames) : (whole ? frames : 0);
    if (maxOut <= 0)
        return true;
    Block block;
    if (av_samples_alloc(block.planes, nullptr, codec_->ch_layout.nb_channels, maxOut, codec_->sample_fmt, 0) < 0)
        return false;
    if (swr_) {
        const std::uint8_t* in[1] = {whole};
        block.samples = swr_convert(swr_, block.planes, maxOut, whole ? in : nullptr, frames);
    } else {
        // The codec takes the PCM as it is (FLAC: interleaved, same width).
        std::memcpy(block.planes[0], whole, static_cast<std::size_t>(frames) * inSampleBytes_ * inChans_);
        block.samples = frames;
    }
    if (block.samples <= 0) {
        av_freep(&block.planes[0]);
        return block.samples == 0;
    }
    return handOver(block);
}

bool AudioFileEncoder::handOver(Block block)
{
    std::unique_lock lock(queueMutex_);
    queueChanged_.wait(lock, [this] { return queue_.size() < kQueuedBlocks || encodeFailed_; });
    if (encodeFailed_) {
        av_freep(&block.planes[0]);
        return false;
    }
    queue_.push_back(block);
    queueChanged_.notify_all();
    return true;
}

// The encoding thread: blocks into the codec's frame queue, whole frames through the encoder,
// packets into the file, until the input has ended (or the file cannot be written).
void AudioFileEncoder::encodeLoop()
{
    clearUpperVectorHalves();
    for (;;) {
        Block block;
        {
            std::unique_lock lock(queueMutex_);
            queueChanged_.wait(lock, [this] { return !queue_.empty() || inputEnded_; });
            if (queue_.empty())
                return;
            block = queue_.front();
            queue_.pop_front();
            queueChanged_.notify_all();
        }
        const bool ok = av_audio_fifo_write(fifo_, reinterpret_cast<void**>(block.planes), block.samples)
                            == block.samples
                        && encodeFrames(false);
        av_freep(&block.planes[0]);
        if (!ok) {
            std::lock_guard lock(queueMutex_);
            encodeFailed_ = true;
            queueChanged_.notify_all();
            return;
        }
    }
}

// Lets the encoding thread finish what it was given and waits for it.
void AudioFileEncoder::stopEncoding()
{
    {
        std::lock_guard lock(queueMutex_);
        inputEnded_ = true;
    }
    queueChanged_.notify_all();
    if (encoder_.joinable())
        encoder_.join();
    for (Block& b : queue_)
        av_freep(&b.planes[0]);
    queue_.clear();
}

bool AudioFileEncoder::write(const void* pcm, std::size_t bytes)
{
    if (encodeFailed_)
        failed_ = true;
    if (closed_ || failed_)
        return false;
    if (!writeHeader()) {
        failed_ = true;
        return false;
    }
    const std::size_t frameBytes = std::size_t{inSampleBytes_} * inChans_;
    const auto* in = static_cast<const unsigned char*>(pcm);
    const unsigned char* whole = in;
    std::size_t count = 0;
    if (partial_.empty()) {
        // The usual case: whole sample frames straight from the caller's buffer.
        count = bytes / frameBytes;
        if (count * frameBytes != bytes)
            partial_.assign(in + count * frameBytes, in + bytes);
    } else {
        partial_.insert(partial_.end(), in, in + bytes);
        count = partial_.size() / frameBytes;
        converted_.assign(partial_.begin(), partial_.begin() + static_cast<std::ptrdiff_t>(count * frameBytes));
        partial_.erase(partial_.begin(), partial_.begin() + static_cast<std::ptrdiff_t>(count * frameBytes));
        whole = converted_.data();
    }
    if (count > 0 && !queueInput(whole, static_cast<int>(count)))
        failed_ = true;
    return !failed_;
}

bool AudioFileEncoder::close()
{
    if (closed_)
        return !failed_;
    closed_ = true;
    if (!failed_ && !writeHeader())
        failed_ = true;
    if (!failed_ && swr_ && !queueInput(nullptr, 0))
        failed_ = true;
    stopEncoding();
    if (encodeFailed_)
        failed_ = true;
    if (!failed_) {
        if (!encodeFrames(true))
            failed_ = true;
        if (!failed_ && (avcodec_send_frame(codec_, nullptr) < 0 || !drainPackets()))
            failed_ = true;
    }
    if (headerWritten_ && av_write_trailer(fmt_) < 0)
        failed_ = true;
    if (fmt_->pb) {
        avio_flush(fmt_->pb);
        if (fmt_->pb->error < 0)
            failed_ = true;
        if (avio_closep(&fmt_->pb) < 0)
            failed_ = true;
    }
    return !failed_;
}

} // namespace sw::engine

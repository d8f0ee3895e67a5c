/*
 * Turns 16-bit interleaved PCM into a WMA file through FFmpeg. open() prepares codec, muxer and
 * output file; write() sorts the incoming bytes into one float queue per channel and encodes
 * whenever a full frame is queued; close() pads the rest, drains the codec and ends the file. The
 * header goes out with the first write(), or in close() if there was none, so tags have to be set
 * before that. A failure is remembered in failed_ and makes later writes and close() report false.
 */
#include "engine/WmaEncoder.h"

#include "engine/PacketMux.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
}

namespace sw::engine {

std::unique_ptr<WmaEncoder> WmaEncoder::open(unsigned rate, unsigned chans, unsigned bitrate,
                                             const std::string& utf8Path)
{
    if (rate == 0 || chans == 0 || chans > 2 || utf8Path.empty())
        return nullptr;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (!codec)
        return nullptr;
    std::unique_ptr<WmaEncoder> enc(new WmaEncoder);
    enc->chans_ = chans;
    if (avformat_alloc_output_context2(&enc->fmt_, nullptr, "asf", nullptr) < 0 || !enc->fmt_)
        return nullptr;
    enc->codec_ = avcodec_alloc_context3(codec);
    if (!enc->codec_)
        return nullptr;
    enc->codec_->sample_rate = static_cast<int>(rate);
    av_channel_layout_default(&enc->codec_->ch_layout, static_cast<int>(chans));
    enc->codec_->sample_fmt = AV_SAMPLE_FMT_FLTP;
    enc->codec_->bit_rate = bitrate;
    enc->codec_->time_base = AVRational{1, static_cast<int>(rate)};
    // The muxer wants the codec's setup data in the file header, and the flag only counts if it is
    // set before avcodec_open2().
    if (enc->fmt_->oformat->flags & AVFMT_GLOBALHEADER)
        enc->codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(enc->codec_, codec, nullptr) < 0)
        return nullptr;
    // A frame size of 0 means the codec takes any number of samples, so a fixed block is used
    // then.
    enc->frameSize_ = enc->codec_->frame_size > 0 ? enc->codec_->frame_size : 2048;

    AVStream* st = avformat_new_stream(enc->fmt_, nullptr);
    if (!st || avcodec_parameters_from_context(st->codecpar, enc->codec_) < 0)
        return nullptr;
    st->time_base = enc->codec_->time_base;
    enc->streamIndex_ = st->index;

    enc->frame_ = av_frame_alloc();
    enc->packet_ = av_packet_alloc();
    if (!enc->frame_ || !enc->packet_)
        return nullptr;
    // Format, sample count and channel layout must be in place before av_frame_get_buffer(), which
    // sizes the buffers from them.
    enc->frame_->format = AV_SAMPLE_FMT_FLTP;
    enc->frame_->nb_samples = enc->frameSize_;
    enc->frame_->sample_rate = enc->codec_->sample_rate;
    if (av_channel_layout_copy(&enc->frame_->ch_layout, &enc->codec_->ch_layout) < 0
        || av_frame_get_buffer(enc->frame_, 0) < 0)
        return nullptr;
    enc->pending_.assign(chans, {});

    // The "file:" protocol prefix keeps a name containing ':' from being read as a protocol.
    const std::string url = "file:" + utf8Path;
    if (avio_open(&enc->fmt_->pb, url.c_str(), AVIO_FLAG_WRITE) < 0)
        return nullptr;
    // Until this point the destructor must skip close(), which would write a header through a
    // half-built muxer.
    enc->closed_ = false;
    return enc;
}

WmaEncoder::~WmaEncoder()
{
    // An encoder dropped without close() still gets its file completed, but the result is lost.
    if (!closed_)
        close();
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
    if (fmt_) {
        if (fmt_->pb)
            avio_closep(&fmt_->pb);
        avformat_free_context(fmt_);
    }
}

bool WmaEncoder::setTag(const std::string& name, const std::string& text)
{
    if (closed_ || headerWritten_)
        return false;
    if (name.empty())
        return text.empty();
    return av_dict_set(&fmt_->metadata, name.c_str(), text.c_str(), 0) >= 0;
}

bool WmaEncoder::writeHeader()
{
    if (headerWritten_)
        return !failed_;
    // Set before the attempt, so a header that failed is not tried again and later calls report
    // the failure.
    headerWritten_ = true;
    if (avformat_write_header(fmt_, nullptr) < 0)
        failed_ = true;
    return !failed_;
}

bool WmaEncoder::drainPackets()
{
    return drainEncodedPackets(codec_, fmt_, packet_, streamIndex_);
}

bool WmaEncoder::encodeFrame(bool flush)
{
    // A null frame tells the codec that the input has ended; no audio can be sent after it.
    if (flush)
        return avcodec_send_frame(codec_, nullptr) >= 0 && drainPackets();
    // The codec may still hold a reference to the previous frame's buffers; this gives the frame
    // its own before they are overwritten.
    if (av_frame_make_writable(frame_) < 0)
        return false;
    for (unsigned c = 0; c < chans_; ++c) {
        auto* dst = reinterpret_cast<float*>(frame_->data[c]);
        // Each queue must hold at least frameSize_ samples here; write() checks that and close()
        // pads up to it.
        std::memcpy(dst, pending_[c].data(), sizeof(float) * frameSize_);
        pending_[c].erase(pending_[c].begin(), pending_[c].begin() + frameSize_);
    }
    // Timestamps count samples, matching the 1/rate time base: with 2048-sample frames they run 0,
    // 2048, 4096.
    frame_->pts = nextPts_;
    nextPts_ += frameSize_;
    return avcodec_send_frame(codec_, frame_) >= 0 && drainPackets();
}

bool WmaEncoder::write(const void* pcm16, std::size_t bytes)
{
    if (closed_ || failed_ || !writeHeader())
        return false;
    const auto* in = static_cast<const unsigned char*>(pcm16);
    partial_.insert(partial_.end(), in, in + bytes);
    const std::size_t frameBytes = 2 * chans_;
    // Blocks may end inside a sample frame: 7 stereo bytes give one whole frame of 4, and the
    // other 3 wait for the next call.
    const std::size_t whole = partial_.size() / frameBytes;
    for (std::size_t i = 0; i < whole; ++i)
        for (unsigned c = 0; c < chans_; ++c) {
            const std::size_t at = i * frameBytes + 2 * c;
            // Low byte first: 0x00 0x80 combine to 32768, which the cast turns into -32768 and the
            // division into -1.0.
            const auto s = static_cast<std::int16_t>(partial_[at] | (partial_[at + 1] << 8));
            pending_[c].push_back(static_cast<float>(s) / 32768.0f);
        }
    partial_.erase(partial_.begin(), partial_.begin() + static_cast<std::ptrdiff_t>(whole * frameBytes));
    while (!failed_ && pending_[0].size() >= static_cast<std::size_t>(frameSize_))
        if (!encodeFrame(false))
            failed_ = true;
    return !failed_;
}

bool WmaEncoder::close()
{
    if (closed_)
        return !failed_;
    closed_ = true;
    if (!failed_ && writeHeader()) {
        if (!pending_[0].empty()) {
            // write() leaves less than a full frame queued, so this only lengthens: 500 samples
            // left of 2048 get 1548 zeros.
            for (auto& ch : pending_)
                ch.resize(frameSize_, 0.0f);
            if (!encodeFrame(false))
                failed_ = true;
        }
        if (!failed_ && !encodeFrame(true))
            failed_ = true;
        // Reached only after a successful header, and done even if the last frames failed to
        // encode.
        if (av_write_trailer(fmt_) < 0)
            failed_ = true;
    }
    if (fmt_->pb) {
        // Flushing first lets a late write error, such as a full disk, show up in the check below.
        avio_flush(fmt_->pb);
        if (fmt_->pb->error < 0)
            failed_ = true;
        if (avio_closep(&fmt_->pb) < 0)
            failed_ = true;
    }
    return !failed_;
}

} // namespace sw::engine

#include "engine/FfmpegStream.h"

#include "engine/Plugins.h"

#include <algorithm>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace sw::engine {

namespace {

// Demuxers of local media files. Anything else (playlists, concatenation, image sequences,
// lavfi, sdp/rtp, tee, ffmetadata, ...) could make a file read other files or the network.
constexpr const char* kFormatWhitelist =
    "wav,w64,aiff,au,caf,voc,mp3,ogg,flac,mov,asf,asf_o,avi,mpeg,mpegts,aac,ac3,eac3,ape,mpc,mpc8,"
    "tta,adx,wv,matroska,spdif,flv,amr,dts";
constexpr std::chrono::seconds kOpenBudget{15};
constexpr std::chrono::seconds kReadBudget{10};
// Measuring a length by reading every packet: a few milliseconds for a song, and the header's
// figure stays when a huge or stalling file takes longer.
constexpr std::chrono::seconds kScanBudget{5};
// Demuxers whose header length is wrong even when it is not flagged as an estimate: Musepack SV8
// rounds the sample count to whole packets of 64 frames, and short files lose one.
constexpr const char* kUnreliableLengthFormats = "mpc8";
constexpr int kMaxDecodeErrorsInRow = 64;
constexpr std::size_t kMaxFfmpegAlloc = std::size_t{256} << 20;

// Whether an MPEG audio packet starts with a frame header the decoder accepts: the parser also
// hands on stretches of trailing junk that merely contain a sync word, which decode to nothing.
bool mpegAudioHeaderValid(const AVPacket* pkt)
{
    if (pkt->size < 4)
        return false;
    const std::uint32_t h = AV_RB32(pkt->data);
    const unsigned layer = (h >> 17) & 3;
    const unsigned bitrate = (h >> 12) & 15;
    const unsigned rate = (h >> 10) & 3;
    // Free-format frames (bit-rate index 0) are refused by the decoder as well.
    return (h & 0xffe00000u) == 0xffe00000u && layer != 0 && bitrate != 0 && bitrate != 15 && rate != 3;
}

} // namespace

FfmpegStream::FfmpegStream(std::string path, DWORD flags) : path_(std::move(path)), flags_(flags) {}

FfmpegStream::~FfmpegStream()
{
    close();
}

void FfmpegStream::routeLog(bool on)
{
    for (const void* context : {static_cast<const void*>(fmt_), static_cast<const void*>(dec_),
                                static_cast<const void*>(swr_)}) {
        if (on)
            routeFfmpegLog(context, log_);
        else
            unrouteFfmpegLog(context);
    }
}

void FfmpegStream::noteDecodeError()
{
    if (decodeErrors_++ == 0)
        firstErrorFrame_ = decodedFrames_;
}

DecodeIssues FfmpegStream::decodeIssues() const
{
    DecodeIssues issues;
    issues.errors = decodeErrors_;
    issues.firstErrorFrame = firstErrorFrame_;
    issues.messages = log_->messages();
    issues.messageCount = log_->count();
    issues.firstErrorMessage = log_->firstError();
    return issues;
}

void FfmpegStream::close()
{
    // The router must forget these contexts before FFmpeg can hand their addresses out again.
    routeLog(false);
    swr_free(&swr_);
    swrFormat_ = -1;
    av_frame_free(&frame_);
    av_packet_free(&pkt_);
    avcodec_free_context(&dec_);
    avformat_close_input(&fmt_);
    cur_ = nullptr;
    curLeft_ = 0;
    demuxEnded_ = decoderEnded_ = ended_ = false;
    errorsInRow_ = 0;
}

int FfmpegStream::interruptCallback(void* opaque)
{
    const auto* self = static_cast<const FfmpegStream*>(opaque);
    return std::chrono::steady_clock::now() > self->deadline_ ? 1 : 0;
}

void FfmpegStream::armDeadline(std::chrono::seconds span)
{
    deadline_ = std::chrono::steady_clock::now() + span;
}

std::unique_ptr<FfmpegStream> FfmpegStream::open(const std::string& path, DWORD flags, int& error)
{
    std::unique_ptr<FfmpegStream> s(new FfmpegStream(path, flags));
    error = s->openInput();
    if (error != BASS_OK)
        return nullptr;
    return s;
}

int FfmpegStream::openInput()
{
    static std::once_flag quiet;
    // Damaged input is an expected case here; its warnings need not fill the terminal. A header
    // field can make a demuxer ask for gigabytes (a 500-byte WavPack file asked for 1.8 GB of
    // "extradata"); no audio file needs a single buffer anywhere near kMaxFfmpegAlloc.
    std::call_once(quiet, [] {
        av_log_set_level(AV_LOG_ERROR);
        av_max_alloc(kMaxFfmpegAlloc);
    });
    installFfmpegLogRouting();
    close();
    decodeErrors_ = 0;
    firstErrorFrame_ = 0;
    decodedFrames_ = 0;
    log_->clear();
    // Whatever FFmpeg says on this thread while the file opens is about this file.
    const FfmpegLogScope scope(log_);
    fmt_ = avformat_alloc_context();
    if (!fmt_)
        return BASS_ERROR_MEM;
    routeFfmpegLog(fmt_, log_);
    fmt_->interrupt_callback.callback = &FfmpegStream::interruptCallback;
    fmt_->interrupt_callback.opaque = this;
    armDeadline(kOpenBudget);

    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    av_dict_set(&opts, "format_whitelist", kFormatWhitelist, 0);
    av_dict_set(&opts, "probesize", "5000000", 0);
    av_dict_set(&opts, "analyzeduration", "5000000", 0);
    // "file:" in front keeps names such as "a:b.mp3" or "-x.mp3" plain local paths.
    const std::string url = "file:" + path_;
    int rc = avformat_open_input(&fmt_, url.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        unrouteFfmpegLog(fmt_);
        fmt_ = nullptr; // freed by avformat_open_input on failure
        return rc == AVERROR(ENOENT) || rc == AVERROR(EACCES) || rc == AVERROR(EISDIR)
                   ? BASS_ERROR_FILEOPEN
                   : BASS_ERROR_FILEFORM;
    }
    // A guess made from the file name alone is no format: random bytes named .mp3 must not open.
    if (fmt_->probe_score < AVPROBE_SCORE_RETRY)
        return BASS_ERROR_FILEFORM;
    armDeadline(kOpenBudget);
    if (avformat_find_stream_info(fmt_, nullptr) < 0)
        return BASS_ERROR_FILEFORM;

    const AVCodec* codec = nullptr;
    streamIndex_ = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (streamIndex_ < 0)
        return streamIndex_ == AVERROR_DECODER_NOT_FOUND ? BASS_ERROR_CODEC : BASS_ERROR_FILEFORM;
    AVStream* st = fmt_->streams[streamIndex_];
    const Family family = familyOfCodec(st->codecpar->codec_id);
    if (!familyEnabled(family))
        return BASS_ERROR_FILEFORM;
    for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
        if (static_cast<int>(i) != streamIndex_)
            fmt_->streams[i]->discard = AVDISCARD_ALL;
    }

    dec_ = avcodec_alloc_context3(codec);
    routeFfmpegLog(dec_, log_);
    if (!dec_ || avcodec_parameters_to_context(dec_, st->codecpar) < 0)
        return BASS_ERROR_MEM;
    dec_->pkt_timebase = st->time_base;
    if (avcodec_open2(dec_, codec, nullptr) < 0)
        return BASS_ERROR_CODEC;
    pkt_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (!pkt_ || !frame_)
        return BASS_ERROR_MEM;

    // The first frame fixes the output format and proves the stream decodes at all.
    if (!nextFrame())
        return BASS_ERROR_FILEFORM;
    const int srcChans = frame_->ch_layout.nb_channels;
    if (frame_->sample_rate <= 0 || srcChans <= 0)
        return BASS_ERROR_FILEFORM;

    const DWORD outChans =
        (flags_ & BASS_SW_DOWNMIX_STEREO) && srcChans > 2 ? 2 : static_cast<DWORD>(srcChans);
    if (opened_) {
        // Reopened to rewind: the format others already read must stay as it was.
        if (format_.freq != static_cast<DWORD>(frame_->sample_rate) || format_.chans != outChans)
            return BASS_ERROR_FILEFORM;
    } else {
        format_.freq = static_cast<DWORD>(frame_->sample_rate);
        format_.chans = outChans;
        format_.ctype = BASS_CTYPE_STREAM;
        format_.plugin = pluginHandleOf(family);
        const int bits = st->codecpar->bits_per_raw_sample > 0 ? st->codecpar->bits_per_raw_sample
                                                               : av_get_exact_bits_per_sample(st->codecpar->codec_id);
        format_.origres = bits > 0 ? static_cast<DWORD>(bits) : 0;
        // Deep samples only where asked for (and only for decoding): playing and the other
        // converters always read 16 bits.
        format_.bytesPerSample =
            (flags_ & BASS_SW_SAMPLE_32BIT) && (flags_ & BASS_STREAM_DECODE) && bits > 16 ? 4 : 2;

        const AVRational out{1, frame_->sample_rate};
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            lengthFrames_ = static_cast<QWORD>(av_rescale_q(st->duration, st->time_base, out));
        else if (fmt_->duration != AV_NOPTS_VALUE && fmt_->duration > 0)
            lengthFrames_ = static_cast<QWORD>(av_rescale(fmt_->duration, frame_->sample_rate, AV_TIME_BASE));
        else
            lengthFrames_ = 0;
        // A length estimated from the bit rate (MP3 without a VBR header, ADTS AAC) or taken from
        // an unreliable header can be far off; the packets tell the length decoding delivers.
        if (fmt_->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE || lengthFrames_ == 0 ||
            av_match_list(fmt_->iformat->name, kUnreliableLengthFormats, ',') > 0) {
            if (const QWORD scanned = scanLengthFrames(frame_->sample_rate))
                lengthFrames_ = scanned;
        }

        opened_ = true;
    }

    if (!deliverFrame())
        return BASS_ERROR_FILEFORM;
    return BASS_OK;
}

// The decoded length in frames at `rate`, from the durations of the stream's packets less the
// samples the decoder is told to drop, read from a second handle on the file so the decoding one
// keeps its place. 0 when it cannot be told (packets without durations, the time budget spent).
QWORD FfmpegStream::scanLengthFrames(int rate)
{
    AVFormatContext* scan = avformat_alloc_context();
    if (!scan)
        return 0;
    scan->interrupt_callback.callback = &FfmpegStream::interruptCallback;
    scan->interrupt_callback.opaque = this;
    routeFfmpegLog(scan, log_);
    armDeadline(kScanBudget);
    const auto deadline = deadline_;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    av_dict_set(&opts, "format_whitelist", kFormatWhitelist, 0);
    av_dict_set(&opts, "probesize", "5000000", 0);
    av_dict_set(&opts, "analyzeduration", "5000000", 0);
    const std::string url = "file:" + path_;
    // The format the decoding handle found, so this one neither probes nor guesses.
    AVFormatContext* const routed = scan;
    const int rc = avformat_open_input(&scan, url.c_str(), fmt_->iformat, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        unrouteFfmpegLog(routed);
        return 0;
    }
    // Raw streams (ADTS) get their packet durations from a parser that needs the codec
    // parameters probing finds, so this handle is probed like the decoding one.
    if (avformat_find_stream_info(scan, nullptr) < 0 ||
        static_cast<unsigned>(streamIndex_) >= scan->nb_streams ||
        scan->streams[streamIndex_]->codecpar->codec_id != fmt_->streams[streamIndex_]->codecpar->codec_id) {
        unrouteFfmpegLog(scan);
        avformat_close_input(&scan);
        return 0;
    }
    for (unsigned i = 0; i < scan->nb_streams; ++i) {
        if (static_cast<int>(i) != streamIndex_)
            scan->streams[i]->discard = AVDISCARD_ALL;
    }
    AVPacket* pkt = av_packet_alloc();
    const AVStream* st = scan->streams[streamIndex_];
    const int codecRate = st->codecpar->sample_rate;
    std::int64_t ticks = 0;   // in the stream's time base
    std::int64_t dropped = 0; // samples at the codec's rate
    const AVCodecID codec = st->codecpar->codec_id;
    const bool mpegAudio = codec == AV_CODEC_ID_MP1 || codec == AV_CODEC_ID_MP2 || codec == AV_CODEC_ID_MP3;
    bool ok = pkt != nullptr && st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    while (ok) {
        if (std::chrono::steady_clock::now() > deadline) {
            ok = false;
            break;
        }
        const int rd = av_read_frame(scan, pkt);
        if (rd < 0) {
            // Decoding stops at the same read error, so what was counted is its length; only
            // running out of time leaves the length unknown.
            ok = rd != AVERROR_EXIT && std::chrono::steady_clock::now() <= deadline;
            break;
        }
        if (pkt->stream_index == streamIndex_ && (!mpegAudio || mpegAudioHeaderValid(pkt))) {
            if (pkt->duration <= 0 || pkt->duration > INT64_MAX - ticks) {
                ok = false;
            } else {
                ticks += pkt->duration;
                std::size_t size = 0;
                if (const std::uint8_t* skip = av_packet_get_side_data(pkt, AV_PKT_DATA_SKIP_SAMPLES, &size);
                    skip && size >= 8) {
                    // Little-endian: samples cut at the start, then at the end.
                    dropped += static_cast<std::int64_t>(AV_RL32(skip)) + AV_RL32(skip + 4);
                }
            }
        }
        av_packet_unref(pkt);
    }
    std::int64_t frames = ok ? av_rescale_q(ticks, st->time_base, AVRational{1, rate}) : 0;
    if (ok && dropped > 0 && codecRate > 0)
        frames -= av_rescale(dropped, rate, codecRate);
    av_packet_free(&pkt);
    unrouteFfmpegLog(scan);
    avformat_close_input(&scan);
    return frames > 0 ? static_cast<QWORD>(frames) : 0;
}

// Decodes the next frame into frame_; false at the end (or after too many broken packets).
bool FfmpegStream::nextFrame()
{
    while (!decoderEnded_) {
        const int rc = avcodec_receive_frame(dec_, frame_);
        if (rc == 0) {
            errorsInRow_ = 0;
            if (frame_->nb_samples > 0) {
                decodedFrames_ += opened_ && frame_->sample_rate > 0 && format_.freq > 0
                                      ? static_cast<QWORD>(av_rescale(frame_->nb_samples, format_.freq,
                                                                      frame_->sample_rate))
                                      : static_cast<QWORD>(frame_->nb_samples);
                return true;
            }
            continue;
        }
        if (rc == AVERROR_EOF) {
            decoderEnded_ = true;
            break;
        }
        if (rc != AVERROR(EAGAIN)) {
            noteDecodeError();
            if (++errorsInRow_ > kMaxDecodeErrorsInRow) {
                decoderEnded_ = true;
                break;
            }
            continue;
        }
        if (demuxEnded_) {
            decoderEnded_ = true; // drained already yet still asking for input
            break;
        }
        armDeadline(kReadBudget);
        const int rd = av_read_frame(fmt_, pkt_);
        if (rd < 0) {
            demuxEnded_ = true;
            avcodec_send_packet(dec_, nullptr);
            continue;
        }
        if (pkt_->stream_index != streamIndex_) {
            av_packet_unref(pkt_);
            continue;
        }
        const int sent = avcodec_send_packet(dec_, pkt_);
        av_packet_unref(pkt_);
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            noteDecodeError();
            if (++errorsInRow_ > kMaxDecodeErrorsInRow) {
                decoderEnded_ = true;
                break;
            }
        }
    }
    return false;
}

bool FfmpegStream::convertFrame(const AVFrame* f)
{
    const int bpf = static_cast<int>(format_.bytesPerFrame());
    const bool isFlush = f == nullptr;
    if (!isFlush) {
        // Untagged layouts (channel order unknown) get the default order for their count.
        AVChannelLayout inLayout{};
        if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&inLayout, f->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&inLayout, &f->ch_layout);
        const std::uint64_t key = inLayout.order == AV_CHANNEL_ORDER_NATIVE ? inLayout.u.mask : 0;
        if (!swr_ || swrFormat_ != f->format || swrRate_ != f->sample_rate || swrLayoutKey_ != key ||
            swrChannels_ != inLayout.nb_channels) {
            unrouteFfmpegLog(swr_);
            swr_free(&swr_);
            AVChannelLayout outLayout{};
            av_channel_layout_default(&outLayout, static_cast<int>(format_.chans));
            const int rc = swr_alloc_set_opts2(&swr_, &outLayout, static_cast<AVSampleFormat>(outputSampleFormat()),
                                               static_cast<int>(format_.freq), &inLayout,
                                               static_cast<AVSampleFormat>(f->format), f->sample_rate, 0,
                                               nullptr);
            av_channel_layout_uninit(&outLayout);
            if (rc < 0 || swr_init(swr_) < 0) {
                av_channel_layout_uninit(&inLayout);
                swr_free(&swr_);
                return false;
            }
            routeFfmpegLog(swr_, log_);
            swrFormat_ = f->format;
            swrRate_ = f->sample_rate;
            swrLayoutKey_ = key;
            swrChannels_ = inLayout.nb_channels;
        }
        av_channel_layout_uninit(&inLayout);
    }
    const int inSamples = isFlush ? 0 : f->nb_samples;
    const int maxOut = swr_get_out_samples(swr_, inSamples);
    if (maxOut <= 0) {
        curLeft_ = 0;
        return true;
    }
    conv_.resize(static_cast<std::size_t>(maxOut) * static_cast<std::size_t>(bpf));
    std::uint8_t* out = conv_.data();
    const int got = swr_convert(swr_, &out, maxOut, isFlush ? nullptr : const_cast<const std::uint8_t**>(f->extended_data),
                                inSamples);
    if (got < 0)
        return false;
    cur_ = conv_.data();
    curLeft_ = static_cast<std::size_t>(got) * static_cast<std::size_t>(bpf);
    return true;
}

int FfmpegStream::outputSampleFormat() const
{
    return format_.bytesPerSample == 4 ? AV_SAMPLE_FMT_S32 : AV_SAMPLE_FMT_S16;
}

// Makes frame_ readable through cur_/curLeft_, converting only when the frame is not already
// interleaved in the output's sample format and layout.
bool FfmpegStream::deliverFrame()
{
    const AVFrame* f = frame_;
    if (f->format == outputSampleFormat() && f->sample_rate == static_cast<int>(format_.freq) &&
        f->ch_layout.nb_channels == static_cast<int>(format_.chans) && !swr_) {
        cur_ = f->data[0];
        curLeft_ = static_cast<std::size_t>(f->nb_samples) * format_.bytesPerFrame();
        return true;
    }
    return convertFrame(f);
}

std::size_t FfmpegStream::read(std::uint8_t* dst, std::size_t bytes)
{
    const FfmpegLogScope scope(log_);
    std::size_t done = 0;
    while (done < bytes) {
        if (curLeft_ > 0) {
            const std::size_t n = std::min(bytes - done, curLeft_);
            std::memcpy(dst + done, cur_, n);
            cur_ += n;
            curLeft_ -= n;
            done += n;
            continue;
        }
        if (atEnd())
            break;
    }
    return done;
}

bool FfmpegStream::atEnd()
{
    const FfmpegLogScope scope(log_);
    while (curLeft_ == 0) {
        if (ended_)
            return true;
        if (nextFrame()) {
            if (!deliverFrame())
                ended_ = true;
            continue;
        }
        // Decoder drained: a resampler may still hold a tail.
        ended_ = true;
        if (swr_ && swrRate_ != static_cast<int>(format_.freq)) {
            if (!convertFrame(nullptr))
                curLeft_ = 0;
        }
    }
    return false;
}

bool FfmpegStream::seekFrame(QWORD frame)
{
    const FfmpegLogScope scope(log_);
    // Going back to the start reopens the file: exact for every format, priming included.
    if (openInput() != BASS_OK) {
        ended_ = true;
        return false;
    }
    if (frame == 0)
        return true;
    AVStream* st = fmt_->streams[streamIndex_];
    const AVRational rateBase{1, static_cast<int>(format_.freq)};
    const std::int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const std::int64_t ts = start + av_rescale_q(static_cast<std::int64_t>(frame), rateBase, st->time_base);
    QWORD at = 0; // frame index of the first sample in the buffer
    armDeadline(kReadBudget);
    if (av_seek_frame(fmt_, streamIndex_, ts, AVSEEK_FLAG_BACKWARD) >= 0) {
        avcodec_flush_buffers(dec_);
        cur_ = nullptr;
        curLeft_ = 0;
        demuxEnded_ = decoderEnded_ = ended_ = false;
        if (!nextFrame()) {
            ended_ = true;
            return true;
        }
        const std::int64_t pts = frame_->best_effort_timestamp;
        at = pts != AV_NOPTS_VALUE ? static_cast<QWORD>(std::max<std::int64_t>(
                                         0, av_rescale_q(pts - start, st->time_base, rateBase)))
                                   : frame;
        if (!deliverFrame())
            ended_ = true;
    }
    // Decode forward and drop what lies before the target.
    const std::size_t bpf = format_.bytesPerFrame();
    while (at < frame) {
        if (atEnd())
            break;
        const QWORD inBuf = curLeft_ / bpf;
        const QWORD drop = std::min<QWORD>(inBuf, frame - at);
        cur_ += drop * bpf;
        curLeft_ -= drop * bpf;
        at += drop;
    }
    // Errors are placed relative to the read position, which is now `frame`.
    decodedFrames_ = frame + curLeft_ / bpf;
    return true;
}

} // namespace sw::engine

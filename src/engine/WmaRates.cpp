/*
 * Finds usable WMA bitrates by trial. wmaEncoderAccepts() opens a throwaway codec context for one
 * combination, and wmaAcceptedRates() runs the candidates through it and hands out a pointer into
 * its cached list.
 */
#include "engine/WmaRates.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

namespace sw::engine {

namespace {

struct CodecContextDeleter {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};

} // namespace

const std::vector<DWORD>& wmaCandidateRates()
{
    static const std::vector<DWORD> rates{320000, 256000, 192000, 160000, 128000, 96000, 80000,
                                          64000,  48000,  40000,  32000,  24000,  20000, 16000,
                                          12000,  10000,  8000,   6000,   5000};
    return rates;
}

bool wmaEncoderAccepts(DWORD freq, DWORD chans, DWORD bitrate)
{
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_WMAV2);
    if (!codec || freq == 0 || chans == 0 || chans > 2)
        return false;
    std::unique_ptr<AVCodecContext, CodecContextDeleter> ctx(avcodec_alloc_context3(codec));
    if (!ctx)
        return false;
    // These settings mirror those in WmaEncoder::open(), so the answer holds for the real encoder
    // too.
    ctx->sample_rate = static_cast<int>(freq);
    av_channel_layout_default(&ctx->ch_layout, static_cast<int>(chans));
    ctx->sample_fmt = AV_SAMPLE_FMT_FLTP;
    ctx->bit_rate = bitrate;
    // A refused candidate is an expected answer here, not an error worth printing.
    ctx->log_level_offset = AV_LOG_DEBUG - AV_LOG_ERROR;
    return avcodec_open2(ctx.get(), codec, nullptr) == 0;
}

const DWORD* wmaAcceptedRates(DWORD freq, DWORD chans)
{
    if (chans == 0 || chans > 2 || freq == 0)
        return nullptr;
    static std::mutex mutex;
    static std::map<std::pair<DWORD, DWORD>, std::vector<DWORD>> cache;
    // Held while probing as well, so a second thread asking for the same pair waits for the list
    // instead of probing again.
    std::lock_guard lock(mutex);
    auto it = cache.find({freq, chans});
    if (it == cache.end()) {
        std::vector<DWORD> list;
        for (const DWORD r : wmaCandidateRates())
            if (wmaEncoderAccepts(freq, chans, r))
                list.push_back(r);
        // An empty list gets no end mark but is cached too; a refused pair then returns nullptr
        // without new probes.
        if (!list.empty())
            list.push_back(0);
        it = cache.emplace(std::make_pair(freq, chans), std::move(list)).first;
    }
    // The pointer stays good because map entries do not move when others are added, and a stored
    // list is not changed.
    return it->second.empty() ? nullptr : it->second.data();
}

} // namespace sw::engine

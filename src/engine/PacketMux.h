#pragma once
// Moves what an FFmpeg encoder has ready into its muxer: the one loop the in-process encoders
// (WMA, FLAC, Opus, AAC) share.
struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;

namespace sw::engine {

// Receives every packet `codec` has ready, stamps it for stream `streamIndex` of `fmt` in that
// stream's time base and writes it. True when the encoder has nothing more for now (or has
// ended); false on an encoder, muxer or output error.
bool drainEncodedPackets(AVCodecContext* codec, AVFormatContext* fmt, AVPacket* packet, int streamIndex);

} // namespace sw::engine

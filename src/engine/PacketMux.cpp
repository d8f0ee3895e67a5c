/*
 * Receives, restamps, writes and releases encoded packets one by one, reusing the caller's packet
 * until the encoder needs more input.
 */
#include "engine/PacketMux.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace sw::engine {

bool drainEncodedPackets(AVCodecContext* codec, AVFormatContext* fmt, AVPacket* packet, int streamIndex)
{
    for (;;) {
        const int rc = avcodec_receive_packet(codec, packet);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return false;
        packet->stream_index = streamIndex;
        av_packet_rescale_ts(packet, codec->time_base, fmt->streams[streamIndex]->time_base);
        const int wr = av_write_frame(fmt, packet);
        av_packet_unref(packet);
        // Output is buffered, so a failed write may show only in the I/O context's error field.
        if (wr < 0 || (fmt->pb && fmt->pb->error < 0))
            return false;
    }
}

} // namespace sw::engine

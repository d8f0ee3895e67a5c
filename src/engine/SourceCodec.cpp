#include "engine/SourceCodec.h"

#include "engine/FfmpegLog.h"

#include <QFile>

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace sw::engine {

QString sourceAudioCodec(const QString& path)
{
    installFfmpegLogRouting();
    auto log = std::make_shared<StreamLog>();
    const FfmpegLogScope scope(log);
    AVFormatContext* fmt = avformat_alloc_context();
    if (!fmt)
        return {};
    routeFfmpegLog(fmt, log);
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "protocol_whitelist", "file", 0);
    // "file:" in front keeps names such as "a:b.mp3" or "-x.mp3" plain local paths.
    const std::string url = "file:" + QFile::encodeName(path).toStdString();
    const int rc = avformat_open_input(&fmt, url.c_str(), nullptr, &opts);
    av_dict_free(&opts);
    if (rc < 0) {
        unrouteFfmpegLog(fmt);
        return {};  // freed by avformat_open_input
    }
    QString name;
    // A guess from the file name alone tells nothing about the contents.
    if (fmt->probe_score >= AVPROBE_SCORE_RETRY) {
        int stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        // Most containers name the codec in their headers; the rest need a look at the packets.
        if (stream < 0 || fmt->streams[stream]->codecpar->codec_id == AV_CODEC_ID_NONE) {
            if (avformat_find_stream_info(fmt, nullptr) >= 0)
                stream = av_find_best_stream(fmt, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        }
        if (stream >= 0 && fmt->streams[stream]->codecpar->codec_id != AV_CODEC_ID_NONE)
            name = QString::fromLatin1(avcodec_get_name(fmt->streams[stream]->codecpar->codec_id));
    }
    unrouteFfmpegLog(fmt);
    avformat_close_input(&fmt);
    return name;
}

} // namespace sw::engine

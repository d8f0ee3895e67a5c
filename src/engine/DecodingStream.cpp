#include "engine/DecodingStream.h"

#include "engine/EngineWrappers.h"

namespace sw::engine {

DecodingStream::DecodingStream(const QString& path, DWORD extraFlags) : path_(path)
{
    open(extraFlags);
}

DecodingStream::~DecodingStream()
{
    release();
}

void DecodingStream::open(DWORD extraFlags)
{
    BASS_SetConfig(BASS_CONFIG_FLOATDSP, 0);
    handle_ = CreateFileStream(path_, BASS_STREAM_DECODE | extraFlags);
    // A tracker module is no stream: it is decoded as probing and preview load it, from the
    // module loader, once through to the song's end (no loop).
    if (handle_ == 0 && BASS_ErrorGetCode() == BASS_ERROR_FILEFORM)
        handle_ = LoadMusicFile(path_, BASS_STREAM_DECODE | BASS_MUSIC_RAMP, 0);
}

bool DecodingStream::reopen(DWORD extraFlags)
{
    release();
    open(extraFlags);
    return handle_ != 0;
}

std::optional<DecodeReport> DecodingStream::release()
{
    if (handle_ == 0)
        return std::nullopt;
    std::optional<DecodeReport> ended;
    DecodeReport report;
    if (channelDecodeReport(handle_, &report) && report.ended)
        ended = std::move(report);
    BASS_ChannelStop(handle_);
    BASS_StreamFree(handle_);
    handle_ = 0;
    return ended;
}

} // namespace sw::engine

#include "convert/ConvertSteps.h"

#include "engine/EngineWrappers.h"

namespace sw::convert {

ConvertStream::ConvertStream(const QString& origfile, DWORD extraFlags)
{
    BASS_SetConfig(BASS_CONFIG_FLOATDSP, 0);
    handle_ = sw::CreateFileStream(origfile, BASS_STREAM_DECODE | extraFlags);
}

ConvertStream::~ConvertStream()
{
    release();
}

void ConvertStream::release()
{
    if (handle_ == 0)
        return;
    BASS_ChannelStop(handle_);
    BASS_StreamFree(handle_);
    handle_ = 0;
}

ProgressStep reportProgress(HSTREAM stream, JobContext& ctx, bool zeroLengthFails)
{
    constexpr QWORD kFailed = static_cast<QWORD>(-1);
    const QWORD length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
    const QWORD position = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
    if (length == 0 || length == kFailed)
        return zeroLengthFails ? ProgressStep::Failed : ProgressStep::Skipped;
    if (position == kFailed)
        return ProgressStep::Skipped;
    const auto fraction = static_cast<float>(static_cast<double>(position) / static_cast<double>(length));
    if (ctx.progress)
        ctx.progress(fraction * 100.0f);
    return ProgressStep::Reported;
}

} // namespace sw::convert

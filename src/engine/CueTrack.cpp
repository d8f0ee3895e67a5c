/*
 * Plays one track of a cue sheet as a window onto the audio file that holds it. open() resolves
 * the track to a span of CD frames, opens the file and converts the span to sample frames; reads,
 * seeks and lengths are then shifted by the window's start and cut at its end. delivered_ counts
 * bytes from the track start and keeps reads inside the window, so it has to move together with
 * the inner stream.
 */
#include "engine/CueTrack.h"

#include "engine/CueSheet.h"
#include "engine/FfmpegStream.h"
#include "engine/Plugins.h"

#include <algorithm>
#include <limits>

namespace sw::engine {

std::unique_ptr<CueTrack> CueTrack::open(const CdTrackRef& ref, DWORD flags, int& error, bool& rawImage)
{
    rawImage = false;
    const std::optional<CueSheet> sheet = readCueSheet(ref.source);
    if (!sheet) {
        error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    const std::optional<CueTrackSpan> span = cueTrackSpan(*sheet, ref.source, ref.track);
    if (!span) {
        error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    if (CueSheet::isRawImageType(span->fileType)) {
        // error is not written on this path, so a caller that gets null must look at rawImage
        // first.
        rawImage = true;
        return nullptr;
    }
    std::unique_ptr<FfmpegStream> inner = FfmpegStream::open(span->audioPath, flags, error);
    if (!inner)
        return nullptr;
    std::unique_ptr<CueTrack> t(new CueTrack);
    t->format_ = inner->format();
    // CD frames are 1/75 s: 588 samples at 44.1 kHz, 640 at 48 kHz.
    const auto toSamples = [rate = static_cast<std::int64_t>(t->format_.freq)](std::int64_t frames) {
        return static_cast<QWORD>(frames * rate / kCueFramesPerSecond);
    };
    // At 44.1 kHz, CD frame 15415 becomes sample 9064020. Neighbouring tracks convert their shared
    // bound the same way, so they meet without gap or overlap.
    t->beginFrame_ = toSamples(span->begin);
    // 0 can stand for an open end because the parser makes starts rise within a file, so a real
    // end lies above 0.
    t->endFrame_ = span->end >= 0 ? toSamples(span->end) : 0;
    t->inner_ = std::move(inner);
    if (!t->seekFrame(0)) {
        error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    error = BASS_OK;
    return t;
}

QWORD CueTrack::remaining() const
{
    if (endFrame_ == 0)
        return std::numeric_limits<QWORD>::max();
    const QWORD total = (endFrame_ - beginFrame_) * format_.bytesPerFrame();
    // A seek beyond the track gives 0 here instead of wrapping the unsigned difference.
    return total > delivered_ ? total - delivered_ : 0;
}

std::size_t CueTrack::read(std::uint8_t* dst, std::size_t bytes)
{
    const std::size_t want = static_cast<std::size_t>(std::min<QWORD>(bytes, remaining()));
    const std::size_t got = want > 0 ? inner_->read(dst, want) : 0;
    delivered_ += got;
    return got;
}

bool CueTrack::atEnd()
{
    return remaining() == 0 || inner_->atEnd();
}

bool CueTrack::seekFrame(QWORD frame)
{
    delivered_ = frame * format_.bytesPerFrame();
    return inner_->seekFrame(beginFrame_ + frame);
}

QWORD CueTrack::lengthBytes() const
{
    if (endFrame_ != 0)
        return (endFrame_ - beginFrame_) * format_.bytesPerFrame();
    // An unknown inner length of 0 stays 0.
    const QWORD whole = inner_->lengthBytes();
    const QWORD skipped = beginFrame_ * format_.bytesPerFrame();
    return whole > skipped ? whole - skipped : 0;
}

DecodeIssues CueTrack::decodeIssues() const
{
    // The file's errors, placed on the track's own time line.
    DecodeIssues issues = inner_->decodeIssues();
    issues.firstErrorFrame = issues.firstErrorFrame > beginFrame_ ? issues.firstErrorFrame - beginFrame_ : 0;
    return issues;
}

} // namespace sw::engine

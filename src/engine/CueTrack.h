#pragma once
// One track of a single-file album: "<cue sheet>/TrackNN.cda" where the cue sheet names an
// audio file (FLAC, WAV, APE, WavPack, M4A...). The track is the part of that file between its
// INDEX 01 and the next track's INDEX 01, cut sample-exact, so consecutive tracks together hold
// every sample of the file once.
#include "engine/Channel.h"
#include "engine/CdTrack.h"

#include <memory>

namespace sw::engine {

class CueTrack final : public Channel {
public:
    // nullptr with `error` set when the cue sheet is damaged, the track is missing, or its audio
    // file cannot be opened or decoded. `rawImage` is set (and nullptr returned without an error)
    // when the cue sheet describes a disc image, which CdTrack reads instead.
    static std::unique_ptr<CueTrack> open(const CdTrackRef& ref, DWORD flags, int& error, bool& rawImage);

    std::size_t read(std::uint8_t* dst, std::size_t bytes) override;
    bool atEnd() override;
    bool seekFrame(QWORD frame) override;
    QWORD lengthBytes() const override;
    DecodeIssues decodeIssues() const override;

private:
    CueTrack() = default;
    // Bytes of the track still to hand out; unlimited for a track running to the file's end.
    QWORD remaining() const;

    std::unique_ptr<Channel> inner_;
    QWORD beginFrame_ = 0;
    QWORD endFrame_ = 0;       // 0 = the end of the file
    QWORD delivered_ = 0;      // bytes handed out since the track's start
};

} // namespace sw::engine

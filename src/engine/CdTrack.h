#pragma once
// An audio CD track read through libcdio (with cdparanoia error correction on real drives).
#include "engine/Channel.h"

#include <memory>
#include <optional>
#include <string>

typedef struct _CdIo CdIo_t;
typedef struct cdrom_drive_s cdrom_drive_t;
typedef struct cdrom_paranoia_s cdrom_paranoia_t;

namespace sw::engine {

// Where a ".cda" path points: a disc (drive or image) and a track number.
struct CdTrackRef {
    std::string source; // device or image file; empty = the first CD drive
    int track = 0;
};

// "<device or image>/TrackNN.cda", or a 44-byte RIFF "CDDA" file naming its track.
std::optional<CdTrackRef> parseCdTrackPath(const std::string& path);
bool isCdTrackPath(const std::string& path);

class CdTrack final : public FrameChannel {
public:
    static std::unique_ptr<CdTrack> open(const CdTrackRef& ref, int& error);
    ~CdTrack() override;

    bool seekFrame(QWORD frame) override;
    QWORD lengthBytes() const override { return sectors_ * kSectorBytes; }

    static constexpr QWORD kSectorBytes = 2352;
    static constexpr QWORD kFramesPerSector = 588;

protected:
    std::size_t render(std::int16_t* dst, std::size_t frames) override;
    bool restart() override;

private:
    CdTrack() = default;
    bool readSectors();
    void seekSector(QWORD sector);

    CdIo_t* cdio_ = nullptr;
    cdrom_drive_t* drive_ = nullptr;
    cdrom_paranoia_t* paranoia_ = nullptr;
    std::int32_t firstLsn_ = 0;
    QWORD sectors_ = 0;
    QWORD nextSector_ = 0; // relative to the track start
    std::vector<std::uint8_t> buf_;
    std::size_t bufPos_ = 0;
};

} // namespace sw::engine

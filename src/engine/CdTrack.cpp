/*
 * Reads audio tracks from a CD drive or disc image through libcdio and delivers them as 44100 Hz
 * stereo 16-bit frames. A .cda path is first parsed into a source and a track number, from which
 * CdTrack::open finds the track's sector range. Playback then goes from render() to readSectors(),
 * which refills a buffer of whole sectors, while seeking empties that buffer and moves the next
 * sector. The listing functions at the end open a source only long enough to describe it.
 */
#include "engine/CdTrack.h"

#include "engine/CdDrives.h"

#include "engine/Plugins.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace sw::engine {

namespace {

constexpr std::size_t kCdaFileBytes = 44;
// 25 sectors are a third of a second at the CD's 75 sectors a second.
constexpr QWORD kSectorsPerRead = 25;

// Puts the bytes together by hand, so the result does not depend on the machine's byte order: 05
// 00 gives 5.
std::uint16_t le16(const unsigned char* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// A real CD track file: "RIFF" size "CDDA" "fmt " 24 version track serial start length msf msf.
std::optional<int> cdaFileTrack(const std::string& path)
{
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp)
        return std::nullopt;
    // One byte more than a valid file has, so a longer file reads 45 bytes and fails the exact
    // size test.
    unsigned char b[kCdaFileBytes + 1] = {};
    const std::size_t n = std::fread(b, 1, sizeof b, fp);
    std::fclose(fp);
    if (n != kCdaFileBytes || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "CDDA", 4) != 0 ||
        std::memcmp(b + 12, "fmt ", 4) != 0)
        return std::nullopt;
    const int track = le16(b + 22);
    if (track < 1 || track > 99)
        return std::nullopt;
    return track;
}

// Chooses the image driver by file extension, ignoring case.
driver_id_t driverFor(const std::string& source)
{
    const QString lower = QString::fromLocal8Bit(source.c_str()).toLower();
    if (lower.endsWith(QLatin1String(".cue")))
        return DRIVER_BINCUE;
    if (lower.endsWith(QLatin1String(".toc")))
        return DRIVER_CDRDAO;
    if (lower.endsWith(QLatin1String(".nrg")))
        return DRIVER_NRG;
    return DRIVER_UNKNOWN; // other image kinds: libcdio looks at the file itself
}

} // namespace

bool isCdTrackPath(const std::string& path)
{
    return path.size() >= 4 && QString::fromLocal8Bit(path.c_str() + path.size() - 4).toLower() == ".cda";
}

std::optional<CdTrackRef> parseCdTrackPath(const std::string& path)
{
    if (!isCdTrackPath(path))
        return std::nullopt;
    if (const std::optional<int> track = cdaFileTrack(path))
        return CdTrackRef{std::string(), *track};
    const std::size_t slash = path.rfind('/');
    // A slash at position 0 would leave an empty source, which would be taken for the default
    // drive.
    if (slash == std::string::npos || slash == 0)
        return std::nullopt;
    static const QRegularExpression name(QStringLiteral("^track(\\d{1,2})\\.cda$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = name.match(QString::fromLocal8Bit(path.c_str() + slash + 1));
    if (!m.hasMatch())
        return std::nullopt;
    const int track = m.captured(1).toInt();
    // The pattern lets track00 through, so 0 is refused here.
    if (track < 1 || track > 99)
        return std::nullopt;
    return CdTrackRef{path.substr(0, slash), track};
}

// Each early return drops t, and the destructor releases whatever was opened up to then.
std::unique_ptr<CdTrack> CdTrack::open(const CdTrackRef& ref, int& error)
{
    cdio_loglevel_default = CDIO_LOG_ERROR;
    std::unique_ptr<CdTrack> t(new CdTrack);
    std::string source = ref.source;
    driver_id_t driver = DRIVER_DEVICE;
    if (source.empty()) {
        char* dev = cdio_get_default_device(nullptr);
        if (!dev) {
            error = BASS_ERROR_DEVICE;
            return nullptr;
        }
        source = dev;
        // libcdio allocates this string with malloc and leaves it to the caller, so it is freed
        // once copied.
        std::free(dev);
    } else {
        struct stat st {};
        if (::stat(source.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
            error = BASS_ERROR_FILEOPEN;
            return nullptr;
        }
        // A regular file is an image; anything else that exists, such as a device node, is treated
        // as a drive.
        driver = S_ISREG(st.st_mode) ? driverFor(source) : DRIVER_DEVICE;
    }
    t->cdio_ = cdio_open(source.c_str(), driver);
    if (!t->cdio_) {
        error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    const track_t first = cdio_get_first_track_num(t->cdio_);
    const track_t count = cdio_get_num_tracks(t->cdio_);
    // The range is tested on the int, before the cast to the narrower track_t could wrap.
    // Numbering need not start at 1: first 3 and count 4 allow 3 to 6.
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || ref.track < first ||
        ref.track >= first + count) {
        error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    const auto track = static_cast<track_t>(ref.track);
    if (cdio_get_track_format(t->cdio_, track) != TRACK_FORMAT_AUDIO) {
        error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    const lsn_t firstLsn = cdio_get_track_lsn(t->cdio_, track);
    const lsn_t lastLsn = cdio_get_track_last_lsn(t->cdio_, track);
    if (firstLsn == CDIO_INVALID_LSN || lastLsn == CDIO_INVALID_LSN || lastLsn < firstLsn) {
        error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    t->firstLsn_ = firstLsn;
    // Both ends belong to the track, hence the 1: sectors 0 to 299 make 300, or 4 seconds.
    t->sectors_ = static_cast<QWORD>(lastLsn - firstLsn + 1);
    if (driver == DRIVER_DEVICE) {
        // Real drives get cdparanoia's jitter and scratch correction; images read exactly as stored.
        t->drive_ = cdio_cddap_identify_cdio(t->cdio_, CDDA_MESSAGE_FORGETIT, nullptr);
        // If the drive cannot be opened this way, paranoia_ stays null and readSectors() uses
        // plain libcdio reads.
        if (t->drive_ && cdio_cddap_open(t->drive_) == 0) {
            t->paranoia_ = cdio_paranoia_init(t->drive_);
            // Full correction without the never-skip bit, so paranoia may give up on an unreadable
            // spot instead of retrying it without end.
            cdio_paranoia_modeset(t->paranoia_, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
        }
    }
    t->format_.freq = 44100;
    t->format_.chans = 2;
    t->format_.ctype = BASS_CTYPE_STREAM_CD;
    t->format_.origres = 16;
    t->format_.plugin = pluginHandleOf(Family::Cd);
    // Also moves paranoia to the track's first sector; its reads go on from wherever it was last
    // placed.
    t->seekSector(0);
    error = BASS_OK;
    return t;
}

// Released in reverse order, as paranoia works on the drive and the drive on cdio_. The drive is
// closed by the variant that leaves cdio_ open, so cdio_destroy frees it exactly once.
CdTrack::~CdTrack()
{
    if (paranoia_)
        cdio_paranoia_free(paranoia_);
    if (drive_)
        cdio_cddap_close_no_free_cdio(drive_);
    if (cdio_)
        cdio_destroy(cdio_);
}

// sector counts from the start of the track and is limited to its end, where the next read reports
// no data. Paranoia needs the position on the disc, so firstLsn_ is added.
void CdTrack::seekSector(QWORD sector)
{
    nextSector_ = std::min(sector, sectors_);
    buf_.clear();
    bufPos_ = 0;
    if (paranoia_)
        cdio_paranoia_seek(paranoia_, firstLsn_ + static_cast<std::int32_t>(nextSector_), SEEK_SET);
}

bool CdTrack::readSectors()
{
    // The last read is shorter: with 300 sectors and nextSector_ at 290 it takes 10, and at 300 it
    // returns false.
    const QWORD n = std::min(kSectorsPerRead, sectors_ - nextSector_);
    if (n == 0)
        return false;
    buf_.resize(static_cast<std::size_t>(n * kSectorBytes));
    bufPos_ = 0;
    if (paranoia_) {
        for (QWORD i = 0; i < n; ++i) {
            // Paranoia returns one sector at a time in a buffer of its own that the next read may
            // reuse, so each is copied at once.
            const std::int16_t* data = cdio_paranoia_read(paranoia_, nullptr);
            if (!data)
                return false;
            std::memcpy(buf_.data() + i * kSectorBytes, data, kSectorBytes);
        }
    } else if (cdio_read_audio_sectors(cdio_, buf_.data(), firstLsn_ + static_cast<lsn_t>(nextSector_),
                                       static_cast<std::uint32_t>(n)) != DRIVER_OP_SUCCESS) {
        return false;
    }
    nextSector_ += n;
    return true;
}

// Copies from the sector buffer and refills it when used up, so a request may start and end inside
// a sector. Fewer frames than asked for means the track ended or a read failed.
std::size_t CdTrack::render(std::int16_t* dst, std::size_t frames)
{
    auto* out = reinterpret_cast<std::uint8_t*>(dst);
    const std::size_t want = frames * 4;
    std::size_t done = 0;
    while (done < want) {
        if (bufPos_ >= buf_.size() && !readSectors())
            break;
        const std::size_t n = std::min(want - done, buf_.size() - bufPos_);
        std::memcpy(out + done, buf_.data() + bufPos_, n);
        bufPos_ += n;
        done += n;
    }
    return done / 4;
}

bool CdTrack::restart()
{
    seekSector(0);
    return true;
}

bool CdTrack::seekFrame(QWORD frame)
{
    FrameChannel::seekFrame(0);
    seekSector(frame / kFramesPerSector);
    // The drive is positioned by whole sectors, so the rest is skipped in the buffer. With 588
    // frames to a sector, frame 1000 is sector 1 plus 412 frames, or 1648 bytes.
    const QWORD skip = frame % kFramesPerSector;
    if (skip > 0 && readSectors())
        bufPos_ = static_cast<std::size_t>(skip * 4);
    return true;
}

std::vector<std::string> listCdDrives()
{
    cdio_loglevel_default = CDIO_LOG_ERROR;
    std::vector<std::string> drives;
    char** devices = cdio_get_devices(DRIVER_DEVICE);
    if (!devices)
        return drives;
    for (char** d = devices; *d != nullptr; ++d)
        drives.emplace_back(*d);
    cdio_free_device_list(devices);
    return drives;
}

// Every early return before the source is open leaves the default state, Unreadable.
CdDisc readCdDisc(const std::string& source)
{
    cdio_loglevel_default = CDIO_LOG_ERROR;
    CdDisc disc;
    struct stat st {};
    if (source.empty() || ::stat(source.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return disc;
    const driver_id_t driver = S_ISREG(st.st_mode) ? driverFor(source) : DRIVER_DEVICE;
    // The deleter closes the source on every return path below.
    std::unique_ptr<CdIo_t, void (*)(CdIo_t*)> cdio(cdio_open(source.c_str(), driver), cdio_destroy);
    if (!cdio)
        return disc;
    const track_t first = cdio_get_first_track_num(cdio.get());
    const track_t count = cdio_get_num_tracks(cdio.get());
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
        disc.state = CdDisc::State::NoDisc;
        return disc;
    }
    disc.state = CdDisc::State::Ready;
    disc.tracks = count;
    // On a disc with a data track 1 and audio tracks 2 and 3, tracks is 3 and audioTracks holds 2
    // and 3.
    for (int t = first; t < first + count; ++t) {
        if (cdio_get_track_format(cdio.get(), static_cast<track_t>(t)) == TRACK_FORMAT_AUDIO)
            disc.audioTracks.push_back(t);
    }
    return disc;
}

} // namespace sw::engine

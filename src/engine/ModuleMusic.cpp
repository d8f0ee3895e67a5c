/*
 * Plays tracker modules through libopenmpt as 16-bit stereo. open() loads the whole file into
 * memory, creates the module from it and fixes an upper bound on frames from the reported
 * duration. render() stops at that bound or earlier if the library runs out, while restart() and
 * seekFrame() move the library position and rendered_ together, because the frames left are
 * computed from rendered_.
 */
#include "engine/ModuleMusic.h"

#include <cctype>

#include <QFile>

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sw::engine {

namespace {
constexpr qint64 kMaxModuleFileBytes = 256LL * 1024 * 1024;
constexpr DWORD kDefaultRate = 44100;
} // namespace

std::vector<std::string> moduleExtensions()
{
    std::vector<std::string> out;
    const char* list = openmpt_get_supported_extensions();
    if (!list)
        return out;
    std::string item;
    for (const char* p = list;; ++p) {
        // The terminating zero is treated as a separator too, so the last item is not lost:
        // "mod;S3M" gives "mod" and "s3m". Empty items are dropped.
        if (*p == ';' || *p == 0) {
            if (!item.empty())
                out.push_back(item);
            item.clear();
            if (*p == 0)
                break;
        } else {
            item += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        }
    }
    // The list is allocated by the library and must go back to it, and only after the loop, as p
    // points into it.
    openmpt_free_string(list);
    return out;
}

std::unique_ptr<ModuleMusic> ModuleMusic::open(const std::string& path, DWORD freq, int& error)
{
    // Opened through fopen so names that are not valid UTF-8 still open.
    QFile file;
    std::FILE* fp = std::fopen(path.c_str(), "rb");
    if (!fp) {
        error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    // Once this succeeds the QFile closes fp itself; on failure fp is still ours and has to be
    // closed by hand.
    if (!file.open(fp, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        std::fclose(fp);
        error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    if (file.size() <= 0 || file.size() > kMaxModuleFileBytes) {
        error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    const QByteArray data = file.readAll();
    if (data.isEmpty()) {
        error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    openmpt_module* mod = openmpt_module_create_from_memory2(
        data.constData(), static_cast<std::size_t>(data.size()), &openmpt_log_func_silent, nullptr,
        &openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
    if (!mod) {
        error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    // Takes over the module, so the later error return destroys it through the destructor.
    std::unique_ptr<ModuleMusic> m(new ModuleMusic);
    m->mod_ = mod;
    // A rate outside 8000 to 192000, 0 included, falls back to 44100.
    m->format_.freq = freq >= 8000 && freq <= 192000 ? freq : kDefaultRate;
    m->format_.chans = 2;
    m->format_.ctype = BASS_CTYPE_MUSIC_MOD;
    m->format_.origres = 16;
    m->format_.plugin = 0;
    // Zero repeats means the song is played once.
    openmpt_module_set_repeat_count(mod, 0);
    // The clamp keeps the rounding below in range. A song of 180.5 s at 48000 Hz is bounded at
    // 8664000 frames; one that rounds to 0 frames is refused.
    const double seconds = std::clamp(openmpt_module_get_duration_seconds(mod), 0.0, kMaxSynthSeconds);
    m->maxFrames_ = static_cast<QWORD>(std::llround(seconds * m->format_.freq));
    if (m->maxFrames_ == 0) {
        error = BASS_ERROR_FILEFORM;
        return nullptr;
    }
    error = BASS_OK;
    return m;
}

ModuleMusic::~ModuleMusic()
{
    if (mod_)
        openmpt_module_destroy(mod_);
}

std::size_t ModuleMusic::render(std::int16_t* dst, std::size_t frames)
{
    // A song that loops back on itself would never end; it is cut at the bound.
    const QWORD left = maxFrames_ > rendered_ ? maxFrames_ - rendered_ : 0;
    const std::size_t want = static_cast<std::size_t>(std::min<QWORD>(left, frames));
    if (want == 0)
        return 0;
    // The library may return fewer frames than asked, and 0 once the song has ended, so rendered_
    // advances by what was delivered.
    const std::size_t got =
        openmpt_module_read_interleaved_stereo(mod_, static_cast<std::int32_t>(format_.freq), want, dst);
    rendered_ += got;
    return got;
}

bool ModuleMusic::restart()
{
    openmpt_module_set_position_seconds(mod_, 0.0);
    rendered_ = 0;
    return true;
}

bool ModuleMusic::seekFrame(QWORD frame)
{
    if (frame == 0)
        return FrameChannel::seekFrame(0);
    // Has to come before the jump: a rewind to the start made afterwards would undo the new
    // position.
    FrameChannel::seekFrame(0);
    const double at = openmpt_module_set_position_seconds(mod_, static_cast<double>(frame) / format_.freq);
    // The library may land near the requested time rather than on it, so the count follows the
    // position it reports. At 44100 Hz, frame 66150 asks for 1.5 s; a reported 1.44 s sets
    // rendered_ to 63504. A position beyond maxFrames_ makes render() return 0.
    rendered_ = static_cast<QWORD>(std::llround(std::max(0.0, at) * format_.freq));
    return true;
}

} // namespace sw::engine

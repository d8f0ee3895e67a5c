#pragma once
// A tracker module (mod, xm, it, s3m, mo3, ...) rendered by libopenmpt.
#include "engine/Channel.h"

#include <memory>
#include <string>
#include <vector>

struct openmpt_module;

namespace sw::engine {

// The file name extensions of every module type libopenmpt reads, lower case.
std::vector<std::string> moduleExtensions();

class ModuleMusic final : public FrameChannel {
public:
    // nullptr with `error` set when the file is no module libopenmpt can play.
    static std::unique_ptr<ModuleMusic> open(const std::string& path, DWORD freq, int& error);
    ~ModuleMusic() override;

    bool seekFrame(QWORD frame) override;
    QWORD lengthBytes() const override { return maxFrames_ * format_.bytesPerFrame(); }

protected:
    std::size_t render(std::int16_t* dst, std::size_t frames) override;
    bool restart() override;

private:
    ModuleMusic() = default;
    openmpt_module* mod_ = nullptr;
    QWORD maxFrames_ = 0;
    QWORD rendered_ = 0;
};

} // namespace sw::engine

#pragma once
// A private temporary folder for one fuzzing process, and writing the fuzzed bytes into it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace swfuzz {

// Made once per process, removed by nobody: libFuzzer ends the process with _exit, and the
// folder lives under $TMPDIR, which the fuzz script points at its own scratch folder.
inline const std::string& tempDir()
{
    static const std::string dir = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/swfuzz.XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return pattern;
    }();
    return dir;
}

inline bool writeFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    if (!fp)
        return false;
    const bool ok = size == 0 || std::fwrite(data, 1, size, fp) == size;
    return std::fclose(fp) == 0 && ok;
}

} // namespace swfuzz

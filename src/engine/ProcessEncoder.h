#pragma once
// An external command-line encoder (lame, oggenc, ...) run as a child process: its standard
// input receives a WAV header and then the decoded PCM. The command line is split into an
// argument vector and started without a shell, so nothing in a file name can become a command.
#include "engine/EncoderSink.h"

#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace sw::engine {

// Splits a command line into words at blanks; double quotes group words and are removed. Inside
// a word, \" is a literal quote and backslashes before a quote are doubled (the Windows rules),
// so quoteArgument() can carry any text, quotes included, as one word.
std::vector<std::string> splitCommandLine(const std::string& cmdline);

// Finds an encoder program: `name` (and `name` without a trailing ".exe") in `searchDir` first,
// then on PATH. Returns the full path, or an empty string when there is no executable file.
std::string findEncoderProgram(const std::string& name, const std::string& searchDir);

// The folder searched before PATH: the one set with setEncoderSearchDir, else the program folder.
std::string encoderSearchDir();

// The 44-byte header sent ahead of piped PCM; its size fields say "length unknown".
std::vector<unsigned char> pipeWavHeader(unsigned rate, unsigned chans, unsigned bits);

class ProcessEncoder final : public PcmSink {
public:
    // Starts the encoder; nullptr (and `error` set to a BASS error code) when it cannot start.
    static std::shared_ptr<ProcessEncoder> start(const std::string& cmdline, unsigned rate,
                                                 unsigned chans, int& error);
    ~ProcessEncoder() override;
    ProcessEncoder(const ProcessEncoder&) = delete;
    ProcessEncoder& operator=(const ProcessEncoder&) = delete;

    bool write(const void* data, std::size_t bytes) override;
    bool finish() override;

    // True once a write failed (the encoder closed its input or died).
    bool failed() const;
    // The last part of what the encoder printed (standard error and output), for the log.
    std::string outputTail() const;

private:
    ProcessEncoder() = default;
    void readOutput(int fd);

    pid_t pid_ = -1;
    int stdinFd_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::string tail_;
    bool writeFailed_ = false;
    bool finished_ = false;
    bool result_ = false;
};

} // namespace sw::engine

#pragma once
// An external command-line encoder (lame, oggenc, ...) run as a child process: its standard
// input receives a WAV header and then the decoded PCM. The command line is split into an
// argument vector and started without a shell, so nothing in a file name can become a command.
// An encoder that stops reading, or never exits, can hold a conversion only until its stop flag
// is set: then a blocked write gives up, and the wait for the exit ends the process in steps.
#include "engine/EncoderSink.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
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
    // The same from an argument vector (the program's name first, found as findEncoderProgram
    // finds it), taken as it is.
    static std::shared_ptr<ProcessEncoder> start(const std::vector<std::string>& argv, unsigned rate,
                                                 unsigned chans, int& error);
    ~ProcessEncoder() override;
    ProcessEncoder(const ProcessEncoder&) = delete;
    ProcessEncoder& operator=(const ProcessEncoder&) = delete;

    // Time between closing the input after a stop and SIGTERM, and between SIGTERM and SIGKILL.
    static constexpr std::chrono::milliseconds kStopGrace{2000};

    // The flag that ends waiting on this encoder (the conversion's Stop); it must outlive the
    // encoder. Until it is set, writes wait for the encoder to take data and finish() waits for
    // the exit as long as it takes. Once it is set, a write the encoder does not take gives up,
    // and finish() closes the input, sends SIGTERM after kStopGrace and SIGKILL after as much
    // again, to the encoder and everything it started.
    void setStopFlag(const std::atomic<bool>* stop) { stopFlag_.store(stop); }

    bool write(const void* data, std::size_t bytes) override;
    // True when the encoder exited with status 0 after taking all its input, or when it was
    // stopped on request (the flag was set and it then exited or had to be ended); false when it
    // failed on its own.
    bool finish() override;

    // True once a write failed (the encoder closed its input or died). A write given up on
    // because of a stop is not a failure.
    bool failed() const;
    // True when a stop cut the encoder's input short or finish() had to end it after a stop: its
    // output is then incomplete even when it reports success.
    bool stoppedOnRequest() const;
    // The last part of what the encoder printed (standard error and output), for the log.
    std::string outputTail() const;

private:
    ProcessEncoder() = default;
    void readOutput(int fd);
    bool stopRequested() const;
    // Waits for the encoder's exit (ending it in steps once a stop is requested); the raw status.
    int waitForExit();
    void joinReader();

    pid_t pid_ = -1;
    // The input pipe has its own lock: a write may wait for the encoder for a long time, and
    // only the close in finish() has to wait for it.
    std::mutex inputMutex_;
    int stdinFd_ = -1;
    std::thread reader_;
    std::atomic<const std::atomic<bool>*> stopFlag_{nullptr};
    std::atomic<bool> stopReading_{false};
    mutable std::mutex mutex_;
    std::condition_variable readerDone_;
    std::string tail_;
    bool readerEnded_ = false;
    bool writeFailed_ = false;
    bool writeAbandoned_ = false;
    bool terminated_ = false;
    bool finished_ = false;
    bool result_ = false;
};

} // namespace sw::engine

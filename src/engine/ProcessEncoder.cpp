#include "engine/ProcessEncoder.h"

#include "engine/WavHeader.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sw::engine {

namespace {

constexpr std::size_t kTailBytes = 2048;
constexpr int kPipeBytes = 1 << 20;
// How often a blocked write, the wait for the exit and the output reader look at their flags.
constexpr int kPollMs = 50;

std::mutex& searchDirMutex()
{
    static std::mutex m;
    return m;
}

std::string& searchDirValue()
{
    static std::string dir;
    return dir;
}

bool isExecutableFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A write to an encoder that has gone away must fail with EPIPE, not kill the program.
void ignoreSigpipeOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction sa {};
        sa.sa_handler = SIG_IGN;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGPIPE, &sa, nullptr);
    });
}

// A descriptor that becomes readable when the process exits, so the wait for it can also watch
// the stop flag; -1 where the kernel has none (the wait then naps between checks).
int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// The encoder leads its own process group, so a stop reaches whatever it started as well.
void signalGroup(pid_t pid, int sig)
{
    if (::kill(-pid, sig) != 0)
        ::kill(pid, sig);
}

struct FdCloser {
    int& fd;
    ~FdCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

void setEncoderSearchDir(const char* utf8Path)
{
    std::lock_guard lock(searchDirMutex());
    searchDirValue() = utf8Path ? utf8Path : "";
}

std::string encoderSearchDir()
{
    {
        std::lock_guard lock(searchDirMutex());
        if (!searchDirValue().empty())
            return searchDirValue();
    }
    if (const char* env = std::getenv("SW_PROGRAM_DIR"); env && *env)
        return env;
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath().toStdString();
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string exe(buf, static_cast<std::size_t>(n));
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

std::vector<std::string> splitCommandLine(const std::string& cmdline)
{
    // Windows-style rules, so any file name can be quoted: 2n backslashes before a quote give n
    // backslashes and the quote groups; 2n+1 give n backslashes and a literal quote; other
    // backslashes are literal.
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t i = 0; i < cmdline.size(); ++i) {
        const char c = cmdline[i];
        if (c == '\\') {
            std::size_t n = 0;
            while (i < cmdline.size() && cmdline[i] == '\\') {
                ++n;
                ++i;
            }
            inWord = true;
            if (i < cmdline.size() && cmdline[i] == '"') {
                word.append(n / 2, '\\');
                if (n % 2 == 1)
                    word += '"';
                else
                    quoted = !quoted;
            } else {
                word.append(n, '\\');
                --i;
            }
        } else if (c == '"') {
            quoted = !quoted;
            inWord = true; // "" is an empty argument
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::string findEncoderProgram(const std::string& name, const std::string& searchDir)
{
    if (name.empty())
        return {};
    std::vector<std::string> names{name};
    constexpr std::string_view exe = ".exe";
    if (name.size() > exe.size() && name.compare(name.size() - exe.size(), exe.size(), exe) == 0)
        names.push_back(name.substr(0, name.size() - exe.size()));

    if (name.find('/') != std::string::npos) {
        for (const auto& n : names)
            if (isExecutableFile(n))
                return n;
        return {};
    }
    std::vector<std::string> dirs;
    if (!searchDir.empty())
        dirs.push_back(searchDir);
    if (const char* path = std::getenv("PATH")) {
        std::string p(path);
        std::size_t start = 0;
        while (start <= p.size()) {
            const auto colon = p.find(':', start);
            const std::string dir = p.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            if (!dir.empty())
                dirs.push_back(dir);
            if (colon == std::string::npos)
                break;
            start = colon + 1;
        }
    }
    for (const auto& dir : dirs)
        for (const auto& n : names) {
            const std::string candidate = dir + "/" + n;
            if (isExecutableFile(candidate))
                return candidate;
        }
    return {};
}

std::vector<unsigned char> pipeWavHeader(unsigned rate, unsigned chans, unsigned bits)
{
    // Length unknown: the encoders read a piped WAV stream until end of input.
    const auto h = pcmWavHeader(rate, chans, bits, 0xFFFFFFFFu, 0xFFFFFFFFu - 36);
    return {h.begin(), h.end()};
}

std::shared_ptr<ProcessEncoder> ProcessEncoder::start(const std::string& cmdline, unsigned rate,
                                                      unsigned chans, int& error)
{
    return start(splitCommandLine(cmdline), rate, chans, error);
}

std::shared_ptr<ProcessEncoder> ProcessEncoder::start(const std::vector<std::string>& argv, unsigned rate,
                                                      unsigned chans, int& error)
{
    error = BASS_OK;
    if (argv.empty() || rate == 0 || chans == 0) {
        error = BASS_ERROR_ILLPARAM;
        return nullptr;
    }
    const std::string program = findEncoderProgram(argv[0], encoderSearchDir());
    if (program.empty()) {
        error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }
    ignoreSigpipeOnce();

    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    if (::pipe2(in, O_CLOEXEC) != 0) {
        error = BASS_ERROR_MEM;
        return nullptr;
    }
    FdCloser inRead{in[0]}, inWrite{in[1]};
    if (::pipe2(out, O_CLOEXEC) != 0) {
        error = BASS_ERROR_MEM;
        return nullptr;
    }
    FdCloser outRead{out[0]}, outWrite{out[1]};
    ::fcntl(in[1], F_SETPIPE_SZ, kPipeBytes); // fewer wake-ups per block; failure is harmless
    // Our end only: a full pipe must not hold the writer beyond a stop.
    ::fcntl(in[1], F_SETFL, ::fcntl(in[1], F_GETFL) | O_NONBLOCK);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigset_t noneBlocked;
    sigemptyset(&noneBlocked);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &noneBlocked);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

    std::vector<char*> cargv;
    cargv.reserve(argv.size() + 1);
    for (const auto& a : argv)
        cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        error = BASS_ERROR_FILEOPEN;
        return nullptr;
    }

    std::shared_ptr<ProcessEncoder> enc(new ProcessEncoder);
    enc->pid_ = pid;
    enc->stdinFd_ = in[1];
    in[1] = -1;
    const int readFd = out[0];
    out[0] = -1;
    enc->reader_ = std::thread([e = enc.get(), readFd] { e->readOutput(readFd); });

    const auto header = pipeWavHeader(rate, chans, 16);
    if (!enc->write(header.data(), header.size())) {
        enc->finish();
        error = BASS_ERROR_ENCODER;
        return nullptr;
    }
    return enc;
}

ProcessEncoder::~ProcessEncoder()
{
    finish();
}

void ProcessEncoder::readOutput(int fd)
{
    char buf[4096];
    for (;;) {
        // Polled, so a descendant that keeps the pipe open cannot hold finish() for ever.
        pollfd pfd{fd, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, kPollMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            if (stopReading_.load())
                break;
            continue;
        }
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        std::lock_guard lock(mutex_);
        tail_.append(buf, static_cast<std::size_t>(n));
        if (tail_.size() > 2 * kTailBytes)
            tail_.erase(0, tail_.size() - kTailBytes);
    }
    ::close(fd);
    {
        std::lock_guard lock(mutex_);
        readerEnded_ = true;
    }
    readerDone_.notify_all();
}

bool ProcessEncoder::stopRequested() const
{
    const std::atomic<bool>* stop = stopFlag_.load();
    return stop && stop->load();
}

bool ProcessEncoder::write(const void* data, std::size_t bytes)
{
    const std::lock_guard input(inputMutex_);
    {
        std::lock_guard lock(mutex_);
        if (writeFailed_ || writeAbandoned_ || stdinFd_ < 0)
            return false;
    }
    const auto* p = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::write(stdinFd_, p, bytes);
        if (n > 0) {
            p += n;
            bytes -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The encoder sets the pace; wait for it to take more, but not past a stop (the
            // caller may hold the channel's lock, which Stop and the close need).
            if (stopRequested()) {
                std::lock_guard lock(mutex_);
                writeAbandoned_ = true;
                return false;
            }
            pollfd pfd{stdinFd_, POLLOUT, 0};
            ::poll(&pfd, 1, kPollMs);
            continue;
        }
        std::lock_guard lock(mutex_);
        writeFailed_ = true;
        return false;
    }
    return true;
}

int ProcessEncoder::waitForExit()
{
    using Clock = std::chrono::steady_clock;
    const int pidfd = openPidfd(pid_);
    std::optional<Clock::time_point> stopSeen;
    int signalsSent = 0;
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(pid_, &status, WNOHANG);
        if (r == pid_)
            break;
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            status = -1; // reaped elsewhere: its status is unknown
            break;
        }
        // Still running. Once a stop is asked for, its input is already closed: give it time to
        // end by itself, then SIGTERM, then SIGKILL.
        const auto now = Clock::now();
        if (!stopSeen && stopRequested())
            stopSeen = now;
        int timeoutMs = kPollMs;
        if (stopSeen && signalsSent < 2) {
            const auto due = *stopSeen + kStopGrace * (signalsSent + 1);
            if (now >= due) {
                signalGroup(pid_, signalsSent == 0 ? SIGTERM : SIGKILL);
                ++signalsSent;
                std::lock_guard lock(mutex_);
                terminated_ = true;
                continue;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - now).count() + 1;
            timeoutMs = static_cast<int>(std::min<long long>(timeoutMs, left));
        }
        if (pidfd >= 0) {
            pollfd pfd{pidfd, POLLIN, 0};
            ::poll(&pfd, 1, timeoutMs);
        } else {
            ::poll(nullptr, 0, std::min(timeoutMs, 5));
        }
    }
    if (pidfd >= 0)
        ::close(pidfd);
    return status;
}

void ProcessEncoder::joinReader()
{
    if (!reader_.joinable())
        return;
    {
        // The output pipe ends with the encoder; only something it left running can keep it open.
        std::unique_lock lock(mutex_);
        readerDone_.wait_for(lock, kStopGrace, [this] { return readerEnded_; });
    }
    stopReading_.store(true);
    reader_.join();
}

bool ProcessEncoder::finish()
{
    {
        std::lock_guard lock(mutex_);
        if (finished_)
            return result_;
        finished_ = true;
    }
    {
        const std::lock_guard input(inputMutex_);
        if (stdinFd_ >= 0) {
            ::close(stdinFd_);
            stdinFd_ = -1;
        }
    }
    bool exitedOk = false;
    if (pid_ > 0) {
        const int status = waitForExit();
        exitedOk = status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        pid_ = -1;
    }
    joinReader();
    std::lock_guard lock(mutex_);
    // Ended by us after a stop is what was asked for; any other end but a clean exit is a failure.
    result_ = !writeFailed_ && (exitedOk || terminated_);
    return result_;
}

bool ProcessEncoder::failed() const
{
    std::lock_guard lock(mutex_);
    return writeFailed_;
}

bool ProcessEncoder::stoppedOnRequest() const
{
    std::lock_guard lock(mutex_);
    return terminated_ || writeAbandoned_;
}

std::string ProcessEncoder::outputTail() const
{
    std::lock_guard lock(mutex_);
    return tail_.size() > kTailBytes ? tail_.substr(tail_.size() - kTailBytes) : tail_;
}

} // namespace sw::engine

/*
 * Runs external audio tools to build fixtures, and locates the folders the tests read from. The
 * fixture makers that need a tool go through run, which forks, collects standard output through a
 * pipe and gives back an exit code, so a missing or failing tool reaches them as a nonzero result
 * that they turn into false or an empty value. The module is the exception, being assembled byte
 * by byte in memory. Pseudo-random damage uses fixed seeds, so it repeats from run to run. The
 * folder lookups prefer an environment variable over a default path.
 */
#include "common/TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>
#include <QFile>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testutil {

QStringList filesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // The extra 1 skips the separator, so the folder must come without a trailing slash: below
    // "/tmp/a", "/tmp/a/b/c.wav" becomes "b/c.wav".
    while (it.hasNext())
        files << it.next().mid(folder.size() + 1);
    // Directory order is unspecified; sorting makes lists comparable between runs.
    files.sort();
    return files;
}

// Children are started with fork and exec rather than QProcess: QProcess starts them with a
// clone that shares the parent's memory until exec, which ThreadSanitizer cannot follow (it then
// loses track of the test thread's locks and reports races that are not there).
int run(const QString& program, const QStringList& args, QByteArray* stdoutData, int timeoutMs)
{
    // execv does not search PATH, so a bare name is resolved here; one with a slash is used as it
    // stands.
    const QString path = program.contains(u'/') ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return -1;
    // words owns the bytes that argv only points into, so it must stay unchanged until the exec.
    // Both are built before the fork, which leaves the child nothing to allocate.
    std::vector<QByteArray> words{QFile::encodeName(path)};
    for (const QString& a : args)
        words.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec drops both pipe ends in the new program. The copy that dup2 puts on standard
    // output does not inherit the flag and stays open.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return -1;
    }
    if (pid == 0) {
        // Only plain system calls are made between fork and exec. If execv fails, the child leaves
        // with 127, which the caller receives as an ordinary exit code.
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // A grandchild may keep the pipe open after the child exits: never block on it.
    ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
    QByteArray collected;
    QElapsedTimer clock;
    clock.start();
    bool open = true;
    int status = 0;
    for (;;) {
        if (open) {
            pollfd pfd{out[0], POLLIN, 0};
            // The wait is capped at 100 ms so that the child's exit and the time limit are still
            // checked while the program prints nothing.
            if (::poll(&pfd, 1, 100) > 0) {
                char buf[65536];
                const ssize_t n = ::read(out[0], buf, sizeof buf);
                if (n > 0)
                    collected.append(buf, n);
                else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                    open = false;
            }
        } else {
            ::usleep(10000);
        }
        // A successful waitpid reaps the child, so both branches below must leave the loop: the
        // pid may not be waited for again.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid && !open)
            break;
        if (done == pid) {
            // Exited: take what is left in the pipe.
            char buf[65536];
            // With the pipe non-blocking, this ends at end of file or as soon as the pipe is
            // empty, even if a grandchild still holds the write end.
            ssize_t n;
            while ((n = ::read(out[0], buf, sizeof buf)) > 0)
                collected.append(buf, n);
            break;
        }
        // On a time-out the child is killed and reaped so no zombie remains, and what it printed
        // is dropped: stdoutData is left untouched.
        if (clock.elapsed() > timeoutMs) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ::close(out[0]);
            return -1;
        }
    }
    ::close(out[0]);
    if (stdoutData)
        *stdoutData = collected;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool makeAudio(const QString& path, const QString& lavfiSource, const QStringList& extraArgs)
{
    // extraArgs land between the input and the output path, so ffmpeg reads them as output
    // options.
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", lavfiSource};
    args += extraArgs;
    args << path;
    return run("ffmpeg", args) == 0;
}

QByteArray decodeWithFfmpeg(const QString& path, const QStringList& extraArgs)
{
    QByteArray out;
    QStringList args{"-v", "error", "-i", path};
    args += extraArgs;
    args << "-f" << "s16le" << "-";
    if (run("ffmpeg", args, &out) != 0)
        return {};
    return out;
}

QString probe(const QString& path, const QString& entry)
{
    // The exit code is ignored; a failure shows only as whatever was printed, normally an empty
    // string.
    QByteArray out;
    run("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", entry, "-of",
                    "default=noprint_wrappers=1:nokey=1", path},
        &out);
    return QString::fromUtf8(out).trimmed();
}

QStringList makeUntrustedLengthFiles(const QString& folder, QString* error)
{
    const QDir dir(folder);
    const QString varied = dir.filePath("varied.wav");
    const QString five = dir.filePath("five.wav");
    const QString mp3 = dir.filePath("no vbr header.mp3");
    const QString aac = dir.filePath("vbr.aac");
    const QString mpc = dir.filePath("sv8.mpc");
    // Order matters: the lame and aac steps read varied.wav, and the mpcenc step reads five.wav.
    // Each ":" starts another 10 s section, and six of them make the 60 s.
    const struct { const char* program; QStringList args; } steps[] = {
        {"sox", {"-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", varied,
                 "synth", "10", "sine", "440", "vol", "0.5", ":", "synth", "10", "whitenoise", "vol", "0.5",
                 ":", "synth", "10", "sine", "110", "vol", "0.5", ":", "synth", "10", "pinknoise", "vol", "0.5",
                 ":", "synth", "10", "square", "3000", "vol", "0.3", ":", "synth", "10", "brownnoise", "vol", "0.5"}},
        {"sox", {"-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", five, "synth", "5", "sine", "440", "vol", "0.5"}},
        {"lame", {"--quiet", "-V", "2", "-t", varied, mp3}},
        {"ffmpeg", {"-v", "error", "-y", "-i", varied, "-c:a", "aac", "-q:a", "2", "-f", "adts", aac}},
        {"mpcenc", {"--silent", "--overwrite", five, mpc}},
    };
    for (const auto& step : steps) {
        if (run(step.program, step.args) != 0) {
            if (error)
                *error = QStringLiteral("%1 failed or is not installed").arg(step.program);
            return {};
        }
    }
    // The same MP3 with 300 kB of noise bytes after its last frame, as a broken download or a
    // foreign trailer leaves it: sync words in the noise must not count as frames.
    const QString junk = dir.filePath("trailing junk.mp3");
    QFile in(mp3);
    QFile out(junk);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(junk);
        return {};
    }
    QByteArray bytes = in.readAll();
    // A linear congruential generator that wraps at 32 bits. The top byte is taken because the low
    // bits of such a generator repeat after short periods.
    std::uint32_t x = 12345;
    for (int i = 0; i < 300000; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes.append(char(x >> 24));
    }
    if (out.write(bytes) != bytes.size()) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(junk);
        return {};
    }
    return {mp3, aac, mpc, junk};
}

QByteArray makeTestModule()
{
    QByteArray mod = QByteArray("test module").leftJustified(20, '\0');
    const int sampleWords = 32;
    // Each of the 31 headers is 30 bytes. Lengths are big-endian counts of 16-bit words, so 32
    // stands for 64 bytes of sound; the loop starts at 0 and spans the whole sample. Only the
    // first sample has data.
    for (int s = 0; s < 31; ++s) {
        QByteArray h = QByteArray(s == 0 ? "square" : "").leftJustified(22, '\0');
        const int words = s == 0 ? sampleWords : 0;
        h += char(words >> 8);
        h += char(words & 0xff);
        h += char(0);
        h += char(s == 0 ? 64 : 0);
        h += char(0);
        h += char(0);
        h += char(0);
        h += char(s == 0 ? sampleWords : 1);
        mod += h;
    }
    // One position is played, and the zeroed order table points it at pattern 0.
    mod += char(1);
    mod += char(127);
    mod += QByteArray(128, '\0');
    mod += "M.K.";
    QByteArray pattern(64 * 4 * 4, '\0');
    const int period = 428;
    // The 12-bit period is split over two bytes: 428 is 0x1AC, giving 0x01 and 0xAC. The sample
    // number is split too, its high half being 0 here and its low half going into the third byte,
    // 0x1F.
    pattern[0] = char((1 & 0xf0) | (period >> 8));
    pattern[1] = char(period & 0xff);
    pattern[2] = char(((1 & 0x0f) << 4) | 0x0f);  // sample 1, effect F: speed 1
    pattern[3] = char(1);
    mod += pattern;
    // 32 bytes at 100 and 32 at -100 form one cycle of the square wave.
    for (int i = 0; i < sampleWords * 2; ++i)
        mod += char(i < sampleWords ? 100 : -100);
    return mod;
}

QStringList makeDamagedInputs(const QString& folder, QString* error)
{
    const auto fail = [error](const QString& what) {
        if (error)
            *error = what;
        return QStringList();
    };
    QDir().mkpath(folder);
    // Two minutes of a tone under pink noise, so the FLAC frames are of every size.
    const QString whole = folder + QStringLiteral("/.whole.flac");
    if (run(QStringLiteral("ffmpeg"),
            {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=120:sample_rate=44100", "-f",
             "lavfi", "-i", "anoisesrc=d=120:c=pink:a=0.1", "-filter_complex", "amix=inputs=2", "-ac", "2",
             "-sample_fmt", "s16", whole}) != 0)
        return fail(QStringLiteral("ffmpeg could not make the FLAC"));
    QFile wholeFile(whole);
    if (!wholeFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + whole);
    QByteArray flac = wholeFile.readAll();
    wholeFile.close();
    QFile::remove(whole);
    // The minimum keeps the garbage inside the part that survives the cut: at 1000000 bytes it
    // covers 500000 to 600000, and the cut falls at 800000.
    if (flac.size() < 1000000)
        return fail(QStringLiteral("the FLAC is too small to damage"));
    QRandomGenerator random(7);
    const qsizetype middle = flac.size() / 2;
    for (qsizetype i = middle; i < middle + 100000; ++i)
        flac[i] = char(random.bounded(256));
    flac.truncate(flac.size() * 8 / 10);

    const QString five = folder + QStringLiteral("/.five.mp3");
    if (run(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i",
                                       "sine=frequency=440:duration=300:sample_rate=44100", "-ac", "2", "-c:a",
                                       "libmp3lame", "-b:a", "128k", five}) != 0)
        return fail(QStringLiteral("ffmpeg could not make the MP3"));
    QFile fiveFile(five);
    if (!fiveFile.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read ") + five);
    // At 128 kbit/s, 102400 bytes hold about 6.4 s of the 300 s encoded.
    const QByteArray mp3 = fiveFile.read(100 * 1024);
    fiveFile.close();
    QFile::remove(five);

    const QStringList paths{folder + QStringLiteral("/damaged.flac"), folder + QStringLiteral("/cut.mp3")};
    const QByteArray* contents[] = {&flac, &mp3};
    // Contents and paths are matched by index, so both lists must keep the same order.
    for (int i = 0; i < 2; ++i) {
        QFile out(paths[i]);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(*contents[i]) != contents[i]->size())
            return fail(QStringLiteral("cannot write ") + paths[i]);
    }
    return paths;
}

QString realAudioDir()
{
    const QString env = qEnvironmentVariable("SW_REAL_AUDIO");
    return env.isEmpty() ? QDir(sourceDir()).absoluteFilePath("../shared/real-audio") : env;
}

QString sourceDir()
{
    const QString env = qEnvironmentVariable("SW_SOURCE_DIR");
    return env.isEmpty() ? QDir::currentPath() : env;
}

QString buildDir()
{
    // The default takes the test binary to sit one folder below the build root, and needs a
    // QCoreApplication to exist already.
    const QString env = qEnvironmentVariable("SW_BUILD_DIR");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() + "/.." : env;
}

} // namespace testutil

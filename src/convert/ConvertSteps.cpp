#include "convert/ConvertSteps.h"

#include "convert/BassErrorText.h"
#include "lang/MessageTable.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace sw::convert {

QString engineFailureText(int code)
{
    // The decoder's codes that came after the classic error table still get words.
    static constexpr std::pair<int, int> kLaterCodes[] = {{40, 40528}, {41, 40529}, {44, 40530}};
    QString text = GetBassErrorText(code);
    for (const auto& [c, id] : kLaterCodes)
        if (text.isEmpty() && c == code)
            text = sw::lang::caption(id);
    return text.isEmpty() ? QStringLiteral("(%1)").arg(code) : QStringLiteral("%1 (%2)").arg(text).arg(code);
}

QString inputFailureReason(int code)
{
    return lang::caption(40296).arg(engineFailureText(code));
}

bool isInputFailureReason(const QString& reason)
{
    const QString lead = lang::caption(40296).section(QStringLiteral("%1"), 0, 0);
    return !lead.isEmpty() && reason.startsWith(lead);
}

QString outputFailureReason(const QString& systemText)
{
    return lang::caption(40297).arg(systemText);
}

QString encoderFailureReason(const QString& encoderOutput, int code)
{
    // The last lines an encoder prints say what went wrong; its banner and progress come first.
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    QStringList lines = encoderOutput.split(lineBreaks, Qt::SkipEmptyParts);
    for (QString& l : lines)
        l = l.trimmed();
    lines.removeAll(QString());
    QString said = lines.mid(std::max<qsizetype>(0, lines.size() - 2)).join(QStringLiteral(" "));
    constexpr int kMaxChars = 300;
    if (said.size() > kMaxChars)
        said = QStringLiteral("...") + said.right(kMaxChars);
    if (said.isEmpty())
        said = engineFailureText(code);
    return lang::caption(40294).arg(said);
}

ProgressStep reportProgress(HSTREAM stream, JobContext& ctx, bool zeroLengthFails)
{
    constexpr QWORD kFailed = static_cast<QWORD>(-1);
    const QWORD length = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
    const QWORD position = BASS_ChannelGetPosition(stream, BASS_POS_BYTE);
    if (length == 0 || length == kFailed)
        return zeroLengthFails ? ProgressStep::Failed : ProgressStep::Skipped;
    if (position == kFailed)
        return ProgressStep::Skipped;
    const auto fraction = static_cast<float>(static_cast<double>(position) / static_cast<double>(length));
    if (ctx.progress)
        ctx.progress(fraction * 100.0f);
    return ProgressStep::Reported;
}

namespace {

// The output's data and size are what must reach the disk; its times may follow later.
bool syncPath(const QByteArray& path, int flags, bool dataOnly = false)
{
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = (dataOnly ? ::fdatasync(fd) : ::fsync(fd)) == 0;
    ::close(fd);
    return ok;
}

// Renames without ever replacing: a file that took the name after it was reserved (another
// program) is not overwritten. File systems without that kind of rename get a plain one.
bool renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0)
        return false;
    return ::rename(from.constData(), to.constData()) == 0;
}

// The encoders write their files themselves, so the error that stopped them is not ours to see.
// Asking the folder for a little room now gets the same answer: a quota says EDQUOT where a full
// disk says ENOSPC. 0 when the room is there or the question could not be asked.
int roomError(const QString& folder)
{
    constexpr off_t kProbeBytes = 256 * 1024;
    // Under a file size limit the probe itself would raise SIGXFSZ unless that is ignored.
    rlimit limit {};
    struct sigaction xfsz {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && limit.rlim_cur < static_cast<rlim_t>(kProbeBytes)
        && (::sigaction(SIGXFSZ, nullptr, &xfsz) != 0 || xfsz.sa_handler != SIG_IGN))
        return 0;
    const QByteArray dir = QFile::encodeName(folder);
    // An unnamed file leaves nothing behind even if we die here; not every file system has them.
    int fd = ::open(dir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EDQUOT || errno == ENOSPC))
        return errno;
    if (fd < 0) {
        QByteArray name = dir + "/.sonwright-room-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return errno == EDQUOT || errno == ENOSPC ? errno : 0;
        ::unlink(name.constData());
    }
    int error = ::fallocate(fd, 0, 0, kProbeBytes) == 0 ? 0 : errno;
    if (error == EOPNOTSUPP) {
        static const char zeros[64 * 1024] = {};
        error = 0;
        for (off_t done = 0; done < kProbeBytes && error == 0; done += sizeof zeros)
            error = ::write(fd, zeros, sizeof zeros) == static_cast<ssize_t>(sizeof zeros) ? 0 : errno;
    }
    ::close(fd);
    return error;
}

// A quota, a full disk or a file size limit leaves no room; a missing folder explains the rest.
OutputFailure diagnose(const QString& partPath, const QString& outFile)
{
    const QString folder = QFileInfo(outFile).absolutePath();
    if (!QFileInfo(folder).isDir())
        return OutputFailure::FolderGone;
    switch (roomError(folder)) {
    case EDQUOT: return OutputFailure::QuotaExceeded;
    case ENOSPC: return OutputFailure::DiskFull;
    default: break;
    }
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) == 0 && fs.f_bavail == 0)
        return OutputFailure::DiskFull;
    rlimit limit {};
    struct stat st {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && ::stat(QFile::encodeName(partPath).constData(), &st) == 0
        && static_cast<rlim_t>(st.st_size) >= limit.rlim_cur)
        return OutputFailure::DiskFull;
    return OutputFailure::None;
}

} // namespace

RowOutcome finishOutput(const QString& partPath, const QString& outFile, RowOutcome outcome,
                        [[maybe_unused]] const settings::OutputOptions& options, OutputFailure* failure,
                        QString* systemError)
{
    const QByteArray part = QFile::encodeName(partPath);
    const QByteArray out = QFile::encodeName(outFile);
    if (outcome != RowOutcome::Error) {
        // Data first, then the name, then the folder that holds the name: after a power cut the
        // output name never shows a file whose contents did not reach the disk.
        const bool done = syncPath(part, O_RDONLY, true) && renameNoReplace(part, out);
        if (done) {
            syncPath(QFile::encodeName(QFileInfo(outFile).absolutePath()), O_RDONLY | O_DIRECTORY);
            if (failure)
                *failure = OutputFailure::None;
            return outcome;
        }
        if (systemError)
            *systemError = QString::fromLocal8Bit(std::strerror(errno));
        outcome = RowOutcome::Error;
    }
    if (failure)
        *failure = diagnose(partPath, outFile);
    ::unlink(part.constData());
    return outcome;
}

namespace {

// Copies every byte of `in` to `out` (the kernel's copy where it can, plain reads elsewhere).
bool copyContents(int in, int out, off_t size)
{
    off_t left = size;
    while (left > 0) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<size_t>(left), 0);
        if (n <= 0)
            break;
        left -= n;
    }
    if (left == 0)
        return true;
    if (::lseek(in, size - left, SEEK_SET) < 0 || ::lseek(out, size - left, SEEK_SET) < 0)
        return false;
    char buffer[64 * 1024];
    while (left > 0) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put <= 0)
                return false;
            done += put;
        }
        left -= got;
    }
    return true;
}

} // namespace

bool rewriteThroughCopy(const QString& file, const std::function<bool(const QString& copy)>& change)
{
    const QFileInfo info(file);
    const QByteArray name = QFile::encodeName(info.absoluteFilePath());
    QByteArray copy = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                        + QStringLiteral(".XXXXXX"));
    const int in = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    const int out = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) ? ::mkostemp(copy.data(), O_CLOEXEC) : -1;
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = copyContents(in, out, st.st_size);
    ::fchmod(out, st.st_mode & 07777);
    ::close(in);
    ok = ::close(out) == 0 && ok;
    ok = ok && change(QFile::decodeName(copy));
    ok = ok && syncPath(copy, O_RDONLY, true) && ::rename(copy.constData(), name.constData()) == 0;
    if (!ok) {
        ::unlink(copy.constData());
        return false;
    }
    syncPath(QFile::encodeName(info.absolutePath()), O_RDONLY | O_DIRECTORY);
    return true;
}

} // namespace sw::convert

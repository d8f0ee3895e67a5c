/*
 * File primitives on raw descriptors: a copy with a kernel fast path, a copy of the modification
 * time, a rename that refuses a taken name, and an atomic write of a whole buffer. Failures come
 * back as false, and callers may read errno or an optional message for the cause. copyBytes writes
 * straight onto its target, so a caller that wants no partial file there copies to a temporary
 * name first and finishes with renameNoReplace.
 */
#include "library/FileCopy.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw::library {

namespace {

// Owns one descriptor and closes it on each way out of a function. Copying is deleted because two
// owners would close the same number twice. release hands the number over and leaves -1, which the
// destructor skips.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

void setError(QString* error, int code)
{
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(code));
}

// write may take fewer bytes than offered, so the rest is offered again: if 300000 of 1048576
// bytes are taken, the next call starts there with 748576. An interrupted call is repeated, and a
// result of 0 counts as failure so the loop cannot spin.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool copyBytes(const QString& from, const QString& to, QString* error, const std::atomic<bool>* stop)
{
    const Fd in(::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        setError(error, errno);
        return false;
    }
    Fd out(::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.get() < 0) {
        setError(error, errno);
        return false;
    }
    constexpr size_t kChunk = 1 << 20;
    bool plain = false;  // copy_file_range refused: read and write from then on
    std::unique_ptr<char[]> buffer;
    for (;;) {
        // Checked once per chunk, so a stop takes effect after at most about 1 MiB more; error is
        // left as it was.
        if (stop && stop->load())
            return false;
        ssize_t n = -1;
        if (!plain) {
            n = ::copy_file_range(in.get(), nullptr, out.get(), nullptr, kChunk, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP
                          || errno == EPERM)) {
                // The null offsets made the kernel advance both descriptors' own positions, so
                // read and write carry on where the last successful chunk ended.
                plain = true;
                continue;
            }
        } else {
            if (!buffer)
                buffer = std::make_unique<char[]>(kChunk);
            n = ::read(in.get(), buffer.get(), kChunk);
            if (n > 0 && !writeAll(out.get(), buffer.get(), static_cast<size_t>(n))) {
                setError(error, errno);
                return false;
            }
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            setError(error, errno);
            return false;
        }
        if (n == 0)
            break;
    }
    // Closed by hand because close can report a write error that came late, which the destructor
    // would drop. release comes first so the descriptor is not closed a second time.
    if (::close(out.release()) != 0) {
        setError(error, errno);
        return false;
    }
    return true;
}

bool copyModificationTime(const QString& from, const QString& to)
{
    struct stat st {};
    if (::stat(QFile::encodeName(from).constData(), &st) != 0)
        return false;
    const timespec times[2] = {st.st_mtim, st.st_mtim};
    return ::utimensat(AT_FDCWD, QFile::encodeName(to).constData(), times, 0) == 0;
}

bool renameNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    struct stat st {};
    if (::lstat(target.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.constData(), target.constData()) == 0;
}

bool writeFileAtomically(const QString& target, const QByteArray& bytes)
{
    const QFileInfo info(target);
    QByteArray temp = QFile::encodeName(info.absolutePath() + QStringLiteral("/.") + info.fileName())
                      + ".XXXXXX";
    // mkostemp fills in the X's inside temp itself, so temp holds the real name from here on. The
    // file lies beside the target because a rename cannot cross file systems.
    Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (fd.get() < 0)
        return false;
    // mkostemp makes the file 0600; a playlist or a cover is as readable as any other output.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd.get(), 0666 & ~mask);
    // The data is flushed before the rename, so the target's name is not given to content still
    // waiting to be written.
    const bool written = writeAll(fd.get(), bytes.constData(), static_cast<size_t>(bytes.size()))
                         && ::fdatasync(fd.get()) == 0;
    // close stands first so that it runs even when writing failed; the rename is reached only if
    // both went well. Any failure removes the temporary file.
    if (::close(fd.release()) != 0 || !written
        || ::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

} // namespace sw::library

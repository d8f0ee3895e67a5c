#include "convert/OutputNaming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw::convert {

namespace {

enum class Claim { Taken, Claimed, Unclaimable };

// Exists in the sense of "some directory entry has this name": a dangling symbolic link counts,
// because writing through it would create a file somewhere else.
bool entryExists(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool sameFile(int fd, const QByteArray& path)
{
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
           && held.st_ino == named.st_ino;
}

// The temporary files this process holds locked, by path, while their rows write them.
std::mutex g_heldMutex;
std::map<QByteArray, int> g_held;

// Lets go of the locks of files that have since taken their output's name or gone.
void sweepHeldLocked()
{
    for (auto it = g_held.begin(); it != g_held.end();) {
        if (sameFile(it->second, it->first)) {
            ++it;
            continue;
        }
        ::close(it->second);
        it = g_held.erase(it);
    }
}

void hold(const QByteArray& part, int fd)
{
    const std::lock_guard lock(g_heldMutex);
    sweepHeldLocked();
    if (const auto old = g_held.find(part); old != g_held.end()) {
        ::close(old->second);
        g_held.erase(old);
    }
    g_held.emplace(part, fd);
}

// O_EXCL makes "is it free?" and "it is ours now" one step, so nothing can slip in between.
// `error` gets the system's error when the file could not be created. The new file is locked
// before anyone else may take it for a leftover; should another process have removed it in
// that moment, it is not ours.
Claim claim(const QString& path, int& error)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
        error = 0;
        // Others hold a lock on it only for a moment (to look, or to remove a leftover).
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        if (locked == 0 && !sameFile(fd, name)) {
            ::close(fd);
            return Claim::Taken;
        }
        hold(name, fd);
        return Claim::Claimed;
    }
    error = errno;
    return error == EEXIST ? Claim::Taken : Claim::Unclaimable;
}

// A temporary file another process holds locked is being written.
bool partBusy(const QString& part)
{
    const int fd = ::open(QFile::encodeName(part).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool busy = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return busy;
}

enum class Leftover { Removed, Busy, NotAFile };

// Removes a temporary file no living process holds (the leftover of a stopped row, or of a
// process that died). It is removed while locked, so nobody can take it over in between.
Leftover removeLeftover(const QString& part)
{
    const QByteArray name = QFile::encodeName(part);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Leftover::Removed : Leftover::NotAFile;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Leftover::NotAFile;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Leftover::Busy;
    }
    if (sameFile(fd, name))
        ::unlink(name.constData());
    ::close(fd);
    return Leftover::Removed;
}

// True when the candidate is the answer: neither the output nor its temporary file exists (and,
// when reserving, the temporary file is now created by us). The temporary file is the
// reservation, so no empty file ever stands under an output name. A candidate that is free but
// cannot be created (read-only folder) is still the answer, with the system's error in `error`:
// the row then ends "Error" with that reason.
bool takeCandidate(const QString& path, const NamingRequest& request, int& error)
{
    error = 0;
    const QString part = partPathOf(path);
    if (entryExists(path))
        return false;
    if (!request.reserve)
        return !entryExists(part);
    // A temporary file already there is another row's reservation; only a free name is announced.
    if (entryExists(part))
        return false;
    if (request.beforeReserve)
        request.beforeReserve(path);
    const Claim claimed = claim(part, error);
    if (claimed == Claim::Taken)
        return false;
    if (claimed == Claim::Claimed && entryExists(path)) {
        // Someone else took the output name between the two looks.
        ::unlink(QFile::encodeName(part).constData());
        return false;
    }
    return true;
}

// takeExisting: the planned name, whatever stands under it, as long as that is a plain file
// other than the input. Its temporary file is claimed afresh (a leftover goes); one that another
// process is writing makes the name `busy`.
bool takeExistingCandidate(const QString& path, const QString& input, const NamingRequest& request, int& error,
                           bool& busy)
{
    error = 0;
    const QString part = partPathOf(path);
    struct stat out {};
    if (::lstat(QFile::encodeName(path).constData(), &out) != 0) {
        if (request.reserve && entryExists(part) && removeLeftover(part) == Leftover::Busy) {
            busy = true;
            return false;
        }
        if (takeCandidate(path, request, error))
            return true;
        busy = request.reserve && partBusy(part);
        return false;
    }
    struct stat in {};
    if (!S_ISREG(out.st_mode)
        || (::stat(QFile::encodeName(input).constData(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino))
        return false;
    if (!request.reserve)
        return true;
    if (removeLeftover(part) == Leftover::Busy) {
        busy = true;
        return false;
    }
    if (request.beforeReserve)
        request.beforeReserve(path);
    if (claim(part, error) != Claim::Taken)
        return true;
    busy = partBusy(part);
    return false;
}

} // namespace

OutputPathResult GetOutputPath(const NamingRequest& original)
{
    NamingRequest request = original;
    request.filePath = namingInputOf(original.filePath);
    OutputPathResult result;
    QString folder = request.sameFolder ? folderOf(request.filePath) : request.outPath;

    // An empty folder text would otherwise mean "the current folder" here.
    if (folder.isEmpty()) {
        result.folderFailed = true;
        return result;
    }
    if (!QFileInfo(folder).isDir()) {
        // Only the last level is created, as the folder box promises no more than that.
        QDir().mkdir(folder);
        if (!QFileInfo(folder).isDir()) {
            result.folderFailed = true;
            return result;
        }
    }

    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString base;
    if (!request.relativeName.isEmpty()) {
        const int slash = request.relativeName.lastIndexOf(QLatin1Char('/'));
        if (slash > 0) {
            folder += request.relativeName.left(slash + 1);
            if (!QDir().mkpath(folder)) {
                result.folderFailed = true;
                return result;
            }
        }
        base = request.relativeName.mid(slash + 1);
    } else {
        if (!request.sameFolder && request.keepTree) {
            const QString below = treeFolderOf(request.filePath, request.treeRoot);
            if (!below.isEmpty()) {
                folder += below;
                if (!QDir().mkpath(folder)) {
                    result.folderFailed = true;
                    return result;
                }
            }
        }
        base = outputBaseName(request.filePath);
    }

    int& error = result.reserveError;
    for (int index = std::max(0, request.firstCandidate); index <= request.maxNumber + 2; ++index) {
        const QString candidate = naming::candidateName(folder + base, request.extension, index);
        if (candidate.isEmpty())
            continue;
        if (request.takeExisting && index == std::max(0, request.firstCandidate)
            && takeExistingCandidate(candidate, original.filePath, request, error, result.busy)) {
            result.path = candidate;
            result.existed = entryExists(candidate);
            return result;
        }
        if (result.busy)
            return result;
        if (takeCandidate(candidate, request, error)) {
            result.path = candidate;
            return result;
        }
    }
    error = 0;  // every name is taken: no error of the system's
    return result;
}

std::function<bool(const QString&)> existingNameRule(settings::ExistingOutputs policy, const QSet<QString>& free)
{
    const bool plainFilesFree = policy != settings::ExistingOutputs::Rename;
    return [free, plainFilesFree](const QString& path) {
        struct stat st {};
        if (free.contains(path) || ::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return false;
        return !(plainFilesFree && S_ISREG(st.st_mode));
    };
}

void releaseReservation(const QString& path)
{
    if (path.isEmpty())
        return;
    const QByteArray part = QFile::encodeName(partPathOf(path));
    const std::lock_guard lock(g_heldMutex);
    if (const auto held = g_held.find(part); held != g_held.end()) {
        ::close(held->second);
        g_held.erase(held);
    }
    sweepHeldLocked();
}

void releaseEmptyReservation(const QString& path)
{
    if (path.isEmpty())
        return;
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
        ::unlink(native.constData());
}

} // namespace sw::convert

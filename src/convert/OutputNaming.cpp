#include "convert/OutputNaming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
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

// O_EXCL makes "is it free?" and "it is ours now" one step, so nothing can slip in between.
// `error` gets the system's error when the file could not be created.
Claim claim(const QString& path, int& error)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
        ::close(fd);
        error = 0;
        return Claim::Claimed;
    }
    error = errno;
    return error == EEXIST ? Claim::Taken : Claim::Unclaimable;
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
// other than the input. Its temporary file is claimed afresh (a leftover of a stopped row goes).
bool takeExistingCandidate(const QString& path, const QString& input, const NamingRequest& request, int& error)
{
    error = 0;
    struct stat out {};
    if (::lstat(QFile::encodeName(path).constData(), &out) != 0)
        return takeCandidate(path, request, error);
    struct stat in {};
    if (!S_ISREG(out.st_mode)
        || (::stat(QFile::encodeName(input).constData(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino))
        return false;
    if (!request.reserve)
        return true;
    const QString part = partPathOf(path);
    struct stat partStat {};
    const QByteArray partName = QFile::encodeName(part);
    if (::lstat(partName.constData(), &partStat) == 0 && S_ISREG(partStat.st_mode))
        ::unlink(partName.constData());
    if (request.beforeReserve)
        request.beforeReserve(path);
    return claim(part, error) != Claim::Taken;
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
            && takeExistingCandidate(candidate, original.filePath, request, error)) {
            result.path = candidate;
            result.existed = entryExists(candidate);
            return result;
        }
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

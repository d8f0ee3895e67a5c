#include "common/PrivateDir.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace sw::common {

namespace {

// Later names tried when "sonwright-<uid>" is taken; both ends of the hand-over walk the same
// list, so they agree on the folder without talking.
constexpr int kSpareNames = 8;

bool statNoFollow(const QString& path, struct stat& st)
{
    const QByteArray name = QFile::encodeName(path);
    return !name.isEmpty() && ::lstat(name.constData(), &st) == 0;
}

// Others may make entries in the temporary folder, but must not be able to rename or remove
// ours: the folder has to be closed to them or carry the sticky bit (as /tmp does).
bool othersCannotReplaceEntries(const QString& dir)
{
    struct stat st {};
    if (!statNoFollow(dir, st) || !S_ISDIR(st.st_mode))
        return false;
    const bool othersWrite = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    const bool trustedOwner = st.st_uid == 0 || st.st_uid == ::geteuid();
    return trustedOwner && (!othersWrite || (st.st_mode & S_ISVTX) != 0);
}

// Makes `dir` with mode 0700 or finds it made before; true when what is there now is private.
bool makeOrFindPrivate(const QString& dir)
{
    const QByteArray name = QFile::encodeName(dir);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    // Whether we made it or found it, only what lstat sees now counts: a link, someone else's
    // folder or wider permissions are never used.
    return isPrivateDir(dir);
}

} // namespace

bool isPrivateDir(const QString& dir)
{
    struct stat st {};
    if (!statNoFollow(dir, st) || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == ::geteuid() && (st.st_mode & S_IRWXU) == S_IRWXU &&
           (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool onlyOwnerWrites(const QString& dir)
{
    struct stat st {};
    if (!statNoFollow(dir, st) || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

QString privateRuntimeDir()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateDir(runtime))
        return QDir::cleanPath(runtime);

    const QString temp = QDir::cleanPath(QDir::tempPath());
    if (!othersCannotReplaceEntries(temp))
        return {};
    const QString base = temp + QStringLiteral("/sonwright-%1").arg(::geteuid());
    for (int i = 0; i <= kSpareNames; ++i) {
        const QString dir = i == 0 ? base : base + QStringLiteral("-%1").arg(i);
        if (makeOrFindPrivate(dir))
            return dir;
    }
    return {};
}

} // namespace sw::common

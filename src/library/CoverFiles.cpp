/*
 * Carries cover pictures from a source folder into an output folder without replacing what is
 * there. The source's names are filtered against a fixed list, and a name already taken in the
 * output is reported as kept. A free name is filled through a hidden temporary file that gets the
 * bytes, then the source's time, then the final name. Each picked name ends up in one of the
 * result's three lists.
 */
#include "library/CoverFiles.h"

#include "library/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw::library {

namespace {

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
           && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

} // namespace

QStringList pickCoverFiles(const QStringList& names)
{
    static const char* const kCovers[] = {"folder.jpg", "folder.jpeg", "cover.jpg", "cover.jpeg", "cover.png",
                                          "front.jpg", "front.jpeg", "front.png"};
    QStringList picked;
    for (const QString& name : names) {
        const QString lower = name.toLower();
        for (const char* cover : kCovers) {
            if (lower == QLatin1String(cover)) {
                picked << name;
                break;
            }
        }
    }
    return picked;
}

CoverCopyResult copyCoverFiles(const QString& sourceFolder, const QString& outputFolder)
{
    CoverCopyResult result;
    const QString source = QDir(sourceFolder).canonicalPath();
    const QString output = QDir(outputFolder).canonicalPath();
    // canonicalPath is empty for a folder that does not exist, so the output folder must be made
    // beforehand. It also resolves links, so a link to the source folder counts as the same
    // folder.
    if (source.isEmpty() || output.isEmpty() || source == output)
        return result;
    const QStringList names = QDir(source).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : pickCoverFiles(names)) {
        const QString from = source + QLatin1Char('/') + name;
        const QString to = output + QLatin1Char('/') + name;
        struct stat fromStat {};
        struct stat toStat {};
        // stat follows links, so a linked cover is copied as its content; a dangling link or a
        // directory named cover.jpg goes to failed.
        if (::stat(QFile::encodeName(from).constData(), &fromStat) != 0 || !S_ISREG(fromStat.st_mode)) {
            result.failed << name;
            continue;
        }
        // lstat does not follow links, so even a dangling link counts as a taken name.
        if (::lstat(QFile::encodeName(to).constData(), &toStat) == 0) {
            result.kept << name;  // ours from an earlier run (same size and time), or the user's
            continue;
        }
        // Hidden, and this process's own: another run copying into the same folder has its own.
        const QString temp = output + QStringLiteral("/.") + name + QStringLiteral(".%1.part").arg(::getpid());
        const QByteArray tempName = QFile::encodeName(temp);
        // The time is set before the rename, so the cover never appears under its final name with
        // a time that sameFile would not match.
        const bool done = copyBytes(from, temp) && copyModificationTime(from, temp)
                          && renameNoReplace(temp, to);
        if (done) {
            result.copied << name;
            continue;
        }
        // Saved before unlink, which may set errno itself.
        const int error = errno;
        ::unlink(tempName.constData());
        // Another run put the same cover there meanwhile: it is there all the same.
        if (error == EEXIST && ::stat(QFile::encodeName(to).constData(), &toStat) == 0 && sameFile(fromStat, toStat))
            result.kept << name;
        else
            result.failed << name;
    }
    return result;
}

} // namespace sw::library

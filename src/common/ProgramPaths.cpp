#include "common/ProgramPaths.h"

#include "common/PrivateDir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace sw::common {

namespace {

bool holdsLanguages(const QString& dir)
{
    return QFileInfo(dir + QStringLiteral("/Lang")).isDir();
}

QString installedDataDir()
{
    return QDir::cleanPath(programDir() + QStringLiteral("/../share/sonwright"));
}

} // namespace

QString programDir()
{
    const QString overridden = qEnvironmentVariable("SW_PROGRAM_DIR");
    if (!overridden.isEmpty())
        return QDir::cleanPath(overridden);
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

bool isInstalledLayout()
{
    // A folder named explicitly is the program folder, data and all.
    if (!qEnvironmentVariableIsEmpty("SW_PROGRAM_DIR"))
        return false;
    return !holdsLanguages(programDir()) && holdsLanguages(installedDataDir());
}

QString dataDir()
{
    return isInstalledLayout() ? installedDataDir() : programDir();
}

QString ownFilesDir()
{
    // A program folder others may write to (a build in /tmp, a shared folder) is no place for
    // files with fixed names: someone could plant a link there under that name first.
    const QString dir = programDir();
    return !isInstalledLayout() && onlyOwnerWrites(dir) && isWritableDir(dir) ? dir : userDataDir();
}

QString userDataDir()
{
    // XDG rules: a relative XDG_DATA_HOME is invalid and must be ignored.
    QString base = qEnvironmentVariable("XDG_DATA_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/share");
    const QString dir = QDir::cleanPath(base + QStringLiteral("/Sonwright"));
    QDir().mkpath(dir);
    return dir;
}

bool isWritableDir(const QString& dir)
{
    if (dir.isEmpty() || !QDir(dir).exists())
        return false;
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".sw-write-test-XXXXXX")));
    return probe.open();
}

} // namespace sw::common

#include "mirror/Prune.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw::mirror {

std::vector<Orphan> orphanedOutputs(const QString& folder, RecordStore& store, const QStringList& roots)
{
    std::vector<Orphan> orphans;
    QStringList below;
    for (const QString& root : roots) {
        const QFileInfo info(root);
        if (info.isDir())
            below << info.absoluteFilePath() + QLatin1Char('/');
    }
    if (below.isEmpty())
        return orphans;
    const auto inRoots = [&below](const QString& source) {
        for (const QString& root : below)
            if (source.startsWith(root))
                return true;
        return false;
    };
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !info.isFile())
            continue;
        const std::optional<OutputRecord> record = store.read(path);
        if (record && inRoots(record->source) && !factsOf(record->source).exists)
            orphans.push_back({path, record->source});
    }
    return orphans;
}

namespace {

// The freedesktop Trash: each file in "files/" beside its "info/<name>.trashinfo" (where it was,
// percent-encoded, and when it went). The info file is made first and exclusively, so two
// programs never take one name and a crash leaves at worst an info file without its file.
bool makePrivateFolder(const QByteArray& path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

bool statOf(const QByteArray& path, struct stat& st) { return ::stat(path.constData(), &st) == 0; }

// The top of the file system `path` is on: the last folder above it on the same device.
QByteArray topOf(const QByteArray& path, dev_t device)
{
    QByteArray top = path;
    for (;;) {
        const qsizetype slash = top.lastIndexOf('/');
        const QByteArray up = slash <= 0 ? QByteArray("/") : top.left(slash);
        struct stat st {};
        if (up == top || !statOf(up, st) || st.st_dev != device)
            return top;
        top = up;
    }
}

// The Trash of the file system at `top` for this user: "$top/.Trash/$uid" when the
// administrator made ".Trash" (a real folder with the sticky bit), else "$top/.Trash-$uid".
QByteArray topTrashOf(const QByteArray& top)
{
    const QByteArray root = top == "/" ? QByteArray() : top;
    const QByteArray uid = QByteArray::number(::getuid());
    const QByteArray shared = root + "/.Trash";
    struct stat st {};
    if (::lstat(shared.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const QByteArray mine = shared + '/' + uid;
        if (makePrivateFolder(mine))
            return mine;
    }
    const QByteArray own = root + "/.Trash-" + uid;
    return makePrivateFolder(own) ? own : QByteArray();
}

QByteArray infoText(const QString& shownPath)
{
    return "[Trash Info]\nPath=" + QUrl::toPercentEncoding(shownPath, "/") + "\nDeletionDate="
           + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';
}

} // namespace

bool UserTrash::moveToTrash(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray native = QFile::encodeName(absolute);
    struct stat source {};
    if (::lstat(native.constData(), &source) != 0)
        return false;
    // The home Trash is inside the data folder; a file on another file system goes to the Trash
    // at that file system's top (a move never copies: a file that cannot be renamed stays).
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return false;
    const QByteArray dataNative = QFile::encodeName(data);
    struct stat home {};
    QByteArray trash;
    QString shown = absolute;  // the home Trash keeps absolute paths, a top one paths below its top
    if (statOf(dataNative, home) && home.st_dev == source.st_dev) {
        trash = dataNative + "/Trash";
        if (!makePrivateFolder(trash))
            return false;
    } else {
        const QByteArray top = topOf(native, source.st_dev);
        trash = topTrashOf(top);
        if (trash.isEmpty())
            return false;
        if (top != "/")
            shown = QFile::decodeName(native.mid(top.size() + 1));
    }
    if (!makePrivateFolder(trash + "/files") || !makePrivateFolder(trash + "/info"))
        return false;
    const QString fileName = QFileInfo(absolute).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    const QByteArray info = infoText(shown);
    for (int n = 1; n < 10000; ++n) {
        const QString name = n == 1 ? fileName : stem + QStringLiteral(".%1").arg(n) + extension;
        const QByteArray infoPath = trash + "/info/" + QFile::encodeName(name) + ".trashinfo";
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size() && ::fsync(fd) == 0;
        ::close(fd);
        const QByteArray target = trash + "/files/" + QFile::encodeName(name);
        struct stat taken {};
        if (written && ::lstat(target.constData(), &taken) != 0 && errno == ENOENT
            && ::rename(native.constData(), target.constData()) == 0)
            return true;
        ::unlink(infoPath.constData());
        if (written && ::lstat(target.constData(), &taken) == 0)
            continue;  // a file of that name without its info: the next name
        return false;
    }
    return false;
}

} // namespace sw::mirror

#include "mirror/Prune.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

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

bool UserTrash::moveToTrash(const QString& path)
{
    // The home Trash is made inside the data folder, which Qt does not create itself: without it
    // the file would land in a "files" folder of the current directory.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty() || !QDir().mkpath(data))
        return false;
    return QFile::moveToTrash(path);
}

} // namespace sw::mirror

#include "mirror/Prune.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace sw::mirror {

std::vector<Orphan> orphanedOutputs(const QString& folder, RecordStore& store)
{
    std::vector<Orphan> orphans;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !info.isFile())
            continue;
        const std::optional<OutputRecord> record = store.read(path);
        if (record && !QFileInfo::exists(record->source))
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

#include "filelist/FolderListing.h"

#include <QDirIterator>

namespace sw::filelist {

QStringList listFolderFileNames(const QString& folder)
{
    QStringList names;
    if (folder.isEmpty())
        return names;
    // No sorting: the entries come in the file system's own order. Without QDir::System,
    // pipes, sockets, devices and broken links are left out.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        names << it.fileName();
    }
    return names;
}

QString ListFolderFiles(const QString& folder)
{
    QString list;
    for (const QString& name : listFolderFileNames(folder))
        list += QLatin1Char('*') + name;
    return list;
}

} // namespace sw::filelist

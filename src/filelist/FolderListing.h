#pragma once
#include <QString>
#include <QStringList>

namespace sw::filelist {

// The names of the plain files directly inside `folder`, in the file system's order (see below).
// Adding a folder uses this list rather than the "*"-joined text, because a name on this file
// system may itself contain "*".
QStringList listFolderFileNames(const QString& folder);

// The plain files directly inside `folder`, each name preceded by "*" ("*a.mp3*b.wav"), in the
// order the file system lists them, hidden files included. Sub-folders, and special files such
// as pipes and devices (opening one could block), are skipped. Empty when the folder holds no
// files or cannot be read.
QString ListFolderFiles(const QString& folder);

} // namespace sw::filelist

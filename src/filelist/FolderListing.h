#pragma once
#include <QString>
#include <QStringList>

#include <atomic>

namespace sw::filelist {

// Natural order of names: runs of digits compare by their value ("track 2" before "track 10"),
// the rest without regard to letter case; names equal in that sense fall back to a plain
// comparison so the order is total and the same on every machine.
bool naturalLess(const QString& a, const QString& b);
void sortNaturally(QStringList& names);

// The names of the plain files directly inside `folder`, in natural order. The file system's
// own order is arbitrary (a folder of tracks came back 2, 1, 4, 3). Adding a folder uses this
// list rather than the "*"-joined text, because a name on this file system may itself contain "*".
QStringList listFolderFileNames(const QString& folder);

// The plain files directly inside `folder`, each name preceded by "*" ("*a.mp3*b.wav"), in
// natural order, hidden files included. Sub-folders, and special files such as pipes and devices
// (opening one could block), are skipped. Empty when the folder holds no files or cannot be read.
QString ListFolderFiles(const QString& folder);

struct FolderWalk {
    QStringList files;          // full paths, in the order they are to be added
    int unreadableFolders = 0;  // folders below the top one that could not be listed
    bool topUnreadable = false; // the chosen folder itself could not be listed
    bool cancelled = false;
};

// Every plain file of the tree under `folder`: each folder's own files in natural order, then
// each of its sub-folders (in natural order) the same way, so the list reads like the tree.
// Symbolic links to folders are followed, but never into a folder already visited, so a link
// loop yields each file once. Folders that cannot be listed are skipped and counted. Without
// `recursive` only the folder's own files are taken. `cancel`, when given, is checked per folder.
FolderWalk walkFolder(const QString& folder, bool recursive,
                      const std::atomic<bool>* cancel = nullptr);

} // namespace sw::filelist

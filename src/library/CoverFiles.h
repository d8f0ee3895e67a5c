#pragma once
// Cover pictures kept beside the tracks of an album (folder.jpg, cover.jpg/png, front.jpg/png),
// carried over into the output folder once.
#include <QString>
#include <QStringList>

namespace sw::library {

// The cover files among `names` (file names of one folder), in the order given, matched without
// case: folder.jpg, cover.jpg, cover.png, front.jpg, front.png (".jpeg" counts as ".jpg").
QStringList pickCoverFiles(const QStringList& names);

struct CoverCopyResult {
    QStringList copied;  // file names copied in
    QStringList kept;    // already there: the same file, or one of the user's own (never replaced)
    QStringList failed;  // could not be copied
};

// Copies the cover files of `sourceFolder` into `outputFolder` (nothing when they are the same
// folder). A cover already in the output folder with the same size and modification time is
// the same file and stays; a different file under that name is the user's and stays too. Each
// copy goes through a temporary file and a rename that never replaces, and takes the source's
// modification time, so the next run sees it as the same file.
CoverCopyResult copyCoverFiles(const QString& sourceFolder, const QString& outputFolder);

} // namespace sw::library

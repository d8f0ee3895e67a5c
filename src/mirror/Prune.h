#pragma once
// Pruning a mirror: outputs whose source is gone. Only files that carry this program's record
// are ever considered (a file the user put in the output folder has none), and they go to the
// Trash through an interface, so nothing is lost for good and tests never reach a real Trash.
#include "mirror/RecordStore.h"

#include <QString>
#include <QStringList>

namespace sw::mirror {

struct Orphan {
    QString output;
    QString source;  // as recorded; no longer there
};

// The outputs below `folder` (its sub-folders too, links not followed, hidden files left alone)
// whose record names a source that no longer exists below one of `roots` (the folders the run
// was given, which exist): a library on a drive that is not mounted prunes nothing.
std::vector<Orphan> orphanedOutputs(const QString& folder, RecordStore& store, const QStringList& roots);

class Trash {
public:
    virtual ~Trash() = default;
    // Moves the file to the Trash; false when it could not.
    virtual bool moveToTrash(const QString& path) = 0;
};

// The desktop's Trash of the user, as the freedesktop Trash works: the Trash in $XDG_DATA_HOME
// for a file on its file system, else the one at the top of the file system the file is on
// (".Trash/$uid" or ".Trash-$uid"); each file with its ".trashinfo" (the original path,
// percent-encoded, and the time). Never a copy: a file that cannot be renamed there stays.
class UserTrash final : public Trash {
public:
    bool moveToTrash(const QString& path) override;
};

} // namespace sw::mirror

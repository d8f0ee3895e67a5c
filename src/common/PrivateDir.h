#pragma once
// A folder for this user's sockets and locks that no other local user can enter, plant a file
// in, or swap for a link: the session's runtime folder, or one made in the temporary folder.
#include <QString>

namespace sw::common {

// True when `dir` itself (not a link to it) is a folder owned by this user that nobody else can
// read, write or enter.
bool isPrivateDir(const QString& dir);

// True when `dir` is a folder (not a link) owned by this user in which nobody else can create,
// rename or remove entries: a fixed file name there cannot be planted by another user.
bool onlyOwnerWrites(const QString& dir);

// $XDG_RUNTIME_DIR when it is set, absolute and private; otherwise "sonwright-<uid>" in the
// temporary folder, made with mode 0700 (or the first of "sonwright-<uid>-1" ... when that name
// is already taken by someone else or is not private). Checked anew on every call. Empty when no
// such folder can be had: whatever needs it is then left off.
QString privateRuntimeDir();

} // namespace sw::common

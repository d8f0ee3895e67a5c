#pragma once
// Where the program's own files live: the program folder (Lang/, Help.html, encoders looked up
// beside the binary) and the per-user data folder used when the program folder is not writable.
#include <QString>

namespace sw::paths {

// QCoreApplication::applicationDirPath(), or the SW_PROGRAM_DIR environment variable when set.
QString programDir();
// $XDG_DATA_HOME/Sonwright (default ~/.local/share/Sonwright), created on demand.
QString userDataDir();
// True when a file can be created in `dir`.
bool isWritableDir(const QString& dir);

} // namespace sw::paths

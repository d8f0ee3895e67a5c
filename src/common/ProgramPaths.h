#pragma once
// Where the program's own files live: the program folder (the binary's folder; encoders looked up
// beside it), the data folder (Lang/, Help.html, icon.bmp), and the per-user data folder used for
// the files the program writes when the program folder is not the place for them.
#include <QString>

namespace sw::common {

// QCoreApplication::applicationDirPath(), or the SW_PROGRAM_DIR environment variable when set.
QString programDir();
// The folder of the shipped data: the program folder itself when it holds Lang/ (a build tree,
// or a copy kept together), else "../share/sonwright" beside it when that holds Lang/ (an
// installed program, whatever the prefix), else the program folder.
QString dataDir();
// True when the data comes from ../share/sonwright: the binary sits in a shared bin folder
// (/usr/bin), which is no place for the files the program writes.
bool isInstalledLayout();
// Where the program writes its own files (WMA probe file, downloaded installer): the program
// folder when it is writable by this user alone and not an installed bin folder, else
// userDataDir().
QString ownFilesDir();
// $XDG_DATA_HOME/Sonwright (default ~/.local/share/Sonwright), created on demand.
QString userDataDir();
// True when a file can be created in `dir`.
bool isWritableDir(const QString& dir);

} // namespace sw::common

#pragma once
#include <QStringList>
namespace sw::cli {
// `sonwright --convert [options] FILE_OR_FOLDER...` (args: everything after "--convert").
// Needs a QCoreApplication. Returns 0 when every row ended "Complete", 1 otherwise, 2 for bad
// arguments.
int runConvertCli(const QStringList& args);
} // namespace sw::cli

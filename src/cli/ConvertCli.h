#pragma once
#include <QStringList>
namespace sw::cli {
// `sonwright --convert [options] FILE_OR_FOLDER...` (args: everything after "--convert").
// Needs a QCoreApplication. Returns 0 when every row ended "Complete" or "Up to date", 1
// otherwise, 2 for bad arguments, 3 when SIGINT or SIGTERM stopped the run.
int runConvertCli(const QStringList& args);
} // namespace sw::cli

#pragma once
#include <QStringList>
namespace sw::cli {
// `sonwright --probe FILE...`: runs each path through the adding rules and probing and prints
// "Duration<TAB>FileSize<TAB>Status-or-refused<TAB>normalised path" per path. Needs a
// QCoreApplication. Returns the exit status (0).
int runProbeCli(const QStringList& paths);
} // namespace sw::cli

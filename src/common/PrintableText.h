#pragma once
// Text bound for a terminal or a log file. File names may hold any character but "/" and NUL;
// written as they are, an escape sequence in one could colour or retitle the terminal or move its
// cursor, and a line break could forge a line of the error log or of the command line's output.
#include <QString>

namespace sw::common {

// `text` with every control character written as a visible escape: "\n", "\t", "\r", other C0
// codes and DEL as "\x1b" (two hex digits), C1 codes U+0080..U+009F as "\u009b". A backslash
// becomes "\\", so what is printed reads back to one name only. Everything else is kept.
QString printableText(const QString& text);

} // namespace sw::common

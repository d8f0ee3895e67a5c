#pragma once
// The conversion error log: one line per engine failure of an encoder program's conversion,
// appended to "<program folder> Errors.log" (a blank, not a separator: the log lies beside the
// program folder), or to Errors.log in the per-user data folder when that cannot be written.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace sw::convert {

// "hh:mm:ss <short date> <error text> <code> occured when Ravix tried to play/convert: <file>"
// followed by CR LF; control characters in <file> are escaped, so the line stays one line.
QString errorLogLine(const QDateTime& when, const QLocale& locale, int code, const QString& origfile);

// The log file used first, and the one used when that cannot be written.
QString errorLogPath();
QString fallbackErrorLogPath();

// Appends the line for `code` (and, when `detail` is not empty, one more line holding it, such as
// what the encoder printed). False when neither file could be written. `writtenTo` (optional)
// gets the path of the file that took the line.
bool appendErrorLog(int code, const QString& origfile, const QString& detail = {},
                    QString* writtenTo = nullptr);

} // namespace sw::convert

namespace sw::convert {

// Appends `line` (its own text, control characters escaped), then each of `details` indented on
// a line of its own, to the same log as appendErrorLog. False when no log could be written.
bool appendErrorLogText(const QString& line, const QStringList& details, QString* writtenTo = nullptr);

} // namespace sw::convert

#pragma once
// Caption lookup: every user-visible text is fetched by numeric message id from the current
// language file (Lang/<name>.ini beside the program, section "Sonwright"), with an English default.
#include <QString>

namespace sw::lang {

// Bare file name of the current language file, e.g. "English.ini".
QString languageFile();
void setLanguageFile(const QString& bareName);

// Folder holding the language files (program folder + "/Lang" unless overridden for tests).
QString languageDir();
void setLanguageDir(const QString& dir);

} // namespace sw::lang

// The text of message `id` (decimal digits, e.g. "10021") from the current language file, or
// `defaultText` when the file or key is missing. Blanks trimmed, at most 499 characters.
QString SetCaptionfromINI(const QString& id, const QString& defaultText);

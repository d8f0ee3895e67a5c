#pragma once
// The current language: every user-visible text is fetched by numeric message id (caption(id) in
// lang/MessageTable.h) from the current language file (Lang/<name>.ini beside the program,
// section "Sonwright"), with the message table's English default.
#include <QString>

namespace sw::lang {

// Bare file name of the current language file, e.g. "English.ini".
QString languageFile();
void setLanguageFile(const QString& bareName);

// Folder holding the language files (program folder + "/Lang" unless overridden for tests).
QString languageDir();
void setLanguageDir(const QString& dir);

// Full path of a language file inside languageDir(). The name is matched without regard to case
// when no file of exactly that name exists (the files were made on a system that ignores case).
// Empty when `bareName` is not a bare file name (holds a separator or is "." / "..").
QString languageFilePath(const QString& bareName);

// The lookup's text rules applied to what was found (or the default): at most this many
// characters are returned.
inline constexpr int kMaxCaptionLength = 499;

// While one of these lives, lookups on this thread parse each language file once and read that
// snapshot: a caption pass sets every control from one parse, and from one version of the file
// even if it is replaced half-way. Scopes nest; the snapshot goes with the outermost.
class CaptionPassScope {
public:
    CaptionPassScope();
    ~CaptionPassScope();
    CaptionPassScope(const CaptionPassScope&) = delete;
    CaptionPassScope& operator=(const CaptionPassScope&) = delete;
};

} // namespace sw::lang

#pragma once
// The languages offered in the language list: one per *.ini file in the language folder, each
// with its flag picture, and the layout direction a language file asks for.
#include <QList>
#include <QString>
#include <Qt>

namespace sw::lang {

inline constexpr const char* kDefaultLanguageFile = "English.ini";

struct LanguageEntry {
    QString displayName;  // file name without its 4-character extension, e.g. "Deutsch"
    QString iniFileName;  // the file's real name, e.g. "Deutsch.INI"
    QString flagPath;     // full path of its picture; empty when it has none
    // The name the lookup uses for this entry once picked: displayName + ".ini".
    QString languageFileName() const { return displayName + QStringLiteral(".ini"); }
};

// Scans `dir` (default languageDir()). Files are taken in name order, ignoring case (the order
// the original file system listed them). Pictures ("*.bmp", any case) pair with languages
// ("*.ini", any case) by position: the k-th picture belongs to the k-th language. When the
// counts differ, position no longer means anything, so each language gets the picture of its
// own name ("<name>.bmp") if there is one.
QList<LanguageEntry> scanLanguages(const QString& dir);
QList<LanguageEntry> scanLanguages();

// Index of the entry to make current at start-up: the stored language (matched ignoring case),
// else English, else the first entry; -1 for an empty list.
int initialLanguageIndex(const QList<LanguageEntry>& entries, const QString& storedFile);

// Arabic is laid out right to left; every other language switches right-to-left off.
// The test is on the exact file name "Arabic.ini".
bool isRightToLeftLanguage(const QString& languageFile);
Qt::LayoutDirection layoutDirectionFor(const QString& languageFile);

} // namespace sw::lang

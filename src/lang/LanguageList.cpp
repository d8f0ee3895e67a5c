/*
 * Builds the list of selectable languages from a folder and decides which one starts as current.
 * The directory listing is sorted first, then split into pictures and language files, and only
 * then paired, because the pairing goes by position and follows that sort. The resulting entries
 * are handed back to initialLanguageIndex, which compares the names derived from them with a
 * stored file name.
 */
#include "lang/LanguageList.h"

#include "lang/CaptionLookup.h"

#include <QDir>
#include <algorithm>

namespace sw::lang {
namespace {

bool hasExtension(const QString& name, QLatin1StringView ext)
{
    // Strictly longer, so a hidden file called just ".ini" is skipped instead of becoming a
    // language with an empty name.
    return name.size() > ext.size() && name.endsWith(ext, Qt::CaseInsensitive);
}

QString withoutExtension(const QString& name)
{
    // Cuts four characters unchecked, so the name must already have passed hasExtension with
    // ".bmp" or ".ini".
    return name.left(name.size() - 4);
}

} // namespace

QList<LanguageEntry> scanLanguages(const QString& dirPath)
{
    const QDir dir(dirPath);
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int byCase = QString::compare(a, b, Qt::CaseInsensitive);
        // Names differing only in case fall back to an exact comparison, which keeps the order,
        // and so the pairing, the same on every scan.
        return byCase != 0 ? byCase < 0 : a < b;
    });

    QStringList pictures;
    QList<LanguageEntry> entries;
    for (const QString& name : names) {
        if (hasExtension(name, QLatin1StringView(".bmp")))
            pictures.append(name);
        else if (hasExtension(name, QLatin1StringView(".ini")))
            entries.append(LanguageEntry{withoutExtension(name), name, {}});
    }

    if (pictures.size() == entries.size()) {
        for (qsizetype k = 0; k < entries.size(); ++k)
            entries[k].flagPath = dir.filePath(pictures.at(k));
    } else {
        for (LanguageEntry& entry : entries) {
            const auto own = std::find_if(pictures.begin(), pictures.end(), [&](const QString& p) {
                return QString::compare(withoutExtension(p), entry.displayName,
                                        Qt::CaseInsensitive) == 0;
            });
            if (own != pictures.end())
                entry.flagPath = dir.filePath(*own);
        }
    }
    return entries;
}

QList<LanguageEntry> scanLanguages()
{
    return scanLanguages(languageDir());
}

int initialLanguageIndex(const QList<LanguageEntry>& entries, const QString& storedFile)
{
    const auto indexOf = [&](const QString& file) {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (QString::compare(entries.at(i).languageFileName(), file, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        }
        return -1;
    };
    if (entries.isEmpty())
        return -1;
    if (const int stored = indexOf(storedFile); stored >= 0)
        return stored;
    if (const int english = indexOf(QString::fromLatin1(kDefaultLanguageFile)); english >= 0)
        return english;
    return 0;
}

bool isRightToLeftLanguage(const QString& languageFile)
{
    return languageFile == QStringLiteral("Arabic.ini");
}

Qt::LayoutDirection layoutDirectionFor(const QString& languageFile)
{
    return isRightToLeftLanguage(languageFile) ? Qt::RightToLeft : Qt::LeftToRight;
}

} // namespace sw::lang

/*
 * Keeps the chosen language as a file name in the per-user store. The name is checked both when
 * read and when written, so a text with a path in it is never returned or saved.
 */
#include "settings/LanguageChoice.h"

#include "lang/LanguageList.h"
#include "settings/Register.h"

namespace sw::settings {
namespace {

// Both separators are refused on every platform: "English.ini" passes, "lang/English.ini" does
// not.
bool isBareFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') &&
           name != QStringLiteral(".") && name != QStringLiteral("..");
}

} // namespace

QString loadLanguageChoice(const CRegister& reg)
{
    const QString stored = reg.REGGetSetting(RegRoot::CurrentUser, QString::fromLatin1(kLanguageSection),
                                             QString::fromLatin1(kLanguageKey), QString());
    if (isBareFileName(stored))
        return stored;
    // Nothing usable stored: start in English and remember that.
    const QString english = QString::fromLatin1(sw::lang::kDefaultLanguageFile);
    // The result is ignored: if saving fails, English is still returned and the next load tries
    // again.
    storeLanguageChoice(reg, english);
    return english;
}

bool storeLanguageChoice(const CRegister& reg, const QString& languageFile)
{
    if (!isBareFileName(languageFile))
        return false;
    return reg.REGSaveSetting(RegRoot::CurrentUser, QString::fromLatin1(kLanguageSection),
                              QString::fromLatin1(kLanguageKey), languageFile);
}

} // namespace sw::settings

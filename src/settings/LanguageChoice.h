#pragma once
// The language the user chose, kept in the per-user store (section "Language", key "Name").
#include <QString>

namespace sw::settings {

class CRegister;

inline constexpr const char* kLanguageSection = "Language";
inline constexpr const char* kLanguageKey = "Name";

// The stored language file name. When nothing (or something that is not a bare file name) is
// stored, "English.ini" is stored and returned.
QString loadLanguageChoice(const CRegister& reg);

// Stores a picked language so that it is the current one at the next start.
bool storeLanguageChoice(const CRegister& reg, const QString& languageFile);

} // namespace sw::settings

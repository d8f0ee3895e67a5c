#pragma once
// The lookup under caption(id): a text by the key it is stored under, with the default given by
// the caller. For src/lang/ and its tests only. Everyone else asks caption(id)
// (lang/MessageTable.h), whose default is the message table's, so an English text lives in one
// place.
#include <QString>

namespace sw::lang::detail {

// The text stored under `id` (decimal digits, e.g. "10021") in the language file at `path`, or
// `defaultText` when the file or the key is missing. Blanks trimmed, at most kMaxCaptionLength
// characters.
QString lookupTextInFile(const QString& path, const QString& id, const QString& defaultText);

// The same in the current language file.
QString lookupText(const QString& id, const QString& defaultText);

} // namespace sw::lang::detail

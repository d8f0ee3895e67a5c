#pragma once
// What makes a value or a part of a path fit to be a name. A value never makes a folder and
// never breaks a name; a part never escapes the output folder; with safe names a part is one
// that FAT cards and Windows shares accept.
#include <QString>

namespace sw::naming {

// '/' and '\' become '-', control characters (and halves of broken surrogate pairs) are
// dropped, blanks around are trimmed.
QString cleanValue(const QString& value);

// Safe names: `< > : " | ? * \` become '_', trailing dots and blanks are trimmed, a reserved
// device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also before a dot) gets a '_'.
QString safePart(const QString& part);

// The most bytes of valid UTF-8 a part of a path may take.
inline constexpr int kMaxPartBytes = 255;
// The bytes kept free in a file's name for what the naming rule may add: "_Converted_10000"
// before the extension, and the temporary file's "." before and ".part" after it.
inline constexpr int kFileNameReserve = 16 + 1 + 5;

// The longest prefix of `text` whose UTF-8 takes at most maxBytes, cut between characters.
QString cutToBytes(const QString& text, int maxBytes);

// One folder part: control characters dropped, trimmed, safe when asked, no leading '.',
// at most kMaxPartBytes bytes; "_" when nothing is left.
QString cleanFolderPart(const QString& part, bool safe);

// The file's name without extension: as a folder part, but cut so that the name with the
// naming rule's suffix, ".<extension>" and the temporary file's additions fits kMaxPartBytes.
// `fallback` (the source's file name, cleaned the same way) stands in when nothing is left.
QString cleanFilePart(const QString& part, const QString& extension, bool safe,
                      const QString& fallback = QString());

// True when the file system type (as /proc/self/mountinfo names it) only accepts safe names:
// vfat, exfat, msdos, ntfs, ntfs3, fuseblk, cifs, smb3, smbfs.
bool needsSafeNames(const QString& fileSystemType);

// The type of the file system `folder` lies on (its nearest existing ancestor), as
// /proc/self/mountinfo names it, or from statfs's magic number; empty when unknown.
QString fileSystemTypeOf(const QString& folder);

} // namespace sw::naming

/*
 * Turns values and path parts into names a file system accepts, and finds out which file system a
 * folder lies on. The part cleaners drop control characters, trim, apply the safe rules when asked
 * and replace a leading dot. A result over its UTF-8 byte limit is cut and cleaned again, because
 * the cut may expose a blank or dot at the end. The type lookup resolves the folder to a real
 * path, searches the mount table for it and asks statfs when that finds nothing; needsSafeNames()
 * judges the resulting name.
 */
#include "naming/NameCleaning.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/statfs.h>

namespace sw::naming {

namespace {

bool isControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// Drops control characters and halves of surrogate pairs.
QString withoutControls(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate()) {
            // A proper pair is copied whole and its second half skipped, so the low-surrogate test
            // further down meets unpaired halves only. Those have no valid UTF-8 form.
            if (i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                out += c;
                out += text.at(++i);
            }
            continue;
        }
        if (c.isLowSurrogate() || isControl(c.unicode()))
            continue;
        out += c;
    }
    return out;
}

bool isBlank(QChar c)
{
    return c.isSpace();
}

QString trimmedEnd(QString text, bool dotsToo)
{
    // Blanks and dots are taken in one loop because they can alternate: "Live. . ." becomes
    // "Live".
    while (!text.isEmpty() && (isBlank(text.back()) || (dotsToo && text.back() == QLatin1Char('.'))))
        text.chop(1);
    return text;
}

bool isReservedDevice(const QString& stem)
{
    const QString upper = stem.trimmed().toUpper();
    static const QStringList plain{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                   QStringLiteral("NUL")};
    if (plain.contains(upper))
        return true;
    // Exactly one digit from 1 to 9 counts: "COM1" is reserved, "COM0" and "COM10" are not.
    if (upper.size() == 4 && (upper.startsWith(QLatin1String("COM")) || upper.startsWith(QLatin1String("LPT"))))
        return upper.at(3) >= QLatin1Char('1') && upper.at(3) <= QLatin1Char('9');
    return false;
}

// Trimmed, no leading dot, safe when asked.
QString cleanPart(const QString& part, bool safe)
{
    QString out = withoutControls(part).trimmed();
    if (safe)
        out = safePart(out);
    // Comes last because trimming can bring a dot to the front: " .hidden" ends as "_hidden". It
    // also defuses "..", which becomes "_." without safe names, while safePart() has already
    // trimmed it to nothing with them.
    if (out.startsWith(QLatin1Char('.')))
        out[0] = QLatin1Char('_');
    return out;
}

// Length in bytes once encoded: 'é' takes 2, '€' 3, a surrogate pair 4. It must count as
// cutToBytes() does, or a text could be judged too long and then not be cut.
qsizetype utf8Length(const QString& text)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

} // namespace

QString cleanValue(const QString& value)
{
    QString out = withoutControls(value);
    for (QChar& c : out) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            c = QLatin1Char('-');
    }
    // Trimmed after the control characters are gone, since removing one can expose a blank at
    // either end.
    return out.trimmed();
}

QString safePart(const QString& part)
{
    QString out = part;
    for (QChar& c : out) {
        if (QStringView(u"<>:\"|?*\\").contains(c))
            c = QLatin1Char('_');
    }
    // Must precede the device check: "NUL." becomes "NUL" here and then "NUL_".
    out = trimmedEnd(out, true);
    // The first dot ends the stem, so "con.tar.gz" is caught too and becomes "con_.tar.gz".
    const qsizetype dot = out.indexOf(QLatin1Char('.'));
    const QString stem = dot < 0 ? out : out.left(dot);
    if (isReservedDevice(stem))
        out.insert(stem.size(), QLatin1Char('_'));
    return out;
}

QString cutToBytes(const QString& text, int maxBytes)
{
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        int size = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pair)
            size = 4;
        // Tested before the character is counted, so it is left out whole: "añb" cut to 2 bytes
        // gives "a", as 'ñ' would make 3.
        if (bytes + size > maxBytes)
            return text.left(i);
        bytes += size;
        if (pair)
            ++i;
    }
    return text;
}

QString cleanFolderPart(const QString& part, bool safe)
{
    QString out = cleanPart(part, safe);
    if (utf8Length(out) > kMaxPartBytes)
        out = cleanPart(cutToBytes(out, kMaxPartBytes), safe);
    // An empty part would drop a level from the path; "..." with safe names is such a case.
    return out.isEmpty() ? QStringLiteral("_") : out;
}

QString cleanFilePart(const QString& part, const QString& extension, bool safe, const QString& fallback)
{
    // With the extension "flac" this leaves 255 - 22 - 4 - 1 = 228 bytes; without an extension
    // there is no dot to count and 233 remain.
    const int room = kMaxPartBytes - kFileNameReserve - int(utf8Length(extension)) - (extension.isEmpty() ? 0 : 1);
    const auto clean = [&](const QString& text) {
        QString out = cleanPart(text, safe);
        if (utf8Length(out) > room)
            out = cleanPart(cutToBytes(out, room), safe);
        return out;
    };
    QString out = clean(part);
    if (out.isEmpty() && !fallback.isEmpty())
        out = clean(fallback);
    return out.isEmpty() ? QStringLiteral("_") : out;
}

bool needsSafeNames(const QString& fileSystemType)
{
    static const QStringList types{
        QStringLiteral("vfat"), QStringLiteral("exfat"), QStringLiteral("msdos"), QStringLiteral("fat"),
        QStringLiteral("ntfs"), QStringLiteral("ntfs3"), QStringLiteral("fuseblk"), QStringLiteral("cifs"),
        QStringLiteral("smb3"), QStringLiteral("smbfs"), QStringLiteral("smb2"),
    };
    return types.contains(fileSystemType.toLower());
}

namespace {

// Mount points in /proc/self/mountinfo are written with octal escapes for blanks.
QString unescapeMount(const QByteArray& field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // "\040" is read as octal 32, a blank. A backslash without three octal digits after it
        // stays as it is. Working on bytes lets the file name decoding below see complete
        // characters.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(code);
                i += 3;
                continue;
            }
        }
        out += field.at(i);
    }
    return QFile::decodeName(out);
}

QString typeFromMountInfo(const QString& path)
{
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString best;
    qsizetype bestLength = -1;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        // The number of optional fields before the "-" varies, so the type is found relative to
        // it; the mount point has the fixed index 4.
        const qsizetype dash = fields.indexOf("-");
        if (fields.size() < 5 || dash < 0 || dash + 1 >= fields.size())
            continue;
        const QString mount = unescapeMount(fields.at(4));
        // The added '/' keeps "/mnt/usb2" from counting as inside "/mnt/usb".
        const bool inside = mount == QLatin1String("/") || path == mount
                            || path.startsWith(mount + QLatin1Char('/'));
        // The last mount on one point hides the earlier ones.
        if (inside && mount.size() >= bestLength) {
            // The longest mount point wins: for "/home/u/Music", "/home" with 5 characters beats
            // "/" with 1.
            bestLength = mount.size();
            best = QString::fromUtf8(fields.at(dash + 1));
        }
    }
    return best;
}

QString typeFromStatfs(const QString& path)
{
    struct statfs st {};
    if (::statfs(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // The unsigned cast lets values with the top bit set match where f_type is a signed 32-bit
    // field. An unlisted number comes back as hexadecimal text, which needsSafeNames() does not
    // know and so answers with false.
    switch (static_cast<unsigned long>(st.f_type)) {
    case 0x4d44UL: return QStringLiteral("vfat");
    case 0x2011bab0UL: return QStringLiteral("exfat");
    case 0x5346544eUL: return QStringLiteral("ntfs");
    case 0x65735546UL: return QStringLiteral("fuse");
    case 0xff534d42UL: return QStringLiteral("cifs");
    case 0xfe534d42UL: return QStringLiteral("smb3");
    case 0x517bUL: return QStringLiteral("smbfs");
    default: return QStringLiteral("0x") + QString::number(static_cast<qulonglong>(st.f_type), 16);
    }
}

} // namespace

QString fileSystemTypeOf(const QString& folder)
{
    // The folder may not exist yet: its nearest existing ancestor decides.
    QString path = QFileInfo(folder).absoluteFilePath();
    // Ends at "/" at the latest, whose size is 1.
    while (!QFileInfo::exists(path) && path.size() > 1)
        path = QFileInfo(path).absolutePath();
    // Links are resolved because the mount table lists real paths; a linked folder would otherwise
    // get the type of the file system holding the link.
    path = QFileInfo(path).canonicalFilePath();
    if (path.isEmpty())
        return {};
    const QString type = typeFromMountInfo(path);
    return type.isEmpty() ? typeFromStatfs(path) : type;
}

} // namespace sw::naming

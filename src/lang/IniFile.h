#pragma once
// A reader and writer for Windows-style initialization files ("[section]" headers, "key=value"
// lines), with the matching rules of the Windows profile-string service: section and key names
// compare without regard to case, blanks around names and values are dropped, a pair of quotes
// around a whole value is removed, ';' starts a comment line. Used by the caption lookup and by
// the per-user settings store.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace sw::lang {

// No language or settings file is anywhere near this size; reading stops here so a huge or
// runaway file cannot exhaust memory.
inline constexpr qint64 kMaxIniBytes = 4 * 1024 * 1024;

// The profile-string service drops spaces, tabs and carriage returns around names and values, not
// every Unicode space. `Left` trims the start only.
enum class TrimEnds { Both, Left };
QString trimBlanks(QStringView s, TrimEnds ends = TrimEnds::Both);

// The bytes of `path`, at most kMaxIniBytes (a cut file loses its last, partial line).
// Empty when the file is missing or unreadable.
QByteArray readIniBytes(const QString& path);

// UTF-8 (a leading byte-order mark dropped); bytes that are not valid UTF-8 are read as
// Windows-1252 instead.
QString decodeIniText(const QByteArray& bytes);

class IniDocument {
public:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };

    static IniDocument parse(const QString& text);
    // Missing, unreadable or malformed files give what could be read (possibly nothing).
    static IniDocument load(const QString& path);

    // Value of `key` in the first section named `section`; nullopt when either is missing.
    std::optional<QString> value(const QString& section, const QString& key) const;
    bool hasSection(const QString& section) const;
    const QList<Section>& sections() const { return m_sections; }

    // Sets (or adds) a value; false when the name or value cannot be written as one line that
    // reads back unchanged (line breaks, NUL, '=' or ']' in names...).
    bool setValue(const QString& section, const QString& key, const QString& value);
    // True when something was removed.
    bool removeValue(const QString& section, const QString& key);
    bool removeSection(const QString& section);

    // UTF-8 text that parse() reads back to the same sections, keys and values.
    QByteArray serialize() const;

    static bool isWritableSectionName(const QString& name);
    static bool isWritableKey(const QString& key);
    static bool isWritableValue(const QString& value);

private:
    Section* findSection(const QString& section);
    const Section* findSection(const QString& section) const;

    QList<Section> m_sections;
};

} // namespace sw::lang

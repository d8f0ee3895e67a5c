#pragma once
// CRegister: the program's key/value store. What was the system registry is one INI file per
// user ($XDG_CONFIG_HOME/Sonwright/Sonwright.ini, ~/.config when unset): each key path is a
// section, value names match without regard to case, text is UTF-8. Every call reads the file;
// every change rewrites it atomically (a temporary file renamed over the old one), so a crash
// never leaves a half-written store behind.
#include <QList>
#include <QString>
#include <utility>

namespace sw::settings {

// The roots the program passes. Both live in the same per-user file.
enum class RegRoot { LocalMachine, CurrentUser };

// $XDG_CONFIG_HOME/Sonwright/Sonwright.ini, or ~/.config/Sonwright/Sonwright.ini.
QString defaultStorePath();

class CRegister {
public:
    // The store at defaultStorePath().
    CRegister();
    // The store in an explicit file (tests, portable set-ups).
    explicit CRegister(QString storePath);

    const QString& storePath() const { return m_path; }

    // sKey non-empty: deletes that value ("*": the unnamed value) from the section.
    // sKey empty: deletes the whole section `sSection` (its path taken as given), which fails
    // when it has sub-sections. True when something was deleted and the store was written.
    bool REGDeleteSetting(RegRoot root, const QString& sSection, const QString& sKey) const;
    // The stored text, or sDefault when the store, section or value is missing or the value is
    // empty.
    QString REGGetSetting(RegRoot root, const QString& sSection, const QString& sKey,
                          const QString& sDefault) const;
    // True when the value was stored. Text that cannot be kept on one line (line breaks, NUL)
    // is refused.
    bool REGSaveSetting(RegRoot root, const QString& sSection, const QString& sKey,
                        const QString& sValue) const;
    // Several values of one section in one rewrite; true when every value was stored (the
    // ones that can be stored are stored even when one is refused).
    bool REGSaveSettings(RegRoot root, const QString& sSection,
                         const QList<std::pair<QString, QString>>& values) const;

    // One leading and one trailing backslash removed, if present.
    static QString normaliseSection(const QString& sSection);

private:
    QString m_path;
};

} // namespace sw::settings

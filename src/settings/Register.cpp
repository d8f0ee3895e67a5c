#include "settings/Register.h"

#include "lang/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>

#include <fcntl.h>
#include <unistd.h>

namespace sw::settings {
namespace {

using sw::lang::IniDocument;

// Read-modify-write of the one file must not interleave between threads of this process.
// Between two running instances the last writer wins, as with the registry it replaces.
QMutex& storeMutex()
{
    static QMutex mutex;
    return mutex;
}

// "*" names the key's unnamed value, kept under the empty name.
QString valueName(const QString& sKey)
{
    return sKey == QStringLiteral("*") ? QString() : sKey;
}

bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The new contents reach the disk before they take the store's name, and the name before the
    // write counts as done: after a crash or a power cut the store is the old one or the new one.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace

QString defaultStorePath()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/Sonwright/Sonwright.ini"));
}

CRegister::CRegister() : m_path(defaultStorePath()) {}

CRegister::CRegister(QString storePath) : m_path(std::move(storePath)) {}

QString CRegister::normaliseSection(const QString& sSection)
{
    QString s = sSection;
    if (s.startsWith(u'\\'))
        s.remove(0, 1);
    if (s.endsWith(u'\\'))
        s.chop(1);
    return s;
}

bool CRegister::REGDeleteSetting(RegRoot, const QString& sSection, const QString& sKey) const
{
    QMutexLocker lock(&storeMutex());
    IniDocument doc = IniDocument::load(m_path);
    bool removed = false;
    if (!sKey.isEmpty()) {
        removed = doc.removeValue(normaliseSection(sSection), valueName(sKey));
    } else {
        // A whole key is deleted only when it has no sub-keys; its path is taken as given.
        const QString childPrefix = sSection + u'\\';
        for (const IniDocument::Section& s : doc.sections()) {
            if (s.name.startsWith(childPrefix, Qt::CaseInsensitive))
                return false;
        }
        removed = doc.removeSection(sSection);
    }
    return removed && writeAtomically(m_path, doc.serialize());
}

QString CRegister::REGGetSetting(RegRoot, const QString& sSection, const QString& sKey,
                                 const QString& sDefault) const
{
    QMutexLocker lock(&storeMutex());
    const std::optional<QString> stored =
        IniDocument::load(m_path).value(normaliseSection(sSection), valueName(sKey));
    return stored && !stored->isEmpty() ? *stored : sDefault;
}

bool CRegister::REGSaveSetting(RegRoot root, const QString& sSection, const QString& sKey,
                               const QString& sValue) const
{
    return REGSaveSettings(root, sSection, {{sKey, sValue}});
}

bool CRegister::REGSaveSettings(RegRoot, const QString& sSection,
                                const QList<std::pair<QString, QString>>& values) const
{
    QMutexLocker lock(&storeMutex());
    IniDocument doc = IniDocument::load(m_path);
    const QString section = normaliseSection(sSection);
    bool all = true;
    bool any = false;
    for (const auto& [key, value] : values) {
        if (doc.setValue(section, valueName(key), value))
            any = true;
        else
            all = false;
    }
    if (!any)
        return false;
    return writeAtomically(m_path, doc.serialize()) && all;
}

} // namespace sw::settings

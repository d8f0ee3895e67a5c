#include "lang/CaptionLookup.h"

#include "lang/IniFile.h"
#include "lang/LanguageList.h"
#include "lang/RawLookup.h"
#include "common/ProgramPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <optional>

namespace sw::lang {
namespace {

constexpr auto kSection = "Sonwright";

// The current language is program-wide state read from converter threads too, hence the lock.
struct LanguageState {
    QMutex mutex;
    QString file = QString::fromLatin1(kDefaultLanguageFile);
    QString dir; // empty: program folder + "/Lang"
};

LanguageState& state()
{
    static LanguageState s;
    return s;
}

bool isBareFileName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(QChar(0)) &&
           name != QStringLiteral(".") && name != QStringLiteral("..");
}

// What the fixed-size result buffer of the profile-string service lets through: at most
// kMaxCaptionLength characters, never half of a surrogate pair.
QString cutToCaptionLength(QString text)
{
    if (text.size() > kMaxCaptionLength) {
        qsizetype keep = kMaxCaptionLength;
        if (text.at(keep - 1).isHighSurrogate())
            --keep;
        text.truncate(keep);
    }
    return text;
}

// While a caption pass runs on this thread, the language file it reads is parsed once and kept
// here; other threads (converters fetching their texts) always read the file themselves.
struct PassCache {
    int depth = 0;
    QString path;
    std::optional<IniDocument> document;
};
thread_local PassCache t_pass;

const IniDocument& documentFor(const QString& path, std::optional<IniDocument>& own)
{
    if (t_pass.depth == 0) {
        own = IniDocument::load(path);
        return *own;
    }
    if (!t_pass.document || t_pass.path != path) {
        t_pass.document = IniDocument::load(path);
        t_pass.path = path;
    }
    return *t_pass.document;
}

} // namespace

CaptionPassScope::CaptionPassScope()
{
    ++t_pass.depth;
}

CaptionPassScope::~CaptionPassScope()
{
    if (--t_pass.depth == 0) {
        t_pass.document.reset();
        t_pass.path.clear();
    }
}

QString languageFile()
{
    QMutexLocker lock(&state().mutex);
    return state().file;
}

void setLanguageFile(const QString& bareName)
{
    QMutexLocker lock(&state().mutex);
    state().file = bareName;
}

QString languageDir()
{
    {
        QMutexLocker lock(&state().mutex);
        if (!state().dir.isEmpty())
            return state().dir;
    }
    return sw::common::dataDir() + QStringLiteral("/Lang");
}

void setLanguageDir(const QString& dir)
{
    QMutexLocker lock(&state().mutex);
    state().dir = dir;
}

QString languageFilePath(const QString& bareName)
{
    if (!isBareFileName(bareName))
        return {};
    const QDir dir(languageDir());
    const QString exact = dir.filePath(bareName);
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (QString::compare(name, bareName, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return exact;
}

namespace detail {

QString lookupTextInFile(const QString& path, const QString& id, const QString& defaultText)
{
    // The default goes through the same trimming and length cut as a stored text.
    QString text = trimBlanks(defaultText);
    if (!path.isEmpty()) {
        std::optional<IniDocument> own;
        const std::optional<QString> stored =
            documentFor(path, own).value(QString::fromLatin1(kSection), id);
        if (stored)
            text = *stored; // present but empty stays empty
    }
    return trimBlanks(cutToCaptionLength(text), TrimEnds::Left);
}

QString lookupText(const QString& id, const QString& defaultText)
{
    return lookupTextInFile(languageFilePath(languageFile()), id, defaultText);
}

} // namespace detail

} // namespace sw::lang

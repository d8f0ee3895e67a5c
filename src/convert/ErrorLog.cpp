#include "convert/ErrorLog.h"

#include "convert/BassErrorText.h"
#include "common/PrintableText.h"
#include "common/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <mutex>

namespace sw::convert {

QString errorLogLine(const QDateTime& when, const QLocale& locale, int code, const QString& origfile)
{
    return when.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ')
           + locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + GetBassErrorText(code) + QLatin1Char(' ') + QString::number(code)
           + QStringLiteral(" occured when Ravix tried to play/convert: ")
           + filelist::printableText(origfile)
           + QStringLiteral("\r\n");
}

QString errorLogPath()
{
    // An installed binary's folder (/usr/bin) is shared: its log goes to the per-user folder.
    if (sw::paths::isInstalledLayout())
        return fallbackErrorLogPath();
    QString dir = QDir::cleanPath(sw::paths::programDir());
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir + QStringLiteral(" Errors.log");
}

QString fallbackErrorLogPath()
{
    return sw::paths::userDataDir() + QStringLiteral("/Errors.log");
}

namespace {

bool appendTo(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const bool ok = f.write(text) == text.size();
    return f.flush() && ok;
}

} // namespace

bool appendErrorLog(int code, const QString& origfile, const QString& detail, QString* writtenTo)
{
    QString text = errorLogLine(QDateTime::currentDateTime(), QLocale(), code, origfile);
    if (!detail.isEmpty()) {
        // One line, whatever the encoder printed: its line breaks become " | ".
        QString oneLine = detail.trimmed();
        oneLine.replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
        oneLine.replace(QLatin1Char('\r'), QStringLiteral(" | "));
        oneLine.replace(QLatin1Char('\n'), QStringLiteral(" | "));
        // It names the file too, and may carry the encoder's own escape sequences.
        text += QStringLiteral("    ") + filelist::printableText(oneLine) + QStringLiteral("\r\n");
    }
    const QByteArray bytes = text.toUtf8();
    static std::mutex mutex; // jobs may finish at the same time
    std::lock_guard lock(mutex);
    for (const QString& path : {errorLogPath(), fallbackErrorLogPath()}) {
        if (appendTo(path, bytes)) {
            if (writtenTo)
                *writtenTo = path;
            return true;
        }
    }
    return false;
}

} // namespace sw::convert

namespace sw::convert {

bool appendErrorLogText(const QString& line, const QStringList& details, QString* writtenTo)
{
    QString text = filelist::printableText(line) + QStringLiteral("\r\n");
    for (const QString& detail : details)
        text += QStringLiteral("    ") + filelist::printableText(detail) + QStringLiteral("\r\n");
    const QByteArray bytes = text.toUtf8();
    // One append of the whole text: lines written by other jobs at the same time never land
    // inside it.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    for (const QString& path : {errorLogPath(), fallbackErrorLogPath()}) {
        if (appendTo(path, bytes)) {
            if (writtenTo)
                *writtenTo = path;
            return true;
        }
    }
    return false;
}

} // namespace sw::convert

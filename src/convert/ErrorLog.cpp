#include "convert/ErrorLog.h"

#include "convert/BassErrorText.h"
#include "common/PrintableText.h"
#include "common/ProgramPaths.h"

#include <QDir>
#include <QFile>
#include <mutex>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw::convert {

QString errorLogLine(const QDateTime& when, const QLocale& locale, int code, const QString& origfile)
{
    return when.time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ')
           + locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
           + GetBassErrorText(code) + QLatin1Char(' ') + QString::number(code)
           + QStringLiteral(" occured when Ravix tried to play/convert: ")
           + common::printableText(origfile)
           + QStringLiteral("\r\n");
}

QString errorLogPath()
{
    // An installed binary's folder (/usr/bin) is shared: its log goes to the per-user folder.
    if (sw::common::isInstalledLayout())
        return fallbackErrorLogPath();
    QString dir = QDir::cleanPath(sw::common::programDir());
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir + QStringLiteral(" Errors.log");
}

QString fallbackErrorLogPath()
{
    return sw::common::userDataDir() + QStringLiteral("/Errors.log");
}

namespace {

// The log sits beside the program folder, which may be in a folder others can write to: a link
// planted under its name is never followed, and a file that is not ours is never appended to.
bool appendTo(const QString& path, const QByteArray& text)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
    qsizetype done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.constData() + done, static_cast<size_t>(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += n;
    }
    return ::close(fd) == 0 && ok;
}

// One append of the whole text, to the log beside the program or else the per-user one: lines
// written by other jobs at the same time never land inside it.
bool appendToLog(const QString& text, QString* writtenTo)
{
    const QByteArray bytes = text.toUtf8();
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
        text += QStringLiteral("    ") + common::printableText(oneLine) + QStringLiteral("\r\n");
    }
    return appendToLog(text, writtenTo);
}

bool appendErrorLogText(const QString& line, const QStringList& details, QString* writtenTo)
{
    QString text = common::printableText(line) + QStringLiteral("\r\n");
    for (const QString& detail : details)
        text += QStringLiteral("    ") + common::printableText(detail) + QStringLiteral("\r\n");
    return appendToLog(text, writtenTo);
}

} // namespace sw::convert

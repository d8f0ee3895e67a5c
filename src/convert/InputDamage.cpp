#include "convert/InputDamage.h"

#include "convert/BatchProgress.h"
#include "convert/ErrorLog.h"
#include "lang/MessageTable.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace sw::convert {

namespace {

// A place in the audio as the duration column writes it, "02:31" (whole seconds, not rounded up).
QString positionText(double seconds)
{
    const auto s = static_cast<qint64>(std::max(0.0, std::floor(seconds)));
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// FFmpeg level numbers, without its headers: AV_LOG_ERROR and AV_LOG_WARNING.
constexpr int kLevelError = 16;
constexpr int kLevelWarning = 24;
// A library that keeps complaining must not grow the log without end.
constexpr int kMaxUnownedLines = 200;
// A decoder's message in a note is a hint, not a report: long ones are cut.
constexpr int kMaxMessageChars = 80;

void writeUnowned(int level, const char* text)
{
    static std::atomic<int> written{0};
    if (level > kLevelWarning || written.fetch_add(1) >= kMaxUnownedLines)
        return;
    const QString line = QDateTime::currentDateTime().time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ')
                         + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat) + QLatin1Char(' ')
                         + (level <= kLevelError ? QStringLiteral("FFmpeg error: ") : QStringLiteral("FFmpeg warning: "))
                         + QString::fromUtf8(text);
    appendErrorLogText(line, {});
}

} // namespace

InputDamage assessDecode(const engine::DecodeReport& report)
{
    InputDamage d;
    if (!report.ended)
        return d;
    const double tolerance = std::max(kMinMissingSeconds, report.statedSeconds * kMissingFraction);
    // Junk after the last frame (a tag the demuxer does not know, padding) fails to decode once
    // the whole stated length is out: nothing of the audio was lost there.
    const bool trailing = report.statedSeconds > 0.0 && report.firstErrorSeconds >= report.statedSeconds - tolerance;
    if (report.errors > 0 && !trailing) {
        d.errors = report.errors;
        d.firstErrorSeconds = report.firstErrorSeconds;
        d.firstErrorMessage = QString::fromStdString(report.firstErrorMessage);
    }
    const double missing = report.statedSeconds - report.deliveredSeconds;
    if (report.statedSeconds > 0.0 && missing > tolerance)
        d.missingSeconds = missing;
    for (const std::string& m : report.messages)
        d.messages << QString::fromStdString(m);
    d.messageCount = report.messageCount;
    d.damaged = d.errors > 0 || d.missingSeconds > 0.0;
    return d;
}

QString damageNoteText(const InputDamage& damage)
{
    if (!damage.damaged)
        return {};
    QStringList parts;
    if (damage.errors == 1)
        parts << lang::caption(40422).arg(positionText(damage.firstErrorSeconds));
    else if (damage.errors > 1)
        parts << lang::caption(40421)
                     .arg(damage.errors)
                     .arg(positionText(damage.firstErrorSeconds));
    // The decoder's first complaint names what it met; it is FFmpeg's English, as in the log.
    if (damage.errors > 0 && !damage.firstErrorMessage.isEmpty())
        parts.last() += QStringLiteral(" (%1)").arg(damage.firstErrorMessage.left(kMaxMessageChars));
    if (damage.missingSeconds > 0.0) {
        // Never "0 s": anything counted as missing is at least a second when rounded up.
        const qint64 ms = std::max<qint64>(1000, static_cast<qint64>(std::ceil(damage.missingSeconds)) * 1000);
        parts << lang::caption(40423).arg(elapsedText(ms));
    }
    QString text = lang::caption(40420).arg(parts.join(QStringLiteral("; ")));
    // Translations come from files a user may edit: the note stays one field of one line.
    for (QChar& c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    }
    return text;
}

bool logInputDamage(const InputDamage& damage, const QString& origfile, QString* writtenTo)
{
    // The log is English, whatever the window's language.
    QStringList parts;
    if (damage.errors > 0)
        parts << QStringLiteral("%1 decoding error(s) from %2").arg(damage.errors).arg(positionText(damage.firstErrorSeconds));
    if (damage.missingSeconds > 0.0)
        parts << QStringLiteral("%1 s shorter than its length").arg(damage.missingSeconds, 0, 'f', 1);
    QStringList details = damage.messages;
    if (damage.messageCount > static_cast<unsigned>(damage.messages.size()))
        details << QStringLiteral("(%1 messages in all)").arg(damage.messageCount);
    const QString line = QDateTime::currentDateTime().time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ')
                         + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)
                         + QStringLiteral(" Damaged input (") + parts.join(QStringLiteral("; "))
                         + QStringLiteral(") when Ravix tried to play/convert: ") + origfile;
    return appendErrorLogText(line, details, writtenTo);
}

void logUnownedEngineMessages()
{
    engine::setUnownedLogSink(&writeUnowned);
}

} // namespace sw::convert

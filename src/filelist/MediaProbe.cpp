/*
 * Opens a media file through BASS to learn its length, and turns lengths and byte counts into
 * display text. probeLength does the engine work and returns plain data, which durationText
 * renders as text and probedSeconds as a number. Both of these also call offerWindowsMediaIfNeeded
 * when the file did not open. A negative length stands for unknown throughout.
 */
#include "filelist/MediaProbe.h"

#include "engine/bass.h"
#include "engine/EngineWrappers.h"
#include "filelist/WmaOffer.h"
#include "lang/MessageTable.h"

#include <cfenv>
#include <cmath>

namespace sw::filelist {
namespace {

// BASS reports failure as all bits set; QWORD is unsigned, so a test for a negative value would
// never match.
constexpr QWORD kLengthFailed = static_cast<QWORD>(-1);

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Length in seconds of an open channel; negative when the engine cannot tell it.
double channelSeconds(DWORD handle)
{
    const QWORD bytes = BASS_ChannelGetLength(handle, BASS_POS_BYTE);
    if (bytes == kLengthFailed)
        return -1.0;
    return engine::BytesToSeconds(handle, bytes);
}

} // namespace

double roundHalfEven(double value)
{
    // nearbyint follows the current rounding mode, which the program never changes from
    // round-to-nearest-even; say so explicitly rather than rely on it silently.
    const int previous = std::fegetround();
    if (previous != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(value);
    if (previous != FE_TONEAREST)
        std::fesetround(previous);
    return r;
}

QString formatDuration(double seconds)
{
    // NaN and infinity must go before the cast below, which is undefined for them.
    if (!std::isfinite(seconds) || seconds < 0)
        return {};
    // Rounding the total before splitting it carries into the minutes: 59.6 becomes 60 and shows
    // "01:00", not "00:60". Minutes never roll into hours, so 3725 seconds shows "62:05".
    const auto whole = static_cast<qint64>(roundHalfEven(seconds));
    return twoDigits(whole / 60) + QLatin1Char(':') + twoDigits(whole % 60);
}

LengthProbe probeLength(const QString& path)
{
    if (const HSTREAM stream = engine::CreateFileStream(path, BASS_SAMPLE_FX | BASS_SAMPLE_LOOP)) {
        const double seconds = channelSeconds(stream);
        BASS_StreamFree(stream);
        // Opened stays true even when the length is -1, so a file the engine can play but not
        // measure triggers no Windows Media offer.
        return {true, seconds};
    }
    if (const HMUSIC music = engine::LoadMusicFile(path, BASS_MUSIC_RAMP | BASS_SAMPLE_LOOP, 0)) {
        const double seconds = channelSeconds(music);
        BASS_MusicFree(music);
        return {true, seconds};
    }
    return {};
}

QString durationText(const QString& path, const LengthProbe& probe, const QString& errorText)
{
    if (!probe.opened) {
        offerWindowsMediaIfNeeded(path);
        return errorText;
    }
    const QString text = formatDuration(probe.seconds);
    return text.isEmpty() ? errorText : text;
}

double probedSeconds(const QString& path, const LengthProbe& probe)
{
    if (!probe.opened) {
        offerWindowsMediaIfNeeded(path);
        return -1.0;
    }
    return std::isfinite(probe.seconds) && probe.seconds >= 0 ? probe.seconds : -1.0;
}

QString GetFileDuration(const QString& path, const QString& errorText)
{
    return durationText(path, probeLength(path), errorText);
}

QString GetFileDuration(const QString& path)
{
    return GetFileDuration(path, lang::caption(lang::msg::StatusError));
}

QString FormatFileSize(qint64 bytes, const QLocale& locale)
{
    QLocale plain(locale);
    plain.setNumberOptions(plain.numberOptions() | QLocale::OmitGroupSeparator);
    if (bytes < 1024)
        return plain.toString(bytes) + QStringLiteral(" Bytes");

    struct Unit { double size; const char* name; };
    // Largest first, since the loop takes the first unit that fits: 1536 bytes skips GB and MB,
    // and 1.5 gives "1.5 KB".
    static constexpr Unit kUnits[] = {{1073741824.0, " GB"}, {1048576.0, " MB"}, {1024.0, " KB"}};
    for (const Unit& unit : kUnits) {
        if (static_cast<double>(bytes) >= unit.size) {
            const double value = roundHalfEven(static_cast<double>(bytes) / unit.size * 100.0) / 100.0;
            return plain.toString(value, 'f', QLocale::FloatingPointShortest) +
                   QLatin1String(unit.name);
        }
    }
    // Not reached: anything from 1024 bytes up matches at least the KB entry.
    return {};
}

} // namespace sw::filelist

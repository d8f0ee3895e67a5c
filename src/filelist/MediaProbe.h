#pragma once
// Probing an added file: its playing time (by opening it with the audio engine, without decoding
// it) and a short text for its size.
#include <QLocale>
#include <QString>
#include <QtGlobal>

namespace sw::filelist {

// Rounds to the nearest whole number, a half going to the even neighbour (59.5 -> 60, 60.5 -> 60).
double roundHalfEven(double value);

// Minutes ":" seconds, each at least two digits, no hours field (125:00 for 2 h 5 min), from a
// length in seconds rounded half to even. Empty for a negative or non-finite length.
QString formatDuration(double seconds);

// What opening a file with the engine told, without anything shown: whether it opened (as a
// stream or as a tracker module) and its length in seconds (negative when the engine cannot tell
// it). Safe on any thread: adding a large tree runs it on worker threads.
struct LengthProbe {
    bool opened = false;
    double seconds = -1.0;
};
LengthProbe probeLength(const QString& path);

// The duration text of a probe: formatDuration of its length, or `errorText` when the file did
// not open or its length is unknown. An unopened file first goes through the Windows Media offer
// (WmaOffer.h), so this runs on the user-interface thread.
QString durationText(const QString& path, const LengthProbe& probe, const QString& errorText);

// The playing time of a probe in seconds, or -1 when the file did not open or its length is
// unknown. An unopened file first goes through the Windows Media offer, as for durationText.
double probedSeconds(const QString& path, const LengthProbe& probe);

// The playing time of `path`: opened as a stream, else as a tracker module; its length in
// seconds formatted by formatDuration; the channel is released before returning. When neither
// opening works, or the engine cannot tell the length, `errorText` (message 20013). An
// unopenable file first goes through the Windows Media offer (WmaOffer.h).
QString GetFileDuration(const QString& path, const QString& errorText);
// The same with the current language's text of message 20013.
QString GetFileDuration(const QString& path);

// n < 1 KB: "n Bytes"; else n / 1024^k with k chosen before rounding, rounded to two decimals
// half to even, in its shortest form with the locale's decimal separator and no grouping,
// then " KB", " MB" or " GB". 1536 -> "1.5 KB", 1048575 -> "1024 KB".
QString FormatFileSize(qint64 bytes, const QLocale& locale = QLocale());

} // namespace sw::filelist

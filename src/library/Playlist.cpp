/*
 * Builds a folder's playlist and writes it only when its bytes would change. writeFolderPlaylist
 * gathers matching names in a set, lets the caller's reader fill in the numbers, then sorts the
 * entries, turns them into text and compares that with the file on disk. The sort has to give one
 * fixed order, since the set yields its names in no particular one and a different order would
 * look like a change.
 */
#include "library/Playlist.h"

#include "library/FileCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <climits>

namespace sw::library {

namespace {

// Digits compare as numbers, the rest without case; the same in every locale.
int naturalCompare(const QString& a, const QString& b)
{
    // Walks both names in step. "track2" and "track10" agree up to the digits, then "2" is the
    // shorter run and sorts first. A name that ends while the other goes on sorts first.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Leading zeros aside, the longer run of digits is the larger number.
            QStringView x = QStringView(a).mid(i, ei - i);
            QStringView y = QStringView(b).mid(j, ej - j);
            while (x.size() > 1 && x.front() == QLatin1Char('0'))
                x = x.mid(1);
            while (y.size() > 1 && y.front() == QLatin1Char('0'))
                y = y.mid(1);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0)
                return c;
            // The numbers are equal though their runs may differ in length, as in "07" and "7", so
            // each side skips its own run.
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a[i].toCaseFolded();
        const QChar cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace

// A missing disc counts as 1, so untagged files mix with those of disc 1; a missing track becomes
// INT_MAX and falls behind the numbered ones.
void sortTrackOrder(std::vector<PlaylistEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const PlaylistEntry& a, const PlaylistEntry& b) {
        const int discA = a.disc.value_or(1);
        const int discB = b.disc.value_or(1);
        if (discA != discB)
            return discA < discB;
        const int trackA = a.track.value_or(INT_MAX);
        const int trackB = b.track.value_or(INT_MAX);
        if (trackA != trackB)
            return trackA < trackB;
        const int byName = naturalCompare(a.fileName, b.fileName);
        // Names such as "A.flac" and "a.flac", or "07" and "7", tie in natural order. The exact
        // comparison separates them, so the result does not depend on the order the entries came
        // in.
        return byName != 0 ? byName < 0 : a.fileName < b.fileName;
    });
}

QByteArray playlistText(const std::vector<PlaylistEntry>& entries)
{
    QByteArray text = "#EXTM3U\n";
    for (const PlaylistEntry& entry : entries) {
        // One entry must be exactly one line; a line break inside a name would split it into two
        // false entries.
        if (entry.fileName.isEmpty() || entry.fileName.contains(QLatin1Char('\n'))
            || entry.fileName.contains(QLatin1Char('\r')))
            continue;
        if (entry.fileName.startsWith(QLatin1Char('#')))
            text += "./";
        text += entry.fileName.toUtf8();
        text += '\n';
    }
    return text;
}

// The name comes from the absolute path, so a relative folder such as "." still yields its real
// name: "/music/Live" gives "/music/Live/Live.m3u8".
QString playlistPathOf(const QString& folder)
{
    const QDir dir(folder);
    return dir.absoluteFilePath(QFileInfo(dir.absolutePath()).fileName() + QStringLiteral(".m3u8"));
}

PlaylistWrite writeFolderPlaylist(const QString& folder, const QStringList& extensions,
                                  const QStringList& alsoListed, const TrackNumbersReader& readNumbers)
{
    const QDir dir(folder);
    QSet<QString> names;
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    for (const QString& name : files) {
        // Hidden files are the run's temporary ones (or someone else's); never listed.
        if (name.startsWith(QLatin1Char('.')))
            continue;
        // suffix is what follows the last dot, so "01.live.flac" is matched as "flac".
        const QString suffix = QFileInfo(name).suffix();
        for (const QString& extension : extensions) {
            if (suffix.compare(extension, Qt::CaseInsensitive) == 0) {
                names.insert(name);
                break;
            }
        }
    }
    for (const QString& name : alsoListed)
        if (files.contains(name))
            names.insert(name);
    // Returns before the playlist path is touched, so a playlist from an earlier run stays.
    if (names.isEmpty())
        return PlaylistWrite::Empty;

    std::vector<PlaylistEntry> entries;
    for (const QString& name : std::as_const(names)) {
        PlaylistEntry entry;
        entry.fileName = name;
        // Without a reader the entries keep no numbers, and the file names alone decide the order.
        if (readNumbers)
            readNumbers(dir.absoluteFilePath(name), entry);
        entries.push_back(entry);
    }
    sortTrackOrder(entries);
    const QByteArray text = playlistText(entries);
    const QString path = playlistPathOf(folder);
    QFile current(path);
    // A playlist that is missing or cannot be opened falls through to the write. An unchanged one
    // keeps its modification time.
    if (current.open(QIODevice::ReadOnly) && current.readAll() == text)
        return PlaylistWrite::Unchanged;
    current.close();
    return writeFileAtomically(path, text) ? PlaylistWrite::Written : PlaylistWrite::Failed;
}

} // namespace sw::library

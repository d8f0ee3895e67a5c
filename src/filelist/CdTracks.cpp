/*
 * Reads which audio tracks a drive or an image holds and turns them into track paths and display
 * texts. readCdSource tries the path as a cue sheet over plain audio files first, and only then as
 * a disc through the engine. Both routes end in a CdSource, whose state decides what the other
 * functions give: paths only when it is Ready, a description for every state, and a problem text
 * for every state but Ready. Nothing is cached, so a CdSource describes the moment it was read.
 */
#include "filelist/CdTracks.h"

#include "engine/CdDrives.h"
#include "engine/CueSheet.h"

#include <QFile>

namespace sw::filelist {
namespace {

// The engine takes byte strings, so the path is encoded as the file system expects it.
// listCdSources does the reverse with decodeName.
std::string nativeOf(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

// A single-file album's cue sheet: its audio tracks, or nullopt when it is a disc image (or
// no cue sheet at all), which libcdio reads instead.
std::optional<QList<int>> albumCueTracks(const QString& path)
{
    // Nullopt and an empty list mean different things here: nullopt sends the caller on to the
    // disc reader, while an empty list is a valid album sheet without audio tracks.
    const std::string native = nativeOf(path);
    if (!engine::isCueSheetPath(native))
        return std::nullopt;
    const std::optional<engine::CueSheet> sheet = engine::readCueSheet(native);
    if (!sheet)
        return std::nullopt;
    QList<int> tracks;
    for (const engine::CueFileEntry& file : sheet->files) {
        // One raw image entry makes the whole sheet a disc image, and tracks collected from
        // earlier entries are dropped with it.
        if (engine::CueSheet::isRawImageType(file.type))
            return std::nullopt;
        for (const engine::CueTrackEntry& track : file.tracks) {
            if (track.audio)
                tracks << track.number;
        }
    }
    return tracks;
}

} // namespace

CdSource readCdSource(const QString& deviceOrImage)
{
    CdSource source;
    source.path = deviceOrImage;
    // The condition tests whether there is a list, not whether it has tracks, so an album without
    // audio ends here as NoAudio and is not tried as a disc.
    if (const auto album = albumCueTracks(deviceOrImage)) {
        source.audioTracks = *album;
        source.state = album->isEmpty() ? CdSource::State::NoAudio : CdSource::State::Ready;
        return source;
    }
    const engine::CdDisc disc = engine::readCdDisc(nativeOf(deviceOrImage));
    switch (disc.state) {
    case engine::CdDisc::State::Unreadable:
        source.state = CdSource::State::Unreadable;
        return source;
    case engine::CdDisc::State::NoDisc:
        source.state = CdSource::State::NoDisc;
        return source;
    case engine::CdDisc::State::Ready:
        break;
    }
    for (int track : disc.audioTracks)
        source.audioTracks << track;
    // A readable disc may hold data tracks only, so the engine's Ready becomes NoAudio when no
    // audio track was found.
    source.state = source.audioTracks.isEmpty() ? CdSource::State::NoAudio : CdSource::State::Ready;
    return source;
}

QList<CdSource> listCdSources()
{
    QList<CdSource> sources;
    // Drives without a disc stay in the result with their state, so that they can be shown as
    // well.
    for (const std::string& drive : engine::listCdDrives())
        sources << readCdSource(QFile::decodeName(QByteArray::fromStdString(drive)));
    return sources;
}

QStringList cdTrackPaths(const CdSource& source)
{
    QStringList paths;
    if (source.state != CdSource::State::Ready)
        return paths;
    // The number is padded to two digits with zeros: track 3 gives "Track03.cda" and track 12
    // gives "Track12.cda". The "cda" ending is what isCdTrackPath recognises.
    for (int track : source.audioTracks)
        paths << joinFolderAndName(source.path, QStringLiteral("Track%1.cda").arg(track, 2, 10, QLatin1Char('0')));
    return paths;
}

QString describeCdSource(const CdSource& source, const CaptionLookup& caption)
{
    QString what;
    switch (source.state) {
    case CdSource::State::Ready:
        // One track has its own caption without a placeholder; other counts are filled into the
        // plural one.
        what = source.audioTracks.size() == 1
                   ? caption(40314) : caption(40315).arg(source.audioTracks.size());
        break;
    case CdSource::State::NoDisc:
        what = caption(40316);
        break;
    case CdSource::State::NoAudio:
        what = caption(40317);
        break;
    case CdSource::State::Unreadable:
        what = caption(40318);
        break;
    }
    return source.path + QStringLiteral(" - ") + what;
}

QString cdSourceProblem(const CdSource& source, const CaptionLookup& caption)
{
    switch (source.state) {
    case CdSource::State::Ready:
        return {};
    case CdSource::State::NoDisc:
        return caption(40319).arg(source.path);
    case CdSource::State::NoAudio:
        return caption(40320).arg(source.path);
    // Unreadable leaves the switch for the final return, so the function has an answer on every
    // path.
    case CdSource::State::Unreadable:
        break;
    }
    return caption(40321).arg(source.path);
}

} // namespace sw::filelist

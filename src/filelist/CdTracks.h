#pragma once
// "Add CD Tracks...": what each optical drive holds, what a chosen CD image holds, and the
// "<drive or image>/TrackNN.cda" paths of their audio tracks.
#include "filelist/AddRules.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace sw::filelist {

struct CdSource {
    enum class State { Ready, NoDisc, NoAudio, Unreadable };
    QString path;            // a drive's device, or an image (.cue, .toc, .nrg)
    State state = State::Unreadable;
    QList<int> audioTracks;  // in order
};

// A drive or an image as it is now. A cue sheet whose FILE is an audio file (a single-file
// album) lists its audio tracks too, since the same "<cue>/TrackNN.cda" paths play them.
CdSource readCdSource(const QString& deviceOrImage);

// Every optical drive of the machine with what it holds.
QList<CdSource> listCdSources();

// "<path>/Track01.cda" ... for each audio track; empty unless the source is Ready.
QStringList cdTrackPaths(const CdSource& source);

// The line a drive gets in the list: "/dev/sr0 - 12 audio tracks", "/dev/sr0 - no disc".
QString describeCdSource(const CdSource& source, const CaptionLookup& caption);

// Why the source gives no tracks (no disc, no audio track, cannot be read); empty when it does.
QString cdSourceProblem(const CdSource& source, const CaptionLookup& caption);

// The image types the chooser offers.
inline constexpr char kCdImagePatterns[] = "*.cue *.toc *.nrg";

} // namespace sw::filelist

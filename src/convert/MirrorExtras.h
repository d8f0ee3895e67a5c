#pragma once
// The run's library-mirror extras around the conversion itself: a source copied instead of
// converted, kept modification times, cover files carried over and a playlist per output
// folder. The file work is library/'s; this is where the run's rows meet it.
#include "settings/OutputOptions.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>

namespace sw::convert {

// Whether a row is copied instead of converted, and as what.
struct CopyPlan {
    bool copy = false;
    QString extension;  // the output's extension when copied
    int noteId = 0;     // the row's note: "copied", or copied rather than converted lossy to lossy
};

// Decides for `input` with the options of its row (nothing is probed when neither copy option
// is on). The engine tells the codec from the file's headers; nothing is decoded.
CopyPlan copyPlanFor(const QString& input, const settings::OutputOptions& options);

// Copies `input` onto `part` byte for byte. Empty on success, else the reason the row failed.
QString copySource(const QString& input, const QString& part);

// Gives `output` the modification time of `input`, when the options say so and `input` is a
// file (a track of a cue sheet or a CD has no time of its own to give).
void keepSourceTime(const QString& input, const QString& output, const settings::OutputOptions& options);

// What happens after rows complete and after the run: cover files and playlists.
class MirrorExtras {
public:
    // A new run, with the options it started with.
    void begin(const settings::OutputOptions& options);
    // A row ended "Complete" with `output`: its source folder's cover files go into the output
    // folder (once per pair of folders in a run), and the folder is due for a playlist.
    void rowComplete(const QString& input, const QString& output);
    // The run ended: writes the playlists due. Returns the playlists that could not be written.
    QStringList finish();

private:
    bool m_covers = false;
    bool m_playlist = false;
    QString m_extension;                      // the output format's
    QSet<QString> m_coverPairs;               // "source folder\noutput folder" done this run
    QHash<QString, QStringList> m_playlists;  // output folder -> names this run wrote there
};

} // namespace sw::convert

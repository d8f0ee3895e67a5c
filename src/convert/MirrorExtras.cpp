/*
 * Decides whether a source is copied instead of converted, and looks after what goes with the
 * outputs: times, cover files and playlists. MirrorExtras gathers state over a run: begin() resets
 * it, rowComplete() copies covers at once but only notes the output's name for a playlist, and
 * finish() writes the playlists when the names are all known.
 */
#include "convert/MirrorExtras.h"

#include "convert/ConvertSteps.h"
#include "engine/SourceCodec.h"
#include "library/CopyDecision.h"
#include "library/CoverFiles.h"
#include "library/FileCopy.h"
#include "library/Playlist.h"
#include "settings/FormatRegistry.h"
#include "tags/TagReader.h"

#include <QFileInfo>

namespace sw::convert {

namespace {

constexpr int kCopiedNote = 40750;
constexpr int kKeptLossyNote = 40751;

// The leading number of a tag's "3" or "3/12".
std::optional<int> leadingNumber(const QString& text)
{
    // "3/12" stops at the slash and gives 3. Text with no leading digit leaves an empty string,
    // which toInt() refuses, as it does a number too big for int; both give nullopt.
    qsizetype end = 0;
    while (end < text.size() && text[end].isDigit())
        ++end;
    bool ok = false;
    const int n = text.left(end).toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

CopyPlan copyPlanFor(const QString& input, const settings::OutputOptions& options)
{
    CopyPlan plan;
    if (!options.chkCopyIfSameFormat && !options.chkNeverLossyToLossy)
        return plan;
    const settings::OutputFormat* format = settings::formatAt(options.optFileFormat);
    // An unknown format or an input that is not a plain file yields the default plan, which means
    // convert.
    if (!format || !QFileInfo(input).isFile())
        return plan;
    const library::CopyDecision decision = library::decideCopy(
        engine::sourceAudioCodec(input), input, QString::fromLatin1(format->id),
        QString::fromLatin1(format->extension), format->lossless,
        {options.chkCopyIfSameFormat, options.chkNeverLossyToLossy});
    if (!decision.copies())
        return plan;
    plan.copy = true;
    plan.extension = decision.extension;
    // The kind of decision only picks the note; both kinds are copied alike.
    plan.noteId = decision.kind == library::CopyDecision::Kind::KeptLossy ? kKeptLossyNote : kCopiedNote;
    return plan;
}

QString copySource(const QString& input, const QString& part)
{
    QString error;
    if (library::copyBytes(input, part, &error))
        return {};
    return outputFailureReason(error);
}

void keepSourceTime(const QString& input, const QString& output, const settings::OutputOptions& options)
{
    if (options.chkKeepTimes && QFileInfo(input).isFile())
        library::copyModificationTime(input, output);
}

// The options are read once here, so changing them during a run has no effect on its covers and
// playlists.
void MirrorExtras::begin(const settings::OutputOptions& options)
{
    m_covers = options.chkCoverFiles;
    m_playlist = options.chkPlaylist;
    const settings::OutputFormat* format = settings::formatAt(options.optFileFormat);
    m_extension = format ? QString::fromLatin1(format->extension) : QString();
    m_coverPairs.clear();
    m_playlists.clear();
}

void MirrorExtras::rowComplete(const QString& input, const QString& output)
{
    const QFileInfo out(output);
    // Comes before the file test below, so an output whose input is not a file still enters its
    // folder's playlist.
    if (m_playlist)
        m_playlists[out.absolutePath()] << out.fileName();
    if (!m_covers || !QFileInfo(input).isFile())
        return;
    const QString sourceFolder = QFileInfo(input).absolutePath();
    // The separator keeps different pairs apart: joined bare, "/a" with "/b/c" and "/a/b" with
    // "/c" would both read "/a/b/c".
    const QString pair = sourceFolder + QLatin1Char('\n') + out.absolutePath();
    if (m_coverPairs.contains(pair))
        return;
    // Marked before the copy, so a pair is tried once per run whatever comes of it.
    m_coverPairs.insert(pair);
    library::copyCoverFiles(sourceFolder, out.absolutePath());
}

QStringList MirrorExtras::finish()
{
    QStringList failed;
    // Handed to the playlist writer to fill in an entry's disc and track from the file's tags; a
    // missing or unreadable number stays nullopt.
    const auto numbers = [](const QString& path, library::PlaylistEntry& entry) {
        tags::TagNotes notes;
        const tags::TagRecord record = tags::readTags(path, notes);
        entry.disc = leadingNumber(record.value(tags::Field::DiscNumber));
        entry.track = leadingNumber(record.value(tags::Field::TrackNumber));
    };
    for (auto it = m_playlists.cbegin(); it != m_playlists.cend(); ++it) {
        const QStringList extensions = m_extension.isEmpty() ? QStringList() : QStringList{m_extension};
        // A folder that fails is listed by its playlist's path and the loop goes on with the
        // others.
        if (library::writeFolderPlaylist(it.key(), extensions, it.value(), numbers)
            == library::PlaylistWrite::Failed)
            failed << library::playlistPathOf(it.key());
    }
    // A second finish() without new rows therefore writes nothing; the cover pairs stay until the
    // next begin().
    m_playlists.clear();
    return failed;
}

} // namespace sw::convert

/*
 * Decides, once the conversions reading a source have ended, whether that source may go to the
 * Trash; it only reads file state and returns verdicts, and moves nothing itself. sourceUnitOf
 * maps a row to the files that belong together and the rows that must all be converted.
 * taskStarting files the row's task under that unit's key and notes the identity of its files,
 * taskEnded collects the outcomes, and decide judges them when nothing runs and no row is missing.
 * A task has to be started before it is ended, since an unknown end is dropped. leftOver empties
 * what still waits in m_units at the end of the run.
 */
#include "convert/SourceDisposal.h"

#include "engine/CdTrack.h"
#include "engine/CueSheet.h"
#include "filelist/CdTracks.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace sw::convert {

namespace {

// The notes of a kept source (message ids).
constexpr int kKeptReplaced = 40933;
constexpr int kKeptAlbumPartial = 40934;
constexpr int kKeptDamaged = 40935;

// Track 7 of "a.cue" gives "a.cue/Track07.cda". The spelling matters, because rows are compared
// with the inputs as exact strings.
QString trackRow(const QString& image, int track)
{
    return image + QStringLiteral("/Track%1.cda").arg(track, 2, 10, QLatin1Char('0'));
}

bool isRegularFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// Returns with movable false at the first thing that rules a move out, so a caller has to look at
// movable before it uses files. The key is set before those exits, which lets the tracks of one
// image share a unit even when it can't be moved.
SourceUnit sourceUnitOf(const QString& input)
{
    SourceUnit unit;
    const std::string native = QFile::encodeName(input).toStdString();
    if (!engine::isCdTrackPath(native)) {
        unit.key = QDir::cleanPath(input);
        unit.files << unit.key;
        unit.rows << input;
        unit.movable = isRegularFile(input);
        return unit;
    }
    const std::optional<engine::CdTrackRef> ref = engine::parseCdTrackPath(native);
    const QString image = ref ? QFile::decodeName(QByteArray::fromStdString(ref->source)) : QString();
    unit.key = image.isEmpty() ? input : QDir::cleanPath(image);
    unit.rows << input;
    // A disc in a drive, or a track file that names one: there is nothing to move.
    if (image.isEmpty() || !isRegularFile(image))
        return unit;
    // From here the rows come from the image's own track list, so that the unit waits for tracks
    // the run may not contain. An early return leaves this list empty or incomplete with movable
    // still false.
    unit.rows.clear();
    if (engine::isCueSheetPath(ref->source)) {
        const std::optional<engine::CueSheet> sheet = engine::readCueSheet(ref->source);
        if (!sheet)
            return unit;
        for (const engine::CueFileEntry& file : sheet->files) {
            for (const engine::CueTrackEntry& track : file.tracks) {
                if (!track.audio)
                    continue;
                // A track without a span is left out of the rows and so is not waited for.
                const std::optional<engine::CueTrackSpan> span = engine::cueTrackSpan(*sheet, ref->source, track.number);
                if (!span)
                    continue;
                unit.rows << trackRow(image, track.number);
                const QString audio = QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(span->audioPath)));
                // Several tracks often share one audio file: ten tracks cut from a single file
                // give ten rows but one entry here.
                if (!unit.files.contains(audio))
                    unit.files << audio;
            }
        }
        // One missing or irregular audio file keeps the whole album, sheet included.
        for (const QString& file : std::as_const(unit.files))
            if (!isRegularFile(file))
                return unit;
        unit.files << unit.key;
    } else {
        // An image of its own (.nrg, .toc): its audio tracks as the disc lists them.
        const filelist::CdSource source = filelist::readCdSource(image);
        if (source.state != filelist::CdSource::State::Ready)
            return unit;
        for (const int track : source.audioTracks)
            unit.rows << trackRow(image, track);
        unit.files << unit.key;
    }
    // The input may be absent from the list, for instance when it names a data track. Its unit
    // then shrinks to that one row with no files, so it can't cause the image to be moved.
    unit.movable = !unit.rows.isEmpty() && unit.rows.contains(input);
    if (!unit.movable) {
        unit.rows = QStringList{input};
        unit.files.clear();
    }
    return unit;
}

// stat follows symbolic links, so a link and its target, like two hard links, give equal ids. A
// failed stat gives an id with exists false.
SourceDisposal::FileId SourceDisposal::idOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino, true};
}

void SourceDisposal::taskStarting(const QString& input, const QString& task)
{
    SourceUnit unit = sourceUnitOf(input);
    auto it = m_units.find(unit.key);
    // The unit and its ids are stored by the first task only. Later tasks must not refresh them,
    // or a file replaced in the meantime would pass for the one first seen.
    if (it == m_units.end()) {
        Pending pending;
        for (const QString& file : std::as_const(unit.files))
            pending.ids.push_back(idOf(file));
        pending.unit = std::move(unit);
        it = m_units.emplace(pending.unit.key, std::move(pending)).first;
    }
    Pending& pending = it->second;
    if (!pending.started.contains(input))
        pending.started << input;
    // A count, not a flag: the same task started twice has to end twice.
    ++pending.running[input + QLatin1Char('\n') + task];
}

SourceDisposal::Decision SourceDisposal::taskEnded(const QString& input, const QString& task, const TaskEnd& end)
{
    // Only the key is taken from this fresh lookup; the decision uses the unit stored at the
    // start.
    const QString key = sourceUnitOf(input).key;
    const auto it = m_units.find(key);
    if (it == m_units.end())
        return {};
    Pending& pending = it->second;
    const auto running = pending.running.find(input + QLatin1Char('\n') + task);
    if (running == pending.running.end())
        return {};
    if (--running->second == 0)
        pending.running.erase(running);
    pending.ended.push_back(end);
    // Looks at the tasks of every row in the unit, not just this row's.
    if (!pending.running.empty())
        return {};
    for (const QString& row : std::as_const(pending.unit.rows))
        if (!pending.started.contains(row))
            return {};  // an album whose other tracks may still come in this run
    // The unit is forgotten with its verdict. If a plain file's first output ended before its
    // second was registered, the file would be judged on the first alone.
    Decision decision = decide(pending);
    m_units.erase(it);
    return decision;
}

std::vector<SourceDisposal::Decision> SourceDisposal::leftOver()
{
    std::vector<Decision> kept;
    for (auto& [key, pending] : m_units) {
        Decision decision{Verdict::Keep, pending.unit, 0};
        // Nothing is said of a unit whose own tasks did not all end (the run was cut short).
        if (pending.running.empty())
            decision.reasonId = kKeptAlbumPartial;
        kept.push_back(std::move(decision));
    }
    m_units.clear();
    return kept;
}

// Checks run from incomplete through damaged to replaced, and the first that applies supplies the
// reason.
SourceDisposal::Decision SourceDisposal::decide(Pending& pending)
{
    Decision decision{Verdict::Keep, pending.unit, 0};
    if (!pending.unit.movable)
        return decision;
    const bool album = pending.unit.rows.size() > 1;
    bool allComplete = true;
    bool damaged = false;
    bool replaced = false;
    for (const TaskEnd& end : pending.ended) {
        allComplete = allComplete && end.complete;
        damaged = damaged || end.damaged;
        replaced = replaced || end.copiedOverSource;
        if (end.output.isEmpty())
            continue;
        // An output under the source's own name, or the source's own file under another name.
        const QString output = QDir::cleanPath(end.output);
        // Taken now, after the output was written, and compared with the ids from the start; this
        // catches an output that reached the source through a link.
        const FileId outputId = idOf(output);
        // ids runs parallel to unit.files, so one index serves both.
        for (qsizetype i = 0; i < pending.unit.files.size(); ++i) {
            replaced = replaced || output == pending.unit.files.at(i)
                       || (outputId.exists && outputId == pending.ids.at(std::size_t(i)));
        }
    }
    // A source file that is no longer the one read (renamed over, or gone) is not this run's to move.
    for (qsizetype i = 0; i < pending.unit.files.size(); ++i) {
        // A new file renamed over the source keeps the path but has another inode, which this
        // comparison notices. An overwrite in place keeps both and is caught by the path test or
        // copiedOverSource above.
        const FileId now = idOf(pending.unit.files.at(i));
        const FileId& before = pending.ids.at(std::size_t(i));
        replaced = replaced || !now.exists || !before.exists || !(now == before);
    }
    if (!allComplete) {
        // A failed or stopped row says so itself; the album's complete tracks say why it stays.
        decision.reasonId = album ? kKeptAlbumPartial : 0;
        return decision;
    }
    if (damaged) {
        decision.reasonId = kKeptDamaged;
        return decision;
    }
    if (replaced) {
        decision.reasonId = kKeptReplaced;
        return decision;
    }
    decision.verdict = Verdict::Move;
    return decision;
}

} // namespace sw::convert

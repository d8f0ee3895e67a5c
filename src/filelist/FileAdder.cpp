/*
 * Adds files, folders, cue sheets and CD tracks to the file list and tells the user what could not
 * be added. The public Add methods reduce their input to a batch for runBatch, which either works
 * through it at once or queues it for an AddJob, one job at a time. In both cases gather lists the
 * paths, probeForAdding examines each one, commitProbed changes the list, and finishBatch picks
 * the messages. Gathering and probing may run on worker threads, so the list, the queue and the
 * refusals are touched only on the owning thread.
 */
#include "filelist/FileAdder.h"

#include "filelist/FileList.h"
#include "common/PrintableText.h"
#include "filelist/FolderListing.h"
#include "filelist/MediaProbe.h"
#include "engine/CueSheet.h"
#include "engine/bass.h"
#include "lang/MessageTable.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>

namespace sw::filelist {
namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The audio file of a single-file album comes through its cue sheet, not a second time.
QStringList withoutCueAudio(const QStringList& paths)
{
    // The first pass collects the audio files that cue sheets refer to, and the second drops them.
    // With "a.cue" naming "a.flac", only "a.cue" stays. Paths are compared by exact spelling, and
    // a sheet that cannot be read hides nothing.
    QSet<QString> viaCue;
    for (const QString& p : paths) {
        const std::string native = QFile::encodeName(p).toStdString();
        if (!engine::isCueSheetPath(native))
            continue;
        if (const auto sheet = engine::readCueSheet(native)) {
            for (const engine::CueFileEntry& f : sheet->files) {
                if (f.tracks.empty())
                    continue;
                // Tracks of one FILE entry share its audio file, so asking for the first track's
                // span is enough.
                if (const auto span = engine::cueTrackSpan(*sheet, native, f.tracks.front().number))
                    viaCue.insert(QFile::decodeName(QByteArray::fromStdString(span->audioPath)));
            }
        }
    }
    if (viaCue.isEmpty())
        return paths;
    QStringList kept;
    for (const QString& p : paths) {
        if (!viaCue.contains(p))
            kept << p;
    }
    return kept;
}

bool hasSupportedExtension(const QString& path)
{
    return isSupportedExtension(extensionOf(path));
}

// Whether the tree under `folder` holds an audio file (asked when the folder itself holds none);
// stops at the first one found.
// Links are not followed here, so a link loop cannot keep it going.
bool audioBelow(const QString& folder, const std::atomic<bool>& cancel)
{
    // The filter takes in hidden and system files too. A cancel ends the walk with false, the same
    // answer as finding nothing.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext() && !cancel.load(std::memory_order_relaxed)) {
        if (hasSupportedExtension(it.next()))
            return true;
    }
    return false;
}

} // namespace

// The dialogs pointer may be null; the methods that need a dialog then return without doing
// anything. An empty caption function is replaced by the default, so m_caption can be called
// without a test.
FileAdder::FileAdder(FileList& list, MessageSink& messages, AddDialogs* dialogs,
                     CaptionLookup captions)
    : m_list(list), m_messages(messages), m_dialogs(dialogs),
      m_caption(captions ? std::move(captions) : defaultCaptionLookup())
{
}

FileAdder::~FileAdder() = default;

int FileAdder::AddFile2Grid(QString& path)
{
    // The caller's string is changed as well, so it holds the normalised path afterwards.
    path = normalisePath(path);
    // Checking before the probe spares opening a file that would be refused anyway.
    if (m_list.contains(path)) {
        refuse(path, RefusalReason::AlreadyListed);
        return 0;
    }
    return commitProbed(probeForAdding(path, nullptr, !m_lengthsLater));
}

int FileAdder::commit(const AddItem& item, const ProbedFile& probed)
{
    // A cue sheet can append several rows, and the return value says only whether something was
    // added. Rows go at the end, so the new ones run from the old count: with 10 rows before and
    // three tracks added, rows 10 to 12 get the tree root.
    const int before = m_list.rowCount();
    const int added = commitProbed(probed);
    if (added != 0 && !item.treeRoot.isEmpty()) {
        for (int row = before; row < m_list.rowCount(); ++row)
            m_list.setTreeRoot(row, item.treeRoot);
    }
    return added;
}

void FileAdder::setLocale(const QLocale& locale)
{
    m_list.setLocale(locale);
}

int FileAdder::commitProbed(const ProbedFile& probed)
{
    const QString& path = probed.path;
    // The probe may have been made well before this call, and the same path can occur twice in a
    // batch, so the list is asked again right before it changes.
    if (m_list.contains(path)) {
        refuse(path, RefusalReason::AlreadyListed);
        return 0;
    }
    switch (probed.outcome) {
    // No set of listed paths is passed this time, so the new probe has nothing to answer Listed
    // from and the call does not repeat itself.
    case ProbedFile::Outcome::Listed:
        // Listed when its batch began, removed since: it is probed now after all.
        return commitProbed(probeForAdding(path, nullptr, !m_lengthsLater));
    case ProbedFile::Outcome::Refused:
        refuse(path, RefusalReason::NotSupported);
        return 0;
    // Both are needed: the refusal goes with the batch's summary, while the failure shows the
    // system's error number at once.
    case ProbedFile::Outcome::Failed:
        refuse(path, RefusalReason::Unreadable);
        reportFailure({probed.error, probed.errorText});
        return 0;
    case ProbedFile::Outcome::CueSheet:
        return addCueSheet(path);
    case ProbedFile::Outcome::Probed:
        break;
    }

    const qint64 bytes = probed.cdTrack ? FileList::kCdTrackSize : probed.size;
    // The row is listed without a length. Its mark must be set before m_rowAdded runs, so that the
    // callback sees a finished row; rowCount() - 1 is the row just appended.
    if (probed.lengthLater) {
        if (!m_list.appendRow(path, FileList::kNoLength, bytes, FileList::RowState::Waiting)) {
            refuse(path, RefusalReason::Unreadable);
            reportFailure({EOVERFLOW, errnoText(EOVERFLOW)});
            return 0;
        }
        m_list.setLengthLater(m_list.rowCount() - 1);
        if (m_rowAdded)
            m_rowAdded();
        return 1;
    }
    // A negative value means the length is unknown. Such a file still gets a row, marked
    // CodecNotSupported and holding kUnknownLength, and counts as added.
    const double seconds = probedSeconds(path, probed.length);
    // A file whose playing time cannot be told does not decode.
    const FileList::RowState state =
        seconds < 0 ? FileList::RowState::CodecNotSupported : FileList::RowState::Waiting;
    if (!m_list.appendRow(path, seconds < 0 ? FileList::kUnknownLength : seconds, bytes, state)) {
        // A path longer than the list takes.
        refuse(path, RefusalReason::Unreadable);
        reportFailure({EOVERFLOW, errnoText(EOVERFLOW)});
        return 0;
    }
    if (m_rowAdded)
        m_rowAdded();
    return 1;
}

// Lists the audio tracks of a cue sheet as separate rows. All track paths are collected and their
// audio files checked first, and only then are rows appended, so a missing audio file leaves the
// list untouched. The result is 1 when at least one row was added, otherwise 0, however many
// tracks there are.
int FileAdder::addCueSheet(const QString& path)
{
    const std::string native = QFile::encodeName(path).toStdString();
    struct stat st {};
    // This separates a sheet that cannot be reached, which has a system error to show, from one
    // that is damaged. The error number is copied at once because later calls may overwrite errno.
    if (::stat(native.c_str(), &st) != 0) {
        const int error = errno;
        refuse(path, RefusalReason::Unreadable);
        reportFailure({error, errnoText(error)});
        return 0;
    }
    const std::optional<engine::CueSheet> sheet = engine::readCueSheet(native);
    if (!sheet) {
        refuse(path, RefusalReason::Unreadable);  // damaged
        return 0;
    }

    QStringList rows;
    for (const engine::CueFileEntry& file : sheet->files) {
        for (const engine::CueTrackEntry& track : file.tracks) {
            if (!track.audio)
                continue;
            // A track whose span cannot be worked out is left out, and the others go on.
            const auto span = engine::cueTrackSpan(*sheet, native, track.number);
            if (!span)
                continue;
            // The audio file must be there before any of its tracks is listed.
            struct stat audio {};
            if (::stat(span->audioPath.c_str(), &audio) != 0) {
                const int error = errno;
                refuse(path, RefusalReason::Unreadable);
                reportFailure({error, errnoText(error) + QStringLiteral(": ") +
                                          QFile::decodeName(QByteArray::fromStdString(file.name))});
                return 0;
            }
            rows << path + QStringLiteral("/Track%1.cda").arg(track.number, 2, 10, QLatin1Char('0'));
        }
    }
    // Reached when the sheet has no audio track, or none with a usable span.
    if (rows.isEmpty()) {
        refuse(path, RefusalReason::Unreadable);
        return 0;
    }

    int added = 0;
    for (const QString& row : rows) {
        // Tracks already listed are skipped, so adding a sheet again fills in just the rows that
        // are missing.
        if (m_list.contains(row))
            continue;
        // Track lengths are measured here on the calling thread, whatever m_lengthsLater says,
        // because the tracks are not known before the sheet is read.
        const double seconds = probedSeconds(row, probeLength(row));
        // The engine's error code is read first, before another engine call could replace it. Rows
        // appended before this track stay, and they decide the result.
        if (seconds < 0) {
            // The album's audio file exists but does not decode: say so once, add nothing more.
            reportFailure({BASS_ErrorGetCode(),
                           m_caption(40184).arg(row)});
            return added > 0 ? 1 : 0;
        }
        if (!m_list.appendRow(row, seconds, FileList::kCdTrackSize, FileList::RowState::Waiting)) {
            reportFailure({EOVERFLOW, errnoText(EOVERFLOW)});
            return added > 0 ? 1 : 0;
        }
        ++added;
        if (m_rowAdded)
            m_rowAdded();
    }
    return added > 0 ? 1 : 0;
}

void FileAdder::AddAudioFiles(const QString& selection)
{
    QString chosen = selection;
    // A caller that passes a selection skips the dialog, so this also works without one; an empty
    // string asks the user.
    if (chosen.isEmpty()) {
        if (!m_dialogs)
            return;
        chosen = m_dialogs->showOpenFileDialog(
            audioFilters(m_caption),
            m_caption(lang::msg::AudioDialogTitle),
            true);
        if (chosen == QLatin1String(kCancelAnswer))
            return;
        // A double NUL can close the selection and would become empty names in splitSelection.
        // With it removed, "/m", NUL, "a.wav", NUL, NUL yields just "/m/a.wav".
        chosen.remove(QString(2, QChar(0)));
    }
    runBatch(Way::Selection, splitSelection(chosen));
}

void FileAdder::AddVideoFiles()
{
    if (!m_dialogs)
        return;
    QString chosen = m_dialogs->showOpenFileDialog(
        videoFilters(m_caption),
        m_caption(lang::msg::VideoDialogTitle), true);
    if (chosen == QLatin1String(kCancelAnswer))
        return;
    // The closing double NUL goes for the same reason as in AddAudioFiles; from here on, video and
    // audio files take the same way.
    chosen.remove(QString(2, QChar(0)));
    runBatch(Way::Selection, splitSelection(chosen));
}

void FileAdder::AddFolder()
{
    if (!m_dialogs)
        return;
    // Fixed wording in every language.
    const QString folder = m_dialogs->browseForFolder(QStringLiteral("Select folder to add"), false);
    if (folder.isEmpty())
        return;
    // A Folder batch has exactly one input, and gather and finishBatch build on that.
    runBatch(Way::Folder, {folder});
}

void FileAdder::AddDroppedFiles(const QStringList& paths)
{
    // The way matters at the end: finishBatch leaves refused files unmentioned for a drop.
    runBatch(Way::Dropped, paths);
}

void FileAdder::AddPaths(const QStringList& paths)
{
    // Takes files and folders mixed like a drop, but refused files are reported at the end.
    runBatch(Way::Paths, paths);
}

void FileAdder::AddCdTracks(const QStringList& trackPaths)
{
    // Track paths name no real files, so this way skips the folder test that Paths makes.
    runBatch(Way::CdTracks, trackPaths);
}

void FileAdder::setBackgroundAdding(std::function<void(AddJob&)> started)
{
    // From now on runBatch only queues and returns, so callers must not expect the rows to be
    // there when an Add method comes back.
    m_background = true;
    m_jobStarted = std::move(started);
}

void FileAdder::cancelAdding()
{
    // The queue is emptied first because the end of the cancelled job starts the next waiting
    // batch. m_job stays set until its finished signal has been handled.
    m_queue.clear();
    if (m_job)
        m_job->cancel();
}

void FileAdder::stopAdding()
{
    // Cleared for the same reason as in cancelAdding; the difference is that this returns only
    // once no probe is running.
    m_queue.clear();
    if (m_job)
        m_job->cancelAndWait();
}

AddPlan FileAdder::gather(const Batch& batch, const std::atomic<bool>& cancel)
{
    // This may run on a worker thread, so it works from the batch's own copy of the settings and
    // touches neither the adder's members nor the list.
    AddPlan plan;
    // The files of a folder, or of its tree; false when there is nothing to add (counted).
    const auto addFolder = [&](const QString& folder) {
        const FolderWalk walk = walkFolder(folder, batch.includeSubfolders, &cancel);
        plan.unreadableFolders += walk.unreadableFolders;
        // A folder that cannot be listed counts as empty.
        if (walk.topUnreadable) {
            // The counter and the vector must grow together, because reportEmptyFolders pairs them
            // by index.
            ++plan.emptyFolders;
            plan.audioOnlyBelow.push_back(false);
            return false;
        }
        // Without its sub-folders, a folder with no audio file of its own adds nothing; when its
        // sub-folders hold some, the person is told how to take them rather than shown its
        // pictures and notes as refused.
        if (!batch.includeSubfolders && !std::any_of(walk.files.cbegin(), walk.files.cend(), hasSupportedExtension)) {
            // When nothing is found below either, the folder goes on as usual. One holding only
            // "notes.txt" then yields that file as an item, which is refused by name.
            if (audioBelow(folder, cancel)) {
                ++plan.emptyFolders;
                plan.audioOnlyBelow.push_back(true);
                return false;
            }
        }
        if (walk.files.isEmpty()) {
            ++plan.emptyFolders;
            plan.audioOnlyBelow.push_back(false);
            return false;
        }
        // Only a walked tree has a structure worth keeping; a flat folder keeps the flat naming.
        QString root;
        if (batch.includeSubfolders) {
            root = normalisePath(folder);
            // Trailing slashes are cut so that "/music/" and "/music" give the same root, and the
            // size test keeps "/" itself from becoming empty.
            while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
                root.chop(1);
        }
        for (const QString& path : withoutCueAudio(walk.files))
            plan.items.push_back({path, root});
        return true;
    };
    switch (batch.way) {
    case Way::Selection:
    case Way::CdTracks:
        for (const QString& path : batch.inputs)
            plan.items.push_back({path, {}});
        break;
    case Way::Folder:
        // value(0) gives an empty string instead of failing when the list has no entry.
        addFolder(batch.inputs.value(0));
        break;
    case Way::Dropped:
    case Way::Paths:
        // A folder among them is added as Add Folder adds it.
        for (const QString& path : batch.inputs) {
            if (QFileInfo(path).isDir())
                addFolder(path);
            else
                plan.items.push_back({path, {}});
        }
        break;
    }
    return plan;
}

void FileAdder::runBatch(Way way, const QStringList& inputs)
{
    // The sub-folder setting is copied at the moment of asking, so changing it later does not
    // affect a batch that is still waiting.
    Batch batch{way, inputs, m_includeSubfolders};
    if (m_background) {
        // While a job is running the batch just waits; the handler of that job's end takes it from
        // the queue.
        m_queue.push_back(std::move(batch));
        if (!m_job)
            startNextJob();
        return;
    }
    // Nothing can interrupt a batch that runs in place, so gather gets a flag that stays false.
    const std::atomic<bool> never{false};
    const AddPlan plan = gather(batch, never);
    m_refused.clear();
    bool anyRefused = false;
    // Each file is probed and committed before the next is looked at, so a path given twice is
    // found in the list the second time and refused without another probe.
    for (const AddItem& item : plan.items) {
        const QString path = normalisePath(item.path);
        if (m_list.contains(path)) {
            refuse(path, RefusalReason::AlreadyListed);
            anyRefused = true;
        } else if (commit(item, probeForAdding(path, nullptr, !m_lengthsLater)) == 0) {
            anyRefused = true;
        }
    }
    finishBatch(way, plan, anyRefused);
}

void FileAdder::startNextJob()
{
    if (m_job || m_queue.empty())
        return;
    const Batch batch = std::move(m_queue.front());
    m_queue.pop_front();

    // Files listed already are not probed again (the commit looks at the list once more).
    auto listed = std::make_shared<QSet<QString>>();
    // Worker threads must not read the live list, so they get a snapshot of its paths that does
    // not change once the job runs. The probe function shares ownership and keeps it alive.
    listed->reserve(m_list.rowCount());
    for (const FileList::Row& row : m_list.rows())
        listed->insert(row.filePath);
    // The commit function and the finished handler share this flag. Both run on the owning thread,
    // so a plain bool is enough.
    auto anyRefused = std::make_shared<bool>(false);
    m_refused.clear();

    // The gather and probe functions capture copies rather than the adder, since they run on other
    // threads. Only the commit function captures it.
    m_job = std::make_unique<AddJob>(
        [batch](const std::atomic<bool>& cancel) { return gather(batch, cancel); },
        [listed, measure = !m_lengthsLater](const AddItem& item) {
            return probeForAdding(item.path, listed.get(), measure);
        },
        [this, anyRefused](const AddItem& item, const ProbedFile& probed) {
            if (commit(item, probed) == 0)
                *anyRefused = true;
        });
    AddJob* job = m_job.get();
    QObject::connect(job, &AddJob::finished, job, [this, job, way = batch.way, anyRefused] {
        // A cancelled batch says nothing more: the person asked it to stop.
        if (!job->isCancelled())
            finishBatch(way, job->plan(), *anyRefused);
        // The job is still sending its signal, so it must not be deleted here; deleteLater leaves
        // that to the event loop. m_job has to be empty before startNextJob, which returns at once
        // while a job is set. The plan belongs to the job and is therefore used before this point.
        m_job.release();
        job->deleteLater();
        startNextJob();
    });
    // Called before start so that the receiver can connect to the job's signals without missing
    // one.
    if (m_jobStarted)
        m_jobStarted(*job);
    job->start();
}

void FileAdder::finishBatch(Way way, const AddPlan& plan, bool anyRefused)
{
    switch (way) {
    case Way::Selection:
    case Way::CdTracks:
        break;
    case Way::Folder:
        // With a single folder, an empty one means there were no items, so there are no refusals
        // left to report.
        if (plan.emptyFolders > 0) {
            reportEmptyFolders(plan);
            return;
        }
        reportUnreadable(plan.unreadableFolders);
        break;
    // This returns before the test for refused files, unlike Paths below, which reports the same
    // folders and then goes on to it.
    case Way::Dropped:
        // Dropping reports nothing of refused files; a dropped folder that added nothing is told.
        reportEmptyFolders(plan);
        reportUnreadable(plan.unreadableFolders);
        return;
    case Way::Paths:
        reportEmptyFolders(plan);
        reportUnreadable(plan.unreadableFolders);
        break;
    }
    if (anyRefused)
        reportRefused();
}

void FileAdder::reportEmptyFolders(const AddPlan& plan)
{
    // Each empty folder gets a message of its own. An index beyond the vector counts as false and
    // gives the plain text without the hint.
    for (int i = 0; i < plan.emptyFolders; ++i)
        reportEmptyFolder(static_cast<std::size_t>(i) < plan.audioOnlyBelow.size() && plan.audioOnlyBelow[size_t(i)]);
}

void FileAdder::reportEmptyFolder(bool audioOnlyBelow)
{
    QString text = m_caption(lang::msg::FolderEmpty);
    if (audioOnlyBelow) {
        text += QLatin1Char('\n');
        // The hint tells how to include sub-folders, and the wording depends on where the user can
        // set that.
        text += m_subfolderHint == SubfolderHint::CommandLine
            ? m_caption(40402) : m_caption(40401);
    }
    m_messages.showMessage(text, MessageIcon::Exclamation);
}

void FileAdder::reportUnreadable(int folders)
{
    if (folders <= 0)
        return;
    m_messages.showMessage(
        m_caption(40180).arg(folders),
        MessageIcon::Exclamation);
}

void FileAdder::reportRefused()
{
    m_messages.showMessage(refusedFilesText(m_refused, m_caption), MessageIcon::Exclamation);
    // Cleared once shown, so that the next summary does not repeat these files.
    m_refused.clear();
}

QString refusedFilesText(const QList<Refusal>& refused, const CaptionLookup& caption, int shown)
{
    // An empty function is replaced by the default lookup, so the caller may leave the captions
    // out.
    const CaptionLookup lookup = caption ? caption : defaultCaptionLookup();
    QString text = lookup(lang::msg::FilesRefused);
    const auto reasonText = [&lookup](RefusalReason reason) {
        switch (reason) {
        case RefusalReason::NotSupported:
            return lookup(40287);
        case RefusalReason::AlreadyListed:
            return lookup(40288);
        case RefusalReason::Unreadable:
            break;
        }
        return lookup(40289);
    };
    const int count = static_cast<int>(refused.size());
    // At most `shown` files are named and the rest are counted: 25 refusals with a limit of 10
    // give ten lines and a last one for 15 more.
    for (int i = 0; i < count && i < shown; ++i) {
        // The name is enough to find the file among those just chosen; control characters in it
        // must not break the box's lines.
        QString name = QFileInfo(refused[i].path).fileName();
        // A path ending in "/" has no file name, so the whole path is shown instead.
        if (name.isEmpty())
            name = refused[i].path;
        text += QLatin1Char('\n') + common::printableText(name) + QStringLiteral(": ") + reasonText(refused[i].reason);
    }
    if (count > shown)
        text += QLatin1Char('\n') + lookup(40290).arg(count - shown);
    return text;
}

void FileAdder::reportFailure(const Failure& failure)
{
    // The number is an errno value or an engine error code, depending on the caller. After the
    // caption and a carriage return, a missing file reads "2:No such file or directory" on Linux
    // with English messages.
    m_messages.showMessage(
        m_caption(lang::msg::AddFileError) +
            QLatin1Char('\r') + QString::number(failure.number) + QLatin1Char(':') +
            failure.description,
        MessageIcon::Critical);
}

} // namespace sw::filelist

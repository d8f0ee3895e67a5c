#include "filelist/FileAdder.h"

#include "filelist/FileList.h"
#include "filelist/FolderListing.h"
#include "common/PrintableText.h"
#include "filelist/MediaProbe.h"
#include "engine/CueSheet.h"
#include "engine/bass.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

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

} // namespace

FileAdder::FileAdder(FileList& list, MessageSink& messages, AddDialogs* dialogs,
                     CaptionLookup captions)
    : m_list(list), m_messages(messages), m_dialogs(dialogs),
      m_caption(captions ? std::move(captions) : defaultCaptionLookup())
{
}

int FileAdder::AddFile2Grid(QString& path)
{
    path = normalisePath(path);
    if (m_list.contains(path)) {
        refuse(path, RefusalReason::AlreadyListed);
        return 0;
    }
    if (!isSupportedExtension(extensionOf(path))) {
        refuse(path, RefusalReason::NotSupported);
        return 0;
    }

    // Any path the system accepts fits the row; one the system itself refuses (PATH_MAX bytes
    // or more with its NUL) is reported as the system would.
    if (QFile::encodeName(path).size() >= PATH_MAX || path.size() > FileList::kMaxFilePath) {
        refuse(path, RefusalReason::Unreadable);
        reportFailure({ENAMETOOLONG, errnoText(ENAMETOOLONG)});
        return 0;
    }

    if (engine::isCueSheetPath(QFile::encodeName(path).toStdString()))
        return addCueSheet(path);

    // A CD track is not measured. Any other file must be a readable regular file: its size is
    // needed, and probing a pipe or a device could block.
    const bool cdTrack = isCdTrackPath(path);
    qint64 size = 0;
    if (!cdTrack) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            const int error = errno;
            refuse(path, RefusalReason::Unreadable);
            reportFailure({error, errnoText(error)});
            return 0;
        }
        if (S_ISDIR(st.st_mode)) {
            refuse(path, RefusalReason::Unreadable);
            reportFailure({EISDIR, errnoText(EISDIR)});
            return 0;
        }
        if (!S_ISREG(st.st_mode)) {
            refuse(path, RefusalReason::Unreadable);
            reportFailure({ENODEV, errnoText(ENODEV)});
            return 0;
        }
        size = static_cast<qint64>(st.st_size);
    }

    const QString errorText = m_caption(QStringLiteral("20013"), QStringLiteral("Error"));
    const QString duration = GetFileDuration(path, errorText);
    const QString sizeText = cdTrack ? m_caption(QStringLiteral("20016"), QStringLiteral("CD Track"))
                                     : FormatFileSize(size, m_locale);
    const bool undecodable = duration == errorText;
    const FileList::RowState state =
        undecodable ? FileList::RowState::CodecNotSupported : FileList::RowState::Waiting;
    const QString status = undecodable
        ? m_caption(QStringLiteral("20015"), QStringLiteral("Codec Not Supported"))
        : m_caption(QStringLiteral("20007"), QStringLiteral("Waiting Conversion"));
    const QColor durationColor = undecodable ? kColorRed : QColor();

    // The status colour follows from the state.
    if (!m_list.appendRow(path, duration, sizeText, state, status, durationColor)) {
        // A looked-up text (a translation, say) longer than its field.
        refuse(path, RefusalReason::Unreadable);
        reportFailure({EOVERFLOW, errnoText(EOVERFLOW)});
        return 0;
    }
    if (m_rowAdded)
        m_rowAdded();
    return 1;
}

int FileAdder::addCueSheet(const QString& path)
{
    const std::string native = QFile::encodeName(path).toStdString();
    struct stat st {};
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
    if (rows.isEmpty()) {
        refuse(path, RefusalReason::Unreadable);
        return 0;
    }

    const QString errorText = m_caption(QStringLiteral("20013"), QStringLiteral("Error"));
    const QString sizeText = m_caption(QStringLiteral("20016"), QStringLiteral("CD Track"));
    int added = 0;
    for (const QString& row : rows) {
        if (m_list.contains(row))
            continue;
        const QString duration = GetFileDuration(row, errorText);
        if (duration == errorText) {
            // The album's audio file exists but does not decode: say so once, add nothing more.
            reportFailure({BASS_ErrorGetCode(),
                           m_caption(QStringLiteral("40184"),
                                     QStringLiteral("The cue sheet's audio file cannot be decoded: %1"))
                               .arg(row)});
            return added > 0 ? 1 : 0;
        }
        if (!m_list.appendRow(row, duration, sizeText, FileList::RowState::Waiting,
                              m_caption(QStringLiteral("20007"), QStringLiteral("Waiting Conversion")))) {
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
    m_refused.clear();
    QString chosen = selection;
    if (chosen.isEmpty()) {
        if (!m_dialogs)
            return;
        chosen = m_dialogs->showOpenFileDialog(
            audioFilters(m_caption),
            m_caption(QStringLiteral("20003"), QStringLiteral("Select one or more audio files")),
            true);
        if (chosen == QLatin1String(kCancelAnswer))
            return;
        chosen.remove(QString(2, QChar(0)));
    }
    addSelection(chosen);
}

void FileAdder::AddVideoFiles()
{
    m_refused.clear();
    if (!m_dialogs)
        return;
    QString chosen = m_dialogs->showOpenFileDialog(
        videoFilters(m_caption),
        m_caption(QStringLiteral("20005"), QStringLiteral("Select one or more video files")), true);
    if (chosen == QLatin1String(kCancelAnswer))
        return;
    chosen.remove(QString(2, QChar(0)));
    addSelection(chosen);
}

void FileAdder::AddFolder()
{
    m_refused.clear();
    if (!m_dialogs)
        return;
    // Fixed wording in every language.
    const QString folder = m_dialogs->browseForFolder(QStringLiteral("Select folder to add"), false);
    if (folder.isEmpty())
        return;
    const FolderResult r = addFolderFiles(folder);
    if (r.empty) {
        reportEmptyFolder();
        return;
    }
    reportUnreadable(r.unreadable);
    if (r.anyRefused)
        reportRefused();
}

void FileAdder::AddDroppedFiles(const QStringList& paths)
{
    m_refused.clear();
    int unreadable = 0;
    for (QString path : paths) {
        if (m_includeSubfolders && QFileInfo(path).isDir()) {
            unreadable += addFolderFiles(path).unreadable;
            continue;
        }
        AddFile2Grid(path);
    }
    reportUnreadable(unreadable);
}

void FileAdder::AddPaths(const QStringList& paths)
{
    m_refused.clear();
    bool anyRefused = false;
    int unreadable = 0;
    for (const QString& given : paths) {
        if (QFileInfo(given).isDir()) {
            const FolderResult r = addFolderFiles(given);
            if (r.empty) {
                reportEmptyFolder();
                continue;
            }
            unreadable += r.unreadable;
            anyRefused = r.anyRefused || anyRefused;
            continue;
        }
        QString path = given;
        if (AddFile2Grid(path) == 0)
            anyRefused = true;
    }
    reportUnreadable(unreadable);
    if (anyRefused)
        reportRefused();
}

FileAdder::FolderResult FileAdder::addFolderFiles(const QString& folder)
{
    FolderResult result;
    const FolderWalk walk = walkFolder(folder, m_includeSubfolders);
    result.unreadable = walk.unreadableFolders;
    // A folder that cannot be listed counts as empty.
    if (walk.topUnreadable || walk.files.isEmpty()) {
        result.empty = true;
        return result;
    }
    // Only a walked tree has a structure worth keeping; a flat folder keeps the flat naming.
    QString root;
    if (m_includeSubfolders) {
        root = normalisePath(folder);
        while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
            root.chop(1);
    }
    result.anyRefused = addFiles(walk.files, root);
    return result;
}

bool FileAdder::addFiles(const QStringList& paths, const QString& treeRoot)
{
    // The audio file of a single-file album comes through its cue sheet, not a second time.
    QSet<QString> viaCue;
    for (const QString& p : paths) {
        const std::string native = QFile::encodeName(p).toStdString();
        if (!engine::isCueSheetPath(native))
            continue;
        if (const auto sheet = engine::readCueSheet(native)) {
            for (const engine::CueFileEntry& f : sheet->files) {
                if (f.tracks.empty())
                    continue;
                if (const auto span = engine::cueTrackSpan(*sheet, native, f.tracks.front().number))
                    viaCue.insert(QFile::decodeName(QByteArray::fromStdString(span->audioPath)));
            }
        }
    }
    bool anyRefused = false;
    for (QString path : paths) {
        if (viaCue.contains(path))
            continue;
        const int before = m_list.rowCount();
        if (AddFile2Grid(path) == 0) {
            anyRefused = true;
            continue;
        }
        if (!treeRoot.isEmpty()) {
            for (int row = before; row < m_list.rowCount(); ++row)
                m_list.setTreeRoot(row, treeRoot);
        }
    }
    return anyRefused;
}

void FileAdder::reportEmptyFolder()
{
    m_messages.showMessage(
        m_caption(QStringLiteral("30003"), QStringLiteral("Selected Folder is empty.")),
        MessageIcon::Exclamation);
}

void FileAdder::reportUnreadable(int folders)
{
    if (folders <= 0)
        return;
    m_messages.showMessage(
        m_caption(QStringLiteral("40180"),
                  QStringLiteral("Folders that could not be read were skipped: %1."))
            .arg(folders),
        MessageIcon::Exclamation);
}

void FileAdder::addSelection(const QString& selection)
{
    if (addPieces(selection))
        reportRefused();
}

bool FileAdder::addPieces(const QString& selection)
{
    bool anyRefused = false;
    for (QString path : splitSelection(selection)) {
        if (AddFile2Grid(path) == 0)
            anyRefused = true;
    }
    return anyRefused;
}

void FileAdder::reportRefused()
{
    m_messages.showMessage(refusedFilesText(m_refused, m_caption), MessageIcon::Exclamation);
    m_refused.clear();
}

QString refusedFilesText(const QList<Refusal>& refused, const CaptionLookup& caption, int shown)
{
    const CaptionLookup lookup = caption ? caption : defaultCaptionLookup();
    QString text = lookup(QStringLiteral("30001"),
                          QStringLiteral("Some files are not supported or already exist and will not be added"));
    const auto reasonText = [&lookup](RefusalReason reason) {
        switch (reason) {
        case RefusalReason::NotSupported:
            return lookup(QStringLiteral("40287"), QStringLiteral("not a supported type"));
        case RefusalReason::AlreadyListed:
            return lookup(QStringLiteral("40288"), QStringLiteral("already in the list"));
        case RefusalReason::Unreadable:
            break;
        }
        return lookup(QStringLiteral("40289"), QStringLiteral("cannot be read"));
    };
    const int count = static_cast<int>(refused.size());
    for (int i = 0; i < count && i < shown; ++i) {
        // The name is enough to find the file among those just chosen; control characters in it
        // must not break the box's lines.
        QString name = QFileInfo(refused[i].path).fileName();
        if (name.isEmpty())
            name = refused[i].path;
        text += QLatin1Char('\n') + printableText(name) + QStringLiteral(": ") + reasonText(refused[i].reason);
    }
    if (count > shown)
        text += QLatin1Char('\n') + lookup(QStringLiteral("40290"), QStringLiteral("and %1 more")).arg(count - shown);
    return text;
}

void FileAdder::reportFailure(const Failure& failure)
{
    m_messages.showMessage(
        m_caption(QStringLiteral("30002"), QStringLiteral("An error occured while Adding File")) +
            QLatin1Char('\r') + QString::number(failure.number) + QLatin1Char(':') +
            failure.description,
        MessageIcon::Critical);
}

} // namespace sw::filelist

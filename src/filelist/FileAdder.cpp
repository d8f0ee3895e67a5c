#include "filelist/FileAdder.h"

#include "filelist/FileList.h"
#include "filelist/FolderListing.h"
#include "filelist/MediaProbe.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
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
    if (m_list.contains(path))
        return 0;
    if (!isSupportedExtension(extensionOf(path)))
        return 0;

    // The row's path field holds at most kMaxFilePath characters; a longer one cannot be added.
    if (path.size() > FileList::kMaxFilePath) {
        reportFailure({ENAMETOOLONG, errnoText(ENAMETOOLONG)});
        return 0;
    }

    // A CD track is not measured. Any other file must be a readable regular file: its size is
    // needed, and probing a pipe or a device could block.
    const bool cdTrack = isCdTrackPath(path);
    qint64 size = 0;
    if (!cdTrack) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            const int error = errno;
            reportFailure({error, errnoText(error)});
            return 0;
        }
        if (S_ISDIR(st.st_mode)) {
            reportFailure({EISDIR, errnoText(EISDIR)});
            return 0;
        }
        if (!S_ISREG(st.st_mode)) {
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
        reportFailure({EOVERFLOW, errnoText(EOVERFLOW)});
        return 0;
    }
    if (m_rowAdded)
        m_rowAdded();
    return 1;
}

void FileAdder::AddAudioFiles(const QString& selection)
{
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
    if (!m_dialogs)
        return;
    // Fixed wording in every language.
    const QString folder = m_dialogs->browseForFolder(QStringLiteral("Select folder to add"), false);
    if (folder.isEmpty())
        return;
    const QStringList names = listFolderFileNames(folder);
    if (names.isEmpty()) {
        m_messages.showMessage(
            m_caption(QStringLiteral("30003"), QStringLiteral("Selected Folder is empty.")),
            MessageIcon::Exclamation);
        return;
    }
    AddAudioFiles(folder + QChar(0) + names.join(QChar(0)));
}

void FileAdder::AddDroppedFiles(const QStringList& paths)
{
    for (QString path : paths)
        AddFile2Grid(path);
}

void FileAdder::AddPaths(const QStringList& paths)
{
    bool anyRefused = false;
    for (const QString& given : paths) {
        if (QFileInfo(given).isDir()) {
            const QStringList names = listFolderFileNames(given);
            if (names.isEmpty()) {
                m_messages.showMessage(
                    m_caption(QStringLiteral("30003"), QStringLiteral("Selected Folder is empty.")),
                    MessageIcon::Exclamation);
                continue;
            }
            anyRefused = addPieces(given + QChar(0) + names.join(QChar(0))) || anyRefused;
            continue;
        }
        QString path = given;
        if (AddFile2Grid(path) == 0)
            anyRefused = true;
    }
    if (anyRefused)
        reportRefused();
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
    m_messages.showMessage(
        m_caption(QStringLiteral("30001"),
                  QStringLiteral("Some files are not supported or already exist and will not be added")),
        MessageIcon::Exclamation);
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

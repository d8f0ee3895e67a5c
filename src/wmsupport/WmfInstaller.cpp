/*
 * Carries the runtime installer from the user's answer to a started program. A Yes leads through
 * InstallWMFRuntime and DownloadFile to a FileDownloader, whose finished signal leads on to
 * startVerifiedInstaller; that copies the file into a private folder, compares the copy's hash
 * with the configured one and starts the copy. Boxes, browser and program start go through the
 * functions in m_ui, and m_download keeps a second download from starting beside a running one.
 * The install methods return before the download ends, so its result arrives by signal.
 */
#include "wmsupport/WmfInstaller.h"

#include "lang/MessageTable.h"
#include "common/ProgramPaths.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sw::wmsupport {
namespace {

const QString kAppTitle = QStringLiteral("Sonwright");

OfferAnswer offerBox(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, kAppTitle, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Closing the box or pressing Escape counts as Cancel, so nothing is downloaded or opened.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return OfferAnswer::Yes;
    case QMessageBox::No:
        return OfferAnswer::No;
    default:
        return OfferAnswer::Cancel;
    }
}

void messageBox(MessageKind kind, const QString& text)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case MessageKind::Information: icon = QMessageBox::Information; break;
    case MessageKind::Plain: icon = QMessageBox::NoIcon; break;
    case MessageKind::Warning: icon = QMessageBox::Warning; break;
    case MessageKind::Critical: icon = QMessageBox::Critical; break;
    }
    QMessageBox box(icon, kAppTitle, text, QMessageBox::Ok);
    box.exec();
}

bool startDetached(const QString& program, const QString& workingDir)
{
    // No shell and no arguments: the file is run as it is.
    return QProcess::startDetached(program, {}, workingDir);
}

QString restartText()
{
    return lang::caption(lang::msg::RestartAfterInstall);
}

QString folderForOurFiles()
{
    return common::ownFilesDir();
}

// The per-user folder (mode 0700, ours alone) that holds the copy of the installer being started.
QString privateInstallerDir()
{
    const QString dir = QDir(common::userDataDir()).filePath(QStringLiteral("installer"));
    const QByteArray native = QFile::encodeName(dir);
    // An existing folder is fine because the checks below decide whether it is usable. Only the
    // last folder level is created, so a missing parent gives the empty result.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    // lstat does not follow a symbolic link, so a link placed under this name is refused, as is a
    // folder of another user.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return {};
    // The mask takes in the set-id and sticky bits too: a folder found as 0755 or 02700 is brought
    // back to 0700.
    if ((st.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return dir;
}

// The status decides the fate of the downloaded file in startVerifiedInstaller: SourceUnreadable
// gets it removed, NoPrivatePlace leaves it for another try.
struct PrivateCopy {
    enum class Status { Copied, SourceUnreadable, NoPrivatePlace } status = Status::SourceUnreadable;
    QString path;   // the copy, when Copied
    QString sha256; // of exactly the bytes in the copy
};

// Reads the installer once, through one descriptor, into a fresh file of the private folder while
// hashing what it copies. What is then verified and started is that copy, so replacing or
// rewriting the file at `source` afterwards cannot change what runs.
PrivateCopy copyPrivately(const QString& source)
{
    using Status = PrivateCopy::Status;
    PrivateCopy result;
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the
    // S_ISREG test below then rejects it.
    const int in = ::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return result;
    QFile input;
    if (!input.open(in, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(in);
        return result;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxDownloadBytes)
        return result;

    // From here until the copy is complete, a plain return or break blames the private side; read
    // errors and oversize set SourceUnreadable themselves.
    result.status = Status::NoPrivatePlace;
    const QString dir = privateInstallerDir();
    if (dir.isEmpty())
        return result;
    const QString target = QDir(dir).filePath(QString::fromLatin1(kInstallerFileName));
    const QByteArray nativeTarget = QFile::encodeName(target);
    // Removing the old copy lets O_EXCL below insist on a new file, and a program still running
    // from the old one keeps its own data.
    if (::unlink(nativeTarget.constData()) != 0 && errno != ENOENT)
        return result;
    const int out = ::open(nativeTarget.constData(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (out < 0)
        return result;
    QFile output;
    if (!output.open(out, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(out);
        return result;
    }

    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 copied = 0;
    for (;;) {
        const QByteArray chunk = input.read(1 << 16);
        // An empty chunk means end of file or a read error, and only error() tells them apart. The
        // flush brings out a late write failure, such as a full disk, before the copy counts as
        // Copied.
        if (chunk.isEmpty()) {
            if (input.error() != QFileDevice::NoError)
                result.status = Status::SourceUnreadable;
            else if (output.flush())
                result.status = Status::Copied;
            break;
        }
        copied += chunk.size();
        if (copied > kMaxDownloadBytes) { // grew while being read
            result.status = Status::SourceUnreadable;
            break;
        }
        if (output.write(chunk) != chunk.size())
            break;
        hash.addData(chunk);
    }
    // Closed before anyone starts it: the system refuses to execute a file that is still open for
    // writing.
    output.close();
    if (result.status != Status::Copied) {
        QFile::remove(target);
        return result;
    }
    result.path = target;
    result.sha256 = QString::fromLatin1(hash.result().toHex());
    return result;
}

} // namespace

QString installerPath()
{
    return QDir(folderForOurFiles()).filePath(QString::fromLatin1(kInstallerFileName));
}

QString offerText()
{
    const QStringList lines{
        lang::caption(lang::msg::WmaOffer1),
        lang::caption(lang::msg::WmaOffer2),
        lang::caption(lang::msg::WmaOffer3),
        lang::caption(lang::msg::WmaOffer4),
    };
    return lines.join(QLatin1Char('\n'));
}

QString fileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The file is read through to its end. An empty file still gives a 64-digit hash, so an empty
    // result always means a failure.
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

WmfInstaller::WmfInstaller(WmfSettings settings, WmfUi ui, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_ui(std::move(ui))
{
    // Each empty function gets its desktop default here, which is why the other methods call m_ui
    // without checking.
    if (!m_ui.askOffer)
        m_ui.askOffer = offerBox;
    if (!m_ui.message)
        m_ui.message = messageBox;
    if (!m_ui.openUrl)
        m_ui.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!m_ui.startProgram)
        m_ui.startProgram = startDetached;
}

OfferAnswer WmfInstaller::OfferWMFDownload()
{
    const OfferAnswer answer = m_ui.askOffer(offerText());
    switch (answer) {
    case OfferAnswer::Yes:
        m_ui.message(MessageKind::Information, restartText());
        InstallWMFRuntime();
        break;
    case OfferAnswer::No:
        m_ui.message(MessageKind::Information, restartText());
        OpenWMSite();
        break;
    case OfferAnswer::Cancel:
        break;
    }
    return answer;
}

void WmfInstaller::OpenWMSite()
{
    m_ui.openUrl(QUrl(m_settings.pageUrl)); // a browser that does not start is not reported
}

FileDownloader* WmfInstaller::DownloadFile(const QString& sURL, const QString& sDestination,
                                           const QString& sDisplayName)
{
    // The pointer clears itself only when the downloader is destroyed, which deleteLater puts off
    // to the event loop. A slot of downloadFinished that asks for a new download at once therefore
    // still gets nullptr.
    if (m_download)
        return nullptr;
    auto* download = new FileDownloader(this);
    m_download = download;
    connect(download, &FileDownloader::finished, this,
            [this, download, sDisplayName](DownloadResult result) {
                reportDownload(result, sDisplayName, download->errorText());
                // Not a plain delete: this runs inside the downloader's own signal, and
                // InstallWMFRuntime's slot on the same signal is still to come.
                download->deleteLater();
                emit downloadFinished(result);
            });
    download->start(QUrl(sURL), sDestination, sDisplayName);
    return download;
}

void WmfInstaller::reportDownload(DownloadResult result, const QString& displayName,
                                  const QString& errorText)
{
    switch (result) {
    case DownloadResult::Completed:
    case DownloadResult::Cancelled:
        break;
    case DownloadResult::NotConnected:
        m_ui.message(MessageKind::Plain, QString::fromLatin1(kNotConnectedText));
        break;
    case DownloadResult::Failed:
        // Both texts go in with one arg call, so a percent sign and digit inside the name is not
        // taken for a place marker.
        m_ui.message(MessageKind::Critical, QStringLiteral("Downloading %1 failed.\n%2")
                                                .arg(displayName, errorText));
        break;
    }
}

void WmfInstaller::InstallWMFRuntime()
{
    // Worked out once and captured below, so the path that is checked is the one downloaded to,
    // even if the folder choice would differ later.
    const QString destination = installerPath();
    FileDownloader* download = DownloadFile(m_settings.downloadUrl, destination,
                                            QString::fromLatin1(kInstallerDisplayName));
    if (download == nullptr) {
        emit installFinished(InstallOutcome::Busy);
        return;
    }
    // Whatever became of the download, an installer that verifies (this one, or one fetched
    // earlier) is started.
    connect(download, &FileDownloader::finished, this, [this, destination](DownloadResult) {
        emit installFinished(startVerifiedInstaller(destination));
    });
}

InstallOutcome WmfInstaller::startVerifiedInstaller(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return InstallOutcome::NoInstaller;
    // The computed hash is lower-case hex, so a configured " AB12" has to become "ab12" before the
    // two can match.
    const QString expected = m_settings.installerSha256.trimmed().toLower();
    const PrivateCopy copy = copyPrivately(path);
    if (copy.status == PrivateCopy::Status::NoPrivatePlace)
        return InstallOutcome::StartFailed; // the installer may be fine: it stays for a later try
    if (copy.status != PrivateCopy::Status::Copied || copy.sha256 != expected) {
        // A file that does not verify is never run; it is removed so it cannot be run later.
        if (!copy.path.isEmpty())
            QFile::remove(copy.path);
        // This also covers a source that could not be read or exceeded the size limit, where no
        // copy was kept.
        QFile::remove(path);
        m_ui.message(MessageKind::Warning,
                     QStringLiteral("The downloaded installer %1 did not pass its checksum "
                                    "verification and was not started.")
                         .arg(QDir::toNativeSeparators(path)));
        return InstallOutcome::VerificationFailed;
    }
    // The copy stays on disk after the start because the detached program runs from it; the next
    // copyPrivately replaces it.
    return m_ui.startProgram(copy.path, QDir::rootPath()) ? InstallOutcome::Started
                                                          : InstallOutcome::StartFailed;
}

} // namespace sw::wmsupport

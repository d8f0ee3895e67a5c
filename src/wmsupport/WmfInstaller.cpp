#include "wmsupport/WmfInstaller.h"

#include "lang/Captions.h"
#include "lang/ProgramPaths.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>

namespace sw::wmsupport {
namespace {

const QString kAppTitle = QStringLiteral("Sonwright");

OfferAnswer offerBox(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, kAppTitle, text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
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
    return SetCaptionfromINI(QStringLiteral("30011"),
                             QStringLiteral("You have to restart Sonwright after installing"));
}

QString folderForOurFiles()
{
    return paths::ownFilesDir();
}

} // namespace

QString installerPath()
{
    return QDir(folderForOurFiles()).filePath(QString::fromLatin1(kInstallerFileName));
}

QString offerText()
{
    const QStringList lines{
        SetCaptionfromINI(QStringLiteral("30007"),
                          QStringLiteral("Your System does not support Windows Media Audio "
                                         "Encoding. To Support it, you have to do one of the "
                                         "following")),
        SetCaptionfromINI(QStringLiteral("30008"),
                          QStringLiteral("Click Yes to download and install Windows Media "
                                         "Format (~3.9 MB).")),
        SetCaptionfromINI(QStringLiteral("30009"),
                          QStringLiteral("Click No to open Microsoft Media Player web site to "
                                         "download and install Media Player Version 9.0 or "
                                         "later.")),
        SetCaptionfromINI(QStringLiteral("30010"),
                          QStringLiteral("Click Cancel to manaully install it by yourself.")),
    };
    return lines.join(QLatin1Char('\n'));
}

QString fileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

WmfInstaller::WmfInstaller(WmfSettings settings, WmfUi ui, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_ui(std::move(ui))
{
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
    if (m_download)
        return nullptr;
    auto* download = new FileDownloader(this);
    m_download = download;
    connect(download, &FileDownloader::finished, this,
            [this, download, sDisplayName](DownloadResult result) {
                reportDownload(result, sDisplayName, download->errorText());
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
        m_ui.message(MessageKind::Critical, QStringLiteral("Downloading %1 failed.\n%2")
                                                .arg(displayName, errorText));
        break;
    }
}

void WmfInstaller::InstallWMFRuntime()
{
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
    const QString expected = m_settings.installerSha256.trimmed().toLower();
    const QString actual = fileSha256(path);
    if (actual.isEmpty() || actual != expected) {
        // A file that does not verify is never run; it is removed so it cannot be run later.
        QFile::remove(path);
        m_ui.message(MessageKind::Warning,
                     QStringLiteral("The downloaded installer %1 did not pass its checksum "
                                    "verification and was not started.")
                         .arg(QDir::toNativeSeparators(path)));
        return InstallOutcome::VerificationFailed;
    }
    QFile file(path);
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return m_ui.startProgram(path, QDir::rootPath()) ? InstallOutcome::Started
                                                     : InstallOutcome::StartFailed;
}

} // namespace sw::wmsupport

#include "wmsupport/FileDownloader.h"

#include "lang/ProgramPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <limits>

namespace sw::wmsupport {
namespace {

// A transfer that receives nothing for this long is given up.
constexpr int kTransferTimeoutMs = 30000;
// Progress is shown in bytes while that fits the dialog's int range, else in thousandths.
constexpr int kPerMille = 1000;

// Errors that mean no connection could be made at all.
bool isConnectionError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return true;
    default:
        return false;
    }
}

} // namespace

FileDownloader::FileDownloader(QObject* parent)
    : QObject(parent), m_network(std::make_unique<QNetworkAccessManager>())
{
}

FileDownloader::~FileDownloader()
{
    if (m_reply != nullptr) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

void FileDownloader::start(const QUrl& url, const QString& destination, const QString& displayName)
{
    const QString title = QStringLiteral("Downloading ") + displayName;
    const QString description = title + QStringLiteral(", Please wait....");
    m_dialog = std::make_unique<QProgressDialog>();
    m_dialog->setWindowTitle(title);
    m_dialog->setLabelText(title + QLatin1Char('\n') + description);
    // Not modal: a modal QProgressDialog runs the event loop inside setValue().
    m_dialog->setWindowModality(Qt::NonModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    m_dialog->setRange(0, 0); // busy until the size is known
    const QString iconPath = QDir(paths::dataDir()).filePath(QStringLiteral("icon.bmp"));
    if (QFileInfo::exists(iconPath))
        m_dialog->setWindowIcon(QIcon(iconPath));
    connect(m_dialog.get(), &QProgressDialog::canceled, this, [this] {
        m_cancelled = true;
        if (m_reply != nullptr)
            m_reply->abort();
    });
    m_dialog->show();

    m_file.setFileName(destination);
    if (!url.isValid() || url.isRelative()) {
        finish(DownloadResult::Failed, QStringLiteral("Invalid address: ") + url.toString());
        return;
    }
    if (!m_file.open(QIODevice::WriteOnly)) {
        finish(DownloadResult::Failed, m_file.errorString());
        return;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &FileDownloader::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &FileDownloader::onFinished);
}

void FileDownloader::onReadyRead()
{
    if (m_reply == nullptr || m_writeFailed)
        return;
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty())
        return;
    if (m_file.write(chunk) != chunk.size()) {
        m_writeFailed = true;
        m_reply->abort();
        return;
    }
    m_received += chunk.size();
    // Reported per piece received (QNetworkReply's own progress signal is rate-limited).
    bool known = false;
    const qint64 total = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
    showProgress(m_received, known ? total : -1);
}

void FileDownloader::showProgress(qint64 received, qint64 total)
{
    if (m_dialog && total > 0) {
        if (total <= std::numeric_limits<int>::max()) {
            m_dialog->setRange(0, static_cast<int>(total));
            m_dialog->setValue(static_cast<int>(qMin(received, total)));
        } else {
            m_dialog->setRange(0, kPerMille);
            m_dialog->setValue(static_cast<int>(received * kPerMille / total));
        }
    }
    emit progress(received, total);
}

void FileDownloader::onFinished()
{
    QNetworkReply* reply = m_reply;
    onReadyRead(); // whatever arrived with the end of the transfer
    const QNetworkReply::NetworkError error = reply->error();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString errorString = reply->errorString();
    m_reply = nullptr;
    reply->disconnect(this);
    reply->deleteLater();

    if (m_writeFailed)
        finish(DownloadResult::Failed, m_file.errorString());
    else if (m_cancelled)
        finish(DownloadResult::Cancelled);
    else if (error == QNetworkReply::NoError && (status == 0 || (status >= 200 && status < 300)))
        finish(m_file.commit() ? DownloadResult::Completed : DownloadResult::Failed,
               m_file.errorString());
    else if (isConnectionError(error) ||
             (error == QNetworkReply::OperationCanceledError && m_received == 0))
        finish(DownloadResult::NotConnected, errorString);
    else
        finish(DownloadResult::Failed, errorString);
}

void FileDownloader::finish(DownloadResult result, const QString& errorText)
{
    if (m_done)
        return;
    m_done = true;
    m_result = result;
    m_errorText = result == DownloadResult::Completed ? QString() : errorText;
    if (result != DownloadResult::Completed)
        m_file.cancelWriting(); // an earlier file at the destination stays as it was
    if (m_dialog) {
        m_dialog->disconnect(this);
        m_dialog->hide();
    }
    emit finished(result);
}

} // namespace sw::wmsupport

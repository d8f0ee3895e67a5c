#include "wmsupport/FileDownloader.h"

#include "lang/MessageTable.h"
#include "common/ProgramPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QWidget>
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

// The window the progress dialog belongs to: that of the nearest widget among `object`'s parents.
QWidget* owningWindow(const QObject* object)
{
    for (QObject* p = object->parent(); p != nullptr; p = p->parent()) {
        if (p->isWidgetType())
            return static_cast<QWidget*>(p)->window();
    }
    return nullptr;
}

QString tooLargeText(qint64 maxBytes)
{
    const double mb = static_cast<double>(maxBytes) / (1024.0 * 1024.0);
    return lang::caption(40020).arg(QString::number(mb, 'g', 4));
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
    delete m_dialog.data(); // unless the window took it along already
}

QProgressDialog* FileDownloader::progressDialog() const
{
    return m_dialog.data();
}

void FileDownloader::start(const QUrl& url, const QString& destination, const QString& displayName)
{
    const QString title = QStringLiteral("Downloading ") + displayName;
    const QString description = title + QStringLiteral(", Please wait....");
    // A child of the window: it closes with it, and it does not keep the program running once
    // the window is gone.
    m_dialog = new QProgressDialog(owningWindow(this));
    m_dialog->setWindowTitle(title);
    m_dialog->setLabelText(title + QLatin1Char('\n') + description);
    // Not modal: a modal QProgressDialog runs the event loop inside setValue().
    m_dialog->setWindowModality(Qt::NonModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setMinimumDuration(0);
    m_dialog->setRange(0, 0); // busy until the size is known
    const QString iconPath = QDir(common::dataDir()).filePath(QStringLiteral("icon.bmp"));
    if (QFileInfo::exists(iconPath))
        m_dialog->setWindowIcon(QIcon(iconPath));
    connect(m_dialog.data(), &QProgressDialog::canceled, this, [this] {
        m_cancelled = true;
        if (m_reply != nullptr)
            m_reply->abort();
    });
    m_dialog->show();

    // A download that cannot begin still ends through finished(), once the caller is back in
    // the event loop: whoever connects right after start() hears of it.
    const auto failLater = [this](const QString& errorText) {
        QMetaObject::invokeMethod(
            this, [this, errorText] { finish(DownloadResult::Failed, errorText); },
            Qt::QueuedConnection);
    };
    m_file.setFileName(destination);
    if (!url.isValid() || url.isRelative()) {
        failLater(QStringLiteral("Invalid address: ") + url.toString());
        return;
    }
    if (!m_file.open(QIODevice::WriteOnly)) {
        failLater(m_file.errorString());
        return;
    }

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kTransferTimeoutMs);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        bool known = false;
        const qint64 total = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known)
            refuseWhenTooLarge(total);
    });
    connect(m_reply, &QNetworkReply::readyRead, this, &FileDownloader::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &FileDownloader::onFinished);
}

// True (and the transfer aborted) when `bytes` is past the limit.
bool FileDownloader::refuseWhenTooLarge(qint64 bytes)
{
    if (bytes <= m_maxBytes || m_reply == nullptr)
        return false;
    m_tooLarge = true;
    m_reply->abort();
    return true;
}

void FileDownloader::onReadyRead()
{
    if (m_reply == nullptr || !m_reply->isOpen() || m_writeFailed || m_tooLarge)
        return;
    const QByteArray chunk = m_reply->readAll();
    if (chunk.isEmpty())
        return;
    if (refuseWhenTooLarge(m_received + chunk.size()))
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

    if (m_tooLarge)
        finish(DownloadResult::Failed, tooLargeText(m_maxBytes));
    else if (m_writeFailed)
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
    if (result != DownloadResult::Completed && m_file.isOpen()) {
        // An earlier file at the destination stays as it was, and the partial one goes now
        // (a cancelled QSaveFile's commit removes its temporary file).
        m_file.cancelWriting();
        m_file.commit();
    }
    if (m_dialog) {
        m_dialog->disconnect(this);
        m_dialog->hide();
    }
    emit finished(result);
}

} // namespace sw::wmsupport

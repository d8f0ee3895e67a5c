#pragma once
// One download with a progress dialog: the file is fetched with Qt Network and written through a
// QSaveFile, so a failed or cancelled download never replaces an earlier file at the destination.
// Asynchronous: start() returns at once and finished() reports the outcome once the dialog closes,
// always after start() has returned, also when the download cannot even begin. A download larger
// than maximumSize() is refused and nothing of it is kept. The dialog's parent is the window of
// the nearest widget among the downloader's parents, so it never outlives the program's window.
#include <QObject>
#include <QPointer>
#include <QSaveFile>
#include <QString>
#include <QUrl>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QProgressDialog;

namespace sw::wmsupport {

enum class DownloadResult {
    Completed,    // the whole body was written to the destination
    NotConnected, // no connection could be made (no network, refused, host not found)
    Failed,       // the server answered with an error, the transfer broke, or the file failed
    Cancelled,    // the user pressed Cancel
};

// Largest download kept: the runtime installer is a few MB, so anything past this is not it.
inline constexpr qint64 kMaxDownloadBytes = 64 * 1024 * 1024;

class FileDownloader : public QObject {
    Q_OBJECT
public:
    explicit FileDownloader(QObject* parent = nullptr);
    ~FileDownloader() override;

    // Starts fetching `url` into `destination`; the dialog shows `displayName` ("Downloading
    // <name>" as title and label, "Downloading <name>, Please wait...." as description) and the
    // program folder's icon.bmp when present. Call once.
    void start(const QUrl& url, const QString& destination, const QString& displayName);

    // Downloads that announce or deliver more bytes than this fail; set before start().
    void setMaximumSize(qint64 bytes) { m_maxBytes = bytes; }
    qint64 maximumSize() const { return m_maxBytes; }

    QProgressDialog* progressDialog() const;
    DownloadResult result() const { return m_result; }
    QString errorText() const { return m_errorText; }

signals:
    void progress(qint64 received, qint64 total);
    void finished(sw::wmsupport::DownloadResult result);

private:
    void onReadyRead();
    bool refuseWhenTooLarge(qint64 bytes);
    void showProgress(qint64 received, qint64 total);
    void onFinished();
    void finish(DownloadResult result, const QString& errorText = {});

    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QProgressDialog> m_dialog; // a child of the window when there is one
    QSaveFile m_file;
    QNetworkReply* m_reply = nullptr; // owned by m_network, deleted later
    bool m_cancelled = false;
    bool m_done = false;
    bool m_writeFailed = false;
    bool m_tooLarge = false;
    qint64 m_received = 0;
    qint64 m_maxBytes = kMaxDownloadBytes;
    DownloadResult m_result = DownloadResult::Failed;
    QString m_errorText;
};

} // namespace sw::wmsupport

Q_DECLARE_METATYPE(sw::wmsupport::DownloadResult)

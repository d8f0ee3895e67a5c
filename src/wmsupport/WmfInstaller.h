#pragma once
// Helping the user install the Windows Media Format runtime: the Yes/No/Cancel offer made while
// probing, the download of the runtime installer (started only when its SHA-256 matches the
// configured value), and the Windows Media download page.
//
// Wiring by the main window (which owns one WmfInstaller):
//   cmdDownloadWMF clicked -> InstallWMFRuntime()
//   cmdOpenWMSite clicked  -> OpenWMSite()
//   probing                -> installWmaProbeHooks(installer) (WmaProbeHooks.h)
#include "wmsupport/FileDownloader.h"
#include "wmsupport/WmfSettings.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <functional>

namespace sw::wmsupport {

enum class OfferAnswer { Yes, No, Cancel };
enum class MessageKind { Information, Plain, Warning, Critical };

enum class InstallOutcome {
    Started,            // a verified installer was started
    StartFailed,        // a verified installer could not be started (not reported to the user)
    VerificationFailed, // the file's SHA-256 did not match: removed, user told, nothing started
    NoInstaller,        // no installer file after the download: nothing started
    Busy,               // a download was already in progress: nothing new started
};

// Everything that reaches the user or the desktop, so tests can stand in for it.
struct WmfUi {
    // The offer box: error icon, Yes/No/Cancel, application title. Empty: a QMessageBox.
    std::function<OfferAnswer(const QString& text)> askOffer;
    // A box with an OK button and the given icon, application title. Empty: a QMessageBox.
    std::function<void(MessageKind kind, const QString& text)> message;
    // Opens a web page in the browser. Empty: QDesktopServices::openUrl.
    std::function<bool(const QUrl& url)> openUrl;
    // Starts a program without a shell and without waiting. Empty: QProcess::startDetached.
    // For the installer it is given the verified private copy, never the downloaded file.
    std::function<bool(const QString& program, const QString& workingDir)> startProgram;
};

inline constexpr const char* kInstallerFileName = "wmfdist.exe";
inline constexpr const char* kInstallerDisplayName = "Windows Media Format 9.0...";
inline constexpr const char* kNotConnectedText = "You are not connected to internet";

// The program folder's wmfdist.exe, or the per-user data folder's when the program folder cannot
// be written.
QString installerPath();

// The offer's text: messages 30007 to 30010, one per line.
QString offerText();

class WmfInstaller : public QObject {
    Q_OBJECT
public:
    explicit WmfInstaller(WmfSettings settings = readWmfSettings(), WmfUi ui = {},
                          QObject* parent = nullptr);

    // Shows the offer and carries out the answer: Yes -> message 30011, then InstallWMFRuntime;
    // No -> message 30011, then the download page; Cancel -> nothing. Returns the answer.
    OfferAnswer OfferWMFDownload();
    // Downloads the installer and starts it when it verifies. installFinished() tells the end.
    void InstallWMFRuntime();
    // Downloads `sURL` to `sDestination` with a progress dialog; reports "You are not connected
    // to internet" and failures to the user. Returns the running download (owned by this object,
    // deleted after its finished()), or nullptr when one is already running.
    FileDownloader* DownloadFile(const QString& sURL, const QString& sDestination,
                                 const QString& sDisplayName);
    // Opens the Windows Media download page.
    void OpenWMSite();

    // Copies the installer at `path` into a private per-user folder (mode 0700), hashing the bytes
    // as they are copied, and starts that copy when its SHA-256 matches the configured one; a file
    // that does not match is removed and the user is told. Whatever happens to `path` after the
    // copy, what starts is what was verified.
    InstallOutcome startVerifiedInstaller(const QString& path);

    const WmfSettings& settings() const { return m_settings; }
    FileDownloader* currentDownload() const { return m_download.data(); }

signals:
    void downloadFinished(sw::wmsupport::DownloadResult result);
    void installFinished(sw::wmsupport::InstallOutcome outcome);

private:
    void reportDownload(DownloadResult result, const QString& displayName,
                        const QString& errorText);

    WmfSettings m_settings;
    WmfUi m_ui;
    QPointer<FileDownloader> m_download;
};

// SHA-256 of a file as lower-case hex; empty when it cannot be read.
QString fileSha256(const QString& path);

} // namespace sw::wmsupport

Q_DECLARE_METATYPE(sw::wmsupport::InstallOutcome)

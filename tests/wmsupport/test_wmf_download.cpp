// Downloading the runtime installer from a local HTTP server: progress shown in the dialog, an
// installer with the configured SHA-256 started (from a private copy), one without refused, no
// connection reported, the size limit, and downloads that cannot even begin.
#include "HttpTestServer.h"

#include "common/ProgramPaths.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"
#include "wmsupport/WmfInstaller.h"
#include "wmsupport/WmfSettings.h"

#include <QCryptographicHash>
#include <QWidget>
#include <algorithm>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace sw::wmsupport;
using testutil::HttpTestServer;

namespace {

// An upper limit in milliseconds. Each wait ends as soon as its signal or condition arrives, so
// the full time passes only on failure.
constexpr int kWaitMs = 30000;
const QByteArray kInstallerPath = "/download/WMFDIST.EXE";

// Gives 64 lower-case hex digits, two for each of the 32 bytes of the hash.
QString sha256Hex(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Keeps the places a download passes through apart: programDir receives the installer, dataHome
// holds the user data folder with the private copy, and workDir is for files that belong to
// neither. Tests build a WmfInstaller with ui(), start it, wait for its signal and then compare
// the recorded messages and starts with what is on disk.
class WmfDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid());
        ASSERT_TRUE(workDir.isValid());
        ASSERT_TRUE(dataHome.isValid());
        qputenv("SW_PROGRAM_DIR", programDir.path().toUtf8());
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        marker = workDir.filePath("installer-ran");
        // A small shell script takes the installer's place. Running it creates the marker file,
        // which proves that the program really ran and was not merely handed to startProgram. The
        // quotes keep the path one word for the shell.
        script = "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n";
    }
    void TearDown() override
    {
        qunsetenv("SW_PROGRAM_DIR");
        qunsetenv("XDG_DATA_HOME");
    }

    // A failing ASSERT leaves only this helper, not the test that called it. Truncate matters when
    // an existing longer file is rewritten, as its old tail would otherwise remain.
    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }

    // The folder the verified copy is started from.
    QString privateDir() const
    {
        return QDir(sw::common::userDataDir()).filePath(QStringLiteral("installer"));
    }

    // The functions point into the fixture, which outlives the installers made in a test body.
    // Tests that need another start behaviour take this set and replace startProgram before
    // passing it on.
    WmfUi ui()
    {
        WmfUi u;
        u.askOffer = [](const QString&) { return OfferAnswer::Cancel; };
        u.message = [this](MessageKind k, const QString& text) { messages.append({k, text}); };
        u.openUrl = [](const QUrl&) { return true; };
        // The real detached start, recorded.
        u.startProgram = [this](const QString& program, const QString& dir) {
            started.append(program);
            // The result goes back to the installer, so a program that cannot be launched is
            // reported to it as such.
            return QProcess::startDetached(program, {}, dir);
        };
        return u;
    }

    QTemporaryDir programDir;
    QTemporaryDir workDir;
    QTemporaryDir dataHome;
    QString marker;
    QByteArray script;
    QList<std::pair<MessageKind, QString>> messages;
    QStringList started;
};

TEST_F(WmfDownloadTest, DownloadShowsProgressAndWritesTheFile)
{
    QByteArray body(300000, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(i * 7 + i / 251);
    // In pieces of 65536 bytes the body takes five: four full ones and a last one of 37856.
    HttpTestServer server(kInstallerPath, body, 65536, /*paced=*/true);
    ASSERT_TRUE(server.isListening());

    WmfInstaller installer(WmfSettings{}, ui());
    const QString dest = workDir.filePath("file.bin");
    // Returns while the download is still running, so the dialog can be examined before any data
    // has been handled.
    FileDownloader* download = installer.DownloadFile(QString::fromLatin1(server.url(kInstallerPath)),
                                                      dest, "Test File");
    ASSERT_NE(download, nullptr);
    QProgressDialog* dialog = download->progressDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Downloading Test File");
    EXPECT_TRUE(dialog->labelText().contains("Downloading Test File, Please wait...."));
    EXPECT_TRUE(dialog->isVisible());
    // A second download while one runs is refused.
    EXPECT_EQ(installer.DownloadFile("http://127.0.0.1:1/x", workDir.filePath("other"), "x"),
              nullptr);

    QList<int> values;
    int maximum = 0;
    // The dialog must already show the new amount when this slot runs, since its value is read
    // here. The slot uses local variables by reference, and the wait below keeps them alive until
    // the download ends.
    QObject::connect(download, &FileDownloader::progress, [&](qint64, qint64) {
        values.append(dialog->value());
        maximum = dialog->maximum();
        server.step(); // the next piece only once this one was seen
    });
    // Creating the spy this late misses nothing, as the event loop has not run since the download
    // began.
    QSignalSpy finished(&installer, &WmfInstaller::downloadFinished);
    ASSERT_TRUE(finished.wait(kWaitMs));
    EXPECT_EQ(finished.at(0).at(0).value<DownloadResult>(), DownloadResult::Completed);

    // The dialog counts in bytes, with the announced length as its maximum.
    EXPECT_EQ(maximum, body.size());
    ASSERT_GE(values.size(), 2);
    // A first value below the total shows that progress was seen on the way and not just at the
    // end.
    EXPECT_LT(values.first(), body.size());
    EXPECT_EQ(values.last(), body.size());
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
    QFile f(dest);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), body);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(WmfDownloadTest, InstallerWithMatchingChecksumIsStarted)
{
    HttpTestServer server(kInstallerPath, script);
    WmfSettings s;
    s.downloadUrl = QString::fromLatin1(server.url(kInstallerPath));
    s.installerSha256 = sha256Hex(script).toUpper(); // any letter case
    WmfInstaller installer(s, ui());
    // Connected before the start, so the outcome cannot slip past.
    QSignalSpy installed(&installer, &WmfInstaller::installFinished);
    installer.InstallWMFRuntime();
    ASSERT_TRUE(installed.wait(kWaitMs));
    EXPECT_EQ(installed.at(0).at(0).value<InstallOutcome>(), InstallOutcome::Started);
    // What starts is the verified private copy, never the downloaded file itself.
    const QString copy = QDir(privateDir()).filePath("wmfdist.exe");
    EXPECT_EQ(started, QStringList{copy});
    EXPECT_TRUE(QFileInfo(copy).isExecutable());
    // The downloaded file stays in the program folder after the start; the private copy is an
    // addition, not a move.
    EXPECT_TRUE(QFile::exists(programDir.filePath("wmfdist.exe")));
    // The script runs as a separate process, so the outcome Started can arrive before the marker
    // exists. That is why the marker is polled for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, kWaitMs));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(WmfDownloadTest, InstallerWithWrongChecksumIsRefusedAndRemoved)
{
    HttpTestServer server(kInstallerPath, script);
    WmfSettings s;
    s.downloadUrl = QString::fromLatin1(server.url(kInstallerPath));
    // A well-formed checksum of other bytes, so the refusal comes from the comparison and not from
    // an unusable setting.
    s.installerSha256 = sha256Hex("something else");
    WmfInstaller installer(s, ui());
    QSignalSpy installed(&installer, &WmfInstaller::installFinished);
    installer.InstallWMFRuntime();
    ASSERT_TRUE(installed.wait(kWaitMs));
    EXPECT_EQ(installed.at(0).at(0).value<InstallOutcome>(), InstallOutcome::VerificationFailed);
    EXPECT_TRUE(started.isEmpty());
    // The refused file must go, because a later failed download falls back on whatever installer
    // lies at this path.
    EXPECT_FALSE(QFile::exists(programDir.filePath("wmfdist.exe")));
    EXPECT_FALSE(QFile::exists(marker));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, MessageKind::Warning);
    // Only this word is required, so the rest of the message may change freely.
    EXPECT_TRUE(messages[0].second.contains("verification"));
}

TEST_F(WmfDownloadTest, RefusedConnectionIsReportedAsNotConnected)
{
    WmfSettings s;
    s.downloadUrl = QStringLiteral("http://127.0.0.1:%1/download/WMFDIST.EXE")
                        .arg(HttpTestServer::refusedPort());
    s.installerSha256 = sha256Hex(script);
    WmfInstaller installer(s, ui());
    QSignalSpy installed(&installer, &WmfInstaller::installFinished);
    installer.InstallWMFRuntime();
    ASSERT_TRUE(installed.wait(kWaitMs));
    // The program folder is empty in this test, so there is no earlier installer to fall back on
    // and the outcome is not a checksum failure.
    EXPECT_EQ(installed.at(0).at(0).value<InstallOutcome>(), InstallOutcome::NoInstaller);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, MessageKind::Plain);
    EXPECT_EQ(messages[0].second, "You are not connected to internet");
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(WmfDownloadTest, FailedDownloadKeepsAVerifiedEarlierInstaller)
{
    // An installer fetched earlier is still there; the new download finds nothing (404).
    const QString exe = programDir.filePath("wmfdist.exe");
    QFile earlier(exe);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write(script);
    // Closing writes the buffered bytes out, so the installer finds the complete file.
    earlier.close();
    HttpTestServer server(kInstallerPath, "unused");
    WmfSettings s;
    // The server offers its body under kInstallerPath only, so this request reaches a live server
    // but finds no file.
    s.downloadUrl = QString::fromLatin1(server.url("/elsewhere/WMFDIST.EXE"));
    s.installerSha256 = sha256Hex(script);
    WmfInstaller installer(s, ui());
    QSignalSpy installed(&installer, &WmfInstaller::installFinished);
    installer.InstallWMFRuntime();
    ASSERT_TRUE(installed.wait(kWaitMs));
    ASSERT_EQ(messages.size(), 1);
    // A server did answer, so this is a Critical message and not the Plain one about a missing
    // connection.
    EXPECT_EQ(messages[0].first, MessageKind::Critical);
    QFile kept(exe);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The failed download must leave the earlier file byte for byte as it was, or its checksum
    // would no longer match.
    EXPECT_EQ(kept.readAll(), script);
    // The user sees the download error and the earlier installer still starts, since it passes the
    // same checksum test.
    EXPECT_EQ(installed.at(0).at(0).value<InstallOutcome>(), InstallOutcome::Started);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, kWaitMs));
}

TEST_F(WmfDownloadTest, AddressesAndChecksumAreSettings)
{
    QTemporaryDir storeDir;
    sw::settings::CRegister reg(storeDir.filePath("store.ini"));
    // The store is new and empty, so every value read here is a built-in default.
    const WmfSettings defaults = readWmfSettings(reg);
    EXPECT_EQ(defaults.downloadUrl, kDefaultDownloadUrl);
    EXPECT_EQ(QUrl(defaults.downloadUrl).path(), "/download/WMFDIST.EXE");
    EXPECT_EQ(QUrl(defaults.pageUrl).path(), "/downloads/Browse.aspx");
    EXPECT_EQ(QUrl(defaults.pageUrl).query(), "displaylang=en&categoryid=4");
    // A SHA-256 written in hex has 64 digits.
    EXPECT_EQ(defaults.installerSha256.size(), 64);

    const QString section = QString::fromLatin1(sw::settings::kSettingsSection);
    ASSERT_TRUE(reg.REGSaveSetting(sw::settings::RegRoot::LocalMachine, section, "WMFDownloadUrl",
                                   "http://127.0.0.1:8080/download/WMFDIST.EXE"));
    // The reader has to find this key although it is stored entirely in lower case.
    ASSERT_TRUE(reg.REGSaveSetting(sw::settings::RegRoot::LocalMachine, section, "wmfpageurl",
                                   "http://127.0.0.1:8080/page"));
    ASSERT_TRUE(reg.REGSaveSetting(sw::settings::RegRoot::LocalMachine, section,
                                   "WMFInstallerSha256", sha256Hex(script)));
    const WmfSettings stored = readWmfSettings(reg);
    EXPECT_EQ(stored.downloadUrl, "http://127.0.0.1:8080/download/WMFDIST.EXE");
    EXPECT_EQ(stored.pageUrl, "http://127.0.0.1:8080/page");
    EXPECT_EQ(stored.installerSha256, sha256Hex(script));
}

TEST_F(WmfDownloadTest, ReadOnlyProgramFolderSavesTheInstallerInTheUserDataFolder)
{
    // Nobody can create files in /proc, not even root, so this works whatever user runs the tests.
    qputenv("SW_PROGRAM_DIR", "/proc");
    EXPECT_EQ(installerPath(), QDir(sw::common::userDataDir()).filePath("wmfdist.exe"));
    EXPECT_TRUE(installerPath().startsWith(dataHome.path()));
}

TEST_F(WmfDownloadTest, DownloadsPastSixtyFourMegabytesAreRefusedAndNothingIsKept)
{
    constexpr qint64 kMiB = 1024 * 1024;
    EXPECT_EQ(kMaxDownloadBytes, 64 * kMiB);
    // A downloader created on its own has the same limit, so the limit does not depend on
    // WmfInstaller setting it.
    EXPECT_EQ(FileDownloader().maximumSize(), 64 * kMiB);

    struct Case {
        const char* name;
        qint64 size;
        bool sendLength;
        DownloadResult expected;
    };
    // The limit is 67108864 bytes and is itself allowed, while 67108865 is refused. In the third
    // case no length is announced, so the excess can only be noticed by counting the bytes as they
    // arrive.
    const Case cases[] = {
        {"exactly 64 MB", 64 * kMiB, true, DownloadResult::Completed},
        {"one byte more, announced", 64 * kMiB + 1, true, DownloadResult::Failed},
        {"65 MB, not announced", 65 * kMiB, false, DownloadResult::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        // A new folder for each case, so whatever is listed afterwards was left by this download.
        QTemporaryDir target;
        ASSERT_TRUE(target.isValid());
        HttpTestServer server(kInstallerPath, QByteArray(c.size, 'M'), 1 << 20);
        server.setSendLength(c.sendLength);
        WmfInstaller installer(WmfSettings{}, ui());
        QSignalSpy finished(&installer, &WmfInstaller::downloadFinished);
        const QString dest = target.filePath("wmfdist.exe");
        ASSERT_NE(installer.DownloadFile(QString::fromLatin1(server.url(kInstallerPath)), dest,
                                         "Big File"),
                  nullptr);
        ASSERT_TRUE(finished.wait(kWaitMs));
        EXPECT_EQ(finished.at(0).at(0).value<DownloadResult>(), c.expected);
        // Hidden files are listed too, so a partial file under a dotted temporary name would also
        // be found.
        const QStringList left = QDir(target.path()).entryList(QDir::Files | QDir::Hidden);
        if (c.expected == DownloadResult::Completed) {
            EXPECT_EQ(left, QStringList{"wmfdist.exe"});
            EXPECT_EQ(QFileInfo(dest).size(), c.size);
            EXPECT_TRUE(messages.isEmpty());
        } else {
            EXPECT_TRUE(left.isEmpty()) << left.join(", ").toStdString(); // no partial file
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0].first, MessageKind::Critical);
            EXPECT_TRUE(messages[0].second.contains("larger than 64 MB"))
                << messages[0].second.toStdString();
        }
    }
}

TEST_F(WmfDownloadTest, DownloadThatCannotBeginStillReportsItsEnd)
{
    // Listeners connected right after the call (as the installer's own follow-up is) hear the end.
    struct Case {
        const char* name;
        QString url;
        QString destination;
    };
    HttpTestServer server(kInstallerPath, script);
    const QString goodUrl = QString::fromLatin1(server.url(kInstallerPath));
    // The first two addresses cannot be requested: one is no URL, the other has no scheme or host.
    // The last two have a good address but a destination where no file can be created.
    const Case cases[] = {
        {"not an address", "::not an address::", workDir.filePath("a.exe")},
        {"relative address", "download/WMFDIST.EXE", workDir.filePath("b.exe")},
        {"destination folder missing", goodUrl, workDir.filePath("missing/c.exe")},
        {"destination not writable", goodUrl, "/proc/sonwright-test/d.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        WmfInstaller installer(WmfSettings{}, ui());
        FileDownloader* download = installer.DownloadFile(c.url, c.destination, "Test File");
        // Even a download that is bound to fail returns its object; a null result means that
        // another one is still running.
        ASSERT_NE(download, nullptr);
        QSignalSpy ended(download, &FileDownloader::finished);
        QSignalSpy reported(&installer, &WmfInstaller::downloadFinished);
        // The failure must come through the event loop. Sent from inside DownloadFile, it would be
        // over before the spies exist and this wait would time out.
        ASSERT_TRUE(ended.wait(kWaitMs));
        EXPECT_EQ(ended.at(0).at(0).value<DownloadResult>(), DownloadResult::Failed);
        // There is no second wait, so the installer must have passed the end on by the time the
        // downloader's own signal has been handled.
        EXPECT_EQ(reported.size(), 1);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].first, MessageKind::Critical);
        EXPECT_FALSE(QFile::exists(c.destination));
    }
}

TEST_F(WmfDownloadTest, BadAddressStillStartsAVerifiedEarlierInstaller)
{
    const QString exe = programDir.filePath("wmfdist.exe");
    writeFile(exe, script);
    WmfSettings s;
    s.downloadUrl = QStringLiteral("::not an address::");
    s.installerSha256 = sha256Hex(script);
    WmfUi u = ui();
    // Records the start without launching anything; returning true makes the installer report
    // Started.
    u.startProgram = [this](const QString& program, const QString&) {
        started.append(program);
        return true;
    };
    WmfInstaller installer(s, u);
    QSignalSpy installed(&installer, &WmfInstaller::installFinished);
    installer.InstallWMFRuntime();
    ASSERT_TRUE(installed.wait(kWaitMs));
    EXPECT_EQ(installed.at(0).at(0).value<InstallOutcome>(), InstallOutcome::Started);
    ASSERT_EQ(started.size(), 1);
    // Compares the content of what was started, so the test does not depend on where the private
    // copy is kept.
    QFile run(started[0]);
    ASSERT_TRUE(run.open(QIODevice::ReadOnly));
    EXPECT_EQ(run.readAll(), script);
}

TEST_F(WmfDownloadTest, ReplacingTheInstallerAfterItsCheckCannotChangeWhatStarts)
{
    HttpTestServer server(kInstallerPath, script);
    WmfSettings s;
    s.downloadUrl = QString::fromLatin1(server.url(kInstallerPath));
    s.installerSha256 = sha256Hex(script);
    const QByteArray other = "#!/bin/sh\necho not the verified installer\n";
    const QString exe = programDir.filePath("wmfdist.exe");
    QByteArray whatWouldRun;
    QString startedFrom;
    WmfUi u = ui();
    // Called by the installer once the checksum has been accepted, which makes it the last moment
    // at which the file can be exchanged.
    u.startProgram = [&](const QString& program, const QString&) {
        // The file is swapped between its check and its start: rewritten in place, and
        // replaced by another file under the same name.
        writeFile(exe, other);
        const QString replacement = workDir.filePath("replacement");
        writeFile(replacement, other);
        // QFile::rename does not overwrite an existing file, so the old one has to be removed
        // first.
        QFile::remove(exe);
        EXPECT_TRUE(QFile::rename(replacement, exe));
        startedFrom = program;
        // Read after both exchanges, so these are the bytes that would be executed. If the file
        // cannot be opened, whatWouldRun stays empty and the comparison with the script fails.
        QFile f(program);
        if (f.open(QIODevice::ReadOnly))
            whatWouldRun = f.readAll();
        return true;
    };
    WmfInstaller installer(s, u);
    QSignalSpy installed(&installer, &WmfInstaller::installFinished);
    installer.InstallWMFRuntime();
    ASSERT_TRUE(installed.wait(kWaitMs));
    EXPECT_EQ(installed.at(0).at(0).value<InstallOutcome>(), InstallOutcome::Started);
    EXPECT_EQ(whatWouldRun, script);
    // Canonical paths have symbolic links resolved, so a link back to the downloaded file would be
    // caught.
    EXPECT_NE(QFileInfo(startedFrom).canonicalFilePath(), QFileInfo(exe).canonicalFilePath());
    // The copy's folder is the user's alone.
    const QFileInfo dir(QFileInfo(startedFrom).absolutePath());
    // In Qt's permission flags the last two hex digits belong to the group and to others. A folder
    // open to its owner alone gives 0x7700 and leaves 0 here, while one that others may read and
    // enter gives 0x7755 and leaves 0x55.
    EXPECT_EQ(dir.permissions().toInt() & 0x0077, 0) << std::hex << dir.permissions().toInt();
    EXPECT_TRUE(dir.isDir());
    // permissions() and isDir() describe the target of a link, so a link in the folder's place has
    // to be ruled out separately.
    EXPECT_FALSE(dir.isSymLink());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(WmfDownloadTest, ProgressDialogBelongsToTheWindow)
{
    // The server waits for step() between pieces of 16 bytes, and this test never calls it, so the
    // download is still unfinished while its dialog is examined.
    HttpTestServer server(kInstallerPath, script, 16, /*paced=*/true);
    QWidget window;
    auto* installer = new WmfInstaller(WmfSettings{}, ui(), &window);
    FileDownloader* download = installer->DownloadFile(
        QString::fromLatin1(server.url(kInstallerPath)), workDir.filePath("x.exe"), "x");
    ASSERT_NE(download, nullptr);
    ASSERT_NE(download->progressDialog(), nullptr);
    EXPECT_EQ(download->progressDialog()->parentWidget(), &window);
    // A widget with a parent is normally drawn inside it. The dialog must have the parent and
    // still be a window of its own.
    EXPECT_TRUE(download->progressDialog()->isWindow());
}

} // namespace

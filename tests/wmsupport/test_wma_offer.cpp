// The Windows Media offer: its text, its three answers, and how probing makes it (once per
// undecodable Windows Media file of a batch, never for other files).
#include "HttpTestServer.h"

#include "common/TestUtil.h"
#include "engine/bass.h"
#include "engine/EngineWrappers.h"
#include "filelist/MediaProbe.h"
#include "lang/CaptionLookup.h"
#include "wmsupport/WmaProbeHooks.h"
#include "wmsupport/WmfInstaller.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sw::wmsupport;

namespace {

// Plays the user and the desktop for a WmfInstaller. The functions returned by ui() give scripted
// answers and write down every offer, message, opened page and started program for the test to
// compare. They hold a pointer to this object, so it has to stay in place and outlive the
// installer that uses them.
struct Recorder {
    QList<OfferAnswer> answers; // consumed in turn; Cancel when empty
    QStringList offers;
    QList<std::pair<MessageKind, QString>> messages;
    QList<QUrl> opened;
    QStringList started;

    WmfUi ui()
    {
        WmfUi u;
        u.askOffer = [this](const QString& text) {
            offers.append(text);
            // Answers are used up from the front. With {Yes}, the first offer gets Yes and a
            // second one gets Cancel, so an unplanned offer starts nothing.
            return answers.isEmpty() ? OfferAnswer::Cancel : answers.takeFirst();
        };
        u.message = [this](MessageKind k, const QString& text) { messages.append({k, text}); };
        u.openUrl = [this](const QUrl& url) {
            opened.append(url);
            // True tells the installer that the page was opened, so the success path is followed
            // without a browser.
            return true;
        };
        u.startProgram = [this](const QString& program, const QString&) {
            started.append(program);
            return true;
        };
        return u;
    }
};

class WmaOfferTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite; the tests share the initialised engine.
    static void SetUpTestSuite() { sw::engine::InitEngineForProbing(); }

    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid());
        qputenv("SW_PROGRAM_DIR", programDir.path().toUtf8());
        // Nothing listens on this port, so a Yes fails quickly and on the local machine instead of
        // fetching a real installer.
        settings.downloadUrl = QStringLiteral("http://127.0.0.1:%1/download/WMFDIST.EXE")
                                   .arg(testutil::HttpTestServer::refusedPort());
        settings.pageUrl = QStringLiteral("http://127.0.0.1/downloads/Browse.aspx?"
                                          "displaylang=en&categoryid=4");
    }
    void TearDown() override
    {
        // The hooks were given an installer that is local to the test body and is already
        // destroyed here. Clearing them keeps later probing from reaching it.
        clearWmaProbeHooks();
        // Drops the language folder a test may have set; that temporary folder is deleted by now.
        sw::lang::setLanguageDir(QString());
        qunsetenv("SW_PROGRAM_DIR");
    }

    // Returns the full path of the new file. The bytes are on disk once f is closed by its
    // destructor. EXPECT is used because ASSERT returns without a value and so cannot stand in a
    // function that returns one.
    QString makeFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = programDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir programDir;
    WmfSettings settings;
    Recorder rec;
};

const QString kRestart = QStringLiteral("You have to restart Sonwright after installing");

TEST_F(WmaOfferTest, OfferTextIsTheFourMessagesOnePerLine)
{
    const QStringList lines = offerText().split('\n');
    // Four parts mean three line breaks and none at the end; a trailing break would add a fifth,
    // empty part.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Your System does not support Windows Media Audio Encoding. To Support "
                        "it, you have to do one of the following");
    EXPECT_EQ(lines[1], "Click Yes to download and install Windows Media Format (~3.9 MB).");
    EXPECT_EQ(lines[2], "Click No to open Microsoft Media Player web site to download and "
                        "install Media Player Version 9.0 or later.");
    EXPECT_EQ(lines[3], "Click Cancel to manaully install it by yourself.");
}

TEST_F(WmaOfferTest, OfferTextComesFromTheLanguageFile)
{
    QTemporaryDir langDir;
    QFile lang(langDir.filePath("Test.ini"));
    ASSERT_TRUE(lang.open(QIODevice::WriteOnly));
    // Only the first and fourth lines of the offer are translated. The second has no entry and
    // must keep its built-in English text, and the 30011 entry must not add a line.
    lang.write("[Sonwright]\n30007=Erste Zeile\n30010=Vierte Zeile\n30011=Neu starten\n");
    lang.close();
    sw::lang::setLanguageDir(langDir.path());
    sw::lang::setLanguageFile("Test.ini");
    const QStringList lines = offerText().split('\n');
    // Restored before the assertions, because a failing ASSERT leaves the test at once and would
    // pass the test language on to later tests.
    sw::lang::setLanguageFile("English.ini");
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "Erste Zeile");
    EXPECT_TRUE(lines[1].startsWith("Click Yes"));
    EXPECT_EQ(lines[3], "Vierte Zeile");
}

TEST_F(WmaOfferTest, EachAnswerDoesItsOwnThing)
{
    struct Case {
        OfferAnswer answer;
        bool restartNote;
        bool pageOpened;
        bool downloadTried;
    };
    // Yes gives the restart note and a download, No gives the restart note and the web page, and
    // Cancel does nothing.
    const Case cases[] = {
        {OfferAnswer::Yes, true, false, true},
        {OfferAnswer::No, true, true, false},
        {OfferAnswer::Cancel, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        Recorder r;
        r.answers = {c.answer};
        WmfInstaller installer(settings, r.ui());
        // Connected before the offer, so a signal sent during the call is counted too.
        QSignalSpy installed(&installer, &WmfInstaller::installFinished);
        EXPECT_EQ(installer.OfferWMFDownload(), c.answer);
        EXPECT_EQ(r.offers.size(), 1);
        if (c.downloadTried) {
            // The download goes on after OfferWMFDownload has returned, and its outcome arrives
            // through the event loop that wait() runs.
            ASSERT_TRUE(installed.wait(20000));
        }
        EXPECT_EQ(installed.size(), c.downloadTried ? 1 : 0);

        QList<std::pair<MessageKind, QString>> expected;
        if (c.restartNote)
            expected.append({MessageKind::Information, kRestart});
        if (c.downloadTried) // nothing listens at the download address
            expected.append({MessageKind::Plain, QStringLiteral("You are not connected to internet")});
        // The lists are compared in order: for Yes, the restart note comes first and the
        // connection message second; for No, the note stands alone.
        EXPECT_EQ(r.messages, expected);
        EXPECT_EQ(r.opened, c.pageOpened ? QList<QUrl>{QUrl(settings.pageUrl)} : QList<QUrl>{});
        // Even after Yes nothing may start, since the download failed and the program folder holds
        // no earlier installer.
        EXPECT_TRUE(r.started.isEmpty());
    }
}

TEST_F(WmaOfferTest, ProbingOffersOncePerUndecodableWindowsMediaFile)
{
    const QByteArray junk(4096, '\x5a');
    // The length 10 is needed because the literal contains zero bytes; without it the array would
    // stop after the first four. The last byte gives a tag size of 16, so the file opens like a
    // real MP3 with an ID3 tag and then turns to junk.
    QByteArray damagedMp3 = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x10", 10) + junk;
    // Three of the five names have a Windows Media extension, one of them in capitals and with a
    // space in the name, so matching must ignore letter case.
    const QStringList batch{
        makeFile("broken.wma", junk),
        makeFile("broken.asf", junk),
        makeFile("damaged.mp3", damagedMp3),
        makeFile("Broken Video.WMV", junk),
        makeFile("notes.xyz", junk),
    };

    WmfInstaller installer(settings, rec.ui());
    installWmaProbeHooks(installer, [](DWORD, DWORD, DWORD, DWORD, const char*) -> HWMENCODE {
        return 0; // WMA encoding unavailable
    });
    for (const QString& path : batch)
        EXPECT_EQ(sw::filelist::GetFileDuration(path, "Error"), "Error") << path.toStdString();
    EXPECT_EQ(rec.offers.size(), 3); // .wma, .asf, .WMV; never the .mp3 or the .xyz
    EXPECT_TRUE(rec.messages.isEmpty()); // every answer was Cancel
}

TEST_F(WmaOfferTest, NoOfferWhenWmaEncodingWorks)
{
    const QString wma = makeFile("broken.wma", QByteArray(4096, '\x11'));
    WmfInstaller installer(settings, rec.ui());
    installWmaProbeHooks(installer); // the engine's real encoder
    EXPECT_EQ(sw::filelist::GetFileDuration(wma, "Error"), "Error");
    EXPECT_TRUE(rec.offers.isEmpty());
    // The probe file proves that the encoder check really ran. Without this line the test would
    // also pass if the hook had never been called.
    EXPECT_TRUE(QFile::exists(programDir.filePath("CheckWMASupport.wma")));
}

TEST_F(WmaOfferTest, DecodableWindowsMediaFileBringsNoOffer)
{
    const QString asf = QDir(testutil::realAudioDir()).filePath("strawberry.asf");
    // The sample is optional test data, so its absence skips the test instead of failing it.
    if (!QFile::exists(asf))
        GTEST_SKIP() << "no real ASF file";
    WmfInstaller installer(settings, rec.ui());
    // The encoder is refused here, so only the successful decoding can be what holds the offer
    // back.
    installWmaProbeHooks(installer, [](DWORD, DWORD, DWORD, DWORD, const char*) -> HWMENCODE {
        return 0;
    });
    EXPECT_NE(sw::filelist::GetFileDuration(asf, "Error"), "Error");
    EXPECT_TRUE(rec.offers.isEmpty());
}

} // namespace

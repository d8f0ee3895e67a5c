// Texts the converters produce: status percentages, engine error texts, error-log lines.
#include "convert/BassErrorText.h"
#include "convert/ConverterApi.h"
#include "convert/ErrorLog.h"
#include "common/ProgramPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Pins the exact texts a user or a log reader sees: progress percentages, the wording for engine
// error codes and the error-log line. It also checks where the log and other fixed-name files go,
// and that a planted file is not written to. Percentages follow the process-wide default locale,
// which this guard sets for one test and returns to the C locale at its end. The path tests steer
// the code through environment variables, also process-wide, and tidy those up themselves.
class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& l) { QLocale::setDefault(l); }
    ~DefaultLocale() { QLocale::setDefault(QLocale::c()); }
};

} // namespace

TEST(FormatPercent, SevenSignificantDigits)
{
    DefaultLocale c(QLocale::c());
    struct Case {
        float value;
        const char* text;
    };
    const Case cases[] = {{100.0f * 1000 / 3000, "33.33333"}, {50.0f, "50"}, {12.345678f, "12.34568"},
                          {37.5f, "37.5"},                    {100.0f, "100"}, {0.0f, "0"},
                          {99.99999f, "99.99999"},            {1.25f, "1.25"}};
    for (const auto& cs : cases)
        EXPECT_EQ(sw::convert::formatPercent(cs.value), cs.text) << cs.text;
}

TEST(FormatPercent, DecimalComma)
{
    // formatPercent takes no locale and reads the default one, so the guard needs a name: an
    // unnamed temporary would be gone before the first check.
    DefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(sw::convert::formatPercent(100.0f / 3.0f), "33,33333");
    EXPECT_EQ(sw::convert::formatPercent(50.0f), "50");
}

TEST(BassErrorText, FullTable)
{
    const std::pair<int, const char*> table[] = {
        {0, "All is OK"},
        {1, "Memory Error"},
        {2, "Can't Open the File"},
        {3, "Can't Find a Free Sound Driver"},
        {4, "The Sample Buffer Was Lost - Please Report This!"},
        {5, "Invalid Handle"},
        {6, "Unsupported Format"},
        {7, "Invalid Playback Position"},
        {8, "BASS_Init Has Not Been Successfully Called"},
        {9, "BASS_Start Has Not Been Successfully Called"},
        {14, "Already Initialized"},
        {18, "Can't Get a Free Channel"},
        {19, "An Illegal Type Was Specified"},
        {20, "An Illegal Parameter Was Specified"},
        {21, "No 3D Support"},
        {22, "No EAX Support"},
        {23, "Illegal Device Number"},
        {24, "Not Playing"},
        {25, "Illegal Sample Rate"},
        {27, "The Stream is Not a File Stream (WAV/MP3)"},
        {29, "No Hardware Voices Available"},
        {31, "The MOD music has no sequence data"},
        {32, "No Internet connection could be opened"},
        {33, "Couldn't create the file"},
        {34, "Effects are not enabled"},
        {37, "The requested data is not available"},
        {38, "The channel is a 'decoding channel'"},
        {-1, "Some Other Mystery Error"},
    };
    for (const auto& [code, text] : table)
        EXPECT_EQ(sw::convert::GetBassErrorText(code), QString(text)) << code;
    // Codes in the gaps of the table, beyond its end and just below -1 give an empty text, not the
    // "mystery" wording, which belongs to -1 alone.
    for (const int code : {10, 11, 12, 13, 15, 16, 17, 26, 28, 30, 35, 36, 39, 40, 44, 45, 2001, -2})
        EXPECT_TRUE(sw::convert::GetBassErrorText(code).isEmpty()) << code;
}

TEST(ErrorLog, LineFormat)
{
    const QDateTime when(QDate(2024, 3, 7), QTime(14, 5, 9));
    const QLocale c = QLocale::c();
    // Built with the same locale call rather than written out, because the short date form comes
    // from Qt's locale data. The time is fixed as two-digit hours, minutes and seconds.
    const QString date = c.toString(when.date(), QLocale::ShortFormat);
    EXPECT_EQ(sw::convert::errorLogLine(when, c, 2, "/music/a b.flac"),
              "14:05:09 " + date + " Can't Open the File 2 occured when Ravix tried to play/convert: /music/a b.flac\r\n");
    // A code without a text leaves two blanks before the code.
    EXPECT_EQ(sw::convert::errorLogLine(when, c, 2001, "x"),
              "14:05:09 " + date + "  2001 occured when Ravix tried to play/convert: x\r\n");
    const QTime morning(7, 0, 0);
    // A one-digit hour keeps its leading zero.
    EXPECT_TRUE(sw::convert::errorLogLine(QDateTime(when.date(), morning), c, 0, "x").startsWith("07:00:00 "));
}

TEST(ErrorLog, PathSitsBesideTheProgramFolder)
{
    qputenv("SW_PROGRAM_DIR", "/opt/Some Dir");
    EXPECT_EQ(sw::convert::errorLogPath(), "/opt/Some Dir Errors.log");
    qputenv("SW_PROGRAM_DIR", "/opt/trailing/");
    // The trailing slash must go before the suffix is added; otherwise the log would land inside
    // the folder under a name starting with a blank.
    EXPECT_EQ(sw::convert::errorLogPath(), "/opt/trailing Errors.log");
    qunsetenv("SW_PROGRAM_DIR");
}

// The program folder may sit in a folder everyone can write to (a build in /tmp): a link or
// someone else's file planted under the log's or the WMA check file's fixed name is never
// written through; the per-user data folder takes the file instead.
TEST(ErrorLog, NeverWritesThroughAPlantedName)
{
    QTemporaryDir dir;
    const QString shared = dir.filePath(QStringLiteral("shared"));
    const QString data = dir.filePath(QStringLiteral("data"));
    // Makes both levels at once. The outer folder then gets mode 01777, writable by everyone with
    // the sticky bit, like /tmp; the log's name lies in that outer folder.
    QDir().mkpath(shared + QStringLiteral("/prog"));
    ::chmod(QFile::encodeName(shared).constData(), 01777);
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("SW_PROGRAM_DIR", (shared + QStringLiteral("/prog")).toUtf8());
    qputenv("XDG_DATA_HOME", data.toUtf8());
    const QString logName = shared + QStringLiteral("/prog Errors.log");
    const QString fallback = data + QStringLiteral("/Sonwright/Errors.log");

    enum class Plant { Link, OthersFile };
    for (Plant plant : {Plant::Link, Plant::OthersFile}) {
        // Clears the previous round. Removing a link deletes the link itself, so its target stays.
        QFile::remove(logName);
        QFile::remove(fallback);
        const QString target = dir.filePath(QStringLiteral("precious.txt"));
        {
            // The inner block closes the file, which flushes the text to disk before it is linked
            // or copied.
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("keep me\n");
        }
        if (plant == Plant::Link) {
            ASSERT_TRUE(QFile::link(target, logName));
        } else {
            const passwd* nobody = ::getpwnam("nobody");
            // Skipping costs nothing else: this is the last round, and the checks after the loop
            // still run.
            if (::geteuid() != 0 || nobody == nullptr)
                continue; // only root can give a file away
            ASSERT_TRUE(QFile::copy(target, logName));
            ASSERT_EQ(::chown(QFile::encodeName(logName).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        QString writtenTo;
        // Being diverted is not a failure: the call returns true and reports the file it really
        // used.
        ASSERT_TRUE(sw::convert::appendErrorLog(5, QStringLiteral("/music/a.flac"), {}, &writtenTo));
        EXPECT_EQ(writtenTo, fallback);
        // Reads the file that a careless append would have changed: the link's target, or the
        // other user's file itself. An appended line would show after "keep me".
        QFile t(plant == Plant::Link ? target : logName);
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        EXPECT_EQ(t.readAll(), QByteArray("keep me\n"));
    }

    // Files with fixed names (the WMA check file) are kept out of a program folder others can
    // write to; a folder of the user's own is still used.
    ::chmod(QFile::encodeName(shared + QStringLiteral("/prog")).constData(), 0777);
    // Here the mode of the program folder itself counts. At 0777 others could plant files in it,
    // so the user data folder is used.
    EXPECT_EQ(sw::common::ownFilesDir(), data + QStringLiteral("/Sonwright"));
    ::chmod(QFile::encodeName(shared + QStringLiteral("/prog")).constData(), 0755);
    // Back at 0755 the program folder is used again, although its parent is still open to
    // everyone. The answer follows the current mode and isn't remembered from the call before.
    EXPECT_EQ(sw::common::ownFilesDir(), shared + QStringLiteral("/prog"));
    qunsetenv("SW_PROGRAM_DIR");
    qputenv("XDG_DATA_HOME", savedData);
}

// The caption lookup: what a language file yields for an id, and what bad files yield.
#include "lang/CaptionLookup.h"
#include "lang/MessageTable.h"
#include "lang/RawLookup.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

using sw::lang::detail::lookupText;

// The language folder and file name are process-wide settings, so each test points them at its own
// temporary folder and they are reset afterwards. A test may change either one without restoring
// it.
class CaptionLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the framework skip the test body, so no test runs against an
        // invalid folder.
        ASSERT_TRUE(dir.isValid());
        sw::lang::setLanguageDir(dir.path());
        sw::lang::setLanguageFile(QStringLiteral("Test.ini"));
    }
    void TearDown() override
    {
        sw::lang::setLanguageDir(QString());
        sw::lang::setLanguageFile(QStringLiteral("English.ini"));
    }
    // Replaces the whole file. The QFile closes when the function returns, so the bytes are on
    // disk before the caller's next lookup. The assertions leave only this helper, not the calling
    // test, though the test is still marked as failed.
    void writeFile(const QByteArray& bytes, const QString& name = QStringLiteral("Test.ini"))
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QTemporaryDir dir;
};

// One row of the table below: the file's bytes, the id and default passed to the lookup, and the
// text it must return. The first member is printed when the row fails.
struct LookupCase {
    const char* what;
    QByteArray file;
    QString id;
    QString defaultText;
    QString expected;
};

TEST_F(CaptionLookup, FileContentsGiveTheDocumentedTexts)
{
    const QString long600(600, u'x');
    // 500 characters in all: 498 letters, a blank, then z. Cut to 499 it ends in the blank, and
    // the expected text keeps that blank, which pins the order of steps: trimming comes before the
    // cut and is not repeated after it.
    const QString withBlank = QString(498, u'y') + QStringLiteral(" z");
    const std::vector<LookupCase> cases = {
        {"id missing from the file", "[Sonwright]\n10004=Add\n", "10021", "Stop", "Stop"},
        {"empty value is an empty text", "[Sonwright]\n10021=\n", "10021", "Stop", ""},
        {"blanks around the value", "[Sonwright]\n10021=   Halt \t \n", "10021", "Stop", "Halt"},
        {"blanks around the key", "[Sonwright]\n  10021  =Halt\n", "10021", "Stop", "Halt"},
        {"leading blanks of the default", "[Sonwright]\n", "10024",
         "  - Add Audio or Video Files/Folders", "- Add Audio or Video Files/Folders"},
        {"600 characters cut to 499", "[Sonwright]\n10049=" + long600.toUtf8() + "\n", "10049",
         "d", QString(499, u'x')},
        {"cut keeps a blank at the cut", "[Sonwright]\n10049=" + withBlank.toUtf8() + "\n",
         "10049", "d", QString(498, u'y') + u' '},
        {"default longer than 499 is cut too", "", "10049", long600, QString(499, u'x')},
        {"section name without regard to case", "[SONWRIGHT]\n10021=Halt\n", "10021", "Stop",
         "Halt"},
        {"other sections are not read", "[Other]\n10021=No\n[Sonwright]\n10004=Add\n", "10021",
         "Stop", "Stop"},
        {"quotes around the whole value", "[Sonwright]\n10021=\"Halt\"\n", "10021", "Stop",
         "Halt"},
        {"single quotes too", "[Sonwright]\n10021='Halt'\n", "10021", "Stop", "Halt"},
        {"quotes inside stay", "[Sonwright]\n10021=Say \"Hi\"\n", "10021", "Stop",
         "Say \"Hi\""},
        {"CRLF line ends", "[Sonwright]\r\n10021=Halt\r\n10004=Add\r\n", "10021", "Stop",
         "Halt"},
        {"comment line is not a key", "[Sonwright]\n;10021=Halt\n", "10021", "Stop", "Stop"},
        {"first of two equal keys", "[Sonwright]\n10021=One\n10021=Two\n", "10021", "Stop",
         "One"},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF[Sonwright]\n10021=Halt\n", "10021", "Stop",
         "Halt"},
        {"UTF-8 text", "[Sonwright]\n10021=Arr\xC3\xAAter\n", "10021", "Stop",
         QString::fromUtf8("Arr\xC3\xAAter")},
        {"Windows-1252 when not UTF-8", "[Sonwright]\n10021=Arr\xEAt \x80 \x93x\x94\n", "10021",
         "Stop", QString::fromUtf8("Arr\xC3\xAAt \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D")},
        {"&& escapes kept", "[Sonwright]\n10014=Save && Close\n", "10014", "x", "Save && Close"},
        {"equals sign inside the value", "[Sonwright]\n10021=a=b\n", "10021", "Stop", "a=b"},
    };
    // Every row rewrites the same Test.ini, so the loop also depends on the lookup noticing each
    // change; a stale cache would return the previous row's text.
    for (const LookupCase& c : cases) {
        writeFile(c.file);
        EXPECT_EQ(lookupText(c.id, c.defaultText), c.expected) << c.what;
    }
}

TEST_F(CaptionLookup, SixDigitIdsAreTheirOwnKeys)
{
    // 10016 and 100016 differ only by an inserted zero, as do 10024 and 100024. Different texts
    // for each show that neither key is taken for the other.
    writeFile("[Sonwright]\n10016=P5\n100016=R6\n10024=L5\n100024=T6\n");
    EXPECT_EQ(lookupText("10016", "Pause"), "P5");
    EXPECT_EQ(lookupText("100016", "Resume"), "R6");
    EXPECT_EQ(lookupText("10024", "x"), "L5");
    EXPECT_EQ(lookupText("100024", "Sonwright"), "T6");

    // With the six-digit keys gone, their own defaults must come back, not the texts of the
    // five-digit ids that are still present.
    writeFile("[Sonwright]\n10016=P5\n10024=L5\n");
    EXPECT_EQ(lookupText("100016", "Resume"), "Resume");
    EXPECT_EQ(lookupText("100024", "Sonwright"), "Sonwright");
}

TEST_F(CaptionLookup, MissingFileFolderOrUnsafeNameGivesDefaults)
{
    sw::lang::setLanguageFile(QStringLiteral("Nowhere.ini"));
    EXPECT_EQ(lookupText("10021", "Stop"), "Stop");

    // The file is written to the temporary folder's root before the language folder moves down to
    // Lang, so ../Outside.ini does lead to a readable file with this id. Getting the default
    // therefore shows that the name was refused, not that the file was absent.
    writeFile("[Sonwright]\n10021=Secret\n", QStringLiteral("Outside.ini"));
    sw::lang::setLanguageDir(dir.filePath(QStringLiteral("Lang")));
    QDir().mkpath(dir.filePath(QStringLiteral("Lang")));
    sw::lang::setLanguageFile(QStringLiteral("../Outside.ini"));
    EXPECT_EQ(lookupText("10021", "Stop"), "Stop");

    // Here the name is acceptable but its folder does not exist, which must give the default as
    // well.
    sw::lang::setLanguageDir(dir.filePath(QStringLiteral("NoSuchFolder")));
    sw::lang::setLanguageFile(QStringLiteral("Test.ini"));
    EXPECT_EQ(lookupText("10004", "Add Audio File..."), "Add Audio File...");
}

TEST_F(CaptionLookup, FileNameMatchesWithoutRegardToCase)
{
    // The extension differs in case from the name requested next. On a case-sensitive file system,
    // opening the requested name directly would fail, so the lookup has to find the match itself.
    writeFile("[Sonwright]\n10021=Stopp\n", QStringLiteral("Deutsch.INI"));
    sw::lang::setLanguageFile(QStringLiteral("Deutsch.ini"));
    EXPECT_EQ(lookupText("10021", "Stop"), "Stopp");
}

TEST_F(CaptionLookup, ChangedFileIsSeenAtTheNextCall)
{
    writeFile("[Sonwright]\n10021=AAAA\n");
    EXPECT_EQ(lookupText("10021", "Stop"), "AAAA");
    // Both versions have equal length and may share a timestamp, so a cache that compares only
    // size and a coarse modification time would still answer AAAA.
    writeFile("[Sonwright]\n10021=BBBB\n"); // same size, at once
    EXPECT_EQ(lookupText("10021", "Stop"), "BBBB");
    QFile::remove(dir.filePath("Test.ini"));
    EXPECT_EQ(lookupText("10021", "Stop"), "Stop");
}

// A caption pass parses the file once: every caption of the pass comes from the version it read
// first, while other threads and later lookups see the file as it is.
TEST_F(CaptionLookup, APassReadsOneVersionOfTheFileAndOnlyOnItsOwnThread)
{
    writeFile("[Sonwright]\n10021=AAAA\n10016=Pause-A\n");
    QString otherThread;
    {
        const sw::lang::CaptionPassScope pass;
        EXPECT_EQ(lookupText("10021", "Stop"), "AAAA");
        writeFile("[Sonwright]\n10021=BBBB\n10016=Pause-B\n");
        // Pause-A proves that the pass kept the whole parsed file, not just the captions already
        // asked for: this id is first looked up after the rewrite.
        EXPECT_EQ(lookupText("10016", "Pause"), "Pause-A");
        {
            // A nested scope joins the outer pass. Neither opening it nor closing it may trigger a
            // new read, which is why the same lookup is repeated after it ends.
            const sw::lang::CaptionPassScope nested;
            EXPECT_EQ(lookupText("10021", "Stop"), "AAAA");
        }
        EXPECT_EQ(lookupText("10021", "Stop"), "AAAA");
        // The new thread has no pass of its own and so reads the current file. Joining at once
        // means otherThread is written before it is compared below and the file is not rewritten
        // during the read.
        std::thread([&] { otherThread = lookupText("10021", "Stop"); }).join();
        // Switching files inside a pass reads the new file.
        writeFile("[Sonwright]\n10021=CCCC\n", QStringLiteral("Other.ini"));
        sw::lang::setLanguageFile(QStringLiteral("Other.ini"));
        EXPECT_EQ(lookupText("10021", "Stop"), "CCCC");
        // Switched back inside the pass so that the last lookup, made after the scope ends, reads
        // Test.ini again and finds BBBB.
        sw::lang::setLanguageFile(QStringLiteral("Test.ini"));
    }
    EXPECT_EQ(otherThread, "BBBB");
    EXPECT_EQ(lookupText("10021", "Stop"), "BBBB");
}

TEST_F(CaptionLookup, LanguageFileCanBeSwitched)
{
    writeFile("[Sonwright]\n10021=Stopp\n", QStringLiteral("A.ini"));
    writeFile("[Sonwright]\n10021=Arrêter\n", QStringLiteral("B.ini"));
    sw::lang::setLanguageFile(QStringLiteral("A.ini"));
    // caption takes only an id, so the switch has to take effect without any default supplied by
    // the caller.
    EXPECT_EQ(sw::lang::caption(10021), "Stopp");
    sw::lang::setLanguageFile(QStringLiteral("B.ini"));
    EXPECT_EQ(sw::lang::caption(10021), QString::fromUtf8("Arrêter"));
    EXPECT_EQ(sw::lang::languageFile(), "B.ini");
}

// A text the chosen language file lacks is the table's English one, for every message; so is every
// text when the file itself is missing.
TEST_F(CaptionLookup, CaptionFallsBackToTheTablesEnglishText)
{
    writeFile("[Sonwright]\n10021=Halt\n");
    for (const auto& m : sw::lang::messageTable()) {
        // Defaults in the table may carry outer blanks, which the lookup strips, so the expected
        // text is trimmed too.
        const QString english = QString::fromUtf8(m.defaultText).trimmed();
        EXPECT_EQ(sw::lang::caption(m.id), m.id == 10021 ? QStringLiteral("Halt") : english) << m.id;
    }
    sw::lang::setLanguageFile(QStringLiteral("Missing.ini"));
    for (const auto& m : sw::lang::messageTable())
        EXPECT_EQ(sw::lang::caption(m.id), QString::fromUtf8(m.defaultText).trimmed()) << m.id;
}

TEST_F(CaptionLookup, MalformedFilesGiveDefaults)
{
    // The rows cover damage to headers, keys and line structure; a key ahead of the first header
    // belongs to no section and is ignored. The NUL row passes an explicit length because a plain
    // C string would end at its first zero byte.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"every line malformed",
         "Sonwright]\n10021 Stop-not\n=Halt\n10021\n;[Sonwright]\n  \n\t\n[\n]\n"},
        {"value before any section", "10021=Halt\n[Sonwright]\n"},
        {"truncated in the header", "[Sonw"},
        {"truncated in the key", "[Sonwright]\n100"},
        {"NUL bytes", QByteArray("[Sonwright]\n\0\0\0100\0021=Halt\n", 25)},
        {"empty file", ""},
        {"only line breaks", QByteArray(10000, '\n')},
        {"no line breaks at all", QByteArray(200000, '[')},
    };
    for (const auto& [what, bytes] : cases) {
        writeFile(bytes);
        EXPECT_EQ(lookupText("10021", "Stop"), "Stop") << what;
    }
}

TEST_F(CaptionLookup, TruncatedFileKeepsWhatWasWhole)
{
    // The last line has no line break, yet it counts as an entry: its value is whatever was
    // written, here Ha, and not the default.
    writeFile("[Sonwright]\n10004=Add\n10021=Ha");
    EXPECT_EQ(lookupText("10004", "x"), "Add");
    EXPECT_EQ(lookupText("10021", "Stop"), "Ha");
    EXPECT_EQ(lookupText("10005", "Add Folder..."), "Add Folder...");
}

TEST_F(CaptionLookup, RandomBytesGiveDefaults)
{
    // The fixed seed gives the same bytes on every run, so a failing round can be repeated. Sizes
    // range from 4096 to 64095 bytes, since bounded(60000) yields at most 59999.
    QRandomGenerator rng(20240611);
    for (int round = 0; round < 20; ++round) {
        QByteArray bytes(4096 + rng.bounded(60000), Qt::Uninitialized);
        for (char& b : bytes)
            b = static_cast<char>(rng.bounded(256));
        writeFile(bytes);
        EXPECT_EQ(lookupText("10021", "Stop"), "Stop") << "round " << round;
    }
}

TEST_F(CaptionLookup, HugeFileIsReadOnlyUpToTheCap)
{
    QFile f(dir.filePath("Test.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Sonwright]\n10004=Early\n");
    // Each filler line is 1024 bytes with its line break and has no equals sign, so it adds bulk
    // but no entries. 51200 of them come to 52428800 bytes between the early and the late key.
    const QByteArray filler = QByteArray(1023, 'f') + '\n';
    for (int i = 0; i < 50 * 1024; ++i) // about 50 MB
        f.write(filler);
    f.write("10021=Late\n");
    // Buffered bytes must reach the disk before the lookup opens the file by name.
    f.close();
    EXPECT_EQ(lookupText("10004", "x"), "Early");
    // The late key lies beyond the cap, so its default is returned, while the key ahead of the
    // filler is still found: an oversized file is cut short, not rejected.
    EXPECT_EQ(lookupText("10021", "Stop"), "Stop");
}

} // namespace

// The language files shipped with the program, the message table and the caption table.
#include "lang/CaptionTable.h"
#include "lang/CaptionLookup.h"
#include "lang/IniFile.h"
#include "lang/MessageTable.h"

#include "common/TestUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <gtest/gtest.h>
#include <set>

namespace {

QString shippedLangDir()
{
    return testutil::sourceDir() + QStringLiteral("/Lang");
}

// The ids of the texts added in the 40000 series.
constexpr int kFirstLaterId = 40001;
constexpr int kLastLaterId = 40019;
// The texts of adding whole libraries (folder trees, cue sheets, CD drives).
constexpr int kFirstLibraryId = 40180;
constexpr int kLastLibraryId = 40209;
// The texts of the FLAC, Opus and AAC (M4A) formats.
constexpr int kFirstFormatsId = 40220;
constexpr int kLastFormatsId = 40239;
// Adding large trees in the background, and CD drives.
constexpr int kFirstLargeAddId = 40310;
constexpr int kLastLargeAddId = 40329;
// The window's tooltips.
constexpr int kFirstWindowId = 40240;
constexpr int kLastWindowId = 40269;
// Tooltips of the controls that came with the CD drives, the line under the grid and Opus.
constexpr int kFirstLaterTipId = 40330;
constexpr int kLastLaterTipId = 40339;
// Texts added after the first release (fitting, adding, damaged input, failures, tags, the
// hand-over, accessibility, and what came after).
constexpr int kFirstMendsId = 40400;
constexpr int kLastMendsId = 40799;

QStringList shippedLanguageFiles()
{
    return QDir(shippedLangDir()).entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
}

} // namespace

TEST(MessageTable, HoldsEveryIdOnceAndExactlyTheIdsOfTheEnglishFile)
{
    std::set<int> ids;
    for (const auto& m : sw::lang::messageTable())
        EXPECT_TRUE(ids.insert(m.id).second) << m.id;
    // The English file is the translators' template: a text the table lacks would never be
    // translated, a text the file lacks would show in English in every language.
    std::set<int> expected;
    QFile english(shippedLangDir() + QStringLiteral("/English.ini"));
    ASSERT_TRUE(english.open(QIODevice::ReadOnly));
    for (const QByteArray& line : english.readAll().split('\n')) {
        const int eq = line.indexOf('=');
        bool number = false;
        const int id = eq > 0 ? line.left(eq).trimmed().toInt(&number) : 0;
        if (number)
            expected.insert(id);
    }
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(sw::lang::defaultText(10014), "Save && Close");
    EXPECT_EQ(sw::lang::defaultText(10024), "  - Add Audio or Video Files/Folders");
    EXPECT_EQ(sw::lang::defaultText(100016), "Resume");
    EXPECT_EQ(sw::lang::defaultText(10016), "Pause");
    EXPECT_TRUE(sw::lang::defaultText(30006).isEmpty());
}

// Every text the program fetches by id has its row in the table (and so in every language file,
// which the tests below check): a number of the message series written anywhere in the sources
// is a message id.
TEST(MessageTable, HoldsEveryIdTheProgramUses)
{
    const QRegularExpression number(QStringLiteral("\\b(100[0-9]{2}|200[0-9]{2}|300[0-9]{2}|40[0-9]{3}|1000[0-9]{2})\\b"));
    QDirIterator it(testutil::sourceDir() + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        ++files;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = number.globalMatch(text); m.hasNext();) {
            const int id = m.next().captured(1).toInt();
            // Round numbers of the series are sizes and rates (20000 bytes, 40000 Hz), never ids.
            if (id % 10000 == 0 && id != 10000)
                continue;
            EXPECT_TRUE(sw::lang::isKnownMessage(id)) << id << " in " << f.fileName().toStdString();
        }
    }
    EXPECT_GT(files, 50);
}

// Outside src/lang every text is fetched by its id alone (lang::caption), so its English text
// comes from the table and cannot drift from it at a call site that names a default of its own.
TEST(MessageTable, IsTheOnlyWayTheProgramFetchesTexts)
{
    const QString root = testutil::sourceDir() + QStringLiteral("/src");
    const QRegularExpression rawLookup(QStringLiteral("lang/RawLookup\\.h|\\blang::detail\\b|\\bSetCaptionfromINI\\b"));
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.startsWith(root + QStringLiteral("/lang/")))
            continue;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        const auto found = rawLookup.match(QString::fromUtf8(f.readAll()));
        EXPECT_FALSE(found.hasMatch()) << found.captured().toStdString() << " in " << path.toStdString();
    }
}

TEST(CaptionTable, FollowsTheApplicationOrder)
{
    const auto table = sw::lang::captionTable();
    std::vector<int> ids;
    for (const auto& c : table) {
        EXPECT_TRUE(sw::lang::isKnownMessage(c.id)) << c.id;
        if (ids.empty() || ids.back() != c.id)
            ids.push_back(c.id);
    }
    std::vector<int> expected;
    for (int id = 10000; id <= 10023; ++id)
        expected.push_back(id);
    expected.push_back(100024);
    for (int id = 10024; id <= 10057; ++id)
        expected.push_back(id);
    expected.push_back(40001);
    expected.push_back(40002);
    expected.push_back(40130);
    expected.push_back(40425);
    expected.push_back(40181);
    expected.push_back(40182);
    for (int id = 40223; id <= 40235; ++id)
        expected.push_back(id);
    expected.push_back(40273);
    expected.push_back(40312);
    expected.push_back(40461);
    for (int id = 40480; id <= 40483; ++id)
        expected.push_back(id);
    expected.push_back(10046);
    // The names box: "Names..." of the folder box, then the box in Tab order; its close button
    // says "Close" as the About panel's does.
    expected.push_back(40650);
    expected.push_back(40670);
    for (int id = 40651; id <= 40655; ++id)
        expected.push_back(id);
    expected.push_back(10009);
    // The library box in the same way; then the loudness row of the formats panel.
    for (int id : {40850, 40851, 40852})
        expected.push_back(id);
    for (int id = 40858; id <= 40863; ++id)
        expected.push_back(id);
    for (int id : {10009, 40875, 40886})
        expected.push_back(id);
    // The output ceilings' row below it.
    for (int id : {40955, 40957, 40958})
        expected.push_back(id);
    // Loudness normalisation below them.
    for (int id : {40893, 40897})
        expected.push_back(id);
    expected.push_back(40891);  // the Opus options' loudness tags
    expected.push_back(40936);  // "Sources after conversion:" beside step 2's heading
    expected.push_back(40900);  // "Also convert to:" of the formats panel
    EXPECT_EQ(ids, expected);

    const auto controlsOf = [&](int id) {
        QStringList names;
        for (const auto& c : table) {
            if (c.id == id)
                names << QString::fromLatin1(c.controlName);
        }
        return names;
    };
    EXPECT_EQ(controlsOf(10035), (QStringList{"Label20", "Label27"}));
    EXPECT_EQ(controlsOf(10036), (QStringList{"Label21", "Label32"}));
    EXPECT_EQ(controlsOf(10042), (QStringList{"Label28", "Label33"}));
    EXPECT_EQ(controlsOf(10016), QStringList{"cmdPause"});
    EXPECT_EQ(controlsOf(100024), QStringList{"frMain"});
    EXPECT_EQ(controlsOf(40001), QStringList{"lblSimultaneous"});
    EXPECT_EQ(controlsOf(40002), QStringList{"spnSimultaneous"});
    EXPECT_EQ(controlsOf(40234), (QStringList{"lblOpusSmaller", "lblAACSmaller"}));
    EXPECT_EQ(controlsOf(40235), (QStringList{"lblOpusBetter", "lblAACBetter"}));
    EXPECT_EQ(controlsOf(10046), (QStringList{"Label34", "optOGGVBR"}));
    EXPECT_EQ(controlsOf(10009), (QStringList{"cmdCloseHelp", "cmdNamesClose", "cmdLibraryClose"}));
    // The header bar is named twice and the later text decides.
    QString lastHeaderId;
    for (const auto& c : table) {
        if (QString::fromLatin1(c.controlName) == "MyFrame1")
            lastHeaderId = QString::number(c.id);
    }
    EXPECT_EQ(lastHeaderId, "10055");
}

TEST(LanguageFiles, ShippedSetIsComplete)
{
    const QStringList files = shippedLanguageFiles();
    for (const char* name : {"English.ini", "Deutsch.ini", "Français.ini", "Español.ini",
                             "Arabic.ini"}) {
        EXPECT_TRUE(files.contains(QString::fromUtf8(name))) << name;
        const QString flag = QString::fromUtf8(name).chopped(4) + QStringLiteral(".bmp");
        QFile bmp(shippedLangDir() + u'/' + flag);
        ASSERT_TRUE(bmp.open(QIODevice::ReadOnly)) << name;
        EXPECT_TRUE(bmp.read(2) == "BM") << name;
    }
}

TEST(LanguageFiles, EveryFileHasEveryIdWithinItsField)
{
    const std::map<int, int> widths = {{20007, 30}, {20008, 30}, {20013, 30},
                                       {20014, 30}, {20015, 30}, {20016, 15}};
    for (const QString& name : shippedLanguageFiles()) {
        QFile f(shippedLangDir() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = f.readAll();
        QStringDecoder utf8(QStringConverter::Utf8);
        (void)utf8.decode(bytes);
        EXPECT_FALSE(utf8.hasError()) << name.toStdString() << " is not UTF-8";

        const auto doc = sw::lang::IniDocument::parse(sw::lang::decodeIniText(bytes));
        for (const auto& m : sw::lang::messageTable()) {
            const auto text = doc.value(QStringLiteral("Sonwright"), QString::number(m.id));
            ASSERT_TRUE(text.has_value()) << name.toStdString() << " lacks " << m.id;
            EXPECT_FALSE(text->isEmpty()) << name.toStdString() << " " << m.id;
            EXPECT_LE(text->size(), sw::lang::kMaxCaptionLength);
            const QString english = QString::fromUtf8(m.defaultText);
            EXPECT_EQ(text->contains(QStringLiteral("&&")), english.contains(QStringLiteral("&&")))
                << name.toStdString() << " " << m.id;
            if (const auto w = widths.find(m.id); w != widths.end()) {
                EXPECT_LE(text->size(), w->second) << name.toStdString() << " " << m.id;
            }
            // Every place holder of the English text is filled in the translation too.
            for (const char* ph : {"%1", "%2"}) {
                EXPECT_EQ(text->contains(QLatin1String(ph)), english.contains(QLatin1String(ph)))
                    << name.toStdString() << " " << m.id;
            }
            // Texts added after the original set have no translation inherited from elsewhere:
            // each must really be translated, not English left in place.
            const bool later = (m.id >= kFirstLaterId && m.id <= kLastLaterId) ||
                               (m.id >= kFirstLibraryId && m.id <= kLastLibraryId) ||
                               (m.id >= kFirstFormatsId && m.id <= kLastFormatsId) ||
                               (m.id >= kFirstLargeAddId && m.id <= kLastLargeAddId) ||
                               (m.id >= kFirstWindowId && m.id <= kLastWindowId) ||
                               (m.id >= kFirstLaterTipId && m.id <= kLastLaterTipId) ||
                               (m.id >= kFirstMendsId && m.id <= kLastMendsId);
            if (later && name != QStringLiteral("English.ini")) {
                EXPECT_NE(*text, english.trimmed()) << name.toStdString() << " " << m.id << " is English";
            }
        }
    }
}

TEST(LanguageFiles, EnglishFileMatchesTheDefaults)
{
    const auto doc = sw::lang::IniDocument::load(shippedLangDir() + QStringLiteral("/English.ini"));
    for (const auto& m : sw::lang::messageTable())
        EXPECT_EQ(doc.value("Sonwright", QString::number(m.id)),
                  QString::fromUtf8(m.defaultText).trimmed())
            << m.id;
}

// The language list: entries and their flags, the start-up choice and the layout direction.
#include "lang/CaptionLookup.h"
#include "lang/LanguageList.h"

#include "common/TestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using sw::lang::LanguageEntry;

namespace {

// Pictures get the same small ini text as languages, so a .bmp made here is no real image; the
// cases rest on file names alone.
void touch(const QTemporaryDir& dir, const QString& name)
{
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Sonwright]\n");
}

// An entry without a picture gives an empty string instead of being left out, so the result stays
// as long as the entry list and position i speaks for entry i.
QStringList flagsOf(const QList<LanguageEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << (e.flagPath.isEmpty() ? QString() : QFileInfo(e.flagPath).fileName());
    return out;
}

QStringList namesOf(const QList<LanguageEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << e.displayName;
    return out;
}

} // namespace

TEST(LanguageList, FlagsPairByPosition)
{
    struct Case {
        const char* what;
        QStringList files;
        QStringList names;
        QStringList flags;
    };
    // With equal counts the sorted lists pair up, so A.ini takes X.bmp and B.ini takes Y.bmp. With
    // three languages and two pictures, position would hand English.bmp to Deutsch; the base name
    // decides instead, and Deutsch is left with an empty flag.
    const std::vector<Case> cases = {
        {"each language with its own picture",
         {"English.ini", "Arabic.bmp", "English.bmp", "Arabic.ini"},
         {"Arabic", "English"},
         {"Arabic.bmp", "English.bmp"}},
        {"equal counts pair by position, not by name",
         {"A.ini", "B.ini", "X.bmp", "Y.bmp"},
         {"A", "B"},
         {"X.bmp", "Y.bmp"}},
        {"extensions in any case",
         {"Deutsch.INI", "Deutsch.BMP", "readme.txt", "English.ini", "English.bmp"},
         {"Deutsch", "English"},
         {"Deutsch.BMP", "English.bmp"}},
        {"counts differ: each language takes its own picture",
         {"English.ini", "Deutsch.ini", QString::fromUtf8("Français.ini"), "English.bmp",
          QString::fromUtf8("Français.bmp")},
         {"Deutsch", "English", QString::fromUtf8("Français")},
         {"", "English.bmp", QString::fromUtf8("Français.bmp")}},
        {"pictures only", {"English.bmp"}, {}, {}},
    };
    for (const Case& c : cases) {
        // A fresh folder per case, because a file left from the case before would change the
        // counts that choose the pairing.
        QTemporaryDir dir;
        for (const QString& f : c.files)
            touch(dir, f);
        const auto entries = sw::lang::scanLanguages(dir.path());
        EXPECT_EQ(namesOf(entries), c.names) << c.what;
        EXPECT_EQ(flagsOf(entries), c.flags) << c.what;
    }
}

TEST(LanguageList, EntryNamesTheFileTheLookupReads)
{
    QTemporaryDir dir;
    touch(dir, "Deutsch.INI");
    const auto entries = sw::lang::scanLanguages(dir.path());
    ASSERT_EQ(entries.size(), 1);
    // The entry keeps the spelling found on disk, while languageFileName() gives the extension in
    // lower case.
    EXPECT_EQ(entries[0].iniFileName, "Deutsch.INI");
    EXPECT_EQ(entries[0].languageFileName(), "Deutsch.ini");
}

TEST(LanguageList, MissingFolderGivesNoEntries)
{
    QTemporaryDir dir;
    EXPECT_TRUE(sw::lang::scanLanguages(dir.filePath("Lang")).isEmpty());
}

TEST(LanguageList, ShippedFolderHasEveryLanguageWithItsFlag)
{
    const auto entries = sw::lang::scanLanguages(testutil::sourceDir() + "/Lang");
    ASSERT_EQ(entries.size(), 5);
    // Equal counts pair by position, so a picture whose name sorts differently from its language
    // would land on the wrong entry; comparing base names shows that.
    for (const auto& e : entries)
        EXPECT_EQ(QFileInfo(e.flagPath).completeBaseName(), e.displayName);
}

TEST(LanguageList, StartUpPicksTheStoredLanguage)
{
    const QList<LanguageEntry> entries = {{"Arabic", "Arabic.ini", {}},
                                          {"Deutsch", "Deutsch.ini", {}},
                                          {"English", "English.ini", {}}};
    EXPECT_EQ(sw::lang::initialLanguageIndex(entries, "Deutsch.ini"), 1);
    EXPECT_EQ(sw::lang::initialLanguageIndex(entries, "deutsch.INI"), 1);
    // An unknown name falls back to English at index 2, not to the first entry. Below, mid(0, 2)
    // drops English and the first entry, 0, is taken; an empty list gives -1, which must not be
    // used as an index.
    EXPECT_EQ(sw::lang::initialLanguageIndex(entries, "Klingon.ini"), 2);
    EXPECT_EQ(sw::lang::initialLanguageIndex(entries.mid(0, 2), "Klingon.ini"), 0);
    EXPECT_EQ(sw::lang::initialLanguageIndex({}, "English.ini"), -1);
}

TEST(LanguageList, OnlyArabicIsRightToLeft)
{
    // The match is exact, in case and extension, unlike the start-up choice, which accepts
    // deutsch.INI for Deutsch.ini.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"Arabic.ini", true},  {"English.ini", false}, {"arabic.ini", false},
        {"Arabic.INI", false}, {"Arabic", false},      {"", false},
        {"Deutsch.ini", false}};
    for (const auto& [file, rtl] : cases) {
        EXPECT_EQ(sw::lang::isRightToLeftLanguage(file), rtl) << file;
        EXPECT_EQ(sw::lang::layoutDirectionFor(file), rtl ? Qt::RightToLeft : Qt::LeftToRight)
            << file;
    }
}

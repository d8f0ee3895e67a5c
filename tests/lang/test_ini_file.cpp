// The INI reader and writer shared by the caption lookup and the settings store.
#include "lang/IniFile.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using sw::lang::IniDocument;

TEST(IniFile, NamesMatchWithoutRegardToCaseAndFirstSectionWins)
{
    // The two headers differ only in case and so name one section. The second is not merged into
    // the first: its 9 does not replace the 4, and its extra key stays invisible. The last check
    // uses a shorter section name, which must not match as a prefix.
    const IniDocument doc = IniDocument::parse(
        "[Software\\Orvane Sonwright\\Settings]\ncmbOGGvBitrate=4\n"
        "[software\\orvane sonwright\\settings]\ncmbOGGVBitrate=9\nextra=1\n");
    EXPECT_EQ(doc.value("SOFTWARE\\Orvane Sonwright\\Settings", "CMBOGGVBITRATE"), "4");
    EXPECT_FALSE(doc.value("Software\\Orvane Sonwright\\Settings", "extra").has_value());
    EXPECT_FALSE(doc.value("Software\\Orvane Sonwright", "cmbOGGvBitrate").has_value());
}

TEST(IniFile, WrittenValuesReadBackUnchanged)
{
    // These are values a plain reader would alter: outer blanks would be trimmed and an enclosing
    // pair of quotes removed, so the writer has to protect them. Lone and mismatched quotes check
    // that only a real pair is stripped.
    const QStringList values = {"",
                                "plain",
                                "  leading and trailing  ",
                                "\ttab",
                                "\"quoted\"",
                                "'single'",
                                "\" both \"",
                                "\"",
                                "'a\"",
                                "a=b=c",
                                ";not a comment",
                                "[not a section]",
                                "C:\\Converted Files\\",
                                QString::fromUtf8("/home/ü/日本語/Converted Files")};
    IniDocument doc;
    for (qsizetype i = 0; i < values.size(); ++i)
        ASSERT_TRUE(doc.setValue("S\\T", QString("k%1").arg(i), values[i])) << i;
    // An empty key name is valid and must survive the round trip too.
    ASSERT_TRUE(doc.setValue("S\\T", QString(), "unnamed"));
    const IniDocument back = IniDocument::parse(sw::lang::decodeIniText(doc.serialize()));
    // The lookup returns an optional, so for the empty string this also checks that the key
    // exists: a missing value would not compare equal.
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_EQ(back.value("S\\T", QString("k%1").arg(i)), values[i]) << i;
    EXPECT_EQ(back.value("s\\t", QString()), "unnamed");
}

TEST(IniFile, NamesAndValuesThatCannotBeOneLineAreRefused)
{
    // Each of these would read back as something else. A line break would split the entry, a=b
    // with value v would become key a with value b=v, a leading semicolon would make a comment, a
    // leading blank would be trimmed off, and a bracket would end the header early.
    IniDocument doc;
    EXPECT_FALSE(doc.setValue("S", "k", "two\nlines"));
    EXPECT_FALSE(doc.setValue("S", "k", "cr\rhere"));
    EXPECT_FALSE(doc.setValue("S", "k", QString("nul") + QChar(0)));
    EXPECT_FALSE(doc.setValue("S", "a=b", "v"));
    EXPECT_FALSE(doc.setValue("S", ";k", "v"));
    EXPECT_FALSE(doc.setValue("S", " k", "v"));
    EXPECT_FALSE(doc.setValue("S]x", "k", "v"));
    // A refused call must not leave behind an empty section that it created on the way.
    EXPECT_TRUE(doc.sections().isEmpty());
}

TEST(IniFile, SetReplacesRemoveDeletes)
{
    IniDocument doc;
    ASSERT_TRUE(doc.setValue("A", "Key", "1"));
    // The other spelling finds the existing section and key, so the value changes in place and no
    // second entry appears.
    ASSERT_TRUE(doc.setValue("a", "KEY", "2"));
    ASSERT_EQ(doc.sections().size(), 1);
    ASSERT_EQ(doc.sections().front().entries.size(), 1);
    EXPECT_EQ(doc.sections().front().entries.front().key, "Key"); // first spelling kept
    EXPECT_EQ(doc.value("A", "key"), "2");
    EXPECT_TRUE(doc.removeValue("A", "kEy"));
    // The second removal finds nothing and reports false. Removing the last value leaves the empty
    // section in place until removeSection takes it away.
    EXPECT_FALSE(doc.removeValue("A", "kEy"));
    EXPECT_TRUE(doc.hasSection("A"));
    EXPECT_TRUE(doc.removeSection("a"));
    EXPECT_FALSE(doc.hasSection("A"));
}

TEST(IniFile, MissingFileReadsAsEmpty)
{
    QTemporaryDir dir;
    EXPECT_TRUE(IniDocument::load(dir.filePath("none.ini")).sections().isEmpty());
    // A folder exists but cannot be read as a file, so a check for existence alone would not cover
    // this case.
    EXPECT_TRUE(IniDocument::load(dir.path()).sections().isEmpty()); // a folder
}

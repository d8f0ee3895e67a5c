// The stored language choice.
#include "settings/LanguageChoice.h"
#include "settings/Register.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sw::settings;

// Checks that the language file name is kept under the CurrentUser root and that a load always
// ends with a usable name. With nothing stored, or with a stored name that has a path in it,
// loadLanguageChoice gives English.ini and writes that back.
TEST(LanguageChoice, NothingStoredStartsInEnglishAndRemembersIt)
{
    QTemporaryDir dir;
    const CRegister reg(dir.filePath("Sonwright.ini"));
    EXPECT_EQ(loadLanguageChoice(reg), "English.ini");
    EXPECT_EQ(reg.REGGetSetting(RegRoot::CurrentUser, "Language", "Name", ""), "English.ini");
    EXPECT_EQ(reg.REGGetSetting(RegRoot::CurrentUser, "language", "name", ""), "English.ini");
}

TEST(LanguageChoice, PickedLanguageIsTheOneOfTheNextStart)
{
    QTemporaryDir dir;
    const CRegister reg(dir.filePath("Sonwright.ini"));
    EXPECT_EQ(loadLanguageChoice(reg), "English.ini");
    EXPECT_TRUE(storeLanguageChoice(reg, QString::fromUtf8("Français.ini")));
    // A second CRegister on the same file plays the next program start, so the name must come from
    // disk.
    const CRegister nextStart(dir.filePath("Sonwright.ini"));
    EXPECT_EQ(loadLanguageChoice(nextStart), QString::fromUtf8("Français.ini"));
}

TEST(LanguageChoice, NameThatIsNotABareFileIsNotUsed)
{
    QTemporaryDir dir;
    const CRegister reg(dir.filePath("Sonwright.ini"));
    EXPECT_FALSE(storeLanguageChoice(reg, "../../etc/passwd"));
    // Written directly, because storeLanguageChoice refuses such a name; the load has to check it
    // again.
    ASSERT_TRUE(reg.REGSaveSetting(RegRoot::CurrentUser, "Language", "Name", "../x/Evil.ini"));
    EXPECT_EQ(loadLanguageChoice(reg), "English.ini");
    EXPECT_EQ(reg.REGGetSetting(RegRoot::CurrentUser, "Language", "Name", ""), "English.ini");
}

// "Copy tags from the source": on the formats panel (ticked by default), stored with the other
// options, back on after Restore Defaults, captioned from the language file; --no-tags clears it.
// "ID3v2.3 tags" in the MP3 options: off by default, stored, fitting its caption; --id3v2.3.
#include "app/CaptionPass.h"
#include "cli/CliOptions.h"
#include "lang/CaptionLookup.h"
#include "optionspanel/FormatPanel.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"
#include "tags/TagNotes.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// These tests build the format panel inside a plain host widget, find its controls by object name
// and click them as a user would. The value is then followed from the check box through snapshot()
// and SaveSettings() into a second set of options loaded from the store. The command line tests
// skip the panel and apply parsed arguments to default options in the same process. Caption tests
// load language files from the folder named by SW_SOURCE_DIR, so that variable must be set.
TEST(TagSetting, PanelCheckBoxIsStoredAndRestoredToOn)
{
    QTemporaryDir dir;
    // Declared before host, so it is destroyed after the widgets that were given its address.
    sw::settings::CRegister reg(dir.filePath("store.ini"));
    QWidget host;
    auto* folderHost = new QWidget(&host);
    auto* panel = new sw::optionspanel::FormatPanel(&host, folderHost);
    panel->setRegister(&reg);
    auto* box = host.findChild<QCheckBox*>("chkCopyTags");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(panel->snapshot().chkCopyTags);

    box->click();
    EXPECT_FALSE(panel->snapshot().chkCopyTags);
    sw::settings::SaveSettings(reg, panel->snapshot());
    // Loading starts from the defaults, where copying tags is on, so the false expected below has
    // to come from the store.
    sw::settings::OutputOptions loaded = sw::settings::defaultOutputOptions();
    sw::settings::LoadSettingsReadOnly(reg, loaded);
    EXPECT_FALSE(loaded.chkCopyTags);

    // Restore Defaults must change the visible box as well as the snapshot, so both are checked.
    host.findChild<QAbstractButton*>("cmdDefaults")->click();
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(panel->snapshot().chkCopyTags);
}

TEST(TagSetting, CaptionComesFromTheLanguageFile)
{
    sw::lang::setLanguageDir(QString::fromLocal8Bit(qgetenv("SW_SOURCE_DIR")) + "/Lang");
    QWidget host;
    auto* panel = new sw::optionspanel::FormatPanel(&host, new QWidget(&host));
    (void)panel;
    const struct {
        const char* file;
        const char* caption;
    } cases[] = {{"Deutsch.ini", "Tags der Quelle übernehmen"}, {"English.ini", "Copy tags from the source"}};
    // The same widgets are captioned twice, so the second pass also shows that an earlier caption
    // is replaced.
    for (const auto& c : cases) {
        sw::lang::setLanguageFile(c.file);
        sw::app::SetCaptions(&host);
        EXPECT_EQ(host.findChild<QCheckBox*>("chkCopyTags")->text(), QString::fromUtf8(c.caption));
    }
}

TEST(TagSetting, Id3v23CheckBoxIsStoredCaptionedInEveryLanguageAndFits)
{
    sw::lang::setLanguageDir(QString::fromLocal8Bit(qgetenv("SW_SOURCE_DIR")) + "/Lang");
    QTemporaryDir dir;
    sw::settings::CRegister reg(dir.filePath("store.ini"));
    QWidget host;
    auto* panel = new sw::optionspanel::FormatPanel(&host, new QWidget(&host));
    panel->setRegister(&reg);
    host.resize(800, 600);
    // The panel is given a size and shown so that the layout is applied; the width comparison
    // below needs real widget sizes.
    host.show();
    auto* box = host.findChild<QCheckBox*>("chkMP3Id3v23");
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(panel->snapshot().chkMP3Id3v23);

    box->click();
    EXPECT_TRUE(panel->snapshot().chkMP3Id3v23);
    sw::settings::SaveSettings(reg, panel->snapshot());
    sw::settings::OutputOptions loaded = sw::settings::defaultOutputOptions();
    sw::settings::LoadSettingsReadOnly(reg, loaded);
    EXPECT_TRUE(loaded.chkMP3Id3v23);
    EXPECT_FALSE(loaded.optMP3ABR);  // a check box, not one of the mode options
    EXPECT_TRUE(loaded.optMP3CBR);

    host.findChild<QAbstractButton*>("cmdDefaults")->click();
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(panel->snapshot().chkMP3Id3v23);

    // Every language must keep the literal ID3v2.3 in its caption, whatever the words or writing
    // direction around it.
    for (const char* file : {"English.ini", "Deutsch.ini", "Français.ini", "Español.ini", "Arabic.ini"}) {
        SCOPED_TRACE(file);
        sw::lang::setLanguageFile(QString::fromUtf8(file));
        sw::app::SetCaptions(&host);
        EXPECT_TRUE(box->text().contains("ID3v2.3")) << box->text().toStdString();
        // sizeHint() covers the box and its text, so a hint wider than the widget means the
        // caption would be cut off.
        EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString();
    }
    // The language file is set for the whole process, so English is put back for tests that run
    // later.
    sw::lang::setLanguageFile("English.ini");
}

TEST(TagSetting, Id3v23OnTheCommandLine)
{
    // The pass without the option checks that the setting stays off unless asked for.
    for (const bool v23 : {false, true}) {
        QStringList args{"in.flac"};
        if (v23)
            args.prepend("--id3v2.3");
        const auto parsed = sw::cli::parseCliArguments(args);
        ASSERT_TRUE(parsed.ok()) << parsed.error.toStdString();
        sw::settings::OutputOptions o = sw::settings::defaultOutputOptions();
        // applyCliRequest() returns an empty value on success, so anything else counts as a
        // rejected request.
        ASSERT_TRUE(sw::cli::applyCliRequest(parsed.request, o).isEmpty());
        EXPECT_EQ(o.chkMP3Id3v23, v23);
    }
    EXPECT_TRUE(sw::cli::cliUsage().contains("--id3v2.3"));
}

TEST(TagSetting, NoTagsOnTheCommandLine)
{
    for (const bool noTags : {false, true}) {
        QStringList args{"in.flac"};
        if (noTags)
            args.prepend("--no-tags");
        const auto parsed = sw::cli::parseCliArguments(args);
        ASSERT_TRUE(parsed.ok()) << parsed.error.toStdString();
        sw::settings::OutputOptions o = sw::settings::defaultOutputOptions();
        ASSERT_TRUE(sw::cli::applyCliRequest(parsed.request, o).isEmpty());
        // The option is negative and the setting positive, hence the inversion: with --no-tags the
        // setting is false, without it true.
        EXPECT_EQ(o.chkCopyTags, !noTags);
    }
    EXPECT_TRUE(sw::cli::cliUsage().contains("--no-tags"));
}

} // namespace

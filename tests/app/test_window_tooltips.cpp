// Every button and option of the window has a tooltip in the current language, with its
// keyboard shortcut after the text; the texts follow a change of language.
#include "WindowRig.h"
#include "app/MainWindow.h"
#include "app/WindowSeams.h"
#include "lang/CaptionLookup.h"
#include "lang/IniFile.h"

#include <QAbstractButton>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using sw::app::MainWindow;

// The text a shipped language file gives a message.
QString shipped(const QString& language, int id)
{
    const auto doc = sw::lang::IniDocument::load(qEnvironmentVariable("SW_SOURCE_DIR") + QStringLiteral("/Lang/") +
                                                 language + QStringLiteral(".ini"));
    return doc.value(QStringLiteral("Sonwright"), QString::number(id)).value_or(QString());
}

TEST(WindowTooltips, EveryButtonAndOptionHasOneInTheCurrentLanguageWithItsShortcut)
{
    apptest::WindowRig rig;
    rig.stubEngine();
    sw::lang::setLanguageDir(qEnvironmentVariable("SW_SOURCE_DIR") + QStringLiteral("/Lang"));
    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);

    struct Case {
        const char* control;
        int id;
        const char* shortcut;
    };
    const Case cases[] = {
        {"cmdAddFile", 40240, " (Ctrl+O)"},  {"cmdAddFolder", 40241, " (Ctrl+Shift+O)"},
        {"chkSelectAll", 40244, " (Ctrl+A)"}, {"cmdRemove", 40245, " (Del)"},
        {"cmdHide", 40263, " (Esc)"},         {"cmdCloseHelp", 40263, " (Esc)"},
        {"cmdPlay", 40246, ""},               {"optOtherFolder", 40252, ""},
        {"chkShutdown", 40258, ""},           {"cmdConvert", 40256, ""},
        {"optMP3VBR", 40266, ""},             {"cmdOpenWMSite", 40269, ""},
    };
    for (const char* language : {"English", "Deutsch", "Français", "Español", "Arabic"}) {
        const QString name = QString::fromUtf8(language);
        w->ComboLang_Click(w->languageIndex(name));
        for (const Case& c : cases) {
            auto* control = w->findChild<QWidget*>(QString::fromLatin1(c.control));
            ASSERT_NE(control, nullptr) << c.control;
            const QString text = shipped(name, c.id);
            ASSERT_FALSE(text.isEmpty()) << language << " " << c.id;
            EXPECT_EQ(control->toolTip(), text + QString::fromLatin1(c.shortcut)) << language << " " << c.control;
        }
        // Each format option names its format.
        EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("optFileFormat(2)"))->toolTip(),
                  shipped(name, 40260).arg(QStringLiteral("MP3")))
            << language;
        // No button, check box or option of the window is without one.
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (!b->objectName().isEmpty()) {
                EXPECT_FALSE(b->toolTip().isEmpty()) << language << " " << b->objectName().toStdString();
            }
    }
}

} // namespace

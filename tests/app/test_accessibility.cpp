// The window as a screen reader meets it, through Qt's accessibility API: every control of
// every placement table has a role and a name (translated, and again after a language switch),
// "Change..." is described by the format summary, the language list is browsed without
// switching, the formats are one list for the arrow keys, and the panels take the focus in and
// give it back.
#include "WindowRig.h"
#include "app/AccessibleNames.h"
#include "app/AboutPanel.h"
#include "app/Frame.h"
#include "app/MainWindow.h"
#include "app/WindowSeams.h"
#include "controls/PlacementLayout.h"
#include "lang/CaptionLookup.h"
#include "lang/MessageTable.h"
#include "optionspanel/FormatPanel.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using sw::app::MainWindow;

// Brings a caption to the form the accessible names are compared in: mnemonic marks go and runs of
// white space become single spaces. Every ampersand is removed, so "Save && &Close" becomes "Save
// Close". Other punctuation stays, including a trailing colon.
QString plain(QString s)
{
    return s.remove(QLatin1Char('&')).simplified();
}

// Inherits the rig, so each test has its own directory, language files and seams, and builds its
// window itself with makeWindow() after adjusting them.
class Accessibility : public ::testing::Test, protected apptest::WindowRig {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and gtest then skips the test body, so no test runs
        // without its directory or language files.
        ASSERT_TRUE(dir.isValid());
        // Arabic overrides just the three captions the language switch test reads back: the Help
        // button's name, the stereo mode label and the folder label. The Arabic word is spelled as
        // UTF-8 bytes, and the same bytes are expected in that test.
        langDir = writeLanguages({{"English", ""},
                                  {"Arabic", "40520=\xd9\x85\xd8\xb3\xd8\xa7\xd8\xb9\xd8\xaf\xd8\xa9\r\n"  // مساعدة
                                             "10040=Stereo AR:\r\n10051=Folder AR:\r\n"}});
        ASSERT_FALSE(langDir.isEmpty());
        stubEngine();
    }

    // Finds a descendant by object name. ASSERT_ cannot be used in a function that returns a
    // value, so a missing control is recorded as a failure and null is returned; a caller that
    // goes on to use the pointer has to check it.
    static QWidget* child(MainWindow& w, const char* name)
    {
        QWidget* c = w.findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static QString nameOf(MainWindow& w, const char* name)
    {
        QWidget* c = child(w, name);
        QAccessibleInterface* iface = c ? QAccessible::queryAccessibleInterface(c) : nullptr;
        return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
    }

    QString langDir;
};

} // namespace

TEST_F(Accessibility, EveryControlOfEveryTableHasARoleAndAName)
{
    const auto w = makeWindow();
    ASSERT_TRUE(w);
    QList<QWidget*> containers = w->findChildren<QWidget*>();
    // findChildren returns descendants, not the window itself, so it is added by hand to have its
    // own table checked too.
    containers.prepend(w.get());
    int checked = 0;
    for (QWidget* container : containers) {
        // The cast gives null both for a container without a layout and for one with another kind
        // of layout, and either is skipped.
        auto* layout = dynamic_cast<sw::controls::PlacementLayout*>(container->layout());
        if (!layout)
            continue;
        EXPECT_TRUE(layout->tableFaults().isEmpty()) << layout->tableFaults().join(',').toStdString();
        // The same index serves places() and widgetAt(), which is how a failing control is
        // reported by the name in its table.
        for (int i = 0; i < layout->places().size(); ++i) {
            QWidget* c = layout->widgetAt(i);
            ASSERT_NE(c, nullptr);
            // A container described by its own table is checked through that table.
            if (dynamic_cast<sw::controls::PlacementLayout*>(c->layout()))
                continue;
            // What a user can reach (inputs, buttons, the grid, the link, the status line) and
            // the frames with their painted captions.
            if (c->focusPolicy() == Qt::NoFocus && !qobject_cast<sw::app::Frame*>(c))
                continue;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c);
            ASSERT_NE(iface, nullptr) << layout->places()[i].name;
            EXPECT_NE(iface->role(), QAccessible::NoRole) << layout->places()[i].name;
            // Client is what Qt reports for a plain QWidget, so it would mean the control was
            // never given a role of its own.
            EXPECT_NE(iface->role(), QAccessible::Client) << layout->places()[i].name;
            EXPECT_FALSE(iface->text(QAccessible::Name).trimmed().isEmpty()) << layout->places()[i].name;
            // Counted so that the sweep cannot pass by finding nothing: if no layout matched the
            // cast, the loop would check no control at all and still be green.
            ++checked;
        }
    }
    // The main frame, the folder box, the formats panel, the seven formats and About.
    EXPECT_GT(checked, 60);

    using sw::lang::caption;
    // One control with its exact expected name and role. NoRole as the role means that it is not
    // compared, as for frFormats.
    struct Case {
        const char* control;
        QString name;
        QAccessible::Role role;
    };
    // Names taken from a visible label go through plain(), because the label may hold a mnemonic.
    // The others are compared with the caption unchanged, and the web site's name is a constant,
    // not a caption.
    const Case cases[] = {
        {"cmdAbout", caption(10022), QAccessible::Button},
        {"MyButton1", caption(sw::app::kHelpName), QAccessible::Button},
        {"cmdMinimize", caption(sw::app::kMinimiseName), QAccessible::Button},
        {"cmdClose", caption(10009), QAccessible::Button},
        {"ComboLang", caption(sw::app::kLanguageName), QAccessible::ComboBox},
        {"Image1", caption(sw::app::kPictureName), QAccessible::Graphic},
        {"lblWebSite", QString::fromLatin1(sw::app::kWebSiteName), QAccessible::Link},
        {"txtOutPath", plain(caption(10051)), QAccessible::EditableText},
        {"spnSimultaneous", plain(caption(40001)), QAccessible::SpinBox},
        {"cmbMP3StereoMode", plain(caption(10040)), QAccessible::ComboBox},
        {"cmbMP3Freq", plain(caption(10041)), QAccessible::ComboBox},
        {"cmbMP3CBitrate", plain(caption(40480)), QAccessible::ComboBox},
        {"cmbMP3ABitrate", plain(caption(40481)), QAccessible::ComboBox},
        {"SliderMP3EncoderQuality", plain(caption(10042)), QAccessible::Slider},
        {"SliderMP3VBR", plain(caption(40482)), QAccessible::Slider},
        {"sliderWMA", plain(caption(10026)), QAccessible::Slider},
        {"sliderOGG", plain(caption(10042)), QAccessible::Slider},
        {"cmbOGGCBitrate", plain(caption(40483)), QAccessible::ComboBox},
        {"frFormats", plain(caption(10023)), QAccessible::NoRole},
        {"txtNamePattern", plain(caption(40653)), QAccessible::EditableText},
        {"cmbNamePattern", plain(caption(40654)), QAccessible::ComboBox},
        {"lstNamePreview", plain(caption(40655)), QAccessible::List},
    };
    for (const Case& c : cases) {
        QWidget* widget = child(*w, c.control);
        ASSERT_NE(widget, nullptr);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(iface, nullptr) << c.control;
        EXPECT_EQ(iface->text(QAccessible::Name), c.name) << c.control;
        if (c.role != QAccessible::NoRole) {
            EXPECT_EQ(iface->role(), c.role) << c.control;
        }
    }
    // The format summary describes "Change...".
    const QString summary = qobject_cast<QLabel*>(child(*w, "lblFormat"))->text();
    // Checked first, since an empty summary would equal an empty description and the comparison
    // below would prove nothing.
    EXPECT_FALSE(summary.isEmpty());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(child(*w, "cmdChangeFormat"))->text(QAccessible::Description),
              summary);
}

TEST_F(Accessibility, TheWebSiteLinkIsReachedByTabAndFollowedByEnter)
{
    QStringList opened;
    // Records the address instead of opening it. The list is declared before the window, so it
    // outlives the window that may call this.
    seams.openUrl = [&opened](const QUrl& url) { opened << url.toString(); };
    const auto w = makeWindow();
    ASSERT_TRUE(w);
    QWidget* link = child(*w, "lblWebSite");
    // Tests the Tab bit alone, so a policy that also accepts clicks passes.
    EXPECT_TRUE(link->focusPolicy() & Qt::TabFocus);
    // In the About panel's Tab order, before its Close button.
    EXPECT_EQ(link->nextInFocusChain(), child(*w, "cmdCloseHelp"));
    QTest::keyClick(link, Qt::Key_Return);
    // Comparing whole lists also proves that one key press opens the address once.
    EXPECT_EQ(opened, QStringList{QString::fromLatin1(sw::app::kWebSiteUrl)});
}

TEST_F(Accessibility, NamesFollowALanguageSwitch)
{
    const auto w = makeWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(nameOf(*w, "MyButton1"), QStringLiteral("Help"));
    // Calls the handler directly with the looked-up index, so the test does not depend on the
    // order of the list.
    w->ComboLang_Click(w->languageIndex(QStringLiteral("Arabic")));
    EXPECT_EQ(nameOf(*w, "MyButton1"), QString::fromUtf8("\xd9\x85\xd8\xb3\xd8\xa7\xd8\xb9\xd8\xaf\xd8\xa9"));
    EXPECT_EQ(nameOf(*w, "cmbMP3StereoMode"), QStringLiteral("Stereo AR:"));
    EXPECT_EQ(nameOf(*w, "txtOutPath"), QStringLiteral("Folder AR:"));
    w->ComboLang_Click(w->languageIndex(QStringLiteral("English")));
    // Back in English the name must follow again, which shows the Arabic text was not simply left
    // in place.
    EXPECT_EQ(nameOf(*w, "txtOutPath"), plain(sw::lang::caption(10051)));
}

TEST_F(Accessibility, BrowsingTheLanguageListSwitchesOnlyWhenOneIsChosen)
{
    const auto w = makeWindow();
    ASSERT_TRUE(w);
    QComboBox* list = w->languageList();
    const int english = w->languageIndex(QStringLiteral("English"));
    const int arabic = w->languageIndex(QStringLiteral("Arabic"));
    ASSERT_EQ(list->currentIndex(), english);
    // The order of the list is not assumed. With Arabic at 0 and English at 1, the key is Up and
    // the loop below presses it once.
    const Qt::Key toward = arabic > english ? Qt::Key_Down : Qt::Key_Up;
    for (int i = 0; i < std::abs(arabic - english); ++i)
        QTest::keyClick(list, toward);
    EXPECT_EQ(list->currentIndex(), arabic);
    // The list already shows Arabic, but the loaded file and the layout direction must still be
    // the English ones.
    EXPECT_EQ(sw::lang::languageFile(), QStringLiteral("English.ini"));
    EXPECT_EQ(w->layoutDirection(), Qt::LeftToRight);
    // A typed first letter browses too.
    QTest::keyClick(list, Qt::Key_E);
    EXPECT_EQ(list->currentIndex(), english);
    QTest::keyClick(list, Qt::Key_A);
    EXPECT_EQ(list->currentIndex(), arabic);
    EXPECT_EQ(sw::lang::languageFile(), QStringLiteral("English.ini"));
    // Enter chooses it.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(sw::lang::languageFile(), QStringLiteral("Arabic.ini"));
    EXPECT_EQ(w->layoutDirection(), Qt::RightToLeft);
    // Browsing back and leaving the list without choosing shows the language in use again.
    QTest::keyClick(list, arabic > english ? Qt::Key_Up : Qt::Key_Down);
    // Reached with a single key press, which holds as long as the two languages are neighbours in
    // the list.
    EXPECT_EQ(list->currentIndex(), english);
    // The window is not shown in this test, so focus cannot really leave the list; the event is
    // sent by hand. sendEvent delivers it before returning and does not take ownership, so it can
    // live on the stack.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(list, &out);
    EXPECT_EQ(list->currentIndex(), arabic);
    EXPECT_EQ(sw::lang::languageFile(), QStringLiteral("Arabic.ini"));
}

TEST_F(Accessibility, TheFormatsAreOneListInReadingOrderForTheArrowKeys)
{
    const auto w = makeWindow();
    ASSERT_TRUE(w);
    // The buttons carry their index in the object name, for example "optFileFormat(3)".
    const auto option = [&](int i) {
        return w->findChild<QRadioButton*>(QStringLiteral("optFileFormat(%1)").arg(i));
    };
    // A key pressed on one format and the format it must choose. From 3, the end of the upper row,
    // Right gives 4, the start of the lower one; from 6 it wraps to 0. Down from 3 also gives 4,
    // so the vertical keys follow reading order and not the position on screen.
    struct Case {
        int from;
        Qt::Key key;
        int to;
    };
    // Across the two rows (0-3 above 4-6) and round.
    const Case cases[] = {{0, Qt::Key_Right, 1}, {3, Qt::Key_Right, 4}, {4, Qt::Key_Left, 3},
                          {6, Qt::Key_Right, 0}, {0, Qt::Key_Left, 6},  {3, Qt::Key_Down, 4},
                          {4, Qt::Key_Up, 3}};
    for (const Case& c : cases) {
        // The previous case left its own target chosen, so the starting format is set afresh. The
        // last case ends on 3, and the Tab stop check after the loop runs with that choice.
        option(c.from)->click();
        ASSERT_TRUE(option(c.from)->isChecked());
        QTest::keyClick(option(c.from), c.key);
        EXPECT_TRUE(option(c.to)->isChecked()) << c.from << " key " << c.key;
        // The frame of the chosen format shows, as a click would show it.
        EXPECT_EQ(w->formatPanel()->snapshot().optFileFormat, c.to);
    }
    // One Tab stop for the list: the chosen format.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(bool(option(i)->focusPolicy() & Qt::TabFocus), option(i)->isChecked()) << i;
}

TEST_F(Accessibility, APanelTakesTheFocusInAndGivesItBackToItsButton)
{
    const auto w = makeWindow();
    ASSERT_TRUE(w);
    w->show();
    w->activateWindow();
    // QApplication::focusWidget() reports a widget only while the application has an active
    // window, so the checks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QWidget* change = child(*w, "cmdChangeFormat");
    QWidget* about = child(*w, "cmdAbout");
    QRadioButton* chosen = w->findChild<QRadioButton*>(QStringLiteral("optFileFormat(2)"));
    // Chosen before the panel opens, because the focus is expected to land on the chosen format
    // and not on the first one.
    chosen->click();

    // The button that opens a panel, the control that must then hold the focus, and the button
    // that closes the panel. For About the last two are the same button.
    struct Case {
        QWidget* opener;
        QWidget* inside;
        const char* closer;
    };
    const Case cases[] = {{change, chosen, "cmdHide"}, {about, child(*w, "cmdCloseHelp"), "cmdCloseHelp"}};
    for (const Case& c : cases) {
        // click() does not move the focus by itself, so the opener is focused first; what moves
        // afterwards is the panel's doing.
        c.opener->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), c.opener);
        qobject_cast<QPushButton*>(c.opener)->click();
        // Checked both before and after the slide is finished: the focus must go in at once and
        // still be there when the panel has arrived.
        EXPECT_EQ(QApplication::focusWidget(), c.inside) << c.closer;
        w->finishSlide();
        EXPECT_EQ(QApplication::focusWidget(), c.inside) << c.closer;
        qobject_cast<QPushButton*>(child(*w, c.closer))->click();
        // Completes the closing slide before the focus is read, and lets the next case start with
        // no slide under way.
        w->finishSlide();
        EXPECT_EQ(QApplication::focusWidget(), c.opener) << c.closer;
    }
}

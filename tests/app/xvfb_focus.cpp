// Keyboard focus on a real X server with openbox: the parked formats and About panels take no
// focus and no keys, so Tab walks only what is visible and the arrow keys cannot change the
// output format unseen; a panel that has slid in is reachable by Tab and takes keys.
#include "WindowRig.h"

#include "app/Frame.h"
#include "app/PanelSlide.h"
#include "optionspanel/FormatPanel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using sw::app::MainWindow;

class PanelFocus : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        w = rig.makeWindow();
        ASSERT_TRUE(w);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 10000));
    }
    void TearDown() override
    {
        // Frees the engine for the next window.
        w->close();
        EXPECT_EQ(rig.boxes, QStringList{});
    }

    // Keys go in through the window, as the X server's would: to whatever has the focus.
    void press(Qt::Key key) { QTest::keyClick(w->windowHandle(), key); }

    // Tab twice round the focus chain; after each stop, when asked, the keys that change an
    // option: the arrows, and Space on option buttons and check boxes (not on push buttons,
    // which would open dialogs). Returns the focus at the start and at every stop.
    QList<QWidget*> tabWalk(bool keys)
    {
        QList<QWidget*> seen{QApplication::focusWidget()};
        for (int i = 0; i < 80; ++i) {
            press(Qt::Key_Tab);
            QWidget* f = QApplication::focusWidget();
            seen << f;
            if (keys) {
                if (qobject_cast<QAbstractButton*>(f) && !qobject_cast<QPushButton*>(f))
                    press(Qt::Key_Space);
                press(Qt::Key_Down);
                press(Qt::Key_Right);
            }
        }
        return seen;
    }

    // The names of the stops inside a frame, each once, comma-separated.
    static std::string inside(const QList<QWidget*>& seen, const QWidget* frame)
    {
        QStringList names;
        for (QWidget* f : seen)
            if (f && frame->isAncestorOf(f))
                names << f->objectName();
        names.removeDuplicates();
        return names.join(QLatin1Char(',')).toStdString();
    }

    void slide(QPushButton* button)
    {
        button->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->slide().running(); }, 10000));
    }

    int checkedFormat() const
    {
        for (int i = 0; i < 7; ++i)
            if (w->findChild<QRadioButton*>(QStringLiteral("optFileFormat(%1)").arg(i))->isChecked())
                return i;
        return -1;
    }
    QString summary() const { return w->findChild<QLabel*>(QStringLiteral("lblFormat"))->text(); }
    // What the panel's controls say now (the summary line is only refreshed when it closes).
    std::string options() const { return w->formatPanel()->formatDescription().toStdString(); }
    QPushButton* button(const char* name) const { return w->findChild<QPushButton*>(QString::fromLatin1(name)); }

    apptest::WindowRig rig;
    std::unique_ptr<MainWindow> w;
};

TEST_F(PanelFocus, ParkedPanelsTakeNoFocusAndNoKeys)
{
    const int format = checkedFormat();
    const std::string before = options();
    const QString line = summary();
    ASSERT_GE(format, 0);

    const QList<QWidget*> seen = tabWalk(true);
    EXPECT_EQ(inside(seen, w->formatsFrame()), "");
    EXPECT_EQ(inside(seen, w->aboutFrame()), "");
    // Tab does walk the main frame's controls.
    EXPECT_NE(inside(seen, w->mainFrame()), "");
    EXPECT_EQ(checkedFormat(), format);
    EXPECT_EQ(options(), before);
    EXPECT_EQ(summary(), line);
    // The layout is what it was: the panels rest below the window.
    EXPECT_EQ(w->formatsFrame()->geometry(), QRect(100, 577, 529, 357));
    EXPECT_EQ(w->aboutFrame()->geometry(), QRect(123, 577, 483, 246));
}

TEST_F(PanelFocus, ASlidInPanelIsReachableAndParkedAgainAfterItFalls)
{
    const int format = checkedFormat();
    ASSERT_GE(format, 0);

    slide(button("cmdChangeFormat"));
    EXPECT_EQ(w->slide().topTwips(w->formatsFrame()), sw::app::PanelSlide::kShownTop);
    QList<QWidget*> seen = tabWalk(false);
    const std::string inFormats = inside(seen, w->formatsFrame());
    EXPECT_NE(inFormats.find("optFileFormat("), std::string::npos) << inFormats;
    EXPECT_NE(inFormats.find("cmdHide"), std::string::npos) << inFormats;
    EXPECT_EQ(inside(seen, w->mainFrame()), "");

    // Keys change the format the user sees.
    const auto focusedOption = [] {
        QWidget* f = QApplication::focusWidget();
        const QString name = f ? f->objectName() : QString();
        return name.startsWith(QLatin1String("optFileFormat(")) ? name.mid(14, 1).toInt() : -1;
    };
    for (int i = 0; i < 80 && focusedOption() < 0; ++i)
        press(Qt::Key_Tab);
    // Tab lands on the chosen format; Right chooses the next one in reading order.
    ASSERT_EQ(focusedOption(), format);
    press(Qt::Key_Right);
    const int focused = focusedOption();
    EXPECT_EQ(focused, (format + 1) % 7);
    EXPECT_EQ(checkedFormat(), focused);

    slide(button("cmdHide"));
    EXPECT_EQ(w->formatsFrame()->y(), 577);
    const std::string after = options();
    const QString line = summary();
    seen = tabWalk(true);
    EXPECT_EQ(inside(seen, w->formatsFrame()), "");
    EXPECT_EQ(checkedFormat(), focused);
    EXPECT_EQ(options(), after);
    EXPECT_EQ(summary(), line);

    // The same for the About panel.
    slide(button("cmdAbout"));
    seen = tabWalk(false);
    EXPECT_NE(inside(seen, w->aboutFrame()).find("cmdCloseHelp"), std::string::npos);
    EXPECT_EQ(inside(seen, w->mainFrame()), "");
    slide(button("cmdCloseHelp"));
    seen = tabWalk(false);
    EXPECT_EQ(inside(seen, w->aboutFrame()), "");
    EXPECT_NE(inside(seen, w->mainFrame()), "");
}

// Opened from the keyboard, a panel takes the focus onto its chosen format (formats) or its Close
// button (About); closed with Esc, it gives the focus back to the button that opened it.
TEST_F(PanelFocus, APanelTakesTheFocusInAndGivesItBack)
{
    const int format = checkedFormat();
    ASSERT_GE(format, 0);
    QWidget* chosen = w->findChild<QRadioButton*>(QStringLiteral("optFileFormat(%1)").arg(format));
    struct Case {
        const char* opener;
        QWidget* inside;
    };
    const Case cases[] = {{"cmdChangeFormat", chosen}, {"cmdAbout", button("cmdCloseHelp")}};
    for (const Case& c : cases) {
        button(c.opener)->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), button(c.opener));
        press(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->slide().running(); }, 10000));
        EXPECT_EQ(QApplication::focusWidget(), c.inside) << c.opener;
        press(Qt::Key_Escape);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->slide().running() && w->mainFrame()->isEnabled(); }, 10000));
        EXPECT_EQ(QApplication::focusWidget(), button(c.opener)) << c.opener;
    }
}

} // namespace

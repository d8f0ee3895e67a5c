// The window by keyboard alone, on a real X server with openbox: Tab walks every control in
// reading order (the language list and the title-bar buttons included) and each stop shows that
// it has the focus; Enter and Space press the focused button; and each shortcut does what its
// control does, with the close rules kept.
#include "WindowRig.h"

#include "app/Frame.h"
#include "app/PanelSlide.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "lang/MessageTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using sw::app::MainWindow;
using sw::filelist::FileList;

std::string joined(const QStringList& names)
{
    return names.join(QLatin1Char(',')).toStdString();
}

class Keyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        rig.seams.openUrl = [this](const QUrl& url) { opened << url.toString(); };
        w = rig.makeWindow();
        ASSERT_TRUE(w);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 10000));
    }
    void TearDown() override
    {
        if (w)
            w->close();
    }

    // Keys go in through the window, as the X server's would: to whatever has the focus.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(w->windowHandle(), key, modifiers);
    }
    QString focused() const
    {
        QWidget* f = QApplication::focusWidget();
        return f ? f->objectName() : QString();
    }
    template <typename T = QWidget>
    T* child(const char* name) const
    {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
    void addRows(int count)
    {
        for (int i = 0; i < count; ++i)
            w->grid()->fileList()->appendRow(rig.dir.filePath(QStringLiteral("row %1.wav").arg(i)),
                                             QStringLiteral("0:30"), QStringLiteral("1 MB"),
                                             QStringLiteral("Waiting Conversion"));
    }
    QList<bool> ticks() const
    {
        QList<bool> out;
        for (const FileList::Row& r : w->grid()->fileList()->rows())
            out << (r.checkBox != 0);
        return out;
    }
    // The modal dialog a key opens runs its own loop inside the key press: note its title and
    // close it from a timer.
    QString dialogOpenedBy(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QString title;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                title = dialog->windowTitle();
                dialog->reject();
            }
        });
        poll.start();
        press(key, modifiers);
        return title;
    }

    apptest::WindowRig rig;
    std::unique_ptr<MainWindow> w;
    QStringList opened;
};

TEST_F(Keyboard, TabWalksEveryControlInReadingOrderAndShowsTheFocus)
{
    addRows(2);
    // The two folder options are one stop (the first until another was focused); the arrow keys
    // move between them.
    const QStringList expected{
        "ComboLang",       "cmdAbout",    "MyButton1",          "cmdMinimize",   "cmdClose",
        "cmdAddFile",      "cmdAddFolder", "cmdAddVideoFile",   "cmdAddCdTracks", "chkIncludeSubfolders", "Grid",
        "lblStatusLine",   "chkSelectAll",    "cmdRemove",   "cmdPlay",            "cmdPause",      "cmdStop",
        "cmdPlayPrev",     "cmdPlayNext", "cmbSourcesAfter",    "optSameFolder",      "chkKeepFolderStructure", "txtOutPath",
        "cmdBrowse",       "cmdNames",        "cmdLibrary",      "cmdChangeFormat", "cmdConvert",     "cmdConvertSelected", "chkShutdown",
    };
    child("ComboLang")->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focused(), QStringLiteral("ComboLang"));

    // Forwards round the whole window, back to the start.
    QStringList walked{focused()};
    for (int i = 0; i < expected.size(); ++i) {
        press(Qt::Key_Tab);
        walked << focused();
    }
    EXPECT_EQ(joined(walked), joined(expected + QStringList{"ComboLang"}));

    // Backwards the same way; each stop grabbed while it has the focus.
    QStringList back{focused()};
    QList<QPair<QWidget*, QImage>> looks;
    for (int i = 0; i < expected.size(); ++i) {
        looks.append({QApplication::focusWidget(), QApplication::focusWidget()->grab().toImage()});
        press(Qt::Key_Tab, Qt::ShiftModifier);
        back << focused();
    }
    QStringList reversed{"ComboLang"};
    for (auto it = expected.crbegin(); it != expected.crend(); ++it)
        reversed << *it;
    EXPECT_EQ(joined(back), joined(reversed));

    // Every stop looks different while it has the focus.
    QApplication::focusWidget()->clearFocus();
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    for (const auto& [widget, withFocus] : looks)
        EXPECT_NE(widget->grab().toImage(), withFocus) << widget->objectName().toStdString() << " shows no focus";
}

TEST_F(Keyboard, EnterAndSpacePressTheFocusedButton)
{
    struct Case {
        const char* button;
        Qt::Key key;
        QWidget* panel;  // the panel the press opens, or null
    };
    const Case cases[] = {{"cmdAbout", Qt::Key_Return, w->aboutFrame()},
                          {"cmdCloseHelp", Qt::Key_Space, nullptr},
                          {"cmdChangeFormat", Qt::Key_Enter, w->formatsFrame()},
                          {"cmdHide", Qt::Key_Return, nullptr},
                          {"MyButton1", Qt::Key_Space, nullptr},
                          {"MyButton1", Qt::Key_Enter, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        child(c.button)->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(focused(), QString::fromLatin1(c.button));
        press(c.key);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->slide().running(); }, 10000));
        if (c.panel)
            EXPECT_EQ(w->slide().topTwips(c.panel), sw::app::PanelSlide::kShownTop);
        else
            EXPECT_TRUE(w->mainFrame()->isEnabled());
    }
    EXPECT_EQ(opened.size(), 2);
    for (const QString& url : opened)
        EXPECT_TRUE(url.endsWith(QStringLiteral("/Help.html"))) << url.toStdString();
}

TEST_F(Keyboard, ShortcutsDoWhatTheirControlsDo)
{
    addRows(3);
    QWidget* grid = w->grid();

    // Ctrl+O and Ctrl+Shift+O open the add dialogs.
    EXPECT_EQ(dialogOpenedBy(Qt::Key_O, Qt::ControlModifier), sw::lang::caption(sw::lang::msg::AudioDialogTitle));
    EXPECT_EQ(dialogOpenedBy(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier),
              sw::lang::caption(sw::lang::msg::FolderBrowseTitle));

    // Space in the grid ticks the current row, whichever cell is current; again unticks it.
    grid->setFocus(Qt::TabFocusReason);
    w->grid()->setCurrentIndex(w->grid()->fileList()->index(1, FileList::ColFilePath));
    press(Qt::Key_Space);
    EXPECT_EQ(ticks(), (QList<bool>{false, true, false}));
    press(Qt::Key_Space);
    EXPECT_EQ(ticks(), (QList<bool>{false, false, false}));
    press(Qt::Key_Space);

    // Delete removes the ticked rows.
    press(Qt::Key_Delete);
    ASSERT_EQ(w->grid()->fileList()->rowCount(), 2);
    EXPECT_FALSE(w->grid()->fileList()->rows()[0].filePath.contains(QStringLiteral("row 1")));
    EXPECT_FALSE(w->grid()->fileList()->rows()[1].filePath.contains(QStringLiteral("row 1")));

    // Ctrl+A ticks every row, also from outside the grid.
    child("cmdConvert")->setFocus(Qt::TabFocusReason);
    press(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(ticks(), (QList<bool>{true, true}));
    EXPECT_TRUE(child<QCheckBox>("chkSelectAll")->isChecked());

    // F1 opens the help.
    press(Qt::Key_F1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().endsWith(QStringLiteral("/Help.html")));

    // Esc closes the panel that is up, with its own close button's effect.
    for (const char* opener : {"cmdChangeFormat", "cmdAbout"}) {
        qobject_cast<QPushButton*>(child(opener))->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w->slide().running(); }, 10000));
        ASSERT_FALSE(w->mainFrame()->isEnabled());
        // Shortcuts of the covered main frame do nothing meanwhile.
        press(Qt::Key_Delete);
        EXPECT_EQ(w->grid()->fileList()->rowCount(), 2);
        QSignalSpy closed(&w->slide(), &sw::app::PanelSlide::closed);
        press(Qt::Key_Escape);
        ASSERT_TRUE(closed.wait(10000)) << opener;
        EXPECT_TRUE(w->mainFrame()->isEnabled());
    }
}

TEST_F(Keyboard, CtrlQClosesTheWindowButNotDuringARun)
{
    const QString input = rig.makeInput();
    ASSERT_FALSE(input.isEmpty());
    rig.startRun(*w, input);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.converter.held(); }, 10000));
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(rig.boxes, QStringList{sw::lang::caption(sw::lang::msg::StopConversionFirst)});
    EXPECT_TRUE(w->isVisible());
    // Shortcuts of controls a run locks do nothing: no tick, and the list keeps its one row.
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_Delete);
    EXPECT_EQ(ticks(), QList<bool>{false});
    EXPECT_EQ(w->grid()->fileList()->rowCount(), 1);

    QSignalSpy finished(w->conversionRun(), &sw::convert::ConversionRun::finished);
    rig.converter.release();
    ASSERT_TRUE(finished.wait(30000));
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 5000));
    EXPECT_TRUE(rig.steps.contains(QStringLiteral("engine-free")));
    EXPECT_EQ(rig.boxes.size(), 1);
}

} // namespace

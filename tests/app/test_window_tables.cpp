// The window as described by its placement tables: Tab follows the tables, a larger frame moves
// the controls that keep their right and bottom edges (also right-to-left), and every caption id
// a table names is the one the caption pass gives that control.
#include "WindowRig.h"
#include "app/Frame.h"
#include "app/MainWindow.h"
#include "app/WindowSeams.h"
#include "controls/PlacementLayout.h"
#include "lang/CaptionLookup.h"
#include "lang/CaptionTable.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using sw::app::MainWindow;

class TablesTest : public ::testing::Test, protected apptest::WindowRig {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        langDir = writeLanguages({{"English", ""}, {"Arabic", ""}});
        ASSERT_FALSE(langDir.isEmpty());
        stubEngine();
    }

    static QRect geometryOf(MainWindow& w, const char* name)
    {
        QWidget* x = w.findChild<QWidget*>(QString::fromLatin1(name));
        EXPECT_NE(x, nullptr) << name;
        return x ? x->geometry() : QRect();
    }

    QString langDir;
};

TEST_F(TablesTest, TabWalksTheWindowInReadingOrder)
{
    const auto w = makeWindow();
    ASSERT_TRUE(w);
    // The language list and the title-bar buttons first, then the main frame's table; round
    // again to the language list. The parked panels take no part.
    const QStringList expected{
        "ComboLang",     "cmdAbout",       "MyButton1",       "cmdMinimize",   "cmdClose",
        "cmdAddFile",    "cmdAddFolder",   "cmdAddVideoFile", "cmdAddCdTracks", "chkIncludeSubfolders", "Grid", "lblStatusLine", "chkSelectAll",
        "cmdRemove",     "cmdPlay",        "cmdPause",        "cmdStop",       "cmdPlayPrev",
        "cmdPlayNext",   "cmbSourcesAfter", "optSameFolder",  "optOtherFolder", "chkKeepFolderStructure", "txtOutPath",    "cmdBrowse",
        "cmdNames",      "cmdLibrary",      "cmdChangeFormat", "cmdConvert",   "cmdConvertSelected", "chkShutdown",
    };
    QWidget* first = w->findChild<QWidget*>(expected.first());
    ASSERT_NE(first, nullptr);
    QStringList walked;
    QWidget* at = first;
    do {
        // The names box is closed.
        const bool inPanel = w->formatsFrame()->isAncestorOf(at) || w->aboutFrame()->isAncestorOf(at) ||
                             !at->isVisibleTo(w.get());
        if (at != w.get() && !inPanel && !at->isHidden() && at->focusPolicy() & Qt::TabFocus)
            walked << at->objectName();
        at = at->nextInFocusChain();
    } while (at && at != first && walked.size() < 100);
    EXPECT_EQ(walked, expected);
}

TEST_F(TablesTest, ALargerFrameMovesWhatKeepsItsRightAndBottomInBothDirections)
{
    struct Case {
        const char* language;
        QRect playNext, grid, browse, addFile;
    };
    // The main frame 100 pixels wider and 60 taller than its base 728 x 577.
    const Case cases[] = {
        // (Browse... keeps its right edge, left of Names...)
        {"English", {738, 380, 80, 26}, {10, 118, 808, 234}, {558, 25, 106, 26}, {36, 84, 130, 32}},
        {"Arabic", {10, 380, 80, 26}, {10, 118, 808, 234}, {118, 25, 106, 26}, {662, 84, 130, 32}},
    };
    for (const Case& c : cases) {
        const auto w = makeWindow();
        ASSERT_TRUE(w);
        w->ComboLang_Click(w->languageIndex(QString::fromLatin1(c.language)));
        // Shown: Qt holds a hidden widget's resize back until it is shown.
        w->show();
        w->mainFrame()->resize(828, 637);
        EXPECT_EQ(geometryOf(*w, "cmdPlayNext"), c.playNext) << c.language;
        EXPECT_EQ(geometryOf(*w, "Grid"), c.grid) << c.language;
        EXPECT_EQ(geometryOf(*w, "cmdBrowse"), c.browse) << c.language;
        EXPECT_EQ(geometryOf(*w, "cmdAddFile"), c.addFile) << c.language;
        // Back at the base size, everything is where it started.
        w->mainFrame()->resize(728, 577);
        EXPECT_EQ(geometryOf(*w, "cmdPlayNext").x(), c.language == std::string("English") ? 638 : 10);
    }
}

TEST_F(TablesTest, EveryCaptionIdOfATableIsTheCaptionTablesBindingForThatControl)
{
    const auto w = makeWindow();
    ASSERT_TRUE(w);
    int checked = 0;
    QList<QWidget*> containers = w->findChildren<QWidget*>();
    containers.prepend(w.get());
    for (QWidget* container : containers) {
        auto* layout = dynamic_cast<sw::controls::PlacementLayout*>(container->layout());
        if (!layout)
            continue;
        for (const sw::controls::Place& p : layout->places()) {
            if (p.captionId == 0)
                continue;
            ++checked;
            EXPECT_EQ(sw::lang::captionIdOf(p.name), p.captionId) << p.name;
        }
    }
    // The main frame, folder box, formats panel and About tables all name captions.
    EXPECT_GT(checked, 30);
}

} // namespace

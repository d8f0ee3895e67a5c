// "Also convert to:" in the real window's formats panel: the chosen format's own box cannot be
// ticked, the summary line names every format, the choice is stored and Restore Defaults clears
// it; and a run from the window makes every output of a row, its tooltip listing them.
#include "WindowRig.h"
#include "app/MainWindow.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "optionspanel/FormatPanel.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using sw::filelist::FileList;

class WindowFormats : public ::testing::Test, protected apptest::WindowRig {
protected:
    template <typename T>
    static T* child(sw::app::MainWindow& w, const QString& name)
    {
        return w.findChild<T*>(name);
    }
    static QCheckBox* also(sw::app::MainWindow& w, int format)
    {
        return child<QCheckBox>(w, QStringLiteral("chkAlsoFormat(%1)").arg(format));
    }
};

TEST_F(WindowFormats, OtherFormatsAreChosenShownStoredAndReset)
{
    {
        auto w = makeWindow();
        ASSERT_TRUE(w);
        child<QRadioButton>(*w, "optFileFormat(4)")->click();  // FLAC
        EXPECT_FALSE(also(*w, 4)->isEnabled());
        also(*w, 5)->click();  // Opus
        also(*w, 2)->click();  // MP3
        EXPECT_EQ(w->formatPanel()->snapshot().alsoFormats, (QList<int>{2, 5}));
        child<QPushButton>(*w, "cmdHide")->click();
        EXPECT_TRUE(child<QLabel>(*w, "lblFormat")->text().endsWith("(also MP3, Opus)"))
            << child<QLabel>(*w, "lblFormat")->text().toStdString();
        // Made the chosen format, Opus is no longer an other format.
        child<QRadioButton>(*w, "optFileFormat(5)")->click();
        EXPECT_FALSE(also(*w, 5)->isEnabled());
        EXPECT_FALSE(also(*w, 5)->isChecked());
        EXPECT_TRUE(also(*w, 4)->isEnabled());
        EXPECT_EQ(w->formatPanel()->snapshot().alsoFormats, (QList<int>{2}));
        EXPECT_EQ(also(*w, 2)->toolTip(),
                  "Also make this format from the same decoding of each file, with the options of its own panel");
        w->close();
    }
    EXPECT_EQ(storedSetting("AlsoFormats"), "mp3");
    auto w = makeWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->formatPanel()->snapshot().alsoFormats, (QList<int>{2}));
    EXPECT_TRUE(also(*w, 2)->isChecked());
    child<QPushButton>(*w, "cmdDefaults")->click();
    EXPECT_TRUE(w->formatPanel()->snapshot().alsoFormats.isEmpty());
    EXPECT_FALSE(also(*w, 2)->isChecked());
}

TEST_F(WindowFormats, ARunFromTheWindowMakesEveryOutputOfARow)
{
    auto w = makeWindow();
    ASSERT_TRUE(w);
    const QString input = dir.filePath("tone.flac");
    ASSERT_TRUE(testutil::makeAudio(input, "sine=frequency=440:duration=0.5"));
    const QString out = dir.filePath("out");
    child<QRadioButton>(*w, "optFileFormat(0)")->click();  // WAV
    also(*w, 4)->click();                                  // and FLAC
    child<QLineEdit>(*w, "txtOutPath")->setText(out);
    w->grid()->fileList()->appendRow(input, QStringLiteral("00:01"), QStringLiteral("10 KB"), FileList::RowState::Waiting);
    child<QPushButton>(*w, "cmdConvert")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isConverting(); }, 60000));
    const FileList& list = *w->grid()->fileList();
    EXPECT_EQ(list.row(0).state, FileList::RowState::Complete);
    EXPECT_EQ(testutil::filesBelow(out), (QStringList{"tone.flac", "tone.wav"}));
    EXPECT_EQ(list.data(list.index(0, FileList::ColStatus), Qt::ToolTipRole).toString(),
              out + "/tone.wav\n" + out + "/tone.flac");
}

} // namespace

// Output names from tags in the real window: the names box's preview built from real tagged
// files as the pattern, the options and the list change; a bad pattern's problem and the refused
// start; the options through the store and Restore Defaults; the row's tooltip and its menu's
// output folder after a run named by the pattern.
#include "WindowRig.h"
#include "app/MainWindow.h"
#include "app/RowMenu.h"
#include "convert/ConversionRun.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "lang/MessageTable.h"
#include "naming/NamePattern.h"
#include "optionspanel/FormatPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using sw::filelist::FileList;

struct Tags {
    const char* file;
    const char* title;
    const char* artist;
    const char* album;
    const char* track;
};

class WindowNames : public ::testing::Test, protected apptest::WindowRig {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        seams.openUrl = [this](const QUrl& url) { urls << url; };
        QDir(dir.path()).mkpath(QStringLiteral("lib"));
    }

    // A short FLAC in lib/ with the given tags (an empty value is left out).
    QString tagged(const Tags& t)
    {
        QStringList args;
        const std::pair<const char*, const char*> values[] = {
            {"title", t.title}, {"artist", t.artist}, {"album", t.album}, {"track", t.track}};
        for (const auto& [key, value] : values)
            if (value && *value)
                args << QStringLiteral("-metadata") << QStringLiteral("%1=%2").arg(QLatin1String(key), QString::fromUtf8(value));
        const QString path = dir.filePath(QStringLiteral("lib/") + QString::fromUtf8(t.file));
        return testutil::makeAudio(path, QStringLiteral("sine=frequency=440:duration=0.3"), args) ? path : QString();
    }

    template <typename T>
    static T* child(sw::app::MainWindow& w, const char* name)
    {
        return w.findChild<T*>(QString::fromLatin1(name));
    }

    // The window on WAV output into out/, its names box open.
    std::unique_ptr<sw::app::MainWindow> open()
    {
        auto w = makeWindow();
        if (!w)
            return w;
        child<QRadioButton>(*w, "optFileFormat(0)")->click();
        child<QLineEdit>(*w, "txtOutPath")->setText(outDir());
        child<QPushButton>(*w, "cmdNames")->click();
        return w;
    }

    static QStringList preview(sw::app::MainWindow& w)
    {
        QStringList lines;
        auto* list = child<QListWidget>(w, "lstNamePreview");
        for (int i = 0; i < list->count(); ++i)
            lines << list->item(i)->text();
        return lines;
    }

    // Waits for the preview to show `expected` (it follows a short while after a change).
    static ::testing::AssertionResult previewBecomes(sw::app::MainWindow& w, const QStringList& expected)
    {
        if (QTest::qWaitFor([&] { return preview(w) == expected; }, 10000))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "preview: " << preview(w).join(QLatin1Char('|')).toStdString()
                                             << "\nexpected: " << expected.join(QLatin1Char('|')).toStdString();
    }

    static void waitForRunEnd(sw::app::MainWindow& w)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.isConverting(); }, 60000));
    }

    QList<QUrl> urls;
};

TEST_F(WindowNames, ThePreviewFollowsThePatternTheSelectionAndTheList)
{
    const Tags files[] = {
        {"a.flac", "Morning", "The Band", "First Light", "1"},
        {"b.flac", "Noon", "The Band", "First Light", "2"},
        // Tagged as a's twin: its name is taken by the row above and gets numbered.
        {"twin.flac", "Morning", "The Band", "First Light", "1"},
        {"c.flac", "Dusk: \"Live\"", "Other/Band", "", ""},
        {"untitled.flac", "", "", "", ""},
        {"f.flac", "Six", "The Band", "First Light", "6"},
        {"g.flac", "Seven", "The Band", "First Light", "7"},
    };
    auto w = open();
    ASSERT_TRUE(w);
    FileList& list = *w->grid()->fileList();
    for (const Tags& t : files) {
        const QString path = tagged(t);
        ASSERT_FALSE(path.isEmpty()) << t.file;
        ASSERT_TRUE(list.appendRow(path, QStringLiteral("00:01"), QStringLiteral("10 KB"), FileList::RowState::Waiting));
    }
    auto* box = w->formatPanel()->namesBox();
    ASSERT_FALSE(box->isHidden());
    // Off: the source names, five rows at most.
    EXPECT_TRUE(previewBecomes(*w, {"a.wav", "b.wav", "twin.wav", "c.wav", "untitled.wav"}));

    // The default pattern from the files' own tags; a value's '/' never makes a folder, an
    // empty folder part is "_", a missing title is the file's name, a taken name is marked.
    child<QCheckBox>(*w, "chkNameFromTags")->click();
    const QString taken = sw::lang::caption(40660);
    EXPECT_TRUE(previewBecomes(*w, {"The Band/First Light/01 - Morning.wav", "The Band/First Light/02 - Noon.wav",
                                    taken.arg(QStringLiteral("The Band/First Light/01 - Morning_Converted.wav")),
                                    "Other-Band/_/Dusk: \"Live\".wav", "_/_/untitled.wav"}));
    auto* lst = child<QListWidget>(*w, "lstNamePreview");
    for (int i = 0; i < lst->count(); ++i)
        EXPECT_EQ(lst->item(i)->data(Qt::UserRole + 1).toBool(), i == 2) << i;
    EXPECT_EQ(lst->item(0)->data(Qt::UserRole).toString(), outDir() + QStringLiteral("/The Band/First Light/01 - Morning.wav"));

    // Typed, key by key: the preview ends on the last text (an empty artist leaves the blanks
    // around it trimmed away).
    auto* pattern = child<QLineEdit>(*w, "txtNamePattern");
    pattern->selectAll();
    QTest::keyClicks(pattern, QStringLiteral("{artist} - {title}"));
    EXPECT_TRUE(previewBecomes(*w, {"The Band - Morning.wav", "The Band - Noon.wav",
                                    taken.arg(QStringLiteral("The Band - Morning_Converted.wav")),
                                    "Other-Band - Dusk: \"Live\".wav", "- untitled.wav"}));
    // The preset list says which preset this is.
    EXPECT_EQ(child<QComboBox>(*w, "cmbNamePattern")->currentIndex(), int(sw::optionspanel::FormatPanel::PresetArtistTitle));

    // Safe names: what a FAT card refuses becomes '_'.
    child<QCheckBox>(*w, "chkSafeNames")->click();
    EXPECT_TRUE(previewBecomes(*w, {"The Band - Morning.wav", "The Band - Noon.wav",
                                    taken.arg(QStringLiteral("The Band - Morning_Converted.wav")),
                                    "Other-Band - Dusk_ _Live_.wav", "- untitled.wav"}));
    child<QCheckBox>(*w, "chkSafeNames")->click();

    // Selected rows come first (in the list's order among themselves); the twin selected
    // alone still comes after the row that had its name first.
    QItemSelectionModel* selection = w->grid()->selectionModel();
    selection->select(list.index(6, FileList::ColFilePath), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->select(list.index(2, FileList::ColFilePath), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(previewBecomes(*w, {taken.arg(QStringLiteral("The Band - Morning_Converted.wav")), "The Band - Seven.wav",
                                    "The Band - Morning.wav", "The Band - Noon.wav", "Other-Band - Dusk: \"Live\".wav"}));

    // The list changes: the first row goes, the twin's name is free again.
    selection->clearSelection();
    w->grid()->removeRowsAt({0});
    EXPECT_TRUE(previewBecomes(*w, {"The Band - Noon.wav", "The Band - Morning.wav", "Other-Band - Dusk: \"Live\".wav",
                                    "- untitled.wav", "The Band - Six.wav"}));

    // Another format: the extension follows.
    child<QRadioButton>(*w, "optFileFormat(4)")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview(*w).value(0) == QLatin1String("The Band - Noon.flac"); }, 10000))
        << preview(*w).join(QLatin1Char('|')).toStdString();

    // "Keep source names" switches naming from tags off.
    auto* presets = child<QComboBox>(*w, "cmbNamePattern");
    presets->setCurrentIndex(sw::optionspanel::FormatPanel::PresetSourceNames);
    emit presets->activated(sw::optionspanel::FormatPanel::PresetSourceNames);
    EXPECT_FALSE(child<QCheckBox>(*w, "chkNameFromTags")->isChecked());
    EXPECT_TRUE(previewBecomes(*w, {"b.flac", "twin.flac", "c.flac", "untitled.flac", "f.flac"}));
    // And the album preset brings the default pattern back, switched on.
    emit presets->activated(sw::optionspanel::FormatPanel::PresetAlbumTree);
    EXPECT_TRUE(child<QCheckBox>(*w, "chkNameFromTags")->isChecked());
    EXPECT_EQ(pattern->text(), sw::settings::OutputOptions{}.txtNamePattern);
    EXPECT_TRUE(previewBecomes(*w, {"The Band/First Light/02 - Noon.flac", "The Band/First Light/01 - Morning.flac",
                                    "Other-Band/_/Dusk: \"Live\".flac", "_/_/untitled.flac",
                                    "The Band/First Light/06 - Six.flac"}));

    // Closed, the box is hidden and "Names..." opens it again.
    child<QPushButton>(*w, "cmdNamesClose")->click();
    EXPECT_TRUE(box->isHidden());
    child<QPushButton>(*w, "cmdNames")->click();
    EXPECT_FALSE(box->isHidden());
}

TEST_F(WindowNames, ABadPatternShowsItsProblemAndTheStartIsRefused)
{
    auto w = open();
    ASSERT_TRUE(w);
    FileList& list = *w->grid()->fileList();
    const QString input = tagged({"song.flac", "Song", "Artist", "Album", "3"});
    ASSERT_FALSE(input.isEmpty());
    ASSERT_TRUE(list.appendRow(input, QStringLiteral("00:01"), QStringLiteral("10 KB"), FileList::RowState::Waiting));
    auto* problem = child<QLabel>(*w, "lblNameProblem");

    struct Case {
        const char* pattern;
    };
    const Case cases[] = {{"{artist}/{title"}, {"{artist} - {nosuchfield}"}, {"[{track:02} - {title}"}, {"{title}]"}};
    child<QCheckBox>(*w, "chkNameFromTags")->click();
    for (const Case& c : cases) {
        const QString pattern = QString::fromUtf8(c.pattern);
        const sw::naming::PatternCheck check = sw::naming::checkPattern(pattern);
        ASSERT_FALSE(check.ok()) << c.pattern;
        child<QLineEdit>(*w, "txtNamePattern")->setText(pattern);
        // The problem with its position; the preview has no names to show.
        EXPECT_TRUE(QTest::qWaitFor([&] { return problem->text() == check.message(); }, 10000))
            << c.pattern << ": " << problem->text().toStdString();
        EXPECT_TRUE(preview(*w).isEmpty()) << c.pattern;
        EXPECT_EQ(child<QLineEdit>(*w, "txtNamePattern")->accessibleDescription(), check.message());

        // The start is refused with a box naming the problem; nothing runs, nothing is written.
        child<QPushButton>(*w, "cmdNamesClose")->click();
        boxes.clear();
        child<QPushButton>(*w, "cmdConvert")->click();
        ASSERT_EQ(boxes.size(), 1) << c.pattern;
        EXPECT_TRUE(boxes[0].contains(check.message())) << boxes[0].toStdString();
        EXPECT_FALSE(w->isConverting());
        EXPECT_EQ(list.row(0).state, FileList::RowState::Waiting);
        EXPECT_TRUE(QDir(outDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        // The names box opens on the problem.
        EXPECT_FALSE(w->formatPanel()->namesBox()->isHidden());
        // "Convert Selected" is refused the same way.
        boxes.clear();
        list.setChecked(0, 1);
        child<QPushButton>(*w, "cmdConvertSelected")->click();
        EXPECT_EQ(boxes.size(), 1);
        EXPECT_FALSE(w->isConverting());
    }

    // Mended, the problem goes and the preview comes back.
    child<QLineEdit>(*w, "txtNamePattern")->setText(QStringLiteral("{artist}/{track:02} {title}"));
    EXPECT_TRUE(previewBecomes(*w, {"Artist/03 Song.wav"}));
    EXPECT_TRUE(problem->text().isEmpty());

    // A bad pattern while names do not come from tags stops nothing.
    child<QLineEdit>(*w, "txtNamePattern")->setText(QStringLiteral("{artist"));
    child<QCheckBox>(*w, "chkNameFromTags")->click();
    EXPECT_TRUE(previewBecomes(*w, {"song.wav"}));
    EXPECT_TRUE(problem->text().isEmpty());
    boxes.clear();
    child<QPushButton>(*w, "cmdConvert")->click();
    waitForRunEnd(*w);
    EXPECT_EQ(boxes, QStringList{});
    EXPECT_EQ(list.row(0).state, FileList::RowState::Complete);
    EXPECT_TRUE(QFileInfo::exists(outDir() + QStringLiteral("/song.wav")));
}

TEST_F(WindowNames, TheOptionsAreStoredRestoredAndReset)
{
    // Patterns the store must keep exactly: quotes, brackets, bars, blanks around, a quote at
    // both ends, non-Latin text.
    const char* const patterns[] = {
        "{albumartist|artist|\"Unknown Artist\"}/[{disc}-]{track:02} {title}",
        "  {title}  ",
        "\"{title}\"",
        "Musik/{genre}; {year} – «{title}» = 音楽",
    };
    for (const char* text : patterns) {
        const QString pattern = QString::fromUtf8(text);
        {
            auto w = open();
            ASSERT_TRUE(w);
            child<QCheckBox>(*w, "chkNameFromTags")->click();
            child<QLineEdit>(*w, "txtNamePattern")->setText(pattern);
            child<QCheckBox>(*w, "chkSafeNames")->click();
            w->close();
        }
        EXPECT_EQ(storedSetting(QStringLiteral("chkNameFromTags")), QStringLiteral("True"));
        EXPECT_EQ(storedSetting(QStringLiteral("chkSafeNames")), QStringLiteral("True"));
        auto w = makeWindow();
        ASSERT_TRUE(w);
        const sw::settings::OutputOptions o = w->formatPanel()->snapshot();
        EXPECT_TRUE(o.chkNameFromTags) << text;
        EXPECT_EQ(o.txtNamePattern, pattern) << text;
        EXPECT_TRUE(o.chkSafeNames) << text;
        EXPECT_TRUE(child<QLineEdit>(*w, "txtNamePattern")->isEnabled());
        EXPECT_EQ(child<QComboBox>(*w, "cmbNamePattern")->currentIndex(), -1) << text;

        // Restore Defaults: off, the default pattern, no safe names; the store says so too.
        child<QPushButton>(*w, "cmdDefaults")->click();
        const sw::settings::OutputOptions d = w->formatPanel()->snapshot();
        EXPECT_FALSE(d.chkNameFromTags);
        EXPECT_EQ(d.txtNamePattern, sw::settings::OutputOptions{}.txtNamePattern);
        EXPECT_FALSE(d.chkSafeNames);
        EXPECT_FALSE(child<QLineEdit>(*w, "txtNamePattern")->isEnabled());
        EXPECT_EQ(child<QComboBox>(*w, "cmbNamePattern")->currentIndex(),
                  int(sw::optionspanel::FormatPanel::PresetSourceNames));
        w->close();
        EXPECT_EQ(storedSetting(QStringLiteral("chkNameFromTags")), QStringLiteral("False"));
        EXPECT_EQ(storedSetting(QStringLiteral("txtNamePattern")), sw::settings::OutputOptions{}.txtNamePattern);
        EXPECT_EQ(storedSetting(QStringLiteral("chkSafeNames")), QStringLiteral("False"));
    }
}

TEST_F(WindowNames, TheRowsTooltipAndOutputFolderFollowThePattern)
{
    auto w = open();
    ASSERT_TRUE(w);
    FileList& list = *w->grid()->fileList();
    const QString input = tagged({"track.flac", "Blue Hour", "Night Owls", "After Dark", "4"});
    ASSERT_FALSE(input.isEmpty());
    ASSERT_TRUE(list.appendRow(input, QStringLiteral("00:01"), QStringLiteral("10 KB"), FileList::RowState::Waiting));
    child<QCheckBox>(*w, "chkNameFromTags")->click();
    const QString expected = outDir() + QStringLiteral("/Night Owls/After Dark/04 - Blue Hour.wav");
    EXPECT_TRUE(previewBecomes(*w, {"Night Owls/After Dark/04 - Blue Hour.wav"}));

    child<QPushButton>(*w, "cmdConvert")->click();
    waitForRunEnd(*w);
    ASSERT_EQ(list.row(0).state, FileList::RowState::Complete) << list.row(0).reason.toStdString();
    EXPECT_TRUE(QFileInfo::exists(expected));
    EXPECT_EQ(list.data(list.index(0, FileList::ColStatus), Qt::ToolTipRole).toString(), QDir::toNativeSeparators(expected));

    QMenu* menu = w->rowMenu()->popup(w->grid()->visualRect(list.index(0, FileList::ColFilePath)).center());
    ASSERT_NE(menu, nullptr);
    auto* folder = menu->findChild<QAction*>(QStringLiteral("actOpenOutputFolder"));
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(folder->isEnabled());
    folder->trigger();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls[0], QUrl::fromLocalFile(outDir() + QStringLiteral("/Night Owls/After Dark")));
    menu->close();

    // Once the row has its name, the preview sees it taken by a file that exists.
    list.resetToWaiting(0);
    EXPECT_TRUE(previewBecomes(*w, QStringList{sw::lang::caption(40660).arg(QStringLiteral("Night Owls/After Dark/04 - Blue Hour_Converted.wav"))}));
}

// The run plans its names when it starts: the naming options wait for its end.
TEST_F(WindowNames, TheNamingOptionsAreLockedDuringARun)
{
    auto w = open();
    ASSERT_TRUE(w);
    const QString input = makeInput();
    ASSERT_FALSE(input.isEmpty());
    auto* fromTags = child<QCheckBox>(*w, "chkNameFromTags");
    fromTags->click();
    startRun(*w, input);
    ASSERT_TRUE(QTest::qWaitFor([&] { return converter.held(); }, 20000));
    for (const char* name : {"chkNameFromTags", "txtNamePattern", "cmbNamePattern", "chkSafeNames"})
        EXPECT_FALSE(child<QWidget>(*w, name)->isEnabled()) << name;
    converter.release();
    waitForRunEnd(*w);
    for (const char* name : {"chkNameFromTags", "txtNamePattern", "cmbNamePattern", "chkSafeNames"})
        EXPECT_TRUE(child<QWidget>(*w, name)->isEnabled()) << name;
    // The pattern still only counts while names come from tags.
    fromTags->click();
    EXPECT_FALSE(child<QWidget>(*w, "txtNamePattern")->isEnabled());
}

// Open, the names box comes in the Tab order right after "Names...", before "Change...".
TEST_F(WindowNames, TabWalksThroughTheOpenBoxAfterNames)
{
    auto w = open();
    ASSERT_TRUE(w);
    QStringList walked;
    QWidget* at = child<QWidget>(*w, "cmdNames");
    for (int guard = 0; at && walked.size() < 8 && guard < 500; ++guard) {
        if (at->isVisibleTo(w.get()) && (at->focusPolicy() & Qt::TabFocus))
            walked << at->objectName();
        at = at->nextInFocusChain();
    }
    EXPECT_EQ(walked, (QStringList{"cmdNames", "chkNameFromTags", "chkSafeNames", "txtNamePattern", "cmbNamePattern",
                                   "lstNamePreview", "cmdNamesClose", "cmdLibrary"}));
}

} // namespace

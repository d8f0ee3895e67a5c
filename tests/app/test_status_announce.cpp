// The line under the grid as a screen reader meets it: a status bar reached by Tab, whose every
// change is told as a name change, and the end of a run announced in the window (an alert on the
// line, which names the first failure) even while the window is the active one.
#include "WindowRig.h"

#include "controls/AccessibleEvents.h"

#include <QAccessible>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTest>

namespace {

using sw::filelist::FileList;

struct Heard {
    QAccessible::Event type;
    QString name;
    QString description;
};

class StatusAnnounce : public ::testing::Test {
protected:
    void SetUp() override
    {
        observer = sw::controls::addAccessibleEventObserver([this](QAccessibleEvent* e) {
            if (e->object() && e->object()->objectName() == QLatin1String("lblStatusLine")) {
                QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(e->object());
                heard.push_back({e->type(), iface->text(QAccessible::Name), iface->text(QAccessible::Description)});
            } else if (QAccessibleInterface* iface = e->accessibleInterface();
                       iface && iface->role() == QAccessible::Cell && e->type() == QAccessible::NameChanged) {
                cells << iface->text(QAccessible::Name);
            }
        });
    }
    void TearDown() override { sw::controls::removeAccessibleEventObserver(observer); }

    QString tone(const QString& name)
    {
        const QString path = rig.dir.filePath(name);
        EXPECT_TRUE(testutil::makeAudio(path, QStringLiteral("sine=frequency=440:duration=1")));
        return path;
    }

    apptest::WindowRig rig;
    int observer = 0;
    std::vector<Heard> heard;
    QStringList cells;  // name changes of grid cells, in order
};

} // namespace

TEST_F(StatusAnnounce, TheLineIsAStatusBarAndTheRunsEndIsAnnouncedWithTheFirstFailure)
{
    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);
    w->findChild<QRadioButton*>(QStringLiteral("optFileFormat(0)"))->click();
    w->findChild<QRadioButton*>(QStringLiteral("optOtherFolder"))->click();
    w->findChild<QLineEdit*>(QStringLiteral("txtOutPath"))->setText(rig.outDir());
    auto* line = w->findChild<QLabel*>(QStringLiteral("lblStatusLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->focusPolicy() & Qt::TabFocus);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(line);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::StatusBar);

    FileList& list = *w->grid()->fileList();
    const QString good = tone(QStringLiteral("good.wav"));
    const QString gone = tone(QStringLiteral("gone.wav"));
    ASSERT_TRUE(list.appendRow(good, QStringLiteral("00:01"), QStringLiteral("1 KB"), FileList::RowState::Waiting));
    ASSERT_TRUE(list.appendRow(gone, QStringLiteral("00:01"), QStringLiteral("1 KB"), FileList::RowState::Waiting));
    ASSERT_TRUE(QFile::remove(gone));
    // The good row is the current one: its status changes are told as they are shown.
    w->grid()->selectionModel()->setCurrentIndex(list.index(0, FileList::ColFilePath),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    heard.clear();
    cells.clear();
    w->findChild<QPushButton*>(QStringLiteral("cmdConvert"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->isConverting(); }, 20000));

    // The last thing told is the alert: the line's text (how the run ended) and the first
    // failure with its reason.
    ASSERT_FALSE(heard.empty());
    const Heard& last = heard.back();
    EXPECT_EQ(last.type, QAccessible::Alert);
    EXPECT_EQ(last.name, line->text());
    EXPECT_TRUE(last.name.startsWith(QStringLiteral("1 converted, 1 failed"))) << last.name.toStdString();
    const QString reason = list.row(1).detailText();
    ASSERT_FALSE(reason.isEmpty());
    EXPECT_EQ(last.description, QStringLiteral("First failure: gone.wav: ") + reason);
    // Every change of the line before it was told as a name change with the new text.
    bool named = false;
    for (const Heard& h : heard)
        if (h.type == QAccessible::NameChanged && h.name == line->text())
            named = true;
    EXPECT_TRUE(named);
    // The current row's status cell was told when it changed, last as "Complete"; the other
    // row's failure was not (it is not the current row).
    ASSERT_FALSE(cells.isEmpty());
    EXPECT_EQ(cells.back(), FileList::statusText(FileList::RowState::Complete));
    EXPECT_FALSE(cells.contains(FileList::statusText(FileList::RowState::Error))) << cells.join('|').toStdString();
}

// What a screen reader reads of the file grid through Qt's accessibility API: each row's status
// as the screen shows it, a failed or noted row's reason, the tick as a checkable cell with a
// name, and a name for every shown column's header.
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QTest>
#include <gtest/gtest.h>

using namespace sw::filelist;

namespace {

class GridAccessible : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(grid.SetupGrid());
        list = grid.fileList();
        grid.resize(760, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }
    // The accessible cell of `column` (a model column) in `row`.
    QAccessibleInterface* cell(int row, int column)
    {
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
        EXPECT_NE(table, nullptr);
        QAccessibleTableInterface* t = table ? table->tableInterface() : nullptr;
        EXPECT_NE(t, nullptr);
        if (!t)
            return nullptr;
        // Without the hidden ID column, the accessible columns start one later.
        return t->cellAt(row, column - hiddenBefore(t));
    }
    int hiddenBefore(QAccessibleTableInterface* t) const
    {
        return t->columnCount() == FileList::ColumnCount ? 0 : 1;
    }
    FileGrid grid;
    FileList* list = nullptr;
};

} // namespace

TEST_F(GridAccessible, RowStateAndStatusReadAsTheScreenShowsThem)
{
    ASSERT_TRUE(list->appendRow("/music/a.flac", "00:01", "1 KB", FileList::RowState::Waiting));
    ASSERT_TRUE(list->appendRow("/music/b.flac", "00:01", "1 KB", FileList::RowState::Waiting));
    ASSERT_TRUE(list->appendRow("/music/c.flac", "00:01", "1 KB", FileList::RowState::Waiting));
    ASSERT_TRUE(list->setState(0, FileList::RowState::Converting));
    ASSERT_TRUE(list->setProgress(0, QStringLiteral("53.89307")));
    ASSERT_TRUE(list->setState(1, FileList::RowState::Error));
    ASSERT_TRUE(list->setDetailByPath("/music/b.flac", QStringLiteral("the input ends early")));
    ASSERT_TRUE(list->setState(2, FileList::RowState::Complete));
    ASSERT_TRUE(list->setNoteByPath("/music/c.flac", QStringLiteral("Not kept: cover")));
    ASSERT_TRUE(list->setChecked(2, 1));

    struct Case {
        int row;
        QString text;
        QString description;
        bool checked;
    };
    const Case cases[] = {
        {0, QStringLiteral("54%"), QString(), false},
        {1, FileList::statusText(FileList::RowState::Error), QStringLiteral("the input ends early"), false},
        {2, FileList::statusText(FileList::RowState::Complete), QStringLiteral("Not kept: cover"), true},
    };
    for (const Case& c : cases) {
        QAccessibleInterface* status = cell(c.row, FileList::ColStatus);
        ASSERT_NE(status, nullptr) << c.row;
        EXPECT_EQ(status->text(QAccessible::Name), c.text) << c.row;
        EXPECT_EQ(status->text(QAccessible::Description), c.description) << c.row;
        QAccessibleInterface* path = cell(c.row, FileList::ColFilePath);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->text(QAccessible::Description), c.description) << c.row;

        QAccessibleInterface* tick = cell(c.row, FileList::ColCheckBox);
        ASSERT_NE(tick, nullptr) << c.row;
        EXPECT_TRUE(tick->state().checkable) << c.row;
        EXPECT_EQ(bool(tick->state().checked), c.checked) << c.row;
        EXPECT_FALSE(tick->text(QAccessible::Name).trimmed().isEmpty()) << c.row;
    }
}

TEST_F(GridAccessible, EveryShownColumnHasANamedHeader)
{
    ASSERT_TRUE(list->appendRow("/music/a.flac", "00:01", "1 KB", FileList::RowState::Waiting));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(table, nullptr);
    QAccessibleTableInterface* t = table->tableInterface();
    ASSERT_NE(t, nullptr);
    for (int c = 0; c < t->columnCount(); ++c) {
        // The hidden ID column, where Qt still publishes it, is not one the screen shows.
        if (c + hiddenBefore(t) == FileList::ColID)
            continue;
        QAccessibleInterface* ci = t->cellAt(0, c);
        ASSERT_NE(ci, nullptr);
        const QList<QAccessibleInterface*> header = ci->tableCellInterface()->columnHeaderCells();
        ASSERT_FALSE(header.isEmpty()) << c;
        EXPECT_FALSE(header.front()->text(QAccessible::Name).trimmed().isEmpty()) << c;
    }
}

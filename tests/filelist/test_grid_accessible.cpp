// What a screen reader reads of the file grid through Qt's accessibility API: each row's status
// as the screen shows it, a failed or noted row's reason, the tick as a checkable cell with a
// name, a name for every shown column's header, only the columns the screen shows, and focus and
// selection events that name the cell they are about.
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QItemSelectionModel>
#include <QTest>
#include <gtest/gtest.h>

using namespace sw::filelist;

namespace {

class GridAccessible : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(grid.SetupGrid(files));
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
    FileList files;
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
    ASSERT_TRUE(list->setReasonByPath("/music/b.flac", QStringLiteral("the input ends early")));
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

// The hidden ID column is no column a screen reader meets: the table has the five columns the
// screen shows, each cell and header is one of them, and the child numbering covers them alone.
TEST_F(GridAccessible, OnlyTheShownColumnsArePublished)
{
    ASSERT_TRUE(list->appendRow("/music/a.flac", "00:01", "1 KB", FileList::RowState::Waiting));
    ASSERT_TRUE(list->appendRow("/music/b.flac", "02:00", "2 KB", FileList::RowState::Complete));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(table, nullptr);
    QAccessibleTableInterface* t = table->tableInterface();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->columnCount(), FileList::ColumnCount - 1);
    EXPECT_EQ(t->rowCount(), 2);
    EXPECT_EQ(table->childCount(), 3 * (FileList::ColumnCount - 1));   // the header row and two rows

    const QStringList headers{"Selected", "File Path", "Conversion Status", "Time Length", "File Size"};
    const QStringList row1{"Selected", "/music/b.flac", "Complete", "02:00", "2 KB"};
    for (int c = 0; c < t->columnCount(); ++c) {
        SCOPED_TRACE(c);
        QAccessibleInterface* header = table->child(c);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(header->text(QAccessible::Name), headers[c]);
        EXPECT_EQ(table->indexOfChild(header), c);
        QAccessibleInterface* cell = t->cellAt(1, c);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->text(QAccessible::Name), row1[c]);
        EXPECT_EQ(cell->tableCellInterface()->columnIndex(), c);
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 1);
        EXPECT_EQ(cell->tableCellInterface()->columnHeaderCells().value(0), header);
        EXPECT_EQ(cell->parent(), table);
        EXPECT_EQ(table->child(table->indexOfChild(cell)), cell);
        EXPECT_EQ(t->columnDescription(c), c == 0 ? QString(" ") : headers[c]);
        // Where it is on the screen finds it again.
        const QPoint centre = cell->rect().center();
        EXPECT_EQ(table->childAt(centre.x(), centre.y()), cell);
    }
    EXPECT_EQ(t->cellAt(0, t->columnCount()), nullptr);
    EXPECT_EQ(table->child(table->childCount()), nullptr);

    // A row removed above renumbers the cells below it.
    QAccessibleInterface* before = t->cellAt(1, 1);
    ASSERT_NE(before, nullptr);
    list->removeRowsAt({0});
    EXPECT_EQ(t->rowCount(), 1);
    ASSERT_NE(t->cellAt(0, 1), nullptr);
    EXPECT_EQ(t->cellAt(0, 1)->text(QAccessible::Name), QString("/music/b.flac"));
    EXPECT_EQ(t->cellAt(1, 1), nullptr);
}

// The grid tells of the current cell and of selected rows (focus and selection events) by child
// numbers that lead to the cell in question, and for a row selected as a whole (whose first
// selected cell is the hidden ID cell) to a shown cell of that row, not to a cell of another row
// or column as counting all model columns would.
TEST_F(GridAccessible, FocusAndSelectionEventsNameShownCells)
{
    for (const char* p : {"/music/a.flac", "/music/b.flac", "/music/c.flac"})
        ASSERT_TRUE(list->appendRow(p, "00:01", "1 KB", FileList::RowState::Waiting));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(table, nullptr);
    struct Case {
        int row;
        int column;
        QString name;
    };
    const Case cases[] = {
        {1, FileList::ColStatus, "Waiting Conversion"},
        {2, FileList::ColFilePath, "/music/c.flac"},
        {0, FileList::ColFileSize, "1 KB"},
        {2, FileList::ColID, "Selected"},   // a whole row: its first shown cell, the tick
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const int child = grid.accessibleChildOf(list->index(c.row, c.column));
        QAccessibleInterface* cell = table->child(child);
        ASSERT_NE(cell, nullptr) << child;
        ASSERT_NE(cell->tableCellInterface(), nullptr);
        EXPECT_EQ(cell->tableCellInterface()->rowIndex(), c.row);
        EXPECT_EQ(cell->text(QAccessible::Name), c.name);
    }
    EXPECT_EQ(grid.accessibleChildOf(QModelIndex()), -1);

    // The current cell is the focus child a screen reader asks for.
    grid.selectionModel()->setCurrentIndex(list->index(1, FileList::ColStatus), QItemSelectionModel::NoUpdate);
    ASSERT_NE(table->focusChild(), nullptr);
    EXPECT_EQ(table->focusChild(), table->child(grid.accessibleChildOf(list->index(1, FileList::ColStatus))));
    // Selecting a row selects its shown cells, as the table tells them.
    grid.selectRow(2);
    QAccessibleTableInterface* t = table->tableInterface();
    EXPECT_EQ(t->selectedRows(), QList<int>{2});
    EXPECT_TRUE(t->isRowSelected(2));
    EXPECT_EQ(t->selectedCellCount(), FileList::ColumnCount - 1);
    EXPECT_TRUE(t->cellAt(2, 1)->tableCellInterface()->isSelected());
    EXPECT_TRUE(t->cellAt(2, 1)->state().selected);
    EXPECT_FALSE(t->cellAt(1, 1)->state().selected);
}

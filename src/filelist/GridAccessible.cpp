/*
 * Presents the file grid to assistive technology as a table whose children are numbered row by row
 * over the shown columns, header row first. childIndexOf() turns a model cell into such a number
 * and child() turns the number back into a cell, so the two must change together. child() makes
 * the cell and title interfaces on demand, registers them with QAccessible and remembers their ids
 * in m_children, from where forgetChildren() removes them. The shown columns are worked out anew
 * at each call, so hiding a column renumbers the children at once. install() has to run before Qt
 * first looks up the interface of a grid.
 */
#include "filelist/GridAccessible.h"

#include "filelist/FileGrid.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPersistentModelIndex>
#include <QPointer>

namespace sw::filelist {

namespace {

// Goes through Qt's lookup, so leaves get the table interface Qt already holds for the grid. Null
// once the grid is gone.
QAccessibleInterface* tableOf(FileGrid* grid)
{
    return grid ? QAccessible::queryAccessibleInterface(grid) : nullptr;
}

// What a cell and a column title share: a leaf of the grid's table, with no object of its own
// and a text that cannot be set.
class GridLeaf : public QAccessibleInterface {
public:
    explicit GridLeaf(FileGrid* grid) : m_grid(grid) {}

    QObject* object() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return tableOf(m_grid); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    // Qt may still hold a leaf after the grid is destroyed; the guarded pointer then turns null
    // and isValid() fails, so the other methods must check it before they touch the grid.
    QPointer<FileGrid> m_grid;
};

// One cell of a shown column.
class GridCell : public GridLeaf, public QAccessibleTableCellInterface, public QAccessibleActionInterface {
public:
    GridCell(FileGrid* grid, const QModelIndex& index) : GridLeaf(grid), m_index(index) {}

    const QPersistentModelIndex& index() const { return m_index; }

    bool isValid() const override { return m_grid && m_index.isValid(); }
    QAccessible::Role role() const override { return QAccessible::Cell; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: {
            // The text meant for screen readers wins; a cell without one is read out as it is
            // displayed.
            const QString name = m_index.data(Qt::AccessibleTextRole).toString();
            return name.isEmpty() ? m_index.data(Qt::DisplayRole).toString() : name;
        }
        case QAccessible::Description:
            return m_index.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // visualRect() answers in viewport coordinates, so the corner is mapped through the
        // viewport and not through the grid, whose origin lies elsewhere when headers or a frame
        // are shown.
        const QRect r = m_grid->visualRect(m_index);
        if (!r.isValid())
            return {};
        return QRect(m_grid->viewport()->mapToGlobal(r.topLeft()), r.size());
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid())
            return st;
        // Both rectangles are in screen coordinates. A cell scrolled out of the grid does not meet
        // it, and neither does the null rectangle that rect() returns for a cell with no place on
        // screen.
        const QRect shown(m_grid->mapToGlobal(QPoint(0, 0)), m_grid->size());
        if (!shown.intersects(rect()))
            st.invisible = true;
        const QItemSelectionModel* selection = m_grid->selectionModel();
        if (selection && selection->isSelected(m_index))
            st.selected = true;
        if (selection && selection->currentIndex() == m_index)
            st.focused = true;
        // A cell without a check state yields an invalid variant, which converts to 0 (unchecked).
        // A partly checked cell is not reported as checked either.
        const QVariant check = m_index.data(Qt::CheckStateRole);
        if (check.toInt() == Qt::Checked)
            st.checked = true;
        const Qt::ItemFlags flags = m_index.flags();
        // The flag alone is not enough: the model must also supply a check state for the cell to
        // count as a check box.
        if ((flags & Qt::ItemIsUserCheckable) && check.isValid())
            st.checkable = true;
        if (flags & Qt::ItemIsSelectable) {
            st.selectable = true;
            st.focusable = true;
            if (m_grid->selectionMode() == QAbstractItemView::MultiSelection)
                st.multiSelectable = true;
            if (m_grid->selectionMode() == QAbstractItemView::ExtendedSelection)
                st.extSelectable = true;
        }
        if (flags & Qt::ItemIsEditable)
            st.editable = true;
        return st;
    }

    // Each base class has its own place inside the object, so the pointer must be cast to the
    // requested base before it becomes void*; a bare "this" would point at the wrong part.
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface*>(this);
        if (t == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override
    {
        return isValid() && m_grid->selectionModel() && m_grid->selectionModel()->isSelected(m_index);
    }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        QAccessibleInterface* table = parent();
        // Turns negative when the cell is no longer valid or its column has been hidden since, and
        // then there is no title to offer.
        const int column = columnIndex();
        if (!table || column < 0)
            return {};
        QAccessibleInterface* header = table->child(column);  // the header row comes first
        return header ? QList<QAccessibleInterface*>{header} : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override
    {
        // The position among the shown columns, not the model column: with model columns 0, 2 and
        // 3 shown, a cell of model column 2 answers 1.
        return isValid() ? int(GridAccessible::shownColumns(m_grid).indexOf(m_index.column())) : -1;
    }
    // Counts data rows only, so the first row under the titles is 0 even though the titles take up
    // the first child numbers.
    int rowIndex() const override { return isValid() ? m_index.row() : -1; }
    QAccessibleInterface* table() const override { return parent(); }

    // QAccessibleActionInterface: the toggle action selects or unselects the cell's row.
    QStringList actionNames() const override { return {toggleAction()}; }
    void doAction(const QString& actionName) override
    {
        if (actionName != toggleAction() || !isValid() || !m_grid->selectionModel()
            || m_grid->selectionMode() == QAbstractItemView::NoSelection)
            return;
        // Decided before the selection is touched, because the clearing below would change what
        // isSelected() answers.
        QItemSelectionModel::SelectionFlags how = isSelected() ? QItemSelectionModel::Deselect : QItemSelectionModel::Select;
        // The selection model knows nothing of the view's settings, so the view's selection
        // behaviour is applied by hand. When the view selects single items, neither flag is added
        // and just this cell toggles.
        if (m_grid->selectionBehavior() == QAbstractItemView::SelectRows)
            how |= QItemSelectionModel::Rows;
        else if (m_grid->selectionBehavior() == QAbstractItemView::SelectColumns)
            how |= QItemSelectionModel::Columns;
        // For the same reason single selection is kept by hand: the old selection goes before the
        // new one is added.
        if (m_grid->selectionMode() == QAbstractItemView::SingleSelection && !isSelected())
            m_grid->clearSelection();
        m_grid->selectionModel()->select(m_index, how);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // A persistent index follows its cell when rows move and turns invalid when the row is
    // removed. child() relies on this to tell whether a cached cell still belongs to its child
    // number.
    QPersistentModelIndex m_index;
};

// The title of a shown column.
class GridHeaderCell : public GridLeaf {
public:
    // The section is the model column number, not the position among the shown columns;
    // GridAccessible converts between the two.
    GridHeaderCell(FileGrid* grid, int section) : GridLeaf(grid), m_section(section) {}

    int section() const { return m_section; }

    bool isValid() const override
    {
        return m_grid && m_grid->model() && m_section >= 0 && m_section < m_grid->model()->columnCount();
    }
    QAccessible::Role role() const override { return QAccessible::ColumnHeader; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        const QAbstractItemModel* model = m_grid->model();
        switch (t) {
        case QAccessible::Name: {
            const QString name = model->headerData(m_section, Qt::Horizontal, Qt::AccessibleTextRole).toString();
            return name.isEmpty() ? model->headerData(m_section, Qt::Horizontal, Qt::DisplayRole).toString() : name;
        }
        case QAccessible::Description:
            return model->headerData(m_section, Qt::Horizontal, Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QHeaderView* header = m_grid->horizontalHeader();
        // The section position is relative to the header's visible area and already takes
        // horizontal scrolling into account, so adding the header's screen position is enough.
        const QPoint zero = header->mapToGlobal(QPoint(0, 0));
        return QRect(zero.x() + header->sectionViewportPosition(m_section), zero.y(),
                     header->sectionSize(m_section), header->height());
    }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        // Looks at the header as a whole; a title scrolled out of sight is not marked invisible
        // here.
        if (!isValid() || !m_grid->horizontalHeader()->isVisible())
            st.invisible = true;
        return st;
    }

private:
    int m_section;
};

QAccessibleInterface* gridFactory(const QString& className, QObject* object)
{
    // Qt asks its factories about an object by class name. Null for any other class lets it go on
    // to the next candidate; a returned interface passes into Qt's keeping.
    if (className == QLatin1String(FileGrid::staticMetaObject.className()))
        if (auto* grid = qobject_cast<FileGrid*>(object))
            return new GridAccessible(grid);
    return nullptr;
}

} // namespace

GridAccessible::GridAccessible(FileGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}

// The children are registered with QAccessible on their own, so they would stay behind there if
// the table did not remove them.
GridAccessible::~GridAccessible()
{
    forgetChildren();
}

void GridAccessible::install()
{
    // The initializer of a local static runs once, so repeated calls do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(&gridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

FileGrid* GridAccessible::grid() const
{
    // The cast holds because the constructor accepts nothing but a FileGrid.
    return static_cast<FileGrid*>(widget());
}

QList<int> GridAccessible::shownColumns(const FileGrid* grid)
{
    QList<int> shown;
    const QAbstractItemModel* model = grid ? grid->model() : nullptr;
    if (!model)
        return shown;
    // Columns come in ascending model order, and a null grid or a grid without a model gives an
    // empty list. Callers use the list both ways: shown[i] gives the model column, indexOf() the
    // position.
    for (int c = 0; c < model->columnCount(grid->rootIndex()); ++c) {
        if (!grid->isColumnHidden(c))
            shown << c;
    }
    return shown;
}

int GridAccessible::childIndexOf(const FileGrid* grid, const QModelIndex& index)
{
    if (!grid || !index.isValid())
        return -1;
    const QList<int> shown = shownColumns(grid);
    const int column = int(shown.indexOf(index.column()));
    if (column < 0)
        return -1;
    // With model columns 0, 2 and 3 shown, the cell in row 1 of model column 2 is at position 1,
    // so its number is (1 + 1) * 3 + 1 = 7.
    return (index.row() + 1) * int(shown.size()) + column;  // after the header row
}

// Deletes the interfaces as well as their ids, so pointers that child() returned earlier must not
// be used after this call.
void GridAccessible::forgetChildren()
{
    for (QAccessible::Id id : std::as_const(m_children))
        QAccessible::deleteAccessibleInterface(id);
    m_children.clear();
}

QAccessible::Role GridAccessible::role() const
{
    return QAccessible::Table;
}

QString GridAccessible::text(QAccessible::Text t) const
{
    // Every other kind of text is answered with the grid's name.
    if (t == QAccessible::Description)
        return grid()->accessibleDescription();
    return grid()->accessibleName();
}

int GridAccessible::childCount() const
{
    const QAbstractItemModel* model = grid()->model();
    if (!model)
        return 0;
    // The extra row is the titles: 4 rows of 3 shown columns make 15 children, and an empty list
    // still has its 3 titles.
    return (model->rowCount(grid()->rootIndex()) + 1) * int(shownColumns(grid()).size());
}

QAccessibleInterface* GridAccessible::child(int index) const
{
    FileGrid* g = grid();
    const QAbstractItemModel* model = g->model();
    const QList<int> shown = shownColumns(g);
    const int columns = int(shown.size());
    // The test for zero columns has to come before the division below.
    if (!model || columns == 0 || index < 0 || index >= childCount())
        return nullptr;
    // The reverse of childIndexOf(): with 3 columns shown, child 7 gives row 7 / 3 - 1 = 1 and
    // position 7 % 3 = 1. Children 0 to 2 give row -1.
    const int row = index / columns - 1;   // -1: the header row
    const int section = shown[index % columns];

    // A cached cell stands for the same model cell only while no row moved under it.
    if (const auto it = m_children.constFind(index); it != m_children.cend()) {
        // If Qt has already dropped the interface, the lookup gives null, both casts fail and the
        // entry is replaced like any outdated one.
        QAccessibleInterface* cached = QAccessible::accessibleInterface(*it);
        bool same = false;
        if (row < 0) {
            const auto* header = dynamic_cast<const GridHeaderCell*>(cached);
            same = header && header->section() == section;
        } else {
            const auto* cell = dynamic_cast<const GridCell*>(cached);
            // Comparing model indexes catches moved rows, and also a number that means another
            // column since columns were hidden or shown.
            same = cell && cell->index() == model->index(row, section, g->rootIndex());
        }
        if (same)
            return cached;
        QAccessible::deleteAccessibleInterface(*it);
        m_children.remove(index);
    }
    QAccessibleInterface* made = row < 0
        ? static_cast<QAccessibleInterface*>(new GridHeaderCell(g, section))
        : static_cast<QAccessibleInterface*>(new GridCell(g, model->index(row, section, g->rootIndex())));
    // Registering hands the object over to QAccessible. Keeping the id instead of the pointer lets
    // the next call find out whether the object still exists.
    m_children.insert(index, QAccessible::registerAccessibleInterface(made));
    return made;
}

int GridAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // The casts accept null and foreign interfaces and fail on them, which leads to -1 at the end.
    if (const auto* cell = dynamic_cast<const GridCell*>(child))
        return childIndexOf(grid(), cell->index());
    if (const auto* header = dynamic_cast<const GridHeaderCell*>(child))
        return int(shownColumns(grid()).indexOf(header->section()));
    return -1;
}

QAccessibleInterface* GridAccessible::childAt(int x, int y) const
{
    FileGrid* g = grid();
    const QPoint global(x, y);
    // The point arrives in screen coordinates. The viewport covers the cells alone, so the header
    // needs its own test below.
    const QPoint inView = g->viewport()->mapFromGlobal(global);
    if (g->viewport()->rect().contains(inView)) {
        // Empty space below the last row gives an invalid index, which childIndexOf() turns into
        // -1.
        const int index = childIndexOf(g, g->indexAt(inView));
        return index >= 0 ? child(index) : nullptr;
    }
    const QHeaderView* header = g->horizontalHeader();
    const QPoint inHeader = header->mapFromGlobal(global);
    if (header->isVisible() && header->rect().contains(inHeader)) {
        // Right of the last title the header answers -1, which is not among the shown columns, so
        // no child is returned.
        const int column = int(shownColumns(g).indexOf(header->logicalIndexAt(inHeader.x())));
        return column >= 0 ? child(column) : nullptr;
    }
    return nullptr;
}

QAccessibleInterface* GridAccessible::focusChild() const
{
    const QModelIndex current = grid()->currentIndex();
    // Negative when the grid has no current cell or that cell lies in a hidden column.
    const int index = childIndexOf(grid(), current);
    return index >= 0 ? child(index) : nullptr;
}

void* GridAccessible::interface_cast(QAccessible::InterfaceType t)
{
    if (t == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(t);
}

QAccessibleInterface* GridAccessible::caption() const
{
    return nullptr;
}

QAccessibleInterface* GridAccessible::summary() const
{
    return nullptr;
}

QAccessibleInterface* GridAccessible::cellAt(int row, int column) const
{
    const int columns = columnCount();
    // The column check is more than caution: with 3 columns, cellAt(0, 3) would compute child 6,
    // which is the first cell of row 1.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns)
        return nullptr;
    return child((row + 1) * columns + column);
}

int GridAccessible::selectedCellCount() const
{
    // Counting through selectedCells() keeps the number equal to that list, at the price of making
    // an interface for each selected cell.
    return int(selectedCells().size());
}

QList<QAccessibleInterface*> GridAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    const QItemSelectionModel* selection = grid()->selectionModel();
    if (!selection)
        return cells;
    for (const QModelIndex& index : selection->selectedIndexes()) {
        // A selected row can include cells of hidden columns; they have no child number and are
        // left out.
        const int i = childIndexOf(grid(), index);
        if (QAccessibleInterface* cell = i >= 0 ? child(i) : nullptr)
            cells << cell;
    }
    return cells;
}

QString GridAccessible::columnDescription(int column) const
{
    const QList<int> shown = shownColumns(grid());
    if (column < 0 || column >= shown.size() || !grid()->model())
        return {};
    return grid()->model()->headerData(shown[column], Qt::Horizontal).toString();
}

int GridAccessible::columnCount() const
{
    return int(shownColumns(grid()).size());
}

QString GridAccessible::rowDescription(int row) const
{
    const QAbstractItemModel* model = grid()->model();
    return model ? model->headerData(row, Qt::Vertical).toString() : QString();
}

int GridAccessible::rowCount() const
{
    const QAbstractItemModel* model = grid()->model();
    return model ? model->rowCount(grid()->rootIndex()) : 0;
}

int GridAccessible::selectedColumnCount() const
{
    return int(selectedColumns().size());
}

int GridAccessible::selectedRowCount() const
{
    return int(selectedRows().size());
}

QList<int> GridAccessible::selectedColumns() const
{
    QList<int> columns;
    const QItemSelectionModel* selection = grid()->selectionModel();
    if (!selection)
        return columns;
    const QList<int> shown = shownColumns(grid());
    // Qt lists columns here only when all their rows are selected; hidden ones are dropped and the
    // rest renumbered by position.
    for (const QModelIndex& index : selection->selectedColumns()) {
        const int column = int(shown.indexOf(index.column()));
        if (column >= 0)
            columns << column;
    }
    return columns;
}

QList<int> GridAccessible::selectedRows() const
{
    QList<int> rows;
    const QItemSelectionModel* selection = grid()->selectionModel();
    if (!selection)
        return rows;
    // Rows count only when selected across their whole width, so a row with a few selected cells
    // is missing here although selectedCells() lists those cells.
    for (const QModelIndex& index : selection->selectedRows())
        rows << index.row();
    return rows;
}

bool GridAccessible::isColumnSelected(int column) const
{
    const QList<int> shown = shownColumns(grid());
    const QItemSelectionModel* selection = grid()->selectionModel();
    return selection && column >= 0 && column < shown.size()
           && selection->isColumnSelected(shown[column], grid()->rootIndex());
}

bool GridAccessible::isRowSelected(int row) const
{
    const QItemSelectionModel* selection = grid()->selectionModel();
    return selection && selection->isRowSelected(row, grid()->rootIndex());
}

bool GridAccessible::selectRow(int row)
{
    FileGrid* g = grid();
    QItemSelectionModel* selection = g->selectionModel();
    if (!g->model() || !selection || g->selectionBehavior() == QAbstractItemView::SelectColumns)
        return false;
    // Model column 0 serves as the anchor even if it is hidden, since the Rows flag below widens
    // the selection to the full row. A row outside the model gives an invalid index.
    const QModelIndex index = g->model()->index(row, 0, g->rootIndex());
    if (!index.isValid())
        return false;
    switch (g->selectionMode()) {
    case QAbstractItemView::NoSelection:
        return false;
    case QAbstractItemView::SingleSelection:
        // A whole row is several cells, which single selection allows only if the view selects by
        // rows or shows just one column.
        if (g->selectionBehavior() != QAbstractItemView::SelectRows && columnCount() > 1)
            return false;
        g->clearSelection();
        break;
    case QAbstractItemView::ContiguousSelection:
        // The selection has to stay in one piece. With rows 3 and 4 selected, row 5 touches them
        // and is added, while row 7 does not and replaces them. Row 0 has no row above to ask
        // about.
        if ((row == 0 || !selection->isRowSelected(row - 1, g->rootIndex()))
            && !selection->isRowSelected(row + 1, g->rootIndex()))
            g->clearSelection();
        break;
    // Multiple and extended selection simply add the row to what is selected.
    default:
        break;
    }
    selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return true;
}

bool GridAccessible::selectColumn(int column)
{
    FileGrid* g = grid();
    QItemSelectionModel* selection = g->selectionModel();
    const QList<int> shown = shownColumns(g);
    if (!g->model() || !selection || column < 0 || column >= shown.size()
        || g->selectionBehavior() == QAbstractItemView::SelectRows
        || g->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    if (g->selectionMode() == QAbstractItemView::SingleSelection)
        g->clearSelection();
    // Any row would do as the anchor; the Columns flag extends the selection over the full column.
    selection->select(g->model()->index(0, shown[column], g->rootIndex()),
                      QItemSelectionModel::Select | QItemSelectionModel::Columns);
    return true;
}

bool GridAccessible::unselectRow(int row)
{
    FileGrid* g = grid();
    QItemSelectionModel* selection = g->selectionModel();
    if (!g->model() || !selection || g->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    const QModelIndex index = g->model()->index(row, 0, g->rootIndex());
    if (!index.isValid())
        return false;
    selection->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    // True means the request was carried out, even if the row was not selected before.
    return true;
}

bool GridAccessible::unselectColumn(int column)
{
    FileGrid* g = grid();
    QItemSelectionModel* selection = g->selectionModel();
    const QList<int> shown = shownColumns(g);
    if (!g->model() || !selection || column < 0 || column >= shown.size()
        || g->selectionMode() == QAbstractItemView::NoSelection)
        return false;
    selection->select(g->model()->index(0, shown[column], g->rootIndex()),
                      QItemSelectionModel::Deselect | QItemSelectionModel::Columns);
    return true;
}

// Hiding a column renumbers the children without changing the model, so child() still checks each
// entry it reuses.
void GridAccessible::modelChange(QAccessibleTableModelChangeEvent* event)
{
    // A changed cell stays the same cell; anything that moves or renumbers cells makes them anew.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
        forgetChildren();
}

} // namespace sw::filelist

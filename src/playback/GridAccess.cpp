/*
 * Answers the player's questions about the grid from a QItemSelectionModel and the model behind
 * it, and changes the selection through the same object. Each method asks m_selectionModel afresh
 * and keeps no pointer between calls. With no selection model or no data model, queries return 0,
 * -1, false or an empty value, and changes do nothing.
 */
#include "playback/GridAccess.h"

#include "filelist/FileList.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>

namespace sw::playback {

// The function must be set, as every method calls it; it may return null.
SelectionModelGrid::SelectionModelGrid(std::function<QItemSelectionModel*()> selectionModel)
    : m_selectionModel(std::move(selectionModel))
{
}

namespace {
const QAbstractItemModel* modelOf(const QItemSelectionModel* sel)
{
    return sel != nullptr ? sel->model() : nullptr;
}
} // namespace

int SelectionModelGrid::rowCount() const
{
    const QAbstractItemModel* model = modelOf(m_selectionModel());
    return model != nullptr ? model->rowCount() : 0;
}

QString SelectionModelGrid::filePath(int row) const
{
    const QAbstractItemModel* model = modelOf(m_selectionModel());
    if (model == nullptr)
        return {};
    // A row with no valid index has no data, so the result is an empty string.
    return model->index(row, filelist::FileList::ColFilePath).data(Qt::DisplayRole).toString();
}

int SelectionModelGrid::activeRow() const
{
    const QItemSelectionModel* sel = m_selectionModel();
    return sel != nullptr && sel->currentIndex().isValid() ? sel->currentIndex().row() : -1;
}

int SelectionModelGrid::activeColumn() const
{
    const QItemSelectionModel* sel = m_selectionModel();
    return sel != nullptr && sel->currentIndex().isValid() ? sel->currentIndex().column() : -1;
}

QList<std::pair<int, int>> SelectionModelGrid::selectedCells() const
{
    QList<std::pair<int, int>> cells;
    const QItemSelectionModel* sel = m_selectionModel();
    if (sel == nullptr)
        return cells;
    // The returned list is a copy, so a caller may change the selection while walking through it.
    for (const QModelIndex& index : sel->selectedIndexes())
        cells.append({index.row(), index.column()});
    return cells;
}

bool SelectionModelGrid::isCellSelected(int row, int column) const
{
    const QItemSelectionModel* sel = m_selectionModel();
    const QAbstractItemModel* model = modelOf(sel);
    // A non-null model implies a non-null sel, so sel needs no test of its own.
    return model != nullptr && sel->isSelected(model->index(row, column));
}

bool SelectionModelGrid::isRowSelected(int row) const
{
    const QItemSelectionModel* sel = m_selectionModel();
    return sel != nullptr && sel->model() != nullptr && row >= 0 &&
           row < sel->model()->rowCount() && sel->isRowSelected(row);
}

namespace {
// Without the Clear flag, Select and Deselect touch the given cell or row alone and the rest of
// the selection stays as it is.
void applyTo(QItemSelectionModel* sel, int row, int column, QItemSelectionModel::SelectionFlags f)
{
    const QAbstractItemModel* model = modelOf(sel);
    if (model == nullptr)
        return;
    const QModelIndex index = model->index(row, column);
    if (index.isValid())
        sel->select(index, f);
}
} // namespace

void SelectionModelGrid::selectCell(int row, int column)
{
    applyTo(m_selectionModel(), row, column, QItemSelectionModel::Select);
}

void SelectionModelGrid::deselectCell(int row, int column)
{
    applyTo(m_selectionModel(), row, column, QItemSelectionModel::Deselect);
}

void SelectionModelGrid::selectRow(int row)
{
    // Column 0 only names the row; the Rows flag widens the change to all its columns.
    applyTo(m_selectionModel(), row, 0, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void SelectionModelGrid::deselectRow(int row)
{
    applyTo(m_selectionModel(), row, 0, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
}

} // namespace sw::playback

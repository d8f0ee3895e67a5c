#pragma once
// The grid as the preview player sees it: the rows' FilePath texts, the active cell, and the
// grid's own selection of rows and cells. "Selected" is always the grid's selection state, never
// the CheckBox field's value. SelectionModelGrid adapts a QItemSelectionModel (the grid view's),
// so the player can be driven by a model and a selection model without any window.
#include <QList>
#include <QString>
#include <functional>
#include <utility>

class QItemSelectionModel;

namespace sw::playback {

class GridAccess {
public:
    virtual ~GridAccess() = default;

    virtual int rowCount() const = 0;
    virtual QString filePath(int row) const = 0;
    // Active (current) cell; -1 when there is none.
    virtual int activeRow() const = 0;
    virtual int activeColumn() const = 0;
    // Every selected cell as (row, column).
    virtual QList<std::pair<int, int>> selectedCells() const = 0;
    virtual bool isCellSelected(int row, int column) const = 0;
    // The whole row is selected.
    virtual bool isRowSelected(int row) const = 0;
    virtual void selectCell(int row, int column) = 0;
    virtual void deselectCell(int row, int column) = 0;
    virtual void selectRow(int row) = 0;
    virtual void deselectRow(int row) = 0;
};

// GridAccess over the selection model of a view bound to a FileList. The selection model is
// fetched on every call, because "Remove Selected" binds the grid to a new list (and so a new
// selection model).
class SelectionModelGrid final : public GridAccess {
public:
    explicit SelectionModelGrid(std::function<QItemSelectionModel*()> selectionModel);

    int rowCount() const override;
    QString filePath(int row) const override;
    int activeRow() const override;
    int activeColumn() const override;
    QList<std::pair<int, int>> selectedCells() const override;
    bool isCellSelected(int row, int column) const override;
    bool isRowSelected(int row) const override;
    void selectCell(int row, int column) override;
    void deselectCell(int row, int column) override;
    void selectRow(int row) override;
    void deselectRow(int row) override;

private:
    std::function<QItemSelectionModel*()> m_selectionModel;
};

} // namespace sw::playback

#pragma once
// What assistive technology reads of the file grid: a table of the columns the grid shows, with
// a header row. Qt's own table interface publishes every column of the model, hidden ones
// included, so the grid's hidden ID column would reach a screen reader as a column of zeros
// without a title; this one leaves out every hidden column, and numbers its cells (and the
// focus and selection events the grid raises) by the shown columns alone.
#include <QAccessibleWidget>
#include <QHash>
#include <QList>

namespace sw::filelist {

class FileGrid;

class GridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridAccessible(FileGrid* grid);
    ~GridAccessible() override;

    // Installs the factory that gives every FileGrid this interface (once per process).
    static void install();

    // The child number of a model cell (a shown column), as child() takes it; -1 for a cell
    // of a hidden column or an invalid index.
    static int childIndexOf(const FileGrid* grid, const QModelIndex& index);
    // The model columns the grid shows, in order.
    static QList<int> shownColumns(const FileGrid* grid);

    // QAccessibleInterface
    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override;
    QAccessibleInterface* summary() const override;
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    int columnCount() const override;
    QString rowDescription(int row) const override;
    int rowCount() const override;
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    bool unselectRow(int row) override;
    bool unselectColumn(int column) override;
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

private:
    FileGrid* grid() const;
    void forgetChildren();

    // Child number -> the registered interface of that cell or header cell.
    mutable QHash<int, QAccessible::Id> m_children;
};

} // namespace sw::filelist

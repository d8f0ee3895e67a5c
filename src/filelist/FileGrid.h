#pragma once
// The grid of step 1: shows the FileList row for row with a check box per row, the path, the
// status (a progress bar while converting), the playing time and the size. The user ticks rows,
// selects rows, double-clicks a row to play it and drops files onto it.
#include "filelist/FileList.h"

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QTableView>
#include <functional>

namespace sw::filelist {

class FileAdder;
class StatusDelegate;

// The window's theme colours the grid is painted in.
inline const QColor kThemeBack{255, 192, 192};
inline const QColor kThemeBorder{192, 64, 0};

class FileGrid : public QTableView {
    Q_OBJECT
public:
    explicit FileGrid(QWidget* parent = nullptr);

    // Shows `list` (which the grid does not own: it must outlive the grid or tell it by being
    // destroyed) and applies the layout: hidden ID column, check boxes, header texts, column
    // widths, colours and the status-cell painting. False when a step failed.
    bool SetupGrid(FileList& list);
    // The column headers in the current language (after a language switch).
    void retranslateHeaders();
    FileList* fileList() const { return m_list; }

    // "Select/Unselect All": Qt::Checked ticks every row; anything else clears every row.
    void selectAll(Qt::CheckState state);
    // "Remove Selected": drops every ticked row, keeping the order of the others. When the row
    // being previewed goes, the preview is stopped first. Returns the removed paths.
    QStringList removeSelected();

    // Where dropped files go; without an adder drops are refused.
    void setFileAdder(FileAdder* adder) { m_adder = adder; }
    FileAdder* fileAdder() const { return m_adder; }
    // The rows at these indexes go (the row menu's "Remove"); the preview of one of them is
    // stopped first. Returns the removed paths.
    QStringList removeRowsAt(const QList<int>& rows);
    // The row holding this path shows the play marker; empty: none does.
    void setPlayingPath(const QString& path);
    const QString& playingPath() const { return m_playingPath; }
    // The preview's current file, and how to stop it (set by the preview player).
    void setPreviewHooks(std::function<QString()> playingFile, std::function<void()> stopPreview);

    // The accessible child that focus and selection events of `index` name: its own cell, or
    // for a cell of a hidden column the first shown cell of its row; -1 for none.
    int accessibleChildOf(const QModelIndex& index) const;

    // Column widths in twips, 15 twips to a logical pixel.
    static constexpr int kTwipsPerPixel = 15;
    static constexpr int kColumnTwips[6] = {0, 500, 5200, 2000, 1200, 1200};
    // The grid's width at the window's base size, where the columns have exactly the widths
    // above. Width beyond it goes to the status and path columns; 0 keeps the widths fixed.
    void setBaseWidth(int pixels);
    // Width of a column at a grid width of `gridWidth` (logical pixels).
    int columnWidthFor(int column, int gridWidth) const;
    // The height that shows the header and `rows` rows, frame included.
    int heightForRows(int rows) const;

signals:
    // A row was double-clicked; the window plays it while its Play button is enabled.
    void playRequested(int row);
    // The select-all box should now read "not ticked" (after adding or removing rows).
    void selectAllCleared();

protected:
    // Assistive technology hears of the current and selected cells by their number among the
    // shown columns (GridAccessible), not among all the model's columns as QTableView counts.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void applyLayout();
    void applyColours();

    QPointer<FileList> m_list;
    StatusDelegate* m_delegate = nullptr;
    FileAdder* m_adder = nullptr;
    int m_baseWidth = 0;
    std::function<QString()> m_playingFile;
    std::function<void()> m_stopPreview;
    QString m_playingPath;
};

} // namespace sw::filelist

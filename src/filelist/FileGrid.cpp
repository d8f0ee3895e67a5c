/*
 * Puts the FileList on screen as a table and turns clicks, keys and drops into calls on that list
 * or on the FileAdder. SetupGrid attaches the list and must come first, since headers, ticking and
 * removal do nothing without it. Column widths follow the grid's width through applyLayout, once a
 * base width is set. The playing path lives in the grid and is read by the cell delegate on every
 * paint, while removals ask the preview hooks which file is playing and stop it before its row
 * goes.
 */
#include "filelist/FileGrid.h"

#include "filelist/FileAdder.h"
#include "filelist/FileList.h"
#include "filelist/GridAccessible.h"
#include "filelist/StatusDelegate.h"
#include "lang/MessageTable.h"

#include <QAccessible>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QStyle>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QUrl>

#include <algorithm>

namespace sw::filelist {

namespace {

// Paths and sizes are left-to-right text. Inside a right-to-left grid the bidirectional
// algorithm would otherwise move a path's leading "/" to its far end and put "MB" before the
// number. The text is isolated for drawing only; the list keeps what it holds.
// The path column also carries the play marker of the row being previewed.
class LeftToRightTextDelegate : public QStyledItemDelegate {
public:
    // Keeps a pointer to the grid's string, not a copy, so a new playing path shows at the next
    // paint without the delegate being told. The string must outlive the delegate.
    LeftToRightTextDelegate(const QString* playingPath, QObject* parent)
        : QStyledItemDelegate(parent), m_playingPath(playingPath)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base version fills in the text, icon and direction from the model, so it has to run
        // before the changes below or it would overwrite them.
        QStyledItemDelegate::initStyleOption(option, index);
        // Compares the model's own text, not option->text, so the isolating characters added below
        // can't spoil the match. The column test is needed because the size column uses this
        // delegate too.
        if (m_playingPath && !m_playingPath->isEmpty() && index.column() == FileList::ColFilePath
            && index.data(Qt::DisplayRole).toString() == *m_playingPath) {
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->icon = playMarker();
            option->decorationSize = QSize(12, 12);
        }
        if (option->direction == Qt::RightToLeft && !option->text.isEmpty())
            option->text = QChar(0x2066) + option->text + QChar(0x2069);   // LRI ... PDI
    }

private:
    // A small right-pointing triangle in the theme's border colour.
    static QIcon playMarker()
    {
        // Built at the first paint that needs it and then shared: a QPixmap can't be made before
        // the application object exists.
        static const QIcon icon = [] {
            QPixmap pixmap(12, 12);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(kThemeBorder);
            const QPointF points[] = {{2, 1}, {11, 6}, {2, 11}};
            p.drawPolygon(points, 3);
            return QIcon(pixmap);
        }();
        return icon;
    }

    const QString* m_playingPath;
};

} // namespace

FileGrid::FileGrid(QWidget* parent) : QTableView(parent)
{
    GridAccessible::install();
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DropOnly);
    setDropIndicatorShown(false);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setVisible(false);
    setWordWrap(false);
    // Tab leaves the grid for the next control; the arrow keys move between rows.
    setTabKeyNavigation(false);
    connect(this, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit playRequested(index.row()); });
}

// May be called again: with the same list it only reapplies layout, headers and colours; with
// another it first drops the old list's connections. The model is set before applyLayout because
// columns can't be hidden or sized until the header has them.
bool FileGrid::SetupGrid(FileList& list)
{
    if (m_list != &list) {
        // m_list is a QPointer and turns null when the list is destroyed, in which case there is
        // nothing left to disconnect.
        if (m_list)
            disconnect(m_list, nullptr, this, nullptr);
        m_list = &list;
        setModel(m_list);
        // Should the list ever be reset, the grid keeps its layout across it.
        connect(m_list, &QAbstractItemModel::modelReset, this, &FileGrid::applyLayout);
    }
    applyLayout();

    retranslateHeaders();

    applyColours();

    // Made once and kept when the list changes. A view doesn't own its column delegates, so the
    // grid is given as their parent to free them.
    if (!m_delegate) {
        m_delegate = new StatusDelegate(FileList::ColStatus, this);
        setItemDelegateForColumn(FileList::ColStatus, m_delegate);
        auto* leftToRight = new LeftToRightTextDelegate(&m_playingPath, this);
        setItemDelegateForColumn(FileList::ColFilePath, leftToRight);
        setItemDelegateForColumn(FileList::ColFileSize, leftToRight);
    }
    return true;
}

void FileGrid::retranslateHeaders()
{
    if (!m_list)
        return;
    // One text per column in column order, beginning with the hidden ID column; a new column needs
    // its entry here and in kColumnTwips.
    m_list->setHeaderTexts({QString(), QStringLiteral(" "),
                            lang::caption(lang::msg::HeaderFilePath),
                            lang::caption(lang::msg::HeaderStatus),
                            lang::caption(lang::msg::HeaderDuration),
                            lang::caption(lang::msg::HeaderFileSize)});
}

void FileGrid::applyLayout()
{
    setColumnHidden(FileList::ColID, true);
    // Uses the width of the whole grid, not of its viewport, so a scroll bar coming or going
    // doesn't alter the column widths.
    for (int col = FileList::ColCheckBox; col < FileList::ColumnCount; ++col)
        setColumnWidth(col, columnWidthFor(col, width()));
}

void FileGrid::setBaseWidth(int pixels)
{
    m_baseWidth = pixels;
    if (m_list)
        applyLayout();
}

// With a base width of 700 and a grid of 1000, extra is 300. The status column starts at 2000 / 15
// = 133 and the path at 5200 / 15 = 347. If the longest status needs 150, a third wins: status
// 233, path 547. If it needs 283, status gets 150 more and the path 497.
int FileGrid::columnWidthFor(int column, int gridWidth) const
{
    if (column < 0 || column >= FileList::ColumnCount)
        return 0;
    const int base = qRound(double(kColumnTwips[column]) / kTwipsPerPixel);
    const int extra = m_baseWidth > 0 ? gridWidth - m_baseWidth : 0;
    if (extra <= 0 || (column != FileList::ColStatus && column != FileList::ColFilePath))
        return base;
    // The status column takes a third of the extra width, and more if its longest text (in
    // the current language) needs it; the path takes the rest.
    const int statusBase = qRound(double(kColumnTwips[FileList::ColStatus]) / kTwipsPerPixel);
    int longest = 0;
    for (const auto state : {FileList::RowState::Waiting, FileList::RowState::Cancelled, FileList::RowState::Error,
                             FileList::RowState::Complete, FileList::RowState::CodecNotSupported,
                             FileList::RowState::UpToDate})
        longest = std::max(longest, fontMetrics().horizontalAdvance(FileList::statusText(state)));
    const int needed = longest + 2 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
    // The upper bound keeps the path from shrinking below its base width: with extra 30 and a
    // status text lacking 67, status takes all 30 and the path stays at 347.
    const int statusExtra = std::clamp(std::max(extra / 3, needed - statusBase), 0, extra);
    return column == FileList::ColStatus ? statusBase + statusExtra : base + extra - statusExtra;
}

int FileGrid::heightForRows(int rows) const
{
    // The vertical header is hidden but still sets the row height. A horizontal scroll bar is not
    // counted.
    return horizontalHeader()->sizeHint().height() + rows * verticalHeader()->defaultSectionSize() + 2 * frameWidth();
}

void FileGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    if (m_list && m_baseWidth > 0)
        applyLayout();
}

int FileGrid::accessibleChildOf(const QModelIndex& index) const
{
    if (!index.isValid())
        return -1;
    const int child = GridAccessible::childIndexOf(this, index);
    if (child >= 0)
        return child;
    // Reached for a valid index whose own cell has no child number; its row is then named through
    // the first shown column.
    const QList<int> shown = GridAccessible::shownColumns(this);
    return shown.isEmpty() ? -1 : GridAccessible::childIndexOf(this, index.siblingAtColumn(shown.front()));
}

namespace {

void tellAccessibility(FileGrid* grid, QAccessible::Event type, int child)
{
    // An event with child -1 would name the grid itself, so nothing is sent when there is no cell
    // to report.
    if (child < 0)
        return;
    QAccessibleEvent event(grid, type);
    event.setChild(child);
    QAccessible::updateAccessibility(&event);
}

} // namespace

void FileGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (QAccessible::isActive())
        tellAccessibility(this, QAccessible::Focus, accessibleChildOf(current));
    // QTableView's own version adds only its event, numbered among all columns.
    QAbstractItemView::currentChanged(current, previous);
}

void FileGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (QAccessible::isActive()) {
        // Only the first cell of each change is announced, however many rows it covers. For an
        // empty selection value(0) gives an invalid index, which ends as -1 and sends nothing.
        tellAccessibility(this, QAccessible::SelectionAdd, accessibleChildOf(selected.indexes().value(0)));
        tellAccessibility(this, QAccessible::SelectionRemove, accessibleChildOf(deselected.indexes().value(0)));
    }
    QAbstractItemView::selectionChanged(selected, deselected);
}

void FileGrid::keyPressEvent(QKeyEvent* event)
{
    // Space ticks or unticks the current row, whichever of its cells is current.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier && m_list) {
        const QModelIndex current = currentIndex();
        if (current.isValid()) {
            const QModelIndex box = m_list->index(current.row(), FileList::ColCheckBox);
            const bool ticked = m_list->data(box, Qt::CheckStateRole).toInt() == Qt::Checked;
            m_list->setData(box, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            event->accept();
            // Returning here keeps the base class from also using Space to change the selection.
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void FileGrid::applyColours()
{
    QPalette pal = palette();
    // Both groups get the same colours, so the grid looks alike when its window loses focus. The
    // disabled group keeps its own.
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Base, kThemeBack);
        pal.setColor(group, QPalette::AlternateBase, kThemeBack);
        pal.setColor(group, QPalette::Window, kThemeBack);
        pal.setColor(group, QPalette::Text, Qt::black);
        pal.setColor(group, QPalette::Highlight, kThemeBorder);
        pal.setColor(group, QPalette::HighlightedText, Qt::white);
        pal.setColor(group, QPalette::Button, Qt::white);
        pal.setColor(group, QPalette::ButtonText, Qt::black);
    }
    setPalette(pal);
    horizontalHeader()->setPalette(pal);
    setGridStyle(Qt::SolidLine);
}

void FileGrid::setPlayingPath(const QString& path)
{
    if (m_playingPath == path)
        return;
    m_playingPath = path;
    // Repaints everything shown, as both the row losing the marker and the one gaining it may be
    // visible.
    viewport()->update();
}

QStringList FileGrid::removeRowsAt(const QList<int>& rows)
{
    if (!m_list)
        return {};
    const QString playing = m_playingFile ? m_playingFile() : QString();
    if (!playing.isEmpty() && m_stopPreview) {
        // Must run before the removal, while the indexes still point at the rows meant. Indexes
        // outside the list are skipped, and one stop is enough.
        for (int row : rows) {
            if (row >= 0 && row < m_list->rowCount() && m_list->row(row).filePath == playing) {
                m_stopPreview();
                break;
            }
        }
    }
    const QStringList removed = m_list->removeRowsAt(rows);
    emit selectAllCleared();
    return removed;
}

void FileGrid::selectAll(Qt::CheckState state)
{
    if (!m_list || m_list->rowCount() == 0)
        return;
    m_list->setAllChecked(state == Qt::Checked);
}

// Either hook may be empty; removals then go ahead without stopping a preview.
void FileGrid::setPreviewHooks(std::function<QString()> playingFile,
                               std::function<void()> stopPreview)
{
    m_playingFile = std::move(playingFile);
    m_stopPreview = std::move(stopPreview);
}

QStringList FileGrid::removeSelected()
{
    if (!m_list || m_list->rowCount() == 0)
        return {};
    const QString playing = m_playingFile ? m_playingFile() : QString();
    if (!playing.isEmpty() && m_stopPreview) {
        // Goes by the tick in the check box, not by the highlighted rows.
        for (const FileList::Row& r : m_list->rows()) {
            if (r.checkBox != 0 && r.filePath == playing) {
                m_stopPreview();
                break;
            }
        }
    }
    const QStringList removed = m_list->removeChecked();
    emit selectAllCleared();
    return removed;
}

void FileGrid::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_adder && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

// Answered here as well because the base class would judge the drag by what the model accepts, not
// by whether there is an adder.
void FileGrid::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_adder && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileGrid::dropEvent(QDropEvent* event)
{
    if (!m_adder || !event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        // URLs that aren't local files are dropped silently; folders pass as paths like files.
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    // The drop is answered before adding starts, since without background adding the next call
    // returns only when the whole batch is done.
    event->acceptProposedAction();
    m_adder->AddDroppedFiles(paths);
}

} // namespace sw::filelist

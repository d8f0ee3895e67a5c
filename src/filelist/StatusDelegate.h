#pragma once
// Paints a Status cell that carries a percentage (FileList::ProgressRole: a conversion in
// progress) as a progress bar with the percentage centred on it: outside the bar the text shows
// in the bar colour on the background, over the bar in the background colour on the bar. Every
// other cell is left to the view.
#include <QColor>
#include <QStyledItemDelegate>

namespace sw::filelist {

// The bar colour of an ordinary (not selected) cell.
inline const QColor kProgressBarColor{113, 135, 79};

// When `text` is a number (in `locale`, or with "." as the decimal point), the percentage to
// draw: rounded half to even and limited to 0..100. Otherwise false.
bool statusPercent(const QString& text, const QLocale& locale, int* percent);

// The bar, in pixels from the cell's left edge, for `percent` of a cell `width` pixels wide: the
// rounded share of the width less one pixel column (the bar stops one pixel before its edge).
int progressBarPixels(int percent, int width);

// Paints `cell` as described above: background `back`, bar `bar`, text "<percent>%" centred in
// `font`. With `wholeCell` the bar covers the whole cell whatever the percentage.
void drawStatusProgress(QPainter* painter, const QRect& cell, int percent, const QColor& bar,
                        const QColor& back, bool showText, bool wholeCell, const QFont& font);

class StatusDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit StatusDelegate(int statusColumn, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    int m_statusColumn;
};

} // namespace sw::filelist

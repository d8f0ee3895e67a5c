#include "filelist/StatusDelegate.h"

#include "filelist/FileList.h"
#include "filelist/MediaProbe.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace sw::filelist {

bool statusPercent(const QString& text, const QLocale& locale, int* percent)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    bool ok = false;
    double value = locale.toDouble(trimmed, &ok);
    if (!ok)
        value = QLocale::c().toDouble(trimmed, &ok);
    if (!ok || !std::isfinite(value))
        return false;
    // Limit first so that huge values cannot overflow the whole-number conversion.
    value = std::clamp(value, -1.0, 101.0);
    const int rounded = static_cast<int>(roundHalfEven(value));
    if (percent)
        *percent = std::clamp(rounded, 0, 100);
    return true;
}

int progressBarPixels(int percent, int width)
{
    if (width <= 0)
        return 0;
    const int p = std::clamp(percent, 0, 100);
    const int edge = static_cast<int>(roundHalfEven(p / 100.0 * width));
    return std::max(0, edge - 1);
}

void drawStatusProgress(QPainter* painter, const QRect& cell, int percent, const QColor& bar,
                        const QColor& back, bool showText, bool wholeCell, const QFont& font)
{
    const int p = std::clamp(percent, 0, 100);
    const QString text = QString::number(p) + QLatin1Char('%');
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;

    painter->save();
    painter->setFont(font);
    painter->fillRect(cell, back);
    if (showText) {
        painter->setPen(bar);
        painter->drawText(cell, flags, text);
    }
    const int filled = wholeCell ? std::max(0, cell.width() - 1) : progressBarPixels(p, cell.width());
    if (filled > 0) {
        // Inside the bar the two colours swap places, for the background and the text alike.
        const QRect barRect(cell.left(), cell.top(), filled, cell.height());
        painter->setClipRect(barRect, Qt::IntersectClip);
        painter->fillRect(barRect, bar);
        if (showText) {
            painter->setPen(back);
            painter->drawText(cell, flags, text);
        }
    }
    painter->restore();
}

StatusDelegate::StatusDelegate(int statusColumn, QObject* parent)
    : QStyledItemDelegate(parent), m_statusColumn(statusColumn)
{
}

void StatusDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    // A converting row's cell carries its percentage; every other cell is the view's.
    const QVariant progress = index.column() == m_statusColumn ? index.data(FileList::ProgressRole) : QVariant();
    if (!progress.isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const int percent = progress.toInt();

    const QFont font = index.data(Qt::FontRole).canConvert<QFont>()
                           ? index.data(Qt::FontRole).value<QFont>()
                           : option.font;
    if (option.state & QStyle::State_Selected) {
        // A selected cell takes its selected appearance: the text in the selected text colour
        // on the selected background, the bar covering the whole cell.
        const QPalette::ColorGroup group =
            !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (option.state & QStyle::State_Active) ? QPalette::Active
                                                    : QPalette::Inactive;
        drawStatusProgress(painter, option.rect, percent,
                           option.palette.color(group, QPalette::Highlight),
                           option.palette.color(group, QPalette::HighlightedText), true, true, font);
        return;
    }
    // The system's highlighted-text colour (white on most desktops) as the background.
    const QColor back = QGuiApplication::palette().color(QPalette::Active, QPalette::HighlightedText);
    drawStatusProgress(painter, option.rect, percent, kProgressBarColor, back, true, false, font);
}

} // namespace sw::filelist

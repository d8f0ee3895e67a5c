#include "app/WindowGeometry.h"

#include <algorithm>

namespace sw::app {

std::optional<QRect> restoredGeometry(const QRect& stored, const QList<QRect>& screens, QSize minimum)
{
    if (!stored.isValid() || screens.isEmpty())
        return std::nullopt;
    const QRect wanted(stored.topLeft(), stored.size().expandedTo(minimum));
    for (const QRect& screen : screens)
        if (screen.contains(wanted))
            return wanted;

    // A screen that has gone, or a resolution that has shrunk: the screen it overlaps most.
    const QRect* best = &screens.front();
    qint64 bestArea = 0;
    for (const QRect& screen : screens) {
        const QRect common = screen.intersected(wanted);
        const qint64 area = common.isValid() ? qint64(common.width()) * common.height() : 0;
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    const QRect& screen = *best;
    const QSize size = wanted.size().boundedTo(screen.size()).expandedTo(minimum);
    // Inside the screen; a window larger than the screen keeps its top-left corner on it.
    const int x = std::max(screen.left(), std::min(wanted.left(), screen.right() + 1 - size.width()));
    const int y = std::max(screen.top(), std::min(wanted.top(), screen.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

} // namespace sw::app

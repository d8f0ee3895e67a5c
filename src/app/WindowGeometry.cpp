/*
 * Saves a window's normal rectangle and maximised state, and restores them so that the window
 * lands on a screen that exists now. restoreWindowPlacement collects the available screen areas,
 * and restoredGeometry, which works on plain rectangles alone, picks the position.
 */
#include "app/WindowGeometry.h"

#include "settings/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace sw::app {

// Returns nothing for an invalid rectangle or no screens, and the caller then leaves the geometry
// alone. A window straddling two screens fits in neither, so it is moved wholly onto one.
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
        // Strictly greater, so ties and a window that overlaps no screen keep the earlier one, at
        // first the front of the list.
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    const QRect& screen = *best;
    // The minimum is applied last and wins over a smaller screen. On a screen 1920 wide from 0, an
    // 800 wide window stored at x 1500 moves to 1120.
    const QSize size = wanted.size().boundedTo(screen.size()).expandedTo(minimum);
    // Inside the screen; a window larger than the screen keeps its top-left corner on it.
    const int x = std::max(screen.left(), std::min(wanted.left(), screen.right() + 1 - size.width()));
    const int y = std::max(screen.top(), std::min(wanted.top(), screen.bottom() + 1 - size.height()));
    return QRect(QPoint(x, y), size);
}

void restoreWindowPlacement(QWidget& window, const settings::CRegister& store)
{
    const settings::WindowPlacement stored = settings::LoadWindowPlacement(store);
    QList<QRect> screens;
    QScreen* primary = QGuiApplication::primaryScreen();
    // The primary screen goes first because restoredGeometry falls back to the front.
    if (primary)
        screens << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            screens << screen->availableGeometry();
    if (const std::optional<QRect> r = restoredGeometry(stored.normal, screens, window.minimumSize()))
        window.setGeometry(*r);
    // Set after the geometry, so that leaving the maximised state returns to the restored
    // rectangle.
    if (stored.maximised)
        window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void saveWindowPlacement(const QWidget& window, const settings::CRegister& store)
{
    settings::WindowPlacement placement;
    placement.maximised = window.isMaximized();
    // A maximised window's geometry() is the maximised area, which would lose the size to return
    // to.
    placement.normal = placement.maximised ? window.normalGeometry() : window.geometry();
    settings::SaveWindowPlacement(store, placement);
}

} // namespace sw::app

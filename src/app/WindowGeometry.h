#pragma once
// Where the main window opens: its remembered rectangle, on a screen where it fits.
#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

namespace sw::app {

// `stored` is the remembered normal rectangle (invalid: none), `screens` the available areas of
// the screens, the primary first, `minimum` the window's minimum size. A rectangle that lies
// wholly on one screen is kept. Otherwise it goes to the screen it overlaps most (the primary
// when it overlaps none), shrunk to fit that screen (never below `minimum`) and moved inside it.
// nullopt when nothing is stored or there is no screen: the window manager places the window.
std::optional<QRect> restoredGeometry(const QRect& stored, const QList<QRect>& screens, QSize minimum);

} // namespace sw::app

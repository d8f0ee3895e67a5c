#pragma once
// Where the main window opens: its remembered rectangle, on a screen where it fits, and the
// remembered placement put back at start and kept at the end.
#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace sw::settings {
class CRegister;
}

namespace sw::app {

// `stored` is the remembered normal rectangle (invalid: none), `screens` the available areas of
// the screens, the primary first, `minimum` the window's minimum size. A rectangle that lies
// wholly on one screen is kept. Otherwise it goes to the screen it overlaps most (the primary
// when it overlaps none), shrunk to fit that screen (never below `minimum`) and moved inside it.
// nullopt when nothing is stored or there is no screen: the window manager places the window.
std::optional<QRect> restoredGeometry(const QRect& stored, const QList<QRect>& screens, QSize minimum);

// The placement kept in `store` put back on `window`: its normal rectangle on the screens there
// are now (restoredGeometry), and maximised if it was.
void restoreWindowPlacement(QWidget& window, const settings::CRegister& store);
// The normal rectangle and the maximised state of `window` kept in `store`.
void saveWindowPlacement(const QWidget& window, const settings::CRegister& store);

} // namespace sw::app

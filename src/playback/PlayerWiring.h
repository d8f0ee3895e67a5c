#pragma once
// Player hooks bound to the window's buttons: cmdPause's text is read and written, cmdPlay's
// enabled state decides whether a double-click on the grid plays. The error box stays the
// player's default (a critical QMessageBox) unless `showError` is given.
#include "playback/Player.h"

class QAbstractButton;

namespace sw::playback {

Player::Hooks buttonHooks(QAbstractButton* cmdPause, QAbstractButton* cmdPlay,
                          std::function<void(const QString&)> showError = {});

} // namespace sw::playback

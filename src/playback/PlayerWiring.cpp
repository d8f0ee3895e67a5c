/*
 * Ties the player's caption, enabled-state and error hooks to the window's buttons through guarded
 * pointers, so a hook called after its button is destroyed reads an empty caption, does nothing,
 * or answers that playing is not enabled.
 */
#include "playback/PlayerWiring.h"

#include <QAbstractButton>
#include <QPointer>

namespace sw::playback {

Player::Hooks buttonHooks(QAbstractButton* cmdPause, QAbstractButton* cmdPlay,
                          std::function<void(const QString&)> showError)
{
    // The buttons may go away before the player at shutdown.
    const QPointer<QAbstractButton> pause(cmdPause);
    const QPointer<QAbstractButton> play(cmdPlay);
    Player::Hooks hooks;
    hooks.pauseCaption = [pause] { return pause ? pause->text() : QString(); };
    hooks.setPauseCaption = [pause](const QString& text) {
        if (pause)
            pause->setText(text);
    };
    hooks.playEnabled = [play] { return play && play->isEnabled(); };
    hooks.showError = std::move(showError);
    return hooks;
}

} // namespace sw::playback

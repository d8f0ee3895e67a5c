#pragma once
// What the main window reaches outside itself at start-up and shutdown, in one place, so a test
// can run the real window headless: record the order of the steps, make the engine fail, catch
// the message boxes, and keep the desktop (browser, power-off) out of reach.
#include "engine/bass.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace sw::mirror {
class Trash;
}

namespace sw::convert {
class Notifier;
class PowerOff;
class SleepInhibitor;
}

namespace sw::app {

struct WindowSeams {
    // Called with the name of each start-up and shutdown step as it runs. Optional.
    std::function<void(const QString& step)> step;
    // BASS_Init(1, 44100, 0, window, none): BASS_OK, or the engine's error code when it failed.
    std::function<int(void* window)> initEngine;
    // BASS_Init(0, 44100, 0, none, none): the engine's no-sound device, taken when initEngine
    // found no sound device. BASS_OK, or the engine's error code.
    std::function<int()> initSilentEngine;
    std::function<HPLUGIN(const char* name)> loadPlugin;
    std::function<void()> freeEngine;
    // A message box with an OK button.
    std::function<void(QMessageBox::Icon icon, const QString& title, const QString& text)> messageBox;
    // The messages of adding files (refused files, unreadable folders); unset: a box over the
    // window. Tools that drive the window unattended set it so no box waits for a click.
    std::function<void(const QString& text)> addingMessage;
    std::function<bool()> checkWmaSupport;
    std::function<void(const QUrl& url)> openUrl;
    // The per-user store; empty for the default one.
    QString storePath;
    // What "Shutdown after conversion complete" calls; null: the computer is never powered off.
    convert::PowerOff* powerOff = nullptr;
    // Held while a run converts; null: none (tests, and standard()).
    convert::SleepInhibitor* sleepInhibitor = nullptr;
    // Told how a run ended when the window is not active; null: nobody is told.
    convert::Notifier* notifier = nullptr;
    // Milliseconds on a monotonic clock, for a run's time left and duration; empty: the real one.
    std::function<qint64()> clockMs;
    // The list journal that brings the list back after a crash; empty: none is kept. The
    // program sets it; standard() leaves it empty so test windows never share one.
    QString journalPath;
    // Asks a question with the given buttons and returns the index of the one pressed. Empty: a
    // message box.
    std::function<int(const QString& text, const QStringList& buttons)> askChoice;
    // Where outputs of removed sources go after an update run that prunes; null: the user's
    // Trash (QFile::moveToTrash).
    mirror::Trash* trash = nullptr;

    // The real engine, message boxes, WMA check and desktop; no power-off.
    static WindowSeams standard();
};

} // namespace sw::app

/*
 * Binds each seam it assigns to the real engine, message box, WMA check or desktop call. The rest
 * keep their header defaults, and the struct is returned by value, so a caller can still replace
 * single members.
 */
#include "app/WindowSeams.h"

#include "wmsupport/WmaSupportCheck.h"

#include <QDesktopServices>

namespace sw::app {

WindowSeams WindowSeams::standard()
{
    WindowSeams s;
    s.initEngine = [](void* window) {
        return BASS_Init(1, 44100, 0, window, nullptr) ? BASS_OK : BASS_ErrorGetCode();
    };
    s.initSilentEngine = [] { return BASS_Init(0, 44100, 0, nullptr, nullptr) ? BASS_OK : BASS_ErrorGetCode(); };
    s.loadPlugin = [](const char* name) { return BASS_PluginLoad(name, 0); };
    s.freeEngine = [] { BASS_Free(); };
    s.messageBox = [](QMessageBox::Icon icon, const QString& title, const QString& text) {
        QMessageBox box(icon, title, text, QMessageBox::Ok);
        // Blocks until the user closes the box.
        box.exec();
    };
    s.checkWmaSupport = [] { return wmsupport::CheckWMASupport(); };
    s.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return s;
}

} // namespace sw::app

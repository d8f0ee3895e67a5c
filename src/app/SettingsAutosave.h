#pragma once
// Writes the window's options to the store soon after they change, so a session that ends
// without a close (a crash, a kill, a power cut) keeps them. Every input control under the
// watched widgets counts: option buttons and check boxes, lists, text boxes, spin boxes and the
// program's sliders. A burst of changes (a slider dragged, a path typed) is written once, a
// short while after the last of them; the close still writes everything as before.
#include <QObject>
#include <QTimer>
#include <functional>

class QWidget;

namespace sw::app {

class SettingsAutosave : public QObject {
    Q_OBJECT
public:
    // How long after the last change the options are written.
    static constexpr int kDelayMs = 300;

    // `save` writes the options; `enabled` says whether a change counts now (not while the
    // stored options are being loaded into the controls, nor once the window has closed).
    SettingsAutosave(std::function<void()> save, std::function<bool()> enabled, QObject* parent = nullptr);

    // Watches `root` and every input control under it.
    void watch(QWidget* root);
    // A change happened: the write is (re)scheduled.
    void changed();
    // Writes now if a write is pending.
    void flush();
    // Drops a pending write (the close writes everything itself).
    void cancel() { m_timer.stop(); }
    bool pending() const { return m_timer.isActive(); }

private:
    void watchOne(QWidget* w);

    std::function<void()> m_save;
    std::function<bool()> m_enabled;
    QTimer m_timer;
};

} // namespace sw::app

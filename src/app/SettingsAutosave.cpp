/*
 * Gathers bursts of option changes into one save. watch connects the controls' change signals to
 * changed, which restarts a single-shot timer, and the timeout calls the save callback. An empty
 * `enabled` callback counts as yes.
 */
#include "app/SettingsAutosave.h"

#include "controls/Slider.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

namespace sw::app {

SettingsAutosave::SettingsAutosave(std::function<void()> save, std::function<bool()> enabled, QObject* parent)
    : QObject(parent), m_save(std::move(save)), m_enabled(std::move(enabled))
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Asked again at this point, because saving may have been disabled since the change was
        // counted.
        if (m_save && (!m_enabled || m_enabled()))
            m_save();
    });
}

void SettingsAutosave::watch(QWidget* root)
{
    if (!root)
        return;
    // findChildren returns descendants only, so the root is handled separately. Controls created
    // later need another call.
    watchOne(root);
    for (QWidget* w : root->findChildren<QWidget*>())
        watchOne(w);
}

void SettingsAutosave::watchOne(QWidget* w)
{
    // UniqueConnection: a control under two watched roots is still counted once.
    const auto unique = Qt::UniqueConnection;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // Read once, now: a button made checkable afterwards is not connected.
        if (b->isCheckable())
            connect(b, &QAbstractButton::toggled, this, &SettingsAutosave::changed, unique);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        connect(c, &QComboBox::currentIndexChanged, this, &SettingsAutosave::changed, unique);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        connect(e, &QLineEdit::textChanged, this, &SettingsAutosave::changed, unique);
    } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
        connect(s, &QSpinBox::valueChanged, this, &SettingsAutosave::changed, unique);
    } else if (auto* slider = qobject_cast<controls::Slider*>(w)) {
        connect(slider, &controls::Slider::valueChanged, this, &SettingsAutosave::changed, unique);
    }
}

void SettingsAutosave::changed()
{
    if (m_enabled && !m_enabled())
        return;
    // Starting again resets the delay: changes at 0, 100 and 200 ms give one save at 500 ms.
    m_timer.start();
}

void SettingsAutosave::flush()
{
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    if (m_save && (!m_enabled || m_enabled()))
        m_save();
}

} // namespace sw::app

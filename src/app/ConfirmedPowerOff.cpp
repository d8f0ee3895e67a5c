/*
 * Puts a countdown box in front of another PowerOff and calls that one only when the box is
 * accepted, by its button or by running out. Rejecting the box does nothing further.
 */
#include "app/ConfirmedPowerOff.h"

#include "app/CountdownDialog.h"

namespace sw::app {

ConfirmedPowerOff::ConfirmedPowerOff(convert::PowerOff& target, QWidget* parent, int seconds)
    : m_target(target), m_parent(parent), m_seconds(seconds)
{
}

ConfirmedPowerOff::~ConfirmedPowerOff()
{
    delete m_dialog.data();  // a countdown must not outlive the power-off it leads to
}

void ConfirmedPowerOff::powerOff()
{
    showCountdown(std::nullopt);
}

void ConfirmedPowerOff::powerOff(const convert::RunSummary& summary)
{
    showCountdown(summary);
}

void ConfirmedPowerOff::showCountdown(std::optional<convert::RunSummary> summary)
{
    if (m_dialog)
        return;  // already counting down
    auto* dialog = new CountdownDialog(m_parent, m_seconds, summary);
    // Closing deletes the box, which clears m_dialog and lets a later request open a new one.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    QObject::connect(dialog, &QDialog::accepted, dialog, [this]() { m_target.powerOff(); });
    dialog->show();
}

} // namespace sw::app

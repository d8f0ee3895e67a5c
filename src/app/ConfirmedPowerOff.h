#pragma once
// A PowerOff that first shows the countdown box and only then hands over to the real one.
// Not modal and no local event loop: the window stays live while the box counts down.
#include "convert/PowerOff.h"

#include <QPointer>
#include <optional>

class QWidget;

namespace sw::app {

class CountdownDialog;

class ConfirmedPowerOff final : public convert::PowerOff {
public:
    ConfirmedPowerOff(convert::PowerOff& target, QWidget* parent, int seconds = 30);
    ~ConfirmedPowerOff() override;
    // Without a summary the box only counts down; with one it first says how the run ended.
    void powerOff() override;
    void powerOff(const convert::RunSummary& summary) override;
    // The box on screen, if any (for tests).
    CountdownDialog* dialog() const { return m_dialog; }

private:
    void showCountdown(std::optional<convert::RunSummary> summary);

    convert::PowerOff& m_target;
    QWidget* m_parent;
    int m_seconds;
    QPointer<CountdownDialog> m_dialog;
};

} // namespace sw::app

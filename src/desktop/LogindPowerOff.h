#pragma once
// The real power-off: systemd-logind's Manager.PowerOff over the system D-Bus. Only the window's
// production wiring creates one.
#include "convert/PowerOff.h"

namespace sw::desktop {

class LogindPowerOff final : public convert::PowerOff {
public:
    void powerOff() override;
};

} // namespace sw::desktop

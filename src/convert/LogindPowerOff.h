#pragma once
// The real power-off: systemd-logind's Manager.PowerOff over the system D-Bus. Only the window's
// production wiring creates one.
#include "convert/PowerOff.h"

namespace sw::convert {

class LogindPowerOff final : public PowerOff {
public:
    void powerOff() override;
};

} // namespace sw::convert

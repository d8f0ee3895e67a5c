#pragma once
// Powering the computer off once a run has converted something and the shutdown box is ticked.
// Behind an interface so that only the window's production wiring ever reaches the real system
// call; everything else (tests, the command line) gets a fake or nothing.
#include "convert/RunSummary.h"

namespace sw::convert {

class PowerOff {
public:
    virtual ~PowerOff() = default;
    // Asks the system to power off. Failures are ignored: the program then simply stays open.
    virtual void powerOff() = 0;
    // The same, told how the run ended, for implementations that show it to the user first.
    virtual void powerOff(const RunSummary& summary)
    {
        (void)summary;
        powerOff();
    }
};

} // namespace sw::convert

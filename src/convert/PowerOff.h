#pragma once
// Powering the computer off once a run has converted something and the shutdown box is ticked.
// Behind an interface so that only the window's production wiring ever reaches the real system
// call; everything else (tests, the command line) gets a fake or nothing.
namespace sw::convert {

// How the run that asks for the power-off ended, counted over the rows it took.
struct RunSummary {
    int taken = 0;      // rows handed to a converter (or failed while being named)
    int complete = 0;
    int cancelled = 0;
    int errors = 0;
    int damaged = 0;       // of the complete rows, those whose input lost audio in decoding
    bool stopped = false;  // Stop was pressed during the run

    // Every row taken ended "Complete" and nobody pressed Stop.
    bool allComplete() const { return !stopped && cancelled == 0 && errors == 0 && complete == taken; }
};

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

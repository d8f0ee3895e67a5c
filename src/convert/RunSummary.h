#pragma once
// How a conversion run ended, counted over the rows it took: what the status line, the
// notification, the command line's summary and the power-off countdown report.
namespace sw::convert {

struct RunSummary {
    int taken = 0;      // rows handed to a converter (or failed while being named)
    int complete = 0;
    int cancelled = 0;
    int errors = 0;
    int damaged = 0;       // of the complete rows, those whose input lost audio in decoding
    bool stopped = false;  // Stop was pressed during the run
    int upToDate = 0;
    int pruned = 0;        // outputs of removed sources moved to the Trash after the run      // rows whose output was kept as it was
    int trashed = 0;       // sources moved to the Trash once every output of theirs was complete

    // Every row taken ended "Complete" or "Up to date" and nobody pressed Stop.
    bool allComplete() const
    {
        return !stopped && cancelled == 0 && errors == 0 && complete + upToDate == taken;
    }
};

} // namespace sw::convert

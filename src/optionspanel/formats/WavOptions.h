#pragma once
// WAV: nothing to choose; a note says the output keeps the input's rate and channels.
#include "optionspanel/formats/FormatOptions.h"

namespace sw::optionspanel {

class WavOptions : public FormatOptions {
    Q_OBJECT
public:
    WavOptions(QWidget* parent, int index);
    void load(const settings::OutputOptions&) override {}
    void save(settings::OutputOptions&) const override {}
};

} // namespace sw::optionspanel

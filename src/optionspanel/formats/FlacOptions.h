#pragma once
// FLAC: the compression level (0 fastest .. 8 smallest); the audio itself is lossless.
#include "optionspanel/formats/FormatOptions.h"

namespace sw::optionspanel {

class FlacOptions : public FormatOptions {
    Q_OBJECT
public:
    FlacOptions(QWidget* parent, int index);
    void load(const settings::OutputOptions& options) override;
    void save(settings::OutputOptions& options) const override;

private:
    controls::Slider* m_level = nullptr;
    QLabel* m_value = nullptr;
};

} // namespace sw::optionspanel

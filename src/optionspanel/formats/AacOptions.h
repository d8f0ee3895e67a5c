#pragma once
// AAC in an .m4a file: the bitrate.
#include "optionspanel/formats/FormatOptions.h"

namespace sw::optionspanel {

class AacOptions : public FormatOptions {
    Q_OBJECT
public:
    AacOptions(QWidget* parent, int index);
    void load(const settings::OutputOptions& options) override;
    void save(settings::OutputOptions& options) const override;

private:
    controls::Slider* m_bitrate = nullptr;
    QLabel* m_value = nullptr;
};

} // namespace sw::optionspanel

#pragma once
// AAC in an .m4a file: the bitrate.
#include "optionspanel/formats/FormatOptions.h"

namespace sw::settings {

class AacOptions : public FormatOptions {
    Q_OBJECT
public:
    AacOptions(QWidget* parent, int index);
    void load(const OutputOptions& options) override;
    void save(OutputOptions& options) const override;

private:
    controls::Slider* m_bitrate = nullptr;
    QLabel* m_value = nullptr;
};

} // namespace sw::settings

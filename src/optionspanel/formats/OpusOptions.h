#pragma once
// Opus: the VBR bitrate per stereo pair, and whether the encoder is tuned for music or speech.
#include "optionspanel/formats/FormatOptions.h"

class QButtonGroup;
class QRadioButton;

namespace sw::optionspanel {

class OpusOptions : public FormatOptions {
    Q_OBJECT
public:
    OpusOptions(QWidget* parent, int index);
    void load(const settings::OutputOptions& options) override;
    void save(settings::OutputOptions& options) const override;

private:
    controls::Slider* m_bitrate = nullptr;
    QLabel* m_value = nullptr;
    QRadioButton* m_music = nullptr;
    QRadioButton* m_speech = nullptr;
    QButtonGroup* m_group = nullptr;
};

} // namespace sw::optionspanel

#pragma once
// Opus: the VBR bitrate per stereo pair, whether the encoder is tuned for music or speech, and
// whether measured loudness goes into REPLAYGAIN_* tags too.
#include "optionspanel/formats/FormatOptions.h"

class QButtonGroup;
class QCheckBox;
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
    QCheckBox* m_replayGainTags = nullptr;
};

} // namespace sw::optionspanel

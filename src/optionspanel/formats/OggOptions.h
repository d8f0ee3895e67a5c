#pragma once
// Ogg Vorbis: the encoder quality and the VBR bitrate. The CBR/VBR mode and the CBR bitrate are
// kept and used but never shown (the mode is whatever the settings say).
#include "optionspanel/formats/FormatOptions.h"

class QButtonGroup;
class QRadioButton;

namespace sw::optionspanel {

class OggOptions : public FormatOptions {
    Q_OBJECT
public:
    OggOptions(QWidget* parent, int index);
    void load(const settings::OutputOptions& options) override;
    void save(settings::OutputOptions& options) const override;

    void optOGGCBR_Click();
    void optOGGVBR_Click();

private:
    controls::Slider* m_quality = nullptr;
    QLabel* m_qualityValue = nullptr;
    QComboBox* m_vbrRate = nullptr;
    QComboBox* m_cbrRate = nullptr;
    QRadioButton* m_cbr = nullptr;
    QRadioButton* m_vbr = nullptr;
    QButtonGroup* m_group = nullptr;
};

} // namespace sw::optionspanel

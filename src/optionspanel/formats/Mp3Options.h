#pragma once
// MP3: channel mode, sampling rate, encoder quality, and the encoding mode (CBR, ABR or VBR)
// with the bitrate list or quality slider of each; whether the tags are ID3v2.3 rather than 2.4.
#include "optionspanel/formats/FormatOptions.h"

class QButtonGroup;
class QCheckBox;
class QRadioButton;

namespace sw::optionspanel {

class Mp3Options : public FormatOptions {
    Q_OBJECT
public:
    Mp3Options(QWidget* parent, int index);
    void load(const settings::OutputOptions& options) override;
    void save(settings::OutputOptions& options) const override;

    // The mode options' click handlers: each enables its own control only.
    void optMP3CBR_Click();
    void optMP3ABR_Click();
    void optMP3VBR_Click();

private:
    QComboBox* m_stereoMode = nullptr;
    QComboBox* m_freq = nullptr;
    controls::Slider* m_encoderQuality = nullptr;
    QLabel* m_encoderQualityValue = nullptr;
    QRadioButton* m_cbr = nullptr;
    QRadioButton* m_abr = nullptr;
    QRadioButton* m_vbr = nullptr;
    QButtonGroup* m_group = nullptr;
    QComboBox* m_cbrRate = nullptr;
    QComboBox* m_abrRate = nullptr;
    controls::Slider* m_vbrQuality = nullptr;
    QLabel* m_vbrQualityValue = nullptr;
    QCheckBox* m_id3v23 = nullptr;  // tags as ID3v2.3
};

} // namespace sw::optionspanel

#pragma once
// WMA: the encoding quality, and the file tags written when "Set WMA File ID Tags" is ticked.
// Holds the notice frFormat(4) that covers the options where WMA encoding does not work.
#include "optionspanel/formats/FormatOptions.h"

#include <array>

class QCheckBox;
class QLineEdit;

namespace sw::optionspanel {

class WmaOptions : public FormatOptions {
    Q_OBJECT
public:
    WmaOptions(QWidget* parent, int index);
    void load(const settings::OutputOptions& options) override;
    void save(settings::OutputOptions& options) const override;

    // chkWMAFileTags clicked (or loaded): the tag boxes follow it.
    void chkWMAFileTags_Click(int value);
    // Uncovers the notice about missing WMA support (it stays shown).
    void showNotice();

signals:
    // sliderWMA moved (by the user or a load).
    void qualityChanged(int value);

private:
    controls::Slider* m_slider = nullptr;
    QLabel* m_value = nullptr;
    QCheckBox* m_tags = nullptr;
    std::array<QLineEdit*, 8> m_tagBoxes{};
    QFrame* m_notice = nullptr;
};

} // namespace sw::optionspanel

/*
 * Shows one bitrate slider with its value label and copies the value to and from OutputOptions.
 * load() sets only the slider and leaves the label to the slider's Change handler.
 */
#include "optionspanel/formats/AacOptions.h"

#include "controls/Slider.h"

#include <QLabel>

namespace sw::optionspanel {

namespace {

constexpr controls::Place kTable[] = {
    {"lblAACBitrate", 40232, {8, 16, 150, 20}},
    {"sliderAACBitrate", 0, {160, 16, 270, 20}, controls::KeepTopLeft, "lblAACBitrate"},
    {"lblSliderAACBitrate", 0, {436, 16, 70, 20}},
    {"lblAACSmaller", 40234, {160, 37, 135, 16}},
    {"lblAACBetter", 40235, {295, 37, 135, 16}},
    {"lblAACNote", 40233, {8, 70, 493, 40}},
};

// Gives the label text for a value, so 128 reads "128 Kbps".
QString kbps(int value)
{
    return QString::number(value) + QStringLiteral(" Kbps");
}

} // namespace

AacOptions::AacOptions(QWidget* parent, int index) : FormatOptions(parent, index)
{
    addLabel(this, "lblAACBitrate");
    m_bitrate = addSlider(this, "sliderAACBitrate");
    m_value = addLabel(this, "lblSliderAACBitrate");
    // The Change handler is connected only at the end of the constructor, so the label for the
    // default value is written by hand.
    m_value->setText(kbps(m_bitrate->value()));
    addLabel(this, "lblAACSmaller");
    addLabel(this, "lblAACBetter", Qt::AlignRight | Qt::AlignVCenter);
    addLabel(this, "lblAACNote", Qt::AlignLeft | Qt::AlignTop)->setWordWrap(true);
    // Placement goes by object name, so the children must exist by now.
    place(this, kTable);
    connect(m_bitrate, &controls::Slider::Change, this, [this] { m_value->setText(kbps(m_bitrate->value())); });
}

void AacOptions::load(const settings::OutputOptions& o)
{
    m_bitrate->setValue(o.sliderAACBitrate);
}

void AacOptions::save(settings::OutputOptions& o) const
{
    o.sliderAACBitrate = m_bitrate->value();
}

} // namespace sw::optionspanel

/*
 * Shows the compression level slider with its value label and copies the level to and from
 * OutputOptions. The label follows the slider's Change handler, so load() does not touch it.
 */
#include "optionspanel/formats/FlacOptions.h"

#include "controls/Slider.h"

#include <QLabel>

namespace sw::optionspanel {

namespace {

// The two end captions share the slider's width: 160 + 135 = 295 starts the second, which ends at
// 430, as the slider does.
constexpr controls::Place kTable[] = {
    {"lblFLACLevel", 40223, {8, 16, 150, 20}},
    {"sliderFLACLevel", 0, {160, 16, 270, 20}, controls::KeepTopLeft, "lblFLACLevel"},
    {"lblSliderFLACLevel", 0, {440, 16, 60, 20}},
    {"lblFLACFaster", 40224, {160, 37, 135, 30}},
    {"lblFLACSmaller", 40225, {295, 37, 135, 30}},
    {"lblFLACNote", 40226, {8, 70, 493, 40}},
};

} // namespace

FlacOptions::FlacOptions(QWidget* parent, int index) : FormatOptions(parent, index)
{
    addLabel(this, "lblFLACLevel");
    m_level = addSlider(this, "sliderFLACLevel");
    m_value = addLabel(this, "lblSliderFLACLevel");
    // Written once by hand, because the Change handler is not connected until the children are
    // placed.
    m_value->setText(QString::number(m_level->value()));
    addLabel(this, "lblFLACFaster", Qt::AlignLeft | Qt::AlignTop);
    addLabel(this, "lblFLACSmaller", Qt::AlignRight | Qt::AlignTop);
    addLabel(this, "lblFLACNote", Qt::AlignLeft | Qt::AlignTop)->setWordWrap(true);
    place(this, kTable);
    connect(m_level, &controls::Slider::Change, this,
            [this] { m_value->setText(QString::number(m_level->value())); });
}

void FlacOptions::load(const settings::OutputOptions& o)
{
    m_level->setValue(o.sliderFLACLevel);
}

void FlacOptions::save(settings::OutputOptions& o) const
{
    o.sliderFLACLevel = m_level->value();
}

} // namespace sw::optionspanel

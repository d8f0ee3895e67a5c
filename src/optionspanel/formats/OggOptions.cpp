/*
 * Builds the Ogg Vorbis page and copies its values between the widgets and
 * settings::OutputOptions. A label repeats the quality slider's value, and two bitrate lists
 * belong to a CBR/VBR pair of radio buttons, where only the checked mode's list is enabled. The
 * constructor starts in VBR, load() puts the stored mode in its place and save() reads the widgets
 * back. The hidden mode buttons and CBR list hold real state, so a stored CBR choice survives a
 * load and save.
 */
#include "optionspanel/formats/OggOptions.h"

#include "controls/Slider.h"
#include "controls/TooltipId.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

namespace sw::optionspanel {

namespace {

constexpr controls::Place kTable[] = {
    {"Label33", 10042, {8, 6, 120, 20}},
    {"sliderOGG", 0, {130, 6, 300, 20}, controls::KeepTopLeft, "Label33"},
    {"lblSliderOGG", 0, {440, 6, 50, 20}},
    {"Label27", 10035, {130, 27, 100, 16}},
    {"Label32", 10036, {330, 27, 100, 16}},
    {"Label34", 10046, {8, 56, 220, 24}},
    {"cmbOGGVBitrate", 0, {230, 56, 110, 24}, controls::KeepTopLeft, "Label34"},
    {"optOGGCBR", 40483, {8, 120, 200, 20}},
    {"optOGGVBR", 10046, {8, 144, 200, 20}},
    {"cmbOGGCBitrate", 0, {230, 120, 110, 24}, controls::KeepTopLeft, "optOGGCBR"},
};

// As Mp3Options: on runs the click handler, off only clears the option.
void setOption(QRadioButton* opt, QButtonGroup* group, bool on, void (OggOptions::*click)(), OggOptions* self)
{
    // setChecked() does not emit clicked, so the handler has to be run by hand.
    if (on) {
        opt->setChecked(true);
        (self->*click)();
    } else if (opt->isChecked()) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // this one call and then restored.
        group->setExclusive(false);
        opt->setChecked(false);
        group->setExclusive(true);
    }
}

} // namespace

OggOptions::OggOptions(QWidget* parent, int index) : FormatOptions(parent, index)
{
    addLabel(this, "Label33");
    m_quality = addSlider(this, "sliderOGG");
    m_qualityValue = addLabel(this, "lblSliderOGG");
    m_qualityValue->setText(QString::number(m_quality->value()));
    addLabel(this, "Label27");
    addLabel(this, "Label32", Qt::AlignRight | Qt::AlignVCenter);
    addLabel(this, "Label34");
    m_vbrRate = addList(this, "cmbOGGVBitrate", settings::oggBitrateItems());

    // The Ogg Vorbis mode is whatever the settings say; the user never sees these three.
    m_cbr = add<QRadioButton>(this, "optOGGCBR");
    m_vbr = add<QRadioButton>(this, "optOGGVBR");
    m_cbr->setProperty(controls::kTooltipIdProperty, 40264);
    m_vbr->setProperty(controls::kTooltipIdProperty, 40266);
    m_cbrRate = addList(this, "cmbOGGCBitrate", settings::oggBitrateItems());
    place(this, kTable);
    m_cbr->hide();
    m_vbr->hide();
    m_cbrRate->hide();
    m_group = new QButtonGroup(this);
    m_group->addButton(m_cbr);
    m_group->addButton(m_vbr);
    m_vbr->setChecked(true);
    m_vbrRate->setCurrentIndex(6);
    m_cbrRate->setCurrentIndex(6);
    optOGGVBR_Click();

    connect(m_cbr, &QRadioButton::clicked, this, &OggOptions::optOGGCBR_Click);
    connect(m_vbr, &QRadioButton::clicked, this, &OggOptions::optOGGVBR_Click);
    connect(m_quality, &controls::Slider::Change, this,
            [this] { m_qualityValue->setText(QString::number(m_quality->value())); });
}

void OggOptions::optOGGCBR_Click()
{
    m_cbrRate->setEnabled(true);
    m_vbrRate->setEnabled(false);
}

void OggOptions::optOGGVBR_Click()
{
    m_vbrRate->setEnabled(true);
    m_cbrRate->setEnabled(false);
}

void OggOptions::load(const settings::OutputOptions& o)
{
    m_quality->setValue(o.sliderOGG);
    // CBR goes first, so VBR wins if both flags are set: checking it makes the group clear CBR.
    // With CBR on and VBR off, the second call finds VBR already unchecked and does nothing.
    setOption(m_cbr, m_group, o.optOGGCBR, &OggOptions::optOGGCBR_Click, this);
    setOption(m_vbr, m_group, o.optOGGVBR, &OggOptions::optOGGVBR_Click, this);
    setIndex(m_cbrRate, o.cmbOGGCBitrate);
    setIndex(m_vbrRate, o.cmbOGGVBitrate);
    // If neither flag is set, no button is checked and the VBR list is the one enabled.
    const bool cbr = m_cbr->isChecked();
    m_cbrRate->setEnabled(cbr);
    m_vbrRate->setEnabled(!cbr);
}

void OggOptions::save(settings::OutputOptions& o) const
{
    o.sliderOGG = m_quality->value();
    o.optOGGCBR = m_cbr->isChecked();
    o.optOGGVBR = m_vbr->isChecked();
    // Positions in settings::oggBitrateItems() are stored, not rates, so reordering that list
    // changes what saved settings mean.
    o.cmbOGGCBitrate = m_cbrRate->currentIndex();
    o.cmbOGGVBitrate = m_vbrRate->currentIndex();
}

} // namespace sw::optionspanel

/*
 * Builds the Opus page and moves its values to and from settings::OutputOptions. The bitrate
 * slider drives a text label through kbps(), and the music and speech buttons form an exclusive
 * group with music as the default. load() checks one of the two whatever the flags say, so save()
 * writes exactly one of them as true.
 */
#include "optionspanel/formats/OpusOptions.h"

#include "controls/Slider.h"
#include "controls/TooltipId.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>

namespace sw::optionspanel {

namespace {

constexpr controls::Place kTable[] = {
    {"lblOpusBitrate", 40227, {8, 16, 150, 20}},
    {"sliderOpusBitrate", 0, {160, 16, 270, 20}, controls::KeepTopLeft, "lblOpusBitrate"},
    {"lblSliderOpusBitrate", 0, {436, 16, 70, 20}},
    {"lblOpusSmaller", 40234, {160, 37, 135, 16}},
    {"lblOpusBetter", 40235, {295, 37, 135, 16}},
    {"lblOpusApplication", 40228, {8, 66, 150, 20}},
    {"optOpusMusic", 40229, {160, 66, 130, 20}},
    {"optOpusSpeech", 40230, {300, 66, 130, 20}},
    {"lblOpusNote", 40231, {8, 102, 493, 40}},
    {"chkOpusReplayGainTags", 40891, {8, 144, 493, 20}},
};

// Both the first text and each slider change go through here, so the label keeps one form: 128
// gives "128 Kbps".
QString kbps(int value)
{
    return QString::number(value) + QStringLiteral(" Kbps");
}

} // namespace

OpusOptions::OpusOptions(QWidget* parent, int index) : FormatOptions(parent, index)
{
    addLabel(this, "lblOpusBitrate");
    m_bitrate = addSlider(this, "sliderOpusBitrate");
    m_value = addLabel(this, "lblSliderOpusBitrate");
    // Filled by hand because the Change connection is made only at the end of the constructor.
    m_value->setText(kbps(m_bitrate->value()));
    addLabel(this, "lblOpusSmaller");
    addLabel(this, "lblOpusBetter", Qt::AlignRight | Qt::AlignVCenter);
    addLabel(this, "lblOpusApplication");
    m_music = add<QRadioButton>(this, "optOpusMusic");
    m_music->setProperty(controls::kTooltipIdProperty, 40332);
    m_speech = add<QRadioButton>(this, "optOpusSpeech");
    m_speech->setProperty(controls::kTooltipIdProperty, 40333);
    addLabel(this, "lblOpusNote", Qt::AlignLeft | Qt::AlignTop)->setWordWrap(true);
    // With ReplayGain measured: the REPLAYGAIN_* tags too, beside the R128 gains.
    m_replayGainTags = add<QCheckBox>(this, "chkOpusReplayGainTags");
    m_replayGainTags->setProperty(controls::kTooltipIdProperty, 40892);
    place(this, kTable);
    m_group = new QButtonGroup(this);
    m_group->addButton(m_music);
    m_group->addButton(m_speech);
    // With one button checked from the start, the group keeps exactly one checked from then on.
    m_music->setChecked(true);
    connect(m_bitrate, &controls::Slider::Change, this, [this] { m_value->setText(kbps(m_bitrate->value())); });
}

// With both flags set, music is checked; unless the user changes it, the next save() stores music
// true and speech false, so the pair comes out consistent.
void OpusOptions::load(const settings::OutputOptions& o)
{
    m_bitrate->setValue(o.sliderOpusBitrate);
    // Speech only when the store says so; music otherwise (also when neither is set).
    (o.optOpusSpeech && !o.optOpusMusic ? m_speech : m_music)->setChecked(true);
    m_replayGainTags->setChecked(o.chkOpusReplayGainTags);
}

void OpusOptions::save(settings::OutputOptions& o) const
{
    o.sliderOpusBitrate = m_bitrate->value();
    o.optOpusMusic = m_music->isChecked();
    o.optOpusSpeech = m_speech->isChecked();
    o.chkOpusReplayGainTags = m_replayGainTags->isChecked();
}

} // namespace sw::optionspanel

/*
 * Holds the MP3 options: stereo mode, frequency, encoder quality, and a choice of three bitrate
 * modes that each have one control of their own. The mode buttons share an exclusive group, and
 * each click handler enables its mode's control and greys the other two. load() replays stored
 * options through the same handlers and then derives the enabled states again from the buttons.
 * save() reads every control, greyed or not, so the settings of the unused modes are kept.
 */
#include "optionspanel/formats/Mp3Options.h"

#include "controls/Slider.h"
#include "controls/TooltipId.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

#include <functional>

namespace sw::optionspanel {

namespace {

// The tables are drawn for the 509 by 176 of kGeometry. Label23 and Label24 end at 132 + 44 = 176,
// so there is no room below them.
constexpr controls::Place kTable[] = {
    {"Label25", 10040, {8, 4, 100, 22}},
    {"cmbMP3StereoMode", 0, {110, 4, 138, 24}, controls::KeepTopLeft, "Label25"},
    {"Label26", 10041, {8, 29, 100, 36}},
    {"cmbMP3Freq", 0, {110, 34, 138, 24}, controls::KeepTopLeft, "Label26"},
    {"Label28", 10042, {8, 68, 150, 20}},
    {"lblMP3EncodSlider", 0, {200, 68, 48, 20}},
    {"SliderMP3EncoderQuality", 0, {8, 90, 240, 20}, controls::KeepTopLeft, "Label28"},
    {"Label30", 10044, {8, 112, 120, 16}},
    {"Label29", 10043, {128, 112, 120, 16}},
    {"Label31", 10045, {262, 4, 200, 20}},
    {"optMP3CBR", 40480, {262, 28, 160, 22}},
    {"cmbMP3CBitrate", 0, {422, 27, 82, 24}, controls::KeepTopLeft, "optMP3CBR"},
    {"optMP3ABR", 40481, {262, 56, 160, 22}},
    {"cmbMP3ABitrate", 0, {422, 55, 82, 24}, controls::KeepTopLeft, "optMP3ABR"},
    {"optMP3VBR", 40482, {262, 84, 160, 22}},
    {"lblMP3VBREncodSlider", 0, {456, 84, 48, 22}},
    {"SliderMP3VBR", 0, {262, 110, 242, 20}, controls::KeepTopLeft, "optMP3VBR"},
    {"Label23", 10038, {262, 132, 120, 44}},
    {"Label24", 10039, {384, 132, 120, 44}},
    {"chkMP3Id3v23", 40461, {8, 146, 240, 22}},
};

// Sets an option the way a program sets one: switching it on runs its click handler; switching
// it off only clears it (an exclusive group would refuse that, so it is lifted for the moment).
void setOption(QRadioButton* opt, QButtonGroup* group, bool on, const std::function<void()>& click)
{
    // setChecked() does not emit clicked(), so the handler has to be called here.
    if (on) {
        opt->setChecked(true);
        click();
    } else if (opt->isChecked()) {
        // Exclusivity is restored at once, so the next button switched on clears the others again.
        // Until then the group may have no button checked.
        group->setExclusive(false);
        opt->setChecked(false);
        group->setExclusive(true);
    }
}

} // namespace

Mp3Options::Mp3Options(QWidget* parent, int index) : FormatOptions(parent, index)
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    addLabel(this, "Label25");
    m_stereoMode = addList(this, "cmbMP3StereoMode", settings::mp3StereoModeItems());
    addLabel(this, "Label26");
    m_freq = addList(this, "cmbMP3Freq", settings::mp3FreqItems());
    addLabel(this, "Label28");
    m_encoderQualityValue = addLabel(this, "lblMP3EncodSlider", right);
    m_encoderQuality = addSlider(this, "SliderMP3EncoderQuality");
    m_encoderQualityValue->setText(QString::number(m_encoderQuality->value()));
    addLabel(this, "Label30");
    addLabel(this, "Label29", right);

    addLabel(this, "Label31");
    m_cbr = add<QRadioButton>(this, "optMP3CBR");
    m_cbr->setProperty(controls::kTooltipIdProperty, 40264);
    m_cbrRate = addList(this, "cmbMP3CBitrate", settings::mp3CBitrateItems());
    m_abr = add<QRadioButton>(this, "optMP3ABR");
    m_abr->setProperty(controls::kTooltipIdProperty, 40265);
    m_abrRate = addList(this, "cmbMP3ABitrate", settings::mp3ABitrateItems());
    m_vbr = add<QRadioButton>(this, "optMP3VBR");
    m_vbr->setProperty(controls::kTooltipIdProperty, 40266);
    m_vbrQualityValue = addLabel(this, "lblMP3VBREncodSlider", right);
    m_vbrQuality = addSlider(this, "SliderMP3VBR");
    m_vbrQualityValue->setText(QString::number(m_vbrQuality->value()));
    addLabel(this, "Label23", Qt::AlignLeft | Qt::AlignTop)->setWordWrap(true);
    addLabel(this, "Label24", Qt::AlignRight | Qt::AlignTop)->setWordWrap(true);
    m_id3v23 = add<QCheckBox>(this, "chkMP3Id3v23");
    m_id3v23->setProperty(controls::kTooltipIdProperty, 40462);
    place(this, kTable);

    // The group only links the buttons for exclusivity; the sub-panel stays their parent.
    m_group = new QButtonGroup(this);
    m_group->addButton(m_cbr);
    m_group->addButton(m_abr);
    m_group->addButton(m_vbr);
    m_cbr->setChecked(true);
    // These indexes are positions in the item lists from the settings, so reordering those lists
    // would change the starting choices.
    m_stereoMode->setCurrentIndex(2);
    m_freq->setCurrentIndex(0);
    m_cbrRate->setCurrentIndex(6);
    m_abrRate->setCurrentIndex(6);
    // Checking the button above ran no handler, so this call brings the enabled states in line
    // with the CBR start.
    optMP3CBR_Click();

    connect(m_cbr, &QRadioButton::clicked, this, &Mp3Options::optMP3CBR_Click);
    connect(m_abr, &QRadioButton::clicked, this, &Mp3Options::optMP3ABR_Click);
    connect(m_vbr, &QRadioButton::clicked, this, &Mp3Options::optMP3VBR_Click);
    connect(m_encoderQuality, &controls::Slider::Change, this,
            [this] { m_encoderQualityValue->setText(QString::number(m_encoderQuality->value())); });
    connect(m_vbrQuality, &controls::Slider::Change, this,
            [this] { m_vbrQualityValue->setText(QString::number(m_vbrQuality->value())); });
}

void Mp3Options::optMP3CBR_Click()
{
    m_cbrRate->setEnabled(true);
    m_abrRate->setEnabled(false);
    m_vbrQuality->setEnabled(false);
}

void Mp3Options::optMP3ABR_Click()
{
    m_abrRate->setEnabled(true);
    m_cbrRate->setEnabled(false);
    m_vbrQuality->setEnabled(false);
}

void Mp3Options::optMP3VBR_Click()
{
    m_vbrQuality->setEnabled(true);
    m_cbrRate->setEnabled(false);
    m_abrRate->setEnabled(false);
}

void Mp3Options::load(const settings::OutputOptions& o)
{
    // An index outside the list leaves the current entry in place, while -1 clears it.
    setIndex(m_stereoMode, o.cmbMP3StereoMode);
    setIndex(m_freq, o.cmbMP3Freq);
    // The order decides when the stored flags disagree. With both CBR and VBR on, CBR is checked
    // first, then VBR takes over through the exclusive group. Going from CBR to VBR, CBR is
    // cleared first, and for a moment no mode is chosen.
    setOption(m_cbr, m_group, o.optMP3CBR, [this] { optMP3CBR_Click(); });
    setOption(m_abr, m_group, o.optMP3ABR, [this] { optMP3ABR_Click(); });
    setOption(m_vbr, m_group, o.optMP3VBR, [this] { optMP3VBR_Click(); });
    m_encoderQuality->setValue(o.SliderMP3EncoderQuality);
    m_vbrQuality->setValue(o.SliderMP3VBR);
    setIndex(m_cbrRate, o.cmbMP3CBitrate);
    setIndex(m_abrRate, o.cmbMP3ABitrate);
    m_id3v23->setChecked(o.chkMP3Id3v23);
    // Switching an option off runs no handler, so with all three flags off the controls would keep
    // their old enabled states. Reading the buttons here greys all three in that case.
    m_cbrRate->setEnabled(m_cbr->isChecked());
    m_abrRate->setEnabled(m_abr->isChecked());
    m_vbrQuality->setEnabled(m_vbr->isChecked());
}

void Mp3Options::save(settings::OutputOptions& o) const
{
    // A list with no current entry is stored as -1, which load() accepts and shows as cleared
    // again.
    o.cmbMP3StereoMode = m_stereoMode->currentIndex();
    o.cmbMP3Freq = m_freq->currentIndex();
    o.SliderMP3EncoderQuality = m_encoderQuality->value();
    o.optMP3CBR = m_cbr->isChecked();
    o.optMP3ABR = m_abr->isChecked();
    o.optMP3VBR = m_vbr->isChecked();
    o.SliderMP3VBR = m_vbrQuality->value();
    o.cmbMP3CBitrate = m_cbrRate->currentIndex();
    o.cmbMP3ABitrate = m_abrRate->currentIndex();
    o.chkMP3Id3v23 = m_id3v23->isChecked();
}

} // namespace sw::optionspanel

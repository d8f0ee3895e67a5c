/*
 * Builds the WMA page: a quality slider with its value label, a check box that enables or disables
 * eight tag boxes, and a notice frame laid over all of it. The widgets are created first, then
 * placed from the two tables, then connected. load() and save() copy the values, matching the tag
 * boxes to txtWMATags by index. The notice starts hidden, and once showNotice() has uncovered it
 * nothing here hides it again.
 */
#include "optionspanel/formats/WmaOptions.h"

#include "controls/Slider.h"
#include "controls/TooltipId.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace sw::optionspanel {

namespace {

using controls::Place;

// Tags in two columns: 0, 2, 4, 6 on the left with Label12..15; 1, 3, 5, 7 on the right with
// Label16..19.
constexpr Place kTable[] = {
    {"Label11", 10026, {8, 4, 120, 20}},
    {"sliderWMA", 0, {130, 4, 300, 20}, controls::KeepTopLeft, "Label11"},
    {"lblWMAQuality", 0, {440, 4, 50, 20}},
    {"Label20", 10035, {130, 25, 100, 16}},
    {"Label21", 10036, {330, 25, 100, 16}},
    {"chkWMAFileTags", 10003, {8, 46, 300, 20}},
    {"Label12", 10027, {8, 72, 84, 22}},
    {"txtWMATags(0)", 0, {94, 72, 155, 22}, controls::KeepTopLeft, "Label12"},
    {"Label16", 10031, {258, 72, 84, 22}},
    {"txtWMATags(1)", 0, {344, 72, 157, 22}, controls::KeepTopLeft, "Label16"},
    {"Label13", 10028, {8, 99, 84, 22}},
    {"txtWMATags(2)", 0, {94, 99, 155, 22}, controls::KeepTopLeft, "Label13"},
    {"Label17", 10032, {258, 99, 84, 22}},
    {"txtWMATags(3)", 0, {344, 99, 157, 22}, controls::KeepTopLeft, "Label17"},
    {"Label14", 10029, {8, 126, 84, 22}},
    {"txtWMATags(4)", 0, {94, 126, 155, 22}, controls::KeepTopLeft, "Label14"},
    {"Label18", 10033, {258, 126, 84, 22}},
    {"txtWMATags(5)", 0, {344, 126, 157, 22}, controls::KeepTopLeft, "Label18"},
    {"Label15", 10030, {8, 153, 84, 22}},
    {"txtWMATags(6)", 0, {94, 153, 155, 22}, controls::KeepTopLeft, "Label15"},
    {"Label19", 10034, {258, 153, 84, 22}},
    {"txtWMATags(7)", 0, {344, 153, 157, 22}, controls::KeepTopLeft, "Label19"},
    {"frFormat(4)", 0, {0, 0, 509, 176}},
};

// Positions are relative to the notice frame, the parent of these widgets, so they are placed by a
// call of their own.
constexpr Place kNoticeTable[] = {
    {"Label35", 10047, {8, 4, 493, 66}},
    {"cmdDownloadWMF", 10013, {8, 74, 493, 28}},
    {"cmdOpenWMSite", 10015, {8, 108, 493, 28}},
    {"Label36", 10048, {8, 144, 493, 22}},
};

// Indexed like m_tagBoxes, left and right column in turn. Index 3, for instance, is Label17 beside
// txtWMATags(3), the second row on the right, and starts with the text Description. The order must
// match both kTable and the stored txtWMATags.
const char* const kTagLabels[] = {"Label12", "Label16", "Label13", "Label17",
                                  "Label14", "Label18", "Label15", "Label19"};
// Starting contents of the boxes, which load() replaces with the stored texts.
const char* const kTagTexts[] = {"Title", "Artist", "Album Title", "Description",
                                 "Rating", "Copyright", "Genre", "Year"};

} // namespace

WmaOptions::WmaOptions(QWidget* parent, int index) : FormatOptions(parent, index)
{
    addLabel(this, "Label11");
    m_slider = addSlider(this, "sliderWMA");
    m_value = addLabel(this, "lblWMAQuality");
    m_value->setText(QString::number(m_slider->value()));
    addLabel(this, "Label20");
    addLabel(this, "Label21", Qt::AlignRight | Qt::AlignVCenter);
    m_tags = add<QCheckBox>(this, "chkWMAFileTags");
    m_tags->setProperty(controls::kTooltipIdProperty, 40267);
    for (int i = 0; i < 8; ++i) {
        addLabel(this, kTagLabels[i]);
        m_tagBoxes[i] = new QLineEdit(this);
        // The number in the name ties the box to its kTable entry.
        m_tagBoxes[i]->setObjectName(QStringLiteral("txtWMATags(%1)").arg(i));
        m_tagBoxes[i]->setText(QString::fromLatin1(kTagTexts[i]));
        m_tagBoxes[i]->setEnabled(false);
    }

    m_notice = add<QFrame>(this, "frFormat(4)");
    m_notice->setGeometry(0, 0, 509, 176);
    // A plain child widget lets the page show through; the filled background is what hides the
    // controls beneath.
    m_notice->setAutoFillBackground(true);
    QPalette pal = m_notice->palette();
    pal.setColor(QPalette::Window, QColor(255, 236, 236));
    m_notice->setPalette(pal);
    m_notice->setFrameShape(QFrame::Box);
    QLabel* l35 = addLabel(m_notice, "Label35", Qt::AlignLeft | Qt::AlignTop);
    l35->setWordWrap(true);
    l35->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
    add<QPushButton>(m_notice, "cmdDownloadWMF");
    add<QPushButton>(m_notice, "cmdOpenWMSite");
    addLabel(m_notice, "Label36")->setStyleSheet(QStringLiteral("color: rgb(255,0,0); font-weight: bold;"));
    place(m_notice, kNoticeTable);
    place(this, kTable);
    m_notice->hide();

    connect(m_slider, &controls::Slider::Change, this, [this] {
        m_value->setText(QString::number(m_slider->value()));
        emit qualityChanged(m_slider->value());
    });
    // clicked comes from the user and not from setChecked(), which is why load() calls the handler
    // itself.
    connect(m_tags, &QCheckBox::clicked, this, [this] { chkWMAFileTags_Click(m_tags->isChecked() ? 1 : 0); });
}

void WmaOptions::chkWMAFileTags_Click(int value)
{
    for (QLineEdit* t : m_tagBoxes)
        t->setEnabled(value != 0);
}

void WmaOptions::showNotice()
{
    m_notice->show();
    // Raised above its siblings, since it shares their parent and has to cover them.
    m_notice->raise();
}

void WmaOptions::load(const settings::OutputOptions& o)
{
    m_slider->setValue(o.sliderWMA);
    m_tags->setChecked(o.chkWMAFileTags);
    for (int i = 0; i < 8; ++i)
        m_tagBoxes[i]->setText(o.txtWMATags[i]);
    chkWMAFileTags_Click(o.chkWMAFileTags ? 1 : 0);
}

void WmaOptions::save(settings::OutputOptions& o) const
{
    o.sliderWMA = m_slider->value();
    o.chkWMAFileTags = m_tags->isChecked();
    // Texts are stored even while the check box is off and the edits are disabled, so they are
    // still there when tags are turned on again.
    for (int i = 0; i < 8; ++i)
        o.txtWMATags[i] = m_tagBoxes[i]->text();
}

} // namespace sw::optionspanel

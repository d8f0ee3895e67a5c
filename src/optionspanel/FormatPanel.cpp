#include "optionspanel/FormatPanel.h"

#include "controls/OptionRing.h"
#include "controls/PlacementLayout.h"
#include "controls/Slider.h"
#include "lang/MessageTable.h"
#include "settings/Register.h"
#include "settings/FormatRegistry.h"
#include "settings/SettingsStore.h"
#include "optionspanel/formats/FormatOptions.h"
#include "optionspanel/formats/Mp3Options.h"
#include "optionspanel/formats/OggOptions.h"
#include "optionspanel/formats/WmaOptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <set>
#include <string>

namespace sw::optionspanel {

using controls::PlacementLayout;

namespace {

template <typename W>
W* make(QWidget* parent, const QString& name, const QRect& geometry, const QString& text = {})
{
    auto* w = new W(parent);
    w->setObjectName(name);
    w->setGeometry(geometry);
    if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_base_of_v<QLabel, W>)
        if (!text.isEmpty())
            w->setText(text);
    return w;
}

QLabel* label(QWidget* parent, const QString& name, const QRect& g, const QString& text,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* l = make<QLabel>(parent, name, g, text);
    l->setAlignment(align);
    return l;
}

// Sets an option the way a program sets one: switching it on runs its click handler; switching
// it off only clears it (an exclusive group would refuse that, so it is lifted for the moment).
void setOption(QRadioButton* opt, QButtonGroup* group, bool on, const std::function<void()>& click)
{
    if (on) {
        opt->setChecked(true);
        if (click)
            click();
    } else if (opt->isChecked()) {
        group->setExclusive(false);
        opt->setChecked(false);
        group->setExclusive(true);
    }
}

// The panel's own captions from its table, so it reads right before the window's caption pass
// (and when used alone); the texts come from the message table by id.
void applyTableCaptions(const controls::PlacementLayout& layout)
{
    for (int i = 0; i < layout.places().size(); ++i) {
        const int id = layout.places()[i].captionId;
        QWidget* w = layout.widgetAt(i);
        if (id == 0 || !w)
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            b->setText(lang::caption(id));
        else if (auto* l = qobject_cast<QLabel*>(w))
            l->setText(lang::caption(id));
        else // a spin box shows no caption: its text is its tooltip
            w->setToolTip(lang::caption(id));
    }
}

// The panel below the formats frame's header, in Tab order. One option per registry entry in
// reading order, four to a row 72 pixels apart (the later formats in a second row below the first
// four); the last one may run on, its name being the longest. The format frames fill the middle,
// one shown at a time, below the options, so no frame ever lies over an option and takes its
// clicks.
const std::vector<controls::Place>& panelTable()
{
    using namespace controls;
    static const std::vector<QByteArray> names = [] {
        std::vector<QByteArray> n;
        for (const settings::OutputFormat& format : settings::outputFormats())
            n.push_back(QStringLiteral("optFileFormat(%1)").arg(format.index).toLatin1());
        for (const settings::OutputFormat& format : settings::outputFormats())
            n.push_back(FormatOptions::frameName(format.index).toLatin1());
        return n;
    }();
    static const std::vector<Place> table = [] {
        constexpr int kPerRow = 4;
        const int count = int(settings::outputFormats().size());
        std::vector<Place> t{{"Label10", 10025, {12, 2, 204, 37}, KeepLeft | KeepTop}};
        for (int i = 0; i < count; ++i) {
            const int column = i % kPerRow;
            const bool runsOn = i + 1 == count && column + 1 < kPerRow;
            t.push_back({names[size_t(i)].constData(), 0,
                         {220 + 72 * column, 2 + 19 * (i / kPerRow), runsOn ? 110 : 66, 18}, KeepLeft | KeepTop});
        }
        for (int i = 0; i < count; ++i)
            t.push_back({names[size_t(count + i)].constData(), 0, FormatOptions::kGeometry, KeepAll});
        // Below the frames, side by side.
        const Place below[] = {
            {"chkCopyTags", 40130, {12, 217, 260, 18}, KeepLeft | KeepBottom},
            {"chkDamagedInputError", 40425, {276, 217, 242, 18}, KeepLeft | KeepBottom},
            {"lblSimultaneous", 40001, {12, 239, 160, 24}, KeepLeft | KeepBottom},
            {"spnSimultaneous", 40002, {172, 239, 52, 24}, KeepLeft | KeepBottom, "lblSimultaneous"},
            {"cmdDefaults", 10012, {250, 237, 130, 26}, KeepRight | KeepBottom},
            {"cmdHide", 10014, {386, 237, 132, 26}, KeepRight | KeepBottom},
        };
        t.insert(t.end(), std::begin(below), std::end(below));
        return t;
    }();
    return table;
}

} // namespace

FormatPanel::FormatPanel(QWidget* parent, QWidget* folderBoxParent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormatPanel"));
    resize(kWidth, kHeight);
    buildFolderBox(folderBoxParent);
    buildPanel();
    m_browse = [](QWidget* owner, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
    };
}

FormatPanel::~FormatPanel()
{
    // The folder box lives in the main frame; it goes with the panel that drives it.
    delete m_folderBox.data();
}

void FormatPanel::buildFolderBox(QWidget* parent)
{
    using namespace controls;
    // Step 2 of the main frame, in Tab order.
    static constexpr Place kFolderBox[] = {
        {"Label5", 10051, {0, 2, 110, 20}, KeepLeft | KeepTop},
        {"optSameFolder", 10057, {112, 2, 240, 20}, KeepLeft | KeepTop},
        {"optOtherFolder", 10056, {356, 2, 116, 20}, KeepLeft | KeepTop},
        {"chkKeepFolderStructure", 40182, {476, 2, 206, 20}, KeepLeft | KeepTop},
        {"txtOutPath", 0, {112, 26, 452, 24}, KeepLeft | KeepRight | KeepTop, "Label5"},
        {"cmdBrowse", 10007, {572, 25, 106, 26}, KeepRight | KeepTop},
        {"Label8", 10053, {0, 60, 110, 20}, KeepLeft | KeepTop},
        {"lblFormat", 0, {112, 56, 452, 36}, KeepLeft | KeepRight | KeepTop},
        {"cmdChangeFormat", 10008, {572, 58, 106, 26}, KeepRight | KeepTop},
    };
    m_folderBox = new QWidget(parent);
    m_folderBox->setObjectName(QStringLiteral("folderBox"));
    m_folderBox->resize(kFolderBoxWidth, kFolderBoxHeight);
    QWidget* b = m_folderBox;

    label(b, QStringLiteral("Label5"), {}, QString());
    m_optSameFolder = make<QRadioButton>(b, QStringLiteral("optSameFolder"), {});
    m_optOtherFolder = make<QRadioButton>(b, QStringLiteral("optOtherFolder"), {});
    // Belongs to "Other folder": outputs of a tree added with its sub-folders keep that tree.
    m_chkKeepFolderStructure = make<QCheckBox>(b, QStringLiteral("chkKeepFolderStructure"), {});
    m_chkKeepFolderStructure->setChecked(true);
    m_folderGroup = new QButtonGroup(this);
    m_folderGroup->addButton(m_optSameFolder);
    m_folderGroup->addButton(m_optOtherFolder);
    m_optOtherFolder->setChecked(true);

    m_txtOutPath = make<QLineEdit>(b, QStringLiteral("txtOutPath"), {});
    m_txtOutPath->setReadOnly(true);
    m_txtOutPath->setText(settings::defaultOutputFolder());
    m_cmdBrowse = make<QPushButton>(b, QStringLiteral("cmdBrowse"), {});

    label(b, QStringLiteral("Label8"), {}, QString());
    m_lblFormat = label(b, QStringLiteral("lblFormat"), {}, QString(), Qt::AlignCenter);
    m_lblFormat->setWordWrap(true);
    m_cmdChangeFormat = make<QPushButton>(b, QStringLiteral("cmdChangeFormat"), {});
    auto* layout = new PlacementLayout(b, {kFolderBoxWidth, kFolderBoxHeight});
    layout->addTable(kFolderBox);
    applyTableCaptions(*layout);

    connect(m_optSameFolder, &QRadioButton::clicked, this, &FormatPanel::optSameFolder_Click);
    connect(m_optOtherFolder, &QRadioButton::clicked, this, &FormatPanel::optOtherFolder_Click);
    connect(m_cmdBrowse, &QPushButton::clicked, this, &FormatPanel::cmdBrowse_Click);
    connect(m_cmdChangeFormat, &QPushButton::clicked, this, &FormatPanel::openRequested);
}

void FormatPanel::buildPanel()
{
    using namespace controls;
    // The panel below the formats frame's header, in Tab order (panelTable()).
    // Level with the first row of options; room for a second line beside the second row.
    label(this, QStringLiteral("Label10"), {}, QString(), Qt::AlignLeft | Qt::AlignTop);
    m_formatGroup = new QButtonGroup(this);
    for (const settings::OutputFormat& format : settings::outputFormats()) {
        const int i = format.index;
        auto* opt = make<QRadioButton>(this, QStringLiteral("optFileFormat(%1)").arg(i),
                                       {}, QString::fromLatin1(format.label));
        m_optFileFormat.push_back(opt);
        m_formatGroup->addButton(opt, i);
        connect(opt, &QRadioButton::clicked, this, [this, i] { optFileFormat_Click(i); });
    }
    // The two rows of formats are one list for the arrow keys, in reading order.
    controls::chainOptionsInOrder({m_optFileFormat.begin(), m_optFileFormat.end()});

    buildFormatOptions();

    label(this, QStringLiteral("lblSimultaneous"), {}, QString());
    m_spnSimultaneous = make<QSpinBox>(this, QStringLiteral("spnSimultaneous"), {});
    m_spnSimultaneous->setRange(1, settings::kMaxSimultaneousConversions);
    m_spnSimultaneous->setValue(1);
    m_spnSimultaneous->setToolTip(lang::caption(lang::msg::SimultaneousConversionsTip));
    // Below every format's options, above the buttons.
    m_chkCopyTags = make<QCheckBox>(this, QStringLiteral("chkCopyTags"), {});
    m_chkCopyTags->setChecked(true);
    // Beside it: what a row whose input lost audio in decoding ends as.
    m_chkDamagedInputError = make<QCheckBox>(this, QStringLiteral("chkDamagedInputError"), {});

    m_cmdDefaults = make<QPushButton>(this, QStringLiteral("cmdDefaults"), {});
    m_cmdHide = make<QPushButton>(this, QStringLiteral("cmdHide"), {});
    auto* layout = new PlacementLayout(this, {kWidth, kHeight});
    layout->addTable(panelTable());
    layout->applyTabOrder();
    applyTableCaptions(*layout);
    connect(m_cmdDefaults, &QPushButton::clicked, this, &FormatPanel::cmdDefaults_Click);
    connect(m_cmdHide, &QPushButton::clicked, this, &FormatPanel::cmdHide_Click);
}

void FormatPanel::buildFormatOptions()
{
    for (const settings::OutputFormat& format : settings::outputFormats()) {
        FormatOptions* options = createFormatOptions(format, this);
        options->setVisible(format.index == 0);
        m_formatOptions.push_back(options);
    }
    m_wma = findChild<WmaOptions*>();
    m_mp3 = findChild<Mp3Options*>();
    m_ogg = findChild<OggOptions*>();
    // sliderWMA moved: the WMA rate list may need refilling.
    connect(m_wma, &WmaOptions::qualityChanged, this, &FormatPanel::wmaQualityChanged);
}

// --- handlers ---------------------------------------------------------------------------------

void FormatPanel::optFileFormat_Click(int index)
{
    if (!settings::formatAt(index))
        return;
    for (size_t i = 0; i < m_formatOptions.size(); ++i)
        m_formatOptions[i]->setVisible(int(i) == index);
    m_formatOptions[size_t(index)]->raise();
}

void FormatPanel::optMP3CBR_Click()
{
    m_mp3->optMP3CBR_Click();
}

void FormatPanel::optMP3ABR_Click()
{
    m_mp3->optMP3ABR_Click();
}

void FormatPanel::optMP3VBR_Click()
{
    m_mp3->optMP3VBR_Click();
}

void FormatPanel::optOGGCBR_Click()
{
    m_ogg->optOGGCBR_Click();
}

void FormatPanel::optOGGVBR_Click()
{
    m_ogg->optOGGVBR_Click();
}

void FormatPanel::optOtherFolder_Click()
{
    m_txtOutPath->setEnabled(true);
    m_cmdBrowse->setEnabled(true);
    m_chkKeepFolderStructure->setEnabled(true);
}

void FormatPanel::optSameFolder_Click()
{
    m_txtOutPath->setEnabled(false);
    m_cmdBrowse->setEnabled(false);
    m_chkKeepFolderStructure->setEnabled(false);
}

void FormatPanel::chkWMAFileTags_Click(int value)
{
    m_wma->chkWMAFileTags_Click(value);
}

void FormatPanel::cmdBrowse_Click()
{
    if (!m_browse)
        return;
    const QString title = lang::caption(lang::msg::FolderBrowseTitle);
    const QString chosen = m_browse(m_folderBox ? m_folderBox->window() : window(), title,
                                    m_txtOutPath->text());
    if (!chosen.isEmpty())
        m_txtOutPath->setText(chosen);
}

void FormatPanel::cmdDefaults_Click()
{
    settings::OutputOptions options = snapshot();
    if (m_register) {
        settings::RestoreDefaults(*m_register, options);
    } else {
        const settings::CRegister reg;
        settings::RestoreDefaults(reg, options);
    }
    apply(options);
}

void FormatPanel::cmdHide_Click()
{
    emit closeRequested();
    UpdateFormatDescription();
}

void FormatPanel::showWmaNotice()
{
    m_wma->showNotice();
}

// --- state ------------------------------------------------------------------------------------

QString FormatPanel::formatDescription() const
{
    // No format chosen, or one that cannot say anything yet: the text stays as it was.
    const settings::OutputOptions options = snapshot();
    const settings::OutputFormat* format = settings::formatAt(options.optFileFormat);
    const QString text = format ? format->describe(options) : QString();
    return text.isNull() ? m_lblFormat->text() : text;
}

void FormatPanel::UpdateFormatDescription()
{
    const settings::OutputOptions options = snapshot();
    const settings::OutputFormat* format = settings::formatAt(options.optFileFormat);
    const QString text = format ? format->describe(options) : QString();
    if (!text.isNull()) {
        m_described = options;
        m_lblFormat->setText(text);
    }
    PlacementLayout::fitCaptionOf(m_lblFormat);
    // What "Change..." changes, for assistive technology.
    m_cmdChangeFormat->setAccessibleDescription(m_lblFormat->text());
}

void FormatPanel::retranslateDescription()
{
    const settings::OutputFormat* format = m_described ? settings::formatAt(m_described->optFileFormat) : nullptr;
    const QString text = format ? format->describe(*m_described) : QString();
    if (!text.isNull())
        m_lblFormat->setText(text);
    PlacementLayout::fitCaptionOf(m_lblFormat);
    m_cmdChangeFormat->setAccessibleDescription(m_lblFormat->text());
}

settings::OutputOptions FormatPanel::snapshot() const
{
    settings::OutputOptions o;
    o.optOtherFolder = m_optOtherFolder->isChecked();
    o.optSameFolder = m_optSameFolder->isChecked();
    o.txtOutPath = m_txtOutPath->text();
    o.chkKeepFolderStructure = m_chkKeepFolderStructure->isChecked();
    o.optFileFormat = m_formatGroup->checkedId();
    for (const FormatOptions* options : m_formatOptions)
        options->save(o);
    o.simultaneousConversions = m_spnSimultaneous->value();
    o.chkCopyTags = m_chkCopyTags->isChecked();
    o.chkDamagedInputError = m_chkDamagedInputError->isChecked();
    return o;
}

void FormatPanel::apply(const settings::OutputOptions& o)
{
    setOption(m_optOtherFolder, m_folderGroup, o.optOtherFolder, [this] { optOtherFolder_Click(); });
    setOption(m_optSameFolder, m_folderGroup, o.optSameFolder, [this] { optSameFolder_Click(); });
    m_txtOutPath->setText(o.txtOutPath);
    m_chkKeepFolderStructure->setChecked(o.chkKeepFolderStructure);
    if (m_optSameFolder->isChecked()) {
        m_txtOutPath->setEnabled(false);
        m_cmdBrowse->setEnabled(false);
        m_chkKeepFolderStructure->setEnabled(false);
    }
    if (settings::formatAt(o.optFileFormat))
        setOption(m_optFileFormat[size_t(o.optFileFormat)], m_formatGroup, true,
                  [this, i = o.optFileFormat] { optFileFormat_Click(i); });

    for (FormatOptions* options : m_formatOptions)
        options->load(o);
    m_spnSimultaneous->setValue(qBound(1, o.simultaneousConversions, settings::kMaxSimultaneousConversions));
    m_chkCopyTags->setChecked(o.chkCopyTags);
    m_chkDamagedInputError->setChecked(o.chkDamagedInputError);

    UpdateFormatDescription();
}

} // namespace sw::optionspanel

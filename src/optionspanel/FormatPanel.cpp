/*
 * Builds the controls for output folder, names, format and what goes with them, and carries their
 * state to and from settings::OutputOptions. The widgets hold the state: apply() writes options
 * into them, snapshot() reads them back, and the description and the defaults start from such a
 * snapshot. Setting a button from code does not send clicked, so apply() calls the click handlers
 * itself to bring enabled and visible states in line. The folder, sources, names and library boxes
 * sit in another parent and are built before the panel; opening the names box closes the library
 * box and the other way round.
 */
#include "optionspanel/FormatPanel.h"

#include "controls/NamedComboBox.h"
#include "controls/OptionRing.h"
#include "controls/PlacementLayout.h"
#include "controls/Slider.h"
#include "controls/TooltipId.h"
#include "lang/MessageTable.h"
#include "settings/Register.h"
#include "settings/FormatRegistry.h"
#include "settings/SettingsStore.h"
#include "optionspanel/LibraryBox.h"
#include "optionspanel/formats/FormatOptions.h"
#include "optionspanel/formats/Mp3Options.h"
#include "optionspanel/formats/OggOptions.h"
#include "optionspanel/formats/WmaOptions.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>
#include <set>
#include <string>

namespace sw::optionspanel {

using controls::PlacementLayout;

namespace {

// Message ids of the names box's texts that are not captions of its table.
constexpr int kPresetAlbumTreeText = 40656;
constexpr int kPresetArtistTitleText = 40657;
constexpr int kPresetSourceNamesText = 40658;
// Takes the path as its argument; setNamePreview() wraps a line in it when the name was already in
// use.
constexpr int kPreviewConflictText = 40660;
// Stands greyed in the preview list when there are no lines and the caller asked for a hint.
constexpr int kPreviewEmptyText = 40661;
// The library box's list of what to do with an existing output, and the stored policy.
settings::ExistingOutputs existingOfEntry(int entry)
{
    using E = settings::ExistingOutputs;
    // An entry not listed here, Rename included, becomes Rename, which leaves the existing output
    // alone and gives the new one another name.
    switch (entry) {
    case LibraryBox::Ask:
        return E::Ask;
    case LibraryBox::Skip:
        return E::Skip;
    case LibraryBox::Overwrite:
        return E::Overwrite;
    case LibraryBox::Update:
        return E::Update;
    default:
        return E::Rename;
    }
}

// The inverse of existingOfEntry(); apply() uses this direction and snapshot() the other, so a new
// policy needs a case in both or it comes back as Rename.
int entryOfExisting(settings::ExistingOutputs policy)
{
    using E = settings::ExistingOutputs;
    switch (policy) {
    case E::Ask:
        return LibraryBox::Ask;
    case E::Skip:
        return LibraryBox::Skip;
    case E::Overwrite:
        return LibraryBox::Overwrite;
    case E::Update:
        return LibraryBox::Update;
    default:
        return LibraryBox::Rename;
    }
}

// The entries of cmbReplayGain, in list order: off, track, track and album (an album: one
// output folder), track and album by tags (an album: one album artist and album).
constexpr int kReplayGainTexts[] = {40876, 40877, 40878, 40890};
// The output ceilings' lists: "As source", then the values (rates in kHz, bits, channels).
constexpr int kAsSourceText = 40956;
// The options store the list position, not the rate: 0 is "As source", 1 is 44.1 and 6 is 192.
// Reordering these values would change what a stored position selects.
constexpr const char* kMaxRateValues[] = {"44.1", "48", "88.2", "96", "176.4", "192"};
// Stored by position as well: 1 stands for 16 bits and 2 for 24.
constexpr int kMaxBitsValues[] = {16, 24};
// Captions rather than numbers, again stored by position after "As source".
constexpr int kChannelsTexts[] = {40959, 40960};

// Makes a named child widget. The name has to match the first column of the placement table that
// covers the widget; most callers pass an empty rectangle because that table supplies the place.
template <typename W>
W* make(QWidget* parent, const QString& name, const QRect& geometry, const QString& text = {})
{
    auto* w = new W(parent);
    w->setObjectName(name);
    w->setGeometry(geometry);
    // Decided at compile time, since types such as QSpinBox have no setText(). A text passed for
    // any type other than a button or a label is dropped.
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
    // setChecked() does not send clicked, so the handler is called by hand, and after the button
    // is set so that it sees the new state.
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
    // Rows with caption id 0 are passed over: their text comes from elsewhere, such as a format's
    // label from the registry or the description in lblFormat. A row without a widget is passed
    // over too.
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
    // The table's rows keep bare pointers into these byte arrays, so the list is static and must
    // not change once the table is built. It holds three runs of count names: options from 0,
    // frames from count, "also" boxes from 2 * count.
    static const std::vector<QByteArray> names = [] {
        std::vector<QByteArray> n;
        for (const settings::OutputFormat& format : settings::outputFormats())
            n.push_back(QStringLiteral("optFileFormat(%1)").arg(format.index).toLatin1());
        for (const settings::OutputFormat& format : settings::outputFormats())
            n.push_back(FormatOptions::frameName(format.index).toLatin1());
        for (const settings::OutputFormat& format : settings::outputFormats())
            n.push_back(QStringLiteral("chkAlsoFormat(%1)").arg(format.index).toLatin1());
        return n;
    }();
    static const std::vector<Place> table = [] {
        constexpr int kPerRow = 4;
        const int count = int(settings::outputFormats().size());
        std::vector<Place> t{{"Label10", 10025, {12, 2, 204, 37}, KeepLeft | KeepTop}};
        for (int i = 0; i < count; ++i) {
            const int column = i % kPerRow;
            // The last option gets 110 pixels instead of 66 when a column to its right is free. Of
            // seven formats the last has index 6, so it lands in column 2 of the second row, at x
            // 364, y 21, and runs on.
            const bool runsOn = i + 1 == count && column + 1 < kPerRow;
            t.push_back({names[size_t(i)].constData(), 0,
                         {220 + 72 * column, 2 + 19 * (i / kPerRow), runsOn ? 110 : 66, 18}, KeepLeft | KeepTop});
        }
        // Every frame gets the same rectangle; which one shows is decided by visibility in
        // optFileFormat_Click().
        for (int i = 0; i < count; ++i)
            t.push_back({names[size_t(count + i)].constData(), 0, FormatOptions::kGeometry, KeepAll});
        // Below the frames: the formats made besides the chosen one, one row.
        t.push_back({"lblAlsoFormats", 40900, {12, 217, 104, 18}, KeepLeft | KeepBottom});
        // Widths fitted per box in registry order; entries past the end of this list get 54. The
        // seven listed run from x 118 to 516.
        static constexpr int kAlsoWidths[] = {50, 54, 50, 50, 54, 54, 86};
        for (int i = 0, x = 118; i < count; ++i) {
            const int width = i < int(std::size(kAlsoWidths)) ? kAlsoWidths[i] : 54;
            t.push_back({names[size_t(2 * count + i)].constData(), 0, {x, 217, width, 18}, KeepLeft | KeepBottom});
            x += width;
        }
        // Below them, side by side.
        const Place below[] = {
            {"chkCopyTags", 40130, {12, 237, 260, 18}, KeepLeft | KeepBottom},
            {"chkDamagedInputError", 40425, {276, 237, 242, 18}, KeepLeft | KeepBottom},
            {"lblReplayGain", 40875, {12, 257, 100, 22}, KeepLeft | KeepBottom},
            {"cmbReplayGain", 0, {112, 257, 216, 22}, KeepLeft | KeepBottom, "lblReplayGain"},
            {"chkReplayGainTruePeak", 40886, {336, 259, 182, 18}, KeepLeft | KeepBottom},
            {"lblMaxRate", 40955, {12, 281, 66, 22}, KeepLeft | KeepBottom},
            {"cmbMaxRate", 0, {78, 281, 98, 22}, KeepLeft | KeepBottom, "lblMaxRate"},
            {"lblMaxBits", 40957, {182, 281, 66, 22}, KeepLeft | KeepBottom},
            {"cmbMaxBits", 0, {248, 281, 98, 22}, KeepLeft | KeepBottom, "lblMaxBits"},
            {"lblChannels", 40958, {352, 281, 66, 22}, KeepLeft | KeepBottom},
            {"cmbChannels", 0, {418, 281, 100, 22}, KeepLeft | KeepBottom, "lblChannels"},
            {"lblSimultaneous", 40001, {12, 306, 160, 24}, KeepLeft | KeepBottom},
            {"spnSimultaneous", 40002, {172, 306, 52, 24}, KeepLeft | KeepBottom, "lblSimultaneous"},
            {"cmdDefaults", 10012, {250, 304, 130, 26}, KeepRight | KeepBottom},
            {"cmdHide", 10014, {386, 304, 132, 26}, KeepRight | KeepBottom},
        };
        t.insert(t.end(), std::begin(below), std::end(below));
        return t;
    }();
    return table;
}

} // namespace

// The folder box comes first, and building it also makes the sources, names and library boxes.
// snapshot() and apply() read controls from all of them, so neither may run before both build
// steps are done.
FormatPanel::FormatPanel(QWidget* parent, QWidget* folderBoxParent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormatPanel"));
    resize(kWidth, kHeight);
    buildFolderBox(folderBoxParent);
    buildPanel();
    // Kept as a replaceable function so that the folder dialog can be swapped for another chooser;
    // cmdBrowse_Click() does nothing while it is empty.
    m_browse = [](QWidget* owner, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
    };
}

FormatPanel::~FormatPanel()
{
    // The folder box lives in the main frame; it goes with the panel that drives it.
    delete m_folderBox.data();
    delete m_sourcesBox.data();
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
        {"txtOutPath", 0, {112, 26, 338, 24}, KeepLeft | KeepRight | KeepTop, "Label5"},
        {"cmdBrowse", 10007, {458, 25, 106, 26}, KeepRight | KeepTop},
        {"cmdNames", 40650, {572, 25, 106, 26}, KeepRight | KeepTop},
        {"Label8", 10053, {0, 60, 110, 20}, KeepLeft | KeepTop},
        {"lblFormat", 0, {112, 56, 338, 36}, KeepLeft | KeepRight | KeepTop},
        {"cmdLibrary", 40850, {458, 58, 106, 26}, KeepRight | KeepTop},
        {"cmdChangeFormat", 10008, {572, 58, 106, 26}, KeepRight | KeepTop},
    };
    // The box belongs to the main frame's parent, not to this panel, so it stays on screen when
    // the panel is hidden.
    m_folderBox = new QWidget(parent);
    m_folderBox->setObjectName(QStringLiteral("folderBox"));
    m_folderBox->resize(kFolderBoxWidth, kFolderBoxHeight);
    QWidget* b = m_folderBox;

    // Widgets are made without place or text here; the table and applyTableCaptions() below supply
    // both.
    label(b, QStringLiteral("Label5"), {}, QString());
    m_optSameFolder = make<QRadioButton>(b, QStringLiteral("optSameFolder"), {});
    m_optOtherFolder = make<QRadioButton>(b, QStringLiteral("optOtherFolder"), {});
    // Belongs to "Other folder": outputs of a tree added with its sub-folders keep that tree.
    m_chkKeepFolderStructure = make<QCheckBox>(b, QStringLiteral("chkKeepFolderStructure"), {});
    m_chkKeepFolderStructure->setChecked(true);
    // The group makes the two folder options exclude each other, and setOption() needs it to be
    // able to clear one of them.
    m_folderGroup = new QButtonGroup(this);
    m_folderGroup->addButton(m_optSameFolder);
    m_folderGroup->addButton(m_optOtherFolder);
    // Checking from code runs no handler. None is needed here, as the path, the browse button and
    // the tree option start out enabled, which is what "Other folder" calls for.
    m_optOtherFolder->setChecked(true);

    m_txtOutPath = make<QLineEdit>(b, QStringLiteral("txtOutPath"), {});
    m_txtOutPath->setReadOnly(true);
    m_txtOutPath->setText(settings::defaultOutputFolder());
    m_cmdBrowse = make<QPushButton>(b, QStringLiteral("cmdBrowse"), {});
    m_cmdNames = make<QPushButton>(b, QStringLiteral("cmdNames"), {});

    label(b, QStringLiteral("Label8"), {}, QString());
    m_lblFormat = label(b, QStringLiteral("lblFormat"), {}, QString(), Qt::AlignCenter);
    m_lblFormat->setWordWrap(true);
    m_cmdLibrary = make<QPushButton>(b, QStringLiteral("cmdLibrary"), {});
    m_cmdChangeFormat = make<QPushButton>(b, QStringLiteral("cmdChangeFormat"), {});
    auto* layout = new PlacementLayout(b, {kFolderBoxWidth, kFolderBoxHeight});
    layout->addTable(kFolderBox);
    applyTableCaptions(*layout);

    connect(m_optSameFolder, &QRadioButton::clicked, this, &FormatPanel::optSameFolder_Click);
    connect(m_optOtherFolder, &QRadioButton::clicked, this, &FormatPanel::optOtherFolder_Click);
    connect(m_cmdBrowse, &QPushButton::clicked, this, &FormatPanel::cmdBrowse_Click);
    connect(m_cmdChangeFormat, &QPushButton::clicked, this, &FormatPanel::openRequested);
    connect(m_cmdNames, &QPushButton::clicked, this, &FormatPanel::cmdNames_Click);
    connect(m_cmdLibrary, &QPushButton::clicked, this, &FormatPanel::cmdLibrary_Click);
    // Built after the folder box because the names box links its Tab order to cmdNames and
    // installs an event filter on the folder box.
    buildSourcesBox(parent);
    buildNamesBox(parent);
    m_libraryBox = new LibraryBox(parent);
    connect(m_libraryBox, &LibraryBox::closeClicked, this, [this] {
        showLibraryBox(false);
        m_cmdLibrary->setFocus();
    });
}

// The pattern text behind a preset. The album tree is the default pattern of OutputOptions, so
// changing that default changes the preset with it; the source-names preset has no pattern and
// gives an empty string.
QString FormatPanel::presetPattern(int preset)
{
    switch (preset) {
    case PresetAlbumTree:
        return settings::OutputOptions{}.txtNamePattern;
    case PresetArtistTitle:
        return QStringLiteral("{artist} - {title}");
    default:
        return {};
    }
}

void FormatPanel::buildNamesBox(QWidget* parent)
{
    using namespace controls;
    // Above the folder box, in Tab order.
    static constexpr Place kNamesBox[] = {
        {"lblNamesTitle", 40670, {8, 4, 300, 22}, KeepLeft | KeepTop},
        {"chkNameFromTags", 40651, {8, 30, 300, 22}, KeepLeft | KeepTop},
        {"chkSafeNames", 40652, {316, 30, 358, 22}, KeepLeft | KeepTop},
        {"lblNamePattern", 40653, {8, 58, 100, 24}, KeepLeft | KeepTop},
        {"txtNamePattern", 0, {112, 58, 562, 24}, KeepLeft | KeepRight | KeepTop, "lblNamePattern"},
        {"lblNamePresets", 40654, {8, 88, 100, 24}, KeepLeft | KeepTop},
        {"cmbNamePattern", 0, {112, 88, 300, 24}, KeepLeft | KeepTop, "lblNamePresets"},
        {"lblNamePreview", 40655, {8, 118, 100, 24}, KeepLeft | KeepTop},
        {"lstNamePreview", 0, {112, 118, 562, 78}, KeepLeft | KeepRight | KeepTop, "lblNamePreview"},
        {"lblNameProblem", 0, {112, 198, 448, 32}, KeepLeft | KeepRight | KeepTop},
        {"cmdNamesClose", 10009, {568, 202, 106, 26}, KeepRight | KeepTop},
    };
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("frNames"));
    box->setFrameShape(QFrame::Box);
    box->setLineWidth(2);
    box->setAutoFillBackground(true);
    box->resize(kNamesBoxWidth, kNamesBoxHeight);
    // Hidden explicitly, because namesBoxShown() goes by isHidden() and would otherwise take the
    // box for open once its parent shows.
    box->hide();
    m_namesBox = box;

    auto* title = label(box, QStringLiteral("lblNamesTitle"), {}, QString());
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    m_chkNameFromTags = make<QCheckBox>(box, QStringLiteral("chkNameFromTags"), {});
    m_chkSafeNames = make<QCheckBox>(box, QStringLiteral("chkSafeNames"), {});
    label(box, QStringLiteral("lblNamePattern"), {}, QString());
    m_txtNamePattern = make<QLineEdit>(box, QStringLiteral("txtNamePattern"), {});
    m_txtNamePattern->setText(settings::OutputOptions{}.txtNamePattern);
    // Patterns and paths read left to right in every language.
    m_txtNamePattern->setLayoutDirection(Qt::LeftToRight);
    label(box, QStringLiteral("lblNamePresets"), {}, QString());
    m_cmbNamePattern = make<NamedComboBox>(box, QStringLiteral("cmbNamePattern"), {});
    // The order has to match the Preset values, which are used as list indexes here and in
    // retranslateNames().
    m_cmbNamePattern->addItems({lang::caption(kPresetAlbumTreeText), lang::caption(kPresetArtistTitleText),
                                lang::caption(kPresetSourceNamesText)});
    label(box, QStringLiteral("lblNamePreview"), {}, QString());
    m_lstNamePreview = make<QListWidget>(box, QStringLiteral("lstNamePreview"), {});
    m_lstNamePreview->setSelectionMode(QAbstractItemView::NoSelection);
    m_lstNamePreview->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_lstNamePreview->setTextElideMode(Qt::ElideMiddle);
    m_lstNamePreview->setUniformItemSizes(true);
    m_lstNamePreview->setLayoutDirection(Qt::LeftToRight);
    m_lblNameProblem = label(box, QStringLiteral("lblNameProblem"), {}, QString(), Qt::AlignLeft | Qt::AlignTop);
    m_lblNameProblem->setWordWrap(true);
    m_lblNameProblem->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_cmdNamesClose = make<QPushButton>(box, QStringLiteral("cmdNamesClose"), {});
    auto* layout = new PlacementLayout(box, {kNamesBoxWidth, kNamesBoxHeight});
    layout->addTable(kNamesBox);
    applyTableCaptions(*layout);
    linkNamesTabOrder();
    // Enabled states, preset and preview are brought in line before the signals are connected, so
    // building the box sets off no handler.
    chkNameFromTags_Click();
    syncNamePreset();
    setNamePreview({});

    connect(m_chkNameFromTags, &QCheckBox::clicked, this, &FormatPanel::chkNameFromTags_Click);
    // activated comes from a choice by the user, not from setCurrentIndex(), so syncNamePreset()
    // moving the list does not come back as a new choice.
    connect(m_cmbNamePattern, &QComboBox::activated, this, &FormatPanel::cmbNamePattern_Click);
    // textChanged also fires for setText(), so the preset follows typing, a chosen preset and
    // apply() alike.
    connect(m_txtNamePattern, &QLineEdit::textChanged, this, [this] { syncNamePreset(); });
    connect(m_cmdNamesClose, &QPushButton::clicked, this, [this] {
        showNamesBox(false);
        m_cmdNames->setFocus();
    });
    // The box follows the folder box when the window changes size.
    if (m_folderBox)
        m_folderBox->installEventFilter(this);
}

// Keeps an open box attached to the folder box. Closed boxes are left alone, since they are placed
// anew on opening, and the event is passed on rather than swallowed.
bool FormatPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_folderBox && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        if (namesBoxShown())
            placeNamesBox();
        if (libraryBoxShown())
            placeAboveFolderBox(m_libraryBox, LibraryBox::kHeight);
    }
    return QWidget::eventFilter(watched, event);
}

void FormatPanel::placeNamesBox()
{
    placeAboveFolderBox(m_namesBox, kNamesBoxHeight);
}

void FormatPanel::placeAboveFolderBox(QWidget* box, int baseHeight)
{
    if (!box || !m_folderBox)
        return;
    // As wide as the folder box, right above it; the folder box keeps its base height.
    const QRect folder = m_folderBox->geometry();
    // Grows in step with the folder box: if that is half as tall again as its base, a box of 200
    // becomes 300. Multiplying before dividing matters, as the integer ratio alone would come out
    // as 1.
    const int height = baseHeight * folder.height() / kFolderBoxHeight;
    // Leaves a gap of 2 pixels. Near the top of the parent the box is held at y 0 and may then
    // reach over the folder box, which is why it is raised.
    box->setGeometry(folder.x(), std::max(0, folder.y() - height - 2), folder.width(), height);
    box->raise();
}

void FormatPanel::showLibraryBox(bool show)
{
    if (!m_libraryBox)
        return;
    // Calls showNamesBox() with false, which takes its hiding branch and does not call back here,
    // so the two methods cannot chase each other.
    if (show) {
        // One box above the folder box at a time.
        showNamesBox(false);
        // Open, the box comes in the Tab order right after "Library...", before "Change...".
        QWidget* previous = m_cmdLibrary;
        // Linked on each opening, one control after the other, because setTabOrder() places a
        // widget right behind the one before it.
        for (QWidget* next : m_libraryBox->tabOrder()) {
            QWidget::setTabOrder(previous, next);
            previous = next;
        }
        placeAboveFolderBox(m_libraryBox, LibraryBox::kHeight);
        m_libraryBox->show();
    } else {
        m_libraryBox->hide();
    }
}

bool FormatPanel::libraryBoxShown() const
{
    return m_libraryBox && !m_libraryBox->isHidden();
}

void FormatPanel::cmdLibrary_Click()
{
    // The button toggles. Focus moves into the box on opening; on closing it stays on the button
    // that was pressed.
    const bool open = !libraryBoxShown();
    showLibraryBox(open);
    if (open)
        m_libraryBox->firstControl()->setFocus();
}

void FormatPanel::linkNamesTabOrder()
{
    // Open, the box comes in the Tab order right after "Names...", before "Change..." (again on
    // every opening: the main frame's order is laid over the folder box's after the box is made).
    QWidget* previous = m_cmdNames;
    for (QWidget* next : std::initializer_list<QWidget*>{m_chkNameFromTags, m_chkSafeNames, m_txtNamePattern,
                                                         m_cmbNamePattern, m_lstNamePreview, m_cmdNamesClose}) {
        QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

void FormatPanel::showNamesBox(bool show)
{
    if (!m_namesBox)
        return;
    if (show) {
        // Closes the library box first, as both are placed over the same spot.
        showLibraryBox(false);
        linkNamesTabOrder();
        placeNamesBox();
        m_namesBox->show();
        // Sent once the box is open, so a listener that asks namesBoxShown() gets true and can
        // fill the preview.
        emit namesBoxOpened();
    } else {
        m_namesBox->hide();
    }
}

bool FormatPanel::namesBoxShown() const
{
    // Open, whether or not the window is on screen yet.
    return m_namesBox && !m_namesBox->isHidden();
}

void FormatPanel::cmdNames_Click()
{
    const bool open = !namesBoxShown();
    showNamesBox(open);
    if (open)
        m_chkNameFromTags->setFocus();
}

void FormatPanel::chkNameFromTags_Click()
{
    // The pattern and its presets only count while names come from tags.
    const bool on = m_chkNameFromTags->isChecked();
    // The field needs both conditions: names taken from tags and no lock. Its text is kept while
    // it is disabled and comes back unchanged.
    m_txtNamePattern->setEnabled(on && !m_namingLocked);
    syncNamePreset();
}

void FormatPanel::setNamingLocked(bool locked)
{
    // Stored before the handler below runs, because that handler decides the pattern field's state
    // from it. The lock changes what can be edited, not the values, so snapshot() gives the same
    // result locked or not.
    m_namingLocked = locked;
    for (QWidget* w : std::initializer_list<QWidget*>{m_chkNameFromTags, m_chkSafeNames, m_cmbNamePattern})
        w->setEnabled(!locked);
    chkNameFromTags_Click();
}

void FormatPanel::cmbNamePattern_Click(int index)
{
    // Source names just switches the tag option off and leaves the pattern text as it was, ready
    // for switching back on.
    if (index == PresetSourceNames) {
        m_chkNameFromTags->setChecked(false);
    } else if (index >= 0) {
        // Ticked before the text is set: setText() runs syncNamePreset() at once, and with the box
        // still clear that would move the list back to the source-names preset.
        m_chkNameFromTags->setChecked(true);
        m_txtNamePattern->setText(presetPattern(index));
    }
    chkNameFromTags_Click();
}

void FormatPanel::syncNamePreset()
{
    // The list shows the preset the options amount to; none for a pattern of the user's own.
    int index = -1;
    if (!m_chkNameFromTags->isChecked())
        index = PresetSourceNames;
    else if (m_txtNamePattern->text() == presetPattern(PresetAlbumTree))
        index = PresetAlbumTree;
    else if (m_txtNamePattern->text() == presetPattern(PresetArtistTitle))
        index = PresetArtistTitle;
    // Moving the list here reflects the options and is no choice, so its signals are held back.
    const QSignalBlocker quiet(m_cmbNamePattern);
    m_cmbNamePattern->setCurrentIndex(index);
}

void FormatPanel::fillCeilingLists()
{
    // Refills a list in the current language without losing the choice. The position is read
    // before clear(), which resets it; an empty list gives -1, which becomes 0, "As source", on
    // the first fill. The upper bound keeps the position inside the new list.
    const auto refill = [](QComboBox* box, const QStringList& items) {
        const QSignalBlocker quiet(box);
        const int index = std::max(0, box->currentIndex());
        box->clear();
        box->addItems(items);
        box->setCurrentIndex(std::min(index, int(items.size()) - 1));
    };
    QStringList rates{lang::caption(kAsSourceText)};
    // The number goes into a translated caption through its argument, so the unit can follow the
    // language while the position stays the same.
    for (const char* rate : kMaxRateValues)
        rates << lang::caption(40950).arg(QString::fromLatin1(rate));
    QStringList bits{lang::caption(kAsSourceText)};
    for (int b : kMaxBitsValues)
        bits << lang::caption(40951).arg(b);
    QStringList channels{lang::caption(kAsSourceText)};
    for (int id : kChannelsTexts)
        channels << lang::caption(id);
    refill(m_cmbMaxRate, rates);
    refill(m_cmbMaxBits, bits);
    refill(m_cmbChannels, channels);
}

void FormatPanel::buildSourcesBox(QWidget* parent)
{
    using namespace controls;
    // What happens to a source once its outputs are complete; beside the heading of step 2.
    static constexpr Place kSourcesBox[] = {
        {"lblSourcesAfter", 40936, {0, 2, 174, 20}, KeepLeft | KeepTop},
        {"cmbSourcesAfter", 0, {176, 0, 146, 24}, KeepLeft | KeepTop, "lblSourcesAfter"},
    };
    m_sourcesBox = new QWidget(parent);
    m_sourcesBox->setObjectName(QStringLiteral("sourcesBox"));
    m_sourcesBox->resize(kSourcesBoxWidth, kSourcesBoxHeight);
    label(m_sourcesBox, QStringLiteral("lblSourcesAfter"), {}, QString());
    m_cmbSourcesAfter = make<NamedComboBox>(m_sourcesBox, QStringLiteral("cmbSourcesAfter"), {});
    // The position carries the meaning: snapshot() reads entry 1 as moving sources to the trash
    // and entry 0 as leaving them.
    m_cmbSourcesAfter->addItems({lang::caption(40937), lang::caption(40938)});
    auto* layout = new PlacementLayout(m_sourcesBox, {kSourcesBoxWidth, kSourcesBoxHeight});
    layout->addTable(kSourcesBox);
    applyTableCaptions(*layout);
}

// Puts new captions into lists that are already filled. Entries are renamed in place or refilled
// at the same position, with signals held back, so a change of language does not look like a
// change of options.
void FormatPanel::retranslateLists()
{
    fillCeilingLists();
    if (m_cmbSourcesAfter) {
        const QSignalBlocker quiet(m_cmbSourcesAfter);
        m_cmbSourcesAfter->setItemText(0, lang::caption(40937));
        m_cmbSourcesAfter->setItemText(1, lang::caption(40938));
    }
    const QSignalBlocker quiet(m_cmbReplayGain);
    // Bounded by the list as well as by the captions, so neither is read past its end if the two
    // ever differ in length.
    for (int i = 0; i < m_cmbReplayGain->count() && i < int(std::size(kReplayGainTexts)); ++i)
        m_cmbReplayGain->setItemText(i, lang::caption(kReplayGainTexts[i]));
    if (m_libraryBox)
        m_libraryBox->retranslate();
}

void FormatPanel::retranslateNames()
{
    const QSignalBlocker quiet(m_cmbNamePattern);
    // In the order of the Preset values, as in buildNamesBox().
    const int ids[] = {kPresetAlbumTreeText, kPresetArtistTitleText, kPresetSourceNamesText};
    for (int i = 0; i < m_cmbNamePattern->count() && i < 3; ++i)
        m_cmbNamePattern->setItemText(i, lang::caption(ids[i]));
    // The preview is built again from the kept lines, because the conflict wording and the hint
    // are translated texts inside its items.
    setNamePreview(m_previewLines, m_previewHint);
}

void FormatPanel::setNamePreview(const QList<NamePreviewLine>& lines, bool hint)
{
    // Kept for retranslateNames(), which passes this very member in as lines; it must therefore
    // not be cleared before the assignment.
    m_previewLines = lines;
    m_previewHint = hint;
    m_lstNamePreview->clear();
    // The hint needs an empty list as well as the flag; with lines present the flag has no effect.
    if (lines.isEmpty() && hint) {
        auto* item = new QListWidgetItem(lang::caption(kPreviewEmptyText), m_lstNamePreview);
        item->setForeground(m_lstNamePreview->palette().brush(QPalette::Disabled, QPalette::Text));
        return;
    }
    for (const NamePreviewLine& line : lines) {
        const QString text = line.conflict ? lang::caption(kPreviewConflictText).arg(line.shown) : line.shown;
        auto* item = new QListWidgetItem(text, m_lstNamePreview);
        // The line may be elided in the middle, so the tooltip gives the full output with its
        // source below.
        item->setToolTip(line.output + QLatin1Char('\n') + line.input);
        // The plain path and the conflict flag are stored with the item, since its text may be
        // wrapped in a translated phrase.
        item->setData(Qt::UserRole, line.output);
        item->setData(Qt::UserRole + 1, line.conflict);
        if (line.conflict)
            item->setForeground(QColor(0xb0, 0x00, 0x00));
    }
}

void FormatPanel::setNameProblem(const QString& problem)
{
    // An empty problem clears the label and the field's description together.
    m_lblNameProblem->setText(problem);
    PlacementLayout::fitCaptionOf(m_lblNameProblem);
    // Read with the pattern field by assistive technology.
    m_txtNamePattern->setAccessibleDescription(problem);
}

void FormatPanel::buildPanel()
{
    using namespace controls;
    // The panel below the formats frame's header, in Tab order (panelTable()).
    // Level with the first row of options; room for a second line beside the second row.
    label(this, QStringLiteral("Label10"), {}, QString(), Qt::AlignLeft | Qt::AlignTop);
    m_formatGroup = new QButtonGroup(this);
    // Formats are used by position throughout the panel, so the registry's index has to equal the
    // place in its list: m_optFileFormat, m_formatOptions and m_chkAlsoFormat are filled in list
    // order and read by index.
    for (const settings::OutputFormat& format : settings::outputFormats()) {
        const int i = format.index;
        auto* opt = make<QRadioButton>(this, QStringLiteral("optFileFormat(%1)").arg(i),
                                       {}, QString::fromLatin1(format.label));
        m_optFileFormat.push_back(opt);
        // The button's id is the format's index, which lets snapshot() take checkedId() as the
        // format; it is -1 while none is chosen.
        m_formatGroup->addButton(opt, i);
        connect(opt, &QRadioButton::clicked, this, [this, i] { optFileFormat_Click(i); });
    }
    // The two rows of formats are one list for the arrow keys, in reading order.
    controls::chainOptionsInOrder({m_optFileFormat.begin(), m_optFileFormat.end()});

    // The frames have to exist before the table is added further down, as it has a row for each of
    // them.
    buildFormatOptions();

    // The formats made besides the chosen one, from the same decode, each with its own options;
    // the chosen format's own box is not offered.
    label(this, QStringLiteral("lblAlsoFormats"), {}, QString());
    for (const settings::OutputFormat& format : settings::outputFormats()) {
        auto* also = make<QCheckBox>(this, QStringLiteral("chkAlsoFormat(%1)").arg(format.index), {},
                                     QString::fromLatin1(format.label));
        also->setProperty(controls::kTooltipIdProperty, 40901);
        m_chkAlsoFormat.push_back(also);
    }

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
    // Loudness tags measured while converting.
    label(this, QStringLiteral("lblReplayGain"), {}, QString());
    m_cmbReplayGain = make<controls::NamedComboBox>(this, QStringLiteral("cmbReplayGain"), {});
    for (int id : kReplayGainTexts)
        m_cmbReplayGain->addItem(lang::caption(id));
    m_cmbReplayGain->setCurrentIndex(0);
    m_chkReplayGainTruePeak = make<QCheckBox>(this, QStringLiteral("chkReplayGainTruePeak"), {});
    // The peak kind only counts while loudness is measured.
    connect(m_cmbReplayGain, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_chkReplayGainTruePeak->setEnabled(index > 0); });
    // Set by hand, because the list already stands at "off" when the signal is connected and sends
    // nothing.
    m_chkReplayGainTruePeak->setEnabled(false);
    // Output ceilings: the highest rate, the most bits, the most channels.
    label(this, QStringLiteral("lblMaxRate"), {}, QString());
    m_cmbMaxRate = make<controls::NamedComboBox>(this, QStringLiteral("cmbMaxRate"), {});
    label(this, QStringLiteral("lblMaxBits"), {}, QString());
    m_cmbMaxBits = make<controls::NamedComboBox>(this, QStringLiteral("cmbMaxBits"), {});
    label(this, QStringLiteral("lblChannels"), {}, QString());
    m_cmbChannels = make<controls::NamedComboBox>(this, QStringLiteral("cmbChannels"), {});
    // Run once the three lists exist; from then on retranslateLists() fills them again.
    fillCeilingLists();

    m_cmdDefaults = make<QPushButton>(this, QStringLiteral("cmdDefaults"), {});
    m_cmdHide = make<QPushButton>(this, QStringLiteral("cmdHide"), {});
    // Last among the widgets' steps: places, Tab order and captions all go by the table, so a
    // control made after this would get none of them.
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
        // The first frame shows from the start although no option is checked yet; the first
        // apply() with a known format brings the two together.
        options->setVisible(format.index == 0);
        m_formatOptions.push_back(options);
    }
    // The three frames are found by type among the panel's children. The click handlers below use
    // these pointers without a check, so the registry has to keep a WMA, an MP3 and an OGG entry
    // whose frames are of these types.
    m_wma = findChild<WmaOptions*>();
    m_mp3 = findChild<Mp3Options*>();
    m_ogg = findChild<OggOptions*>();
    // sliderWMA moved: the WMA rate list may need refilling.
    connect(m_wma, &WmaOptions::qualityChanged, this, &FormatPanel::wmaQualityChanged);
}

// --- handlers ---------------------------------------------------------------------------------

void FormatPanel::optFileFormat_Click(int index)
{
    // Keeps an unknown index from reaching the vectors, in particular the direct access at the
    // end.
    if (!settings::formatAt(index))
        return;
    for (size_t i = 0; i < m_formatOptions.size(); ++i)
        m_formatOptions[i]->setVisible(int(i) == index);
    // The chosen format is made anyway: its "also" box is off and cannot be ticked.
    for (size_t i = 0; i < m_chkAlsoFormat.size(); ++i) {
        m_chkAlsoFormat[i]->setEnabled(int(i) != index);
        // The tick is lost, not set aside: choosing another format later enables this box again
        // but leaves it clear.
        if (int(i) == index)
            m_chkAlsoFormat[i]->setChecked(false);
    }
    m_formatOptions[size_t(index)]->raise();
}

// This handler and the four MP3 and OGG ones after it hold no state of their own; they pass the
// click to the frame that owns the options.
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

// The disabled controls keep their contents, so the path and the tree option return with "Other
// folder", and snapshot() still saves them meanwhile.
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
    // The dialog belongs to the window that holds the folder box, since the button sits there and
    // the panel may be hidden. It starts at the current path.
    const QString chosen = m_browse(m_folderBox ? m_folderBox->window() : window(), title,
                                    m_txtOutPath->text());
    // An empty answer means the dialog was cancelled, and the old path stays.
    if (!chosen.isEmpty())
        m_txtOutPath->setText(chosen);
}

void FormatPanel::cmdDefaults_Click()
{
    // Starts from the current controls rather than a blank set, so an option that
    // RestoreDefaults() does not touch keeps its value when everything is applied again.
    settings::OutputOptions options = snapshot();
    // Without a register handed to the panel, one is made for this call alone.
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

namespace {

// The chosen format's description, and the other formats made beside it, if any.
QString describeAll(const settings::OutputOptions& options)
{
    // A null text and an empty one differ here: null means there is nothing to describe, and
    // callers then keep the text they have.
    const settings::OutputFormat* format = settings::formatAt(options.optFileFormat);
    QString text = format ? format->describe(options) : QString();
    QStringList others;
    for (const int index : options.alsoFormats) {
        // Skips an unknown index and the chosen format itself, which is described already and
        // would otherwise be named twice.
        if (const settings::OutputFormat* other = settings::formatAt(index); other && index != options.optFileFormat)
            others << QString::fromLatin1(other->label);
    }
    // Nothing is added to a null text, because appending would make it non-null and the callers
    // would show a sentence with no main format.
    if (!text.isNull() && !others.isEmpty())
        text += QLatin1Char(' ') + lang::caption(40902).arg(others.join(QStringLiteral(", ")));
    return text;
}

} // namespace

QString FormatPanel::formatDescription() const
{
    // No format chosen, or one that cannot say anything yet: the text stays as it was.
    const settings::OutputOptions options = snapshot();
    const QString text = describeAll(options);
    return text.isNull() ? m_lblFormat->text() : text;
}

void FormatPanel::UpdateFormatDescription()
{
    // Shows the controls as they stand and remembers those options in m_described. While there is
    // nothing to describe, both the label and the remembered options stay as they were.
    const settings::OutputOptions options = snapshot();
    const QString text = describeAll(options);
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
    // Goes by the remembered options, not a fresh snapshot, so a change of language translates the
    // description on show without taking in edits made since. With nothing remembered the text is
    // left alone.
    const QString text = m_described ? describeAll(*m_described) : QString();
    if (!text.isNull())
        m_lblFormat->setText(text);
    PlacementLayout::fitCaptionOf(m_lblFormat);
    m_cmdChangeFormat->setAccessibleDescription(m_lblFormat->text());
}

// Reads every control into a fresh set of options. It changes nothing, so it can be called at any
// time after construction; apply() is its counterpart, and an option added to one needs its line
// in the other.
settings::OutputOptions FormatPanel::snapshot() const
{
    settings::OutputOptions o;
    o.optOtherFolder = m_optOtherFolder->isChecked();
    o.optSameFolder = m_optSameFolder->isChecked();
    o.txtOutPath = m_txtOutPath->text();
    o.chkKeepFolderStructure = m_chkKeepFolderStructure->isChecked();
    // Gives -1 while no format is chosen, which is not raised to 0: formatAt() finds no format for
    // it and the description stays as it was.
    o.optFileFormat = m_formatGroup->checkedId();
    // Each frame writes its own options into the same set, the hidden ones too, since the "also"
    // formats use them.
    for (const FormatOptions* options : m_formatOptions)
        options->save(o);
    o.simultaneousConversions = m_spnSimultaneous->value();
    o.chkCopyTags = m_chkCopyTags->isChecked();
    o.chkDamagedInputError = m_chkDamagedInputError->isChecked();
    o.chkNameFromTags = m_chkNameFromTags->isChecked();
    o.txtNamePattern = m_txtNamePattern->text();
    o.chkSafeNames = m_chkSafeNames->isChecked();
    // A list without a selection gives -1; it is stored as 0, which is "off" here and "As source"
    // for the ceilings below.
    o.cmbReplayGain = std::max(0, m_cmbReplayGain->currentIndex());
    o.chkReplayGainTruePeak = m_chkReplayGainTruePeak->isChecked();
    o.cmbMaxRate = std::max(0, m_cmbMaxRate->currentIndex());
    o.cmbMaxBits = std::max(0, m_cmbMaxBits->currentIndex());
    o.cmbChannels = std::max(0, m_cmbChannels->currentIndex());
    o.sourcesToTrash = m_cmbSourcesAfter->currentIndex() == 1;
    for (size_t i = 0; i < m_chkAlsoFormat.size(); ++i) {
        // Needs optFileFormat from above, so that the chosen format is not listed a second time as
        // an additional one.
        if (m_chkAlsoFormat[i]->isChecked() && int(i) != o.optFileFormat)
            o.alsoFormats << int(i);
    }
    const LibraryBox::Choices library = m_libraryBox->choices();
    o.existingOutputs = existingOfEntry(library.existing);
    o.chkPruneOutputs = library.prune;
    o.chkCopyIfSameFormat = library.copySameFormat;
    o.chkNeverLossyToLossy = library.neverLossyToLossy;
    o.chkCoverFiles = library.coverFiles;
    o.chkPlaylist = library.playlist;
    o.chkKeepTimes = library.keepTimes;
    o.cmbNormalize = library.normalize;
    o.spnNormalizeLufs = library.normalizeLufs;
    return o;
}

// Brings every control in line with a set of options. Values that do not fit a control are
// replaced or passed over, so a later snapshot() may differ from what was passed in.
void FormatPanel::apply(const settings::OutputOptions& o)
{
    // From "Other" to "Same", this call clears the first option and the next one checks the second
    // and runs its handler. If both were set, the later call would win and "Same folder" remain.
    setOption(m_optOtherFolder, m_folderGroup, o.optOtherFolder, [this] { optOtherFolder_Click(); });
    setOption(m_optSameFolder, m_folderGroup, o.optSameFolder, [this] { optSameFolder_Click(); });
    m_txtOutPath->setText(o.txtOutPath);
    m_chkKeepFolderStructure->setChecked(o.chkKeepFolderStructure);
    if (m_optSameFolder->isChecked()) {
        m_txtOutPath->setEnabled(false);
        m_cmdBrowse->setEnabled(false);
        m_chkKeepFolderStructure->setEnabled(false);
    }
    // An index without a format leaves the present choice and its frame in place.
    if (settings::formatAt(o.optFileFormat))
        setOption(m_optFileFormat[size_t(o.optFileFormat)], m_formatGroup, true,
                  [this, i = o.optFileFormat] { optFileFormat_Click(i); });

    for (FormatOptions* options : m_formatOptions)
        options->load(o);
    // A stored count outside the range is brought to the nearest end: 0 becomes 1.
    m_spnSimultaneous->setValue(qBound(1, o.simultaneousConversions, settings::kMaxSimultaneousConversions));
    m_chkCopyTags->setChecked(o.chkCopyTags);
    m_chkDamagedInputError->setChecked(o.chkDamagedInputError);
    m_chkNameFromTags->setChecked(o.chkNameFromTags);
    m_txtNamePattern->setText(o.txtNamePattern);
    m_chkSafeNames->setChecked(o.chkSafeNames);
    // Setting the box and the text sends no clicked, so the field's enabled state is brought up to
    // date here.
    chkNameFromTags_Click();
    // A position the list does not have falls back to 0, "off"; the lists below are treated the
    // same way by pick.
    m_cmbReplayGain->setCurrentIndex(o.cmbReplayGain >= 0 && o.cmbReplayGain < m_cmbReplayGain->count() ? o.cmbReplayGain : 0);
    m_chkReplayGainTruePeak->setChecked(o.chkReplayGainTruePeak);
    // Repeated by hand, because the list sends its signal on a change of position and applying the
    // same position again would send none.
    m_chkReplayGainTruePeak->setEnabled(m_cmbReplayGain->currentIndex() > 0);
    const auto pick = [](QComboBox* box, int index) {
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
    };
    pick(m_cmbMaxRate, o.cmbMaxRate);
    pick(m_cmbMaxBits, o.cmbMaxBits);
    pick(m_cmbChannels, o.cmbChannels);
    pick(m_cmbSourcesAfter, o.sourcesToTrash ? 1 : 0);
    // Follows the choice of format above, whose handler clears the chosen format's box; the second
    // condition keeps it clear even if the stored list contains that format.
    for (size_t i = 0; i < m_chkAlsoFormat.size(); ++i)
        m_chkAlsoFormat[i]->setChecked(o.alsoFormats.contains(int(i)) && int(i) != o.optFileFormat);
    // The values fill LibraryBox::Choices by position. Several neighbours are plain flags, so two
    // of them swapped would still compile and set the wrong options.
    m_libraryBox->apply({entryOfExisting(o.existingOutputs), o.chkPruneOutputs, o.chkCopyIfSameFormat,
                         o.chkNeverLossyToLossy, o.chkCoverFiles, o.chkPlaylist, o.chkKeepTimes, o.cmbNormalize,
                         o.spnNormalizeLufs});

    // Comes last because it takes a snapshot of the controls, which have to hold all the new
    // values by then.
    UpdateFormatDescription();
}

} // namespace sw::optionspanel

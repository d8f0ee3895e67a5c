/*
 * Builds the output settings controls in two places, a folder box inside the main frame and a
 * panel with one page per output format, and moves their state to and from an OutputOptions value.
 * snapshot() reads the controls and apply() writes them, and the defaults button chains the two
 * around RestoreDefaults. Click handlers hold the enabling rules; since Qt sends clicked for user
 * actions and not for setChecked, code that switches an option must call its handler itself. The
 * description line in the folder box is rewritten by apply() and when the panel is hidden, not at
 * each change of a control.
 */
#include "settings/FormatPanel.h"

#include "controls/PlacementLayout.h"
#include "controls/Slider.h"
#include "lang/CaptionLookup.h"
#include "lang/MessageTable.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"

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

namespace sw::settings {

namespace {

// The type test runs at compile time, so line edits, lists and spin boxes can be made here too,
// though the text argument then has no effect. The parent owns the result. Callers whose control
// is placed by a table pass an empty rectangle.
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

// Texts stay on one line and vertically centred by default. Callers with longer texts switch on
// word wrap themselves and mostly ask for top alignment, so that the first line starts at the top
// of the rectangle.
QLabel* label(QWidget* parent, const QString& name, const QRect& g, const QString& text,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto* l = make<QLabel>(parent, name, g, text);
    l->setAlignment(align);
    return l;
}

QComboBox* list(QWidget* parent, const QString& name, const QRect& g, const QStringList& items)
{
    // Pick-only lists: QComboBox without an editor offers no typing.
    auto* c = make<QComboBox>(parent, name, g);
    c->addItems(items);
    return c;
}

// The range goes in before the value. Callers connect to Change only after this returns, so the
// label that shows the number must be created with the same starting value, as with 50 and the
// text "50" on the WMA page.
controls::Slider* slider(QWidget* parent, const QString& name, const QRect& g, int min, int max, int value)
{
    auto* s = new controls::Slider(parent);
    s->setObjectName(name);
    s->setMax(max);
    s->setMin(min);
    s->setValue(value);
    s->setSnap(true);
    s->setGeometry(g);
    return s;
}

// The format pages share this one rectangle, so they lie on top of each other and visibility
// decides which is seen. It repeats the frFormat entries in buildPanel()'s table; change both
// together.
QFrame* subPanel(QWidget* parent, int index)
{
    auto* f = new QFrame(parent);
    f->setObjectName(QStringLiteral("frFormat(%1)").arg(index));
    f->setFrameShape(QFrame::NoFrame);
    f->setGeometry(10, 30, 509, 186);
    return f;
}

// Sets an option the way a program sets one: switching it on runs its click handler; switching
// it off only clears it (an exclusive group would refuse that, so it is lifted for the moment).
void setOption(QRadioButton* opt, QButtonGroup* group, bool on, const std::function<void()>& click)
{
    if (on) {
        // setChecked() does not send clicked, so the handler is called by hand below. It runs even
        // if the option was already on, which brings the dependent controls back in line.
        opt->setChecked(true);
        if (click)
            click();
    } else if (opt->isChecked()) {
        // After this the group can have no checked button at all, until another option is switched
        // on. Exclusivity has to come back before returning, or later clicks could leave two
        // options on.
        group->setExclusive(false);
        opt->setChecked(false);
        group->setExclusive(true);
    }
}

// The lower bound lets -1 through, which clears the selection and is also what currentIndex()
// gives for an empty list. With three entries, -1 to 2 are taken and 3 is ignored.
void setIndex(QComboBox* c, int index)
{
    // An index outside the list is refused and the list keeps its entry.
    if (index >= -1 && index < c->count())
        c->setCurrentIndex(index);
}

// A frame built control by control, described by a table of the rectangles it was built with
// (nested plain frames likewise), so it mirrors and follows its size like a described one.
void describeAsBuilt(QWidget* frame)
{
    // Table entries name their controls by pointer; the names are few and fixed, kept for good.
    static std::set<std::string> names;
    // The frame's present size becomes the reference for the rectangles recorded below, so the
    // frame and its children must have their built geometry before this runs.
    auto* layout = new controls::PlacementLayout(frame, frame->size());
    // children() also returns objects that are not widgets; the cast drops them. Widgets without
    // an object name cannot be described by a table entry and are left out.
    for (QObject* o : frame->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || w->objectName().isEmpty())
            continue;
        // A std::set never moves its elements, so this pointer stays valid while further names are
        // added. Inserting a name that is already there returns the existing element, so building
        // a second panel adds no duplicates.
        const char* name = names.insert(w->objectName().toStdString()).first->c_str();
        // The 0 is the caption id and means no caption from the table, so the text given when the
        // control was built stays.
        layout->addPlaced(w, {name, 0, w->geometry(), controls::KeepTopLeft});
        const QByteArray cls = w->metaObject()->className();
        // The class name is compared exactly instead of casting, because QLabel derives from
        // QFrame and a cast would also descend into labels. The nested frame met here is the
        // notice on the WMA page.
        if (cls == "QWidget" || cls == "QFrame")
            describeAsBuilt(w);
    }
}

// The panel's own captions from its table, so it reads right before the window's caption pass
// (and when used alone); the texts come from the message table by id.
void applyTableCaptions(const controls::PlacementLayout& layout)
{
    // Entry i of places() and widgetAt(i) belong together. Entries with id 0, such as the path
    // field and the format names, keep what they show; in the main panel's table, 40001 becomes a
    // label text while 40002 becomes the spin box's tooltip.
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

} // namespace

// No file format is chosen and no description is written while building; both wait for apply().
// The WAV page is visible from the start all the same.
FormatPanel::FormatPanel(QWidget* parent, QWidget* folderBoxParent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormatPanel"));
    resize(kWidth, kHeight);
    buildFolderBox(folderBoxParent);
    buildPanel();
    // The folder chooser is held as a function so it can be replaced. Its contract is the one of
    // getExistingDirectory: it returns an empty string when the user cancels.
    m_browse = [](QWidget* owner, const QString& title, const QString& start) {
        return QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
    };
}

// The box is a child of another widget, which may have destroyed it first. The guarded pointer is
// null in that case and the delete does nothing.
FormatPanel::~FormatPanel()
{
    // The folder box lives in the main frame; it goes with the panel that drives it.
    delete m_folderBox.data();
}

// Controls are created with empty rectangles and no text; the table supplies both through matching
// object names. Renaming a control therefore means renaming its table entry as well.
void FormatPanel::buildFolderBox(QWidget* parent)
{
    using namespace controls;
    // Step 2 of the main frame, in Tab order.
    static constexpr Place kFolderBox[] = {
        {"Label5", 10051, {0, 2, 110, 20}, KeepLeft | KeepTop},
        {"optSameFolder", 10057, {112, 2, 250, 20}, KeepLeft | KeepTop},
        {"optOtherFolder", 10056, {370, 2, 200, 20}, KeepLeft | KeepTop},
        {"txtOutPath", 0, {112, 26, 470, 24}, KeepLeft | KeepRight | KeepTop},
        {"cmdBrowse", 10007, {590, 25, 106, 26}, KeepRight | KeepTop},
        {"Label8", 10053, {0, 60, 110, 20}, KeepLeft | KeepTop},
        {"lblFormat", 0, {112, 56, 470, 36}, KeepLeft | KeepRight | KeepTop},
        {"cmdChangeFormat", 10008, {590, 58, 106, 26}, KeepRight | KeepTop},
    };
    m_folderBox = new QWidget(parent);
    m_folderBox->setObjectName(QStringLiteral("folderBox"));
    m_folderBox->resize(kFolderBoxWidth, kFolderBoxHeight);
    QWidget* b = m_folderBox;

    label(b, QStringLiteral("Label5"), {}, QString());
    m_optSameFolder = make<QRadioButton>(b, QStringLiteral("optSameFolder"), {});
    m_optOtherFolder = make<QRadioButton>(b, QStringLiteral("optOtherFolder"), {});
    // The group belongs to the panel although its buttons live in the folder box. It also gives
    // setOption() the handle it needs to lift exclusivity for a moment.
    m_folderGroup = new QButtonGroup(this);
    m_folderGroup->addButton(m_optSameFolder);
    m_folderGroup->addButton(m_optOtherFolder);
    // No handler runs here and none is needed: the path field and the browse button start enabled,
    // which is the state that goes with this option.
    m_optOtherFolder->setChecked(true);

    m_txtOutPath = make<QLineEdit>(b, QStringLiteral("txtOutPath"), {});
    // The user cannot type a path; it changes through the folder chooser or through apply().
    m_txtOutPath->setReadOnly(true);
    m_txtOutPath->setText(defaultOutputFolder());
    m_cmdBrowse = make<QPushButton>(b, QStringLiteral("cmdBrowse"), {});

    label(b, QStringLiteral("Label8"), {}, QString());
    m_lblFormat = label(b, QStringLiteral("lblFormat"), {}, QString(), Qt::AlignCenter);
    m_lblFormat->setWordWrap(true);
    m_cmdChangeFormat = make<QPushButton>(b, QStringLiteral("cmdChangeFormat"), {});
    auto* layout = new PlacementLayout(b, {kFolderBoxWidth, kFolderBoxHeight});
    // The table can only place controls that exist, so this follows the creation of all of them,
    // and the captions follow the table because they are read from its entries.
    layout->addTable(kFolderBox);
    applyTableCaptions(*layout);

    connect(m_optSameFolder, &QRadioButton::clicked, this, &FormatPanel::optSameFolder_Click);
    connect(m_optOtherFolder, &QRadioButton::clicked, this, &FormatPanel::optOtherFolder_Click);
    connect(m_cmdBrowse, &QPushButton::clicked, this, &FormatPanel::cmdBrowse_Click);
    connect(m_cmdChangeFormat, &QPushButton::clicked, this, &FormatPanel::openRequested);
}

// Pages are built before the panel's own layout so that the table finds them. Each page is also
// complete before describeAsBuilt() records its children, since controls added later would be
// missing from its description.
void FormatPanel::buildPanel()
{
    using namespace controls;
    // The panel below the formats frame's header, in Tab order; the format frames fill the
    // middle, one shown at a time.
    static constexpr Place kPanel[] = {
        {"Label10", 10025, {12, 4, 200, 20}, KeepLeft | KeepTop},
        {"optFileFormat(0)", 0, {220, 4, 66, 20}, KeepLeft | KeepTop},
        {"optFileFormat(1)", 0, {292, 4, 66, 20}, KeepLeft | KeepTop},
        {"optFileFormat(2)", 0, {364, 4, 66, 20}, KeepLeft | KeepTop},
        {"optFileFormat(3)", 0, {436, 4, 66, 20}, KeepLeft | KeepTop},
        {"frFormat(0)", 0, {10, 30, 509, 186}, KeepAll},
        {"frFormat(1)", 0, {10, 30, 509, 186}, KeepAll},
        {"frFormat(2)", 0, {10, 30, 509, 186}, KeepAll},
        {"frFormat(3)", 0, {10, 30, 509, 186}, KeepAll},
        {"lblSimultaneous", 40001, {12, 228, 160, 24}, KeepLeft | KeepBottom},
        {"spnSimultaneous", 40002, {172, 228, 52, 24}, KeepLeft | KeepBottom},
        {"cmdDefaults", 10012, {284, 226, 116, 28}, KeepRight | KeepBottom},
        {"cmdHide", 10014, {406, 226, 112, 28}, KeepRight | KeepBottom},
    };
    label(this, QStringLiteral("Label10"), {}, QString());
    m_formatGroup = new QButtonGroup(this);
    // The formats' own names, the same in every language.
    static const char* kFormatNames[] = {"WAV", "WMA", "MP3", "OGG"};
    // The button id equals the page index, so checkedId() in snapshot() gives the very number that
    // apply() and optFileFormat_Click() take. The lambda copies i because the loop variable is
    // gone when the click comes.
    for (int i = 0; i < 4; ++i) {
        m_optFileFormat[i] = make<QRadioButton>(this, QStringLiteral("optFileFormat(%1)").arg(i), {},
                                                QString::fromLatin1(kFormatNames[i]));
        m_formatGroup->addButton(m_optFileFormat[i], i);
        connect(m_optFileFormat[i], &QRadioButton::clicked, this, [this, i] { optFileFormat_Click(i); });
    }

    // The order must match kFormatNames. buildWma() also fills m_frFormat[4] with its notice,
    // which is why the loops over pages stop at 4 and leave that entry alone.
    m_frFormat[0] = buildWav();
    m_frFormat[1] = buildWma();
    m_frFormat[2] = buildMp3();
    m_frFormat[3] = buildOgg();
    for (int i = 0; i < 4; ++i)
        m_frFormat[i]->setVisible(i == 0);
    // Until each format frame brings its own table, it is described as it was built.
    for (int i = 0; i < 4; ++i)
        describeAsBuilt(m_frFormat[i]);

    label(this, QStringLiteral("lblSimultaneous"), {}, QString());
    m_spnSimultaneous = make<QSpinBox>(this, QStringLiteral("spnSimultaneous"), {});
    // The range comes before the value, and apply() clamps stored values to the same limits.
    m_spnSimultaneous->setRange(1, kMaxSimultaneousConversions);
    m_spnSimultaneous->setValue(1);

    m_cmdDefaults = make<QPushButton>(this, QStringLiteral("cmdDefaults"), {});
    m_cmdHide = make<QPushButton>(this, QStringLiteral("cmdHide"), {});
    auto* layout = new PlacementLayout(this, {kWidth, kHeight});
    layout->addTable(kPanel);
    // Tab order is taken from the table's entries, so moving a line in kPanel changes how the
    // keyboard walks through the panel.
    layout->applyTabOrder();
    applyTableCaptions(*layout);
    connect(m_cmdDefaults, &QPushButton::clicked, this, &FormatPanel::cmdDefaults_Click);
    connect(m_cmdHide, &QPushButton::clicked, this, &FormatPanel::cmdHide_Click);
}

// WAV has nothing to set, so its page only carries a wrapped explanation and no member points to
// its label.
QFrame* FormatPanel::buildWav()
{
    QFrame* f = subPanel(this, 0);
    QLabel* l = label(f, QStringLiteral("Label22"), {10, 10, 489, 48},
                      QStringLiteral("Sampling rate, Bitrate, and channels of the output file will be the same as input file"),
                      Qt::AlignLeft | Qt::AlignTop);
    l->setWordWrap(true);
    return f;
}

// Builds the options first and then a notice frame on top of them. The signals are connected last,
// after the starting values are in place.
QFrame* FormatPanel::buildWma()
{
    QFrame* f = subPanel(this, 1);
    label(f, QStringLiteral("Label11"), {8, 6, 120, 20}, QStringLiteral("Encoding Quality:"));
    m_sliderWMA = slider(f, QStringLiteral("sliderWMA"), {130, 6, 300, 20}, 0, 100, 50);
    m_lblWMAQuality = label(f, QStringLiteral("lblWMAQuality"), {440, 6, 50, 20}, QStringLiteral("50"));
    label(f, QStringLiteral("Label20"), {130, 27, 100, 16}, QStringLiteral("Low"));
    label(f, QStringLiteral("Label21"), {330, 27, 100, 16}, QStringLiteral("High"),
          Qt::AlignRight | Qt::AlignVCenter);
    m_chkWMAFileTags = make<QCheckBox>(f, QStringLiteral("chkWMAFileTags"), {8, 48, 300, 20},
                                       QStringLiteral("Set WMA File ID Tags"));

    static const char* kTagTexts[] = {"Title", "Artist", "Album Title", "Description",
                                      "Rating", "Copyright", "Genre", "Year"};
    // Left column: tags 0, 2, 4, 6 with Label12..15; right column: 1, 3, 5, 7 with Label16..19.
    static const char* kTagCaptions[] = {"Title", "Artist", "Album Title", "Description",
                                         "Rating", "Copyright", "Genere", "Year"};
    // For i = 5 the row is 2 and the column is right, so y is 74 + 2 * 27 = 128 and the label is
    // Label18. The same i picks the caption, the starting text and the edit field, so the tables
    // must keep one order.
    for (int i = 0; i < 8; ++i) {
        const int row = i / 2;
        const bool right = i % 2 == 1;
        const int y = 74 + row * 27;
        const int labelNo = right ? 16 + row : 12 + row;
        label(f, QStringLiteral("Label%1").arg(labelNo), {right ? 258 : 8, y, 84, 22},
              QString::fromLatin1(kTagCaptions[i]));
        m_txtWMATags[i] = make<QLineEdit>(f, QStringLiteral("txtWMATags(%1)").arg(i),
                                          {right ? 344 : 94, y, right ? 157 : 155, 22});
        m_txtWMATags[i]->setText(QString::fromLatin1(kTagTexts[i]));
        // Matches the unchecked tag box; chkWMAFileTags_Click() enables the fields.
        m_txtWMATags[i]->setEnabled(false);
    }

    // The notice that covers the WMA options when WMA encoding does not work here.
    auto* notice = new QFrame(f);
    // Being a child of the WMA page, the notice disappears with it when another format is shown.
    // Its index 4 is outside the range optFileFormat_Click() accepts, so it cannot be selected as
    // a page.
    notice->setObjectName(QStringLiteral("frFormat(4)"));
    notice->setGeometry(0, 0, 509, 186);
    // A plain child frame paints no background of its own, and the options underneath would show
    // through. With this set it is filled with the Window colour chosen below.
    notice->setAutoFillBackground(true);
    QPalette pal = notice->palette();
    pal.setColor(QPalette::Window, QColor(255, 236, 236));
    notice->setPalette(pal);
    notice->setFrameShape(QFrame::Box);
    QLabel* l35 = label(notice, QStringLiteral("Label35"), {8, 4, 493, 66},
                        QStringLiteral("Windows Media Format is not installed in your system and you can not select WMA as an output format unless you install Windows Media Format Version 9.0 or later or install Windows Media Player version 9.0 or later"),
                        Qt::AlignLeft | Qt::AlignTop);
    l35->setWordWrap(true);
    l35->setStyleSheet(QStringLiteral("color: rgb(255,0,0);"));
    make<QPushButton>(notice, QStringLiteral("cmdDownloadWMF"), {8, 74, 493, 28},
                      QStringLiteral("Download and Install Windows Media Format (~3.9 MB) *"));
    make<QPushButton>(notice, QStringLiteral("cmdOpenWMSite"), {8, 108, 493, 28},
                      QStringLiteral("Open Microsoft Media Player download page *"));
    QLabel* l36 = label(notice, QStringLiteral("Label36"), {8, 144, 493, 22},
                        QStringLiteral("* You have to restart Sonwright after installing."));
    l36->setStyleSheet(QStringLiteral("color: rgb(255,0,0); font-weight: bold;"));
    // Without the explicit hide the notice would appear together with its page. showWmaNotice()
    // brings it up.
    notice->hide();
    m_frFormat[4] = notice;

    // Besides refreshing the number, this passes the new quality on as the panel's own signal,
    // which the other sliders do not do.
    connect(m_sliderWMA, &controls::Slider::Change, this, [this] {
        m_lblWMAQuality->setText(QString::number(m_sliderWMA->value()));
        emit wmaQualityChanged(m_sliderWMA->value());
    });
    // Only a user's click arrives here. apply() sets the box with setChecked() and therefore calls
    // the handler itself.
    connect(m_chkWMAFileTags, &QCheckBox::clicked, this,
            [this] { chkWMAFileTags_Click(m_chkWMAFileTags->isChecked() ? 1 : 0); });
    return f;
}

// Each encoding mode has one control of its own: a list for constant, a list for average and a
// slider for variable bitrate. Only the control of the chosen mode is enabled, while the channel
// mode, sampling rate and encoder quality apply to all three.
QFrame* FormatPanel::buildMp3()
{
    QFrame* f = subPanel(this, 2);
    label(f, QStringLiteral("Label25"), {8, 6, 100, 22}, QStringLiteral("Channel Mode:"));
    m_cmbMP3StereoMode = list(f, QStringLiteral("cmbMP3StereoMode"), {110, 6, 138, 24}, mp3StereoModeItems());
    label(f, QStringLiteral("Label26"), {8, 36, 100, 22}, QStringLiteral("Sampling Rate:"));
    m_cmbMP3Freq = list(f, QStringLiteral("cmbMP3Freq"), {110, 36, 138, 24}, mp3FreqItems());
    label(f, QStringLiteral("Label28"), {8, 70, 150, 20}, QStringLiteral("Encoder Quality:"));
    m_lblMP3EncodSlider = label(f, QStringLiteral("lblMP3EncodSlider"), {200, 70, 48, 20},
                                QStringLiteral("5"), Qt::AlignRight | Qt::AlignVCenter);
    m_SliderMP3EncoderQuality = slider(f, QStringLiteral("SliderMP3EncoderQuality"), {8, 92, 240, 20}, 0, 9, 5);
    label(f, QStringLiteral("Label30"), {8, 114, 120, 16}, QStringLiteral("Low (Faster)"));
    label(f, QStringLiteral("Label29"), {128, 114, 120, 16}, QStringLiteral("High (Slower)"),
          Qt::AlignRight | Qt::AlignVCenter);

    label(f, QStringLiteral("Label31"), {262, 6, 200, 20}, QStringLiteral("Enocding Mode:"));
    m_optMP3CBR = make<QRadioButton>(f, QStringLiteral("optMP3CBR"), {262, 30, 160, 22},
                                     QStringLiteral("Constant Bitrate (CBR):"));
    m_cmbMP3CBitrate = list(f, QStringLiteral("cmbMP3CBitrate"), {422, 29, 82, 24}, mp3CBitrateItems());
    m_optMP3ABR = make<QRadioButton>(f, QStringLiteral("optMP3ABR"), {262, 58, 160, 22},
                                     QStringLiteral("Average Bitrate (ABR):"));
    m_cmbMP3ABitrate = list(f, QStringLiteral("cmbMP3ABitrate"), {422, 57, 82, 24}, mp3ABitrateItems());
    m_optMP3VBR = make<QRadioButton>(f, QStringLiteral("optMP3VBR"), {262, 86, 160, 22},
                                     QStringLiteral("Variable Bitrate (VBR):"));
    m_lblMP3VBREncodSlider = label(f, QStringLiteral("lblMP3VBREncodSlider"), {456, 86, 48, 22},
                                   QStringLiteral("5"), Qt::AlignRight | Qt::AlignVCenter);
    m_SliderMP3VBR = slider(f, QStringLiteral("SliderMP3VBR"), {262, 112, 242, 20}, 0, 9, 5);
    QLabel* l23 = label(f, QStringLiteral("Label23"), {262, 134, 120, 44},
                        QStringLiteral("Less Quality(Smaller File)"), Qt::AlignLeft | Qt::AlignTop);
    QLabel* l24 = label(f, QStringLiteral("Label24"), {384, 134, 120, 44},
                        QStringLiteral("High Quality(Bigger File)"), Qt::AlignRight | Qt::AlignTop);
    l23->setWordWrap(true);
    l24->setWordWrap(true);

    // Once buttons are in a group, the group and not their common parent decides which of them
    // exclude each other. That is what lets setOption() clear one.
    m_mp3Group = new QButtonGroup(this);
    m_mp3Group->addButton(m_optMP3CBR);
    m_mp3Group->addButton(m_optMP3ABR);
    m_mp3Group->addButton(m_optMP3VBR);
    m_optMP3CBR->setChecked(true);
    m_cmbMP3StereoMode->setCurrentIndex(2);
    m_cmbMP3Freq->setCurrentIndex(0);
    m_cmbMP3CBitrate->setCurrentIndex(6);
    m_cmbMP3ABitrate->setCurrentIndex(6);
    // setChecked() above did not run the handler, so it is called here to disable the average list
    // and the variable slider from the start.
    optMP3CBR_Click();

    connect(m_optMP3CBR, &QRadioButton::clicked, this, &FormatPanel::optMP3CBR_Click);
    connect(m_optMP3ABR, &QRadioButton::clicked, this, &FormatPanel::optMP3ABR_Click);
    connect(m_optMP3VBR, &QRadioButton::clicked, this, &FormatPanel::optMP3VBR_Click);
    connect(m_SliderMP3EncoderQuality, &controls::Slider::Change, this, [this] {
        m_lblMP3EncodSlider->setText(QString::number(m_SliderMP3EncoderQuality->value()));
    });
    connect(m_SliderMP3VBR, &controls::Slider::Change, this, [this] {
        m_lblMP3VBREncodSlider->setText(QString::number(m_SliderMP3VBR->value()));
    });
    return f;
}

// The page shows a quality slider from -2 to 10 and the variable bitrate list. The constant and
// variable options exist as hidden buttons that hold the mode.
QFrame* FormatPanel::buildOgg()
{
    QFrame* f = subPanel(this, 3);
    label(f, QStringLiteral("Label33"), {8, 6, 120, 20}, QStringLiteral("Encoder Quality:"));
    m_sliderOGG = slider(f, QStringLiteral("sliderOGG"), {130, 6, 300, 20}, -2, 10, 3);
    m_lblSliderOGG = label(f, QStringLiteral("lblSliderOGG"), {440, 6, 50, 20}, QStringLiteral("3"));
    label(f, QStringLiteral("Label27"), {130, 27, 100, 16}, QStringLiteral("Low"));
    label(f, QStringLiteral("Label32"), {330, 27, 100, 16}, QStringLiteral("High"),
          Qt::AlignRight | Qt::AlignVCenter);
    label(f, QStringLiteral("Label34"), {8, 56, 220, 24}, QStringLiteral("Variable Bitrate (VBR) Value:-"));
    m_cmbOGGVBitrate = list(f, QStringLiteral("cmbOGGVBitrate"), {230, 56, 110, 24}, oggBitrateItems());

    // The Ogg Vorbis mode is whatever the settings say; the user never sees these three.
    m_optOGGCBR = make<QRadioButton>(f, QStringLiteral("optOGGCBR"), {8, 120, 200, 20},
                                     QStringLiteral("Constant Bitrate (CBR)"));
    m_optOGGVBR = make<QRadioButton>(f, QStringLiteral("optOGGVBR"), {8, 144, 200, 20},
                                     QStringLiteral("Variable Bitrate (VBR) Value:-"));
    m_cmbOGGCBitrate = list(f, QStringLiteral("cmbOGGCBitrate"), {230, 120, 110, 24}, oggBitrateItems());
    // Hidden widgets still keep their state: snapshot(), apply() and formatDescription() read
    // these like visible ones, so they cannot be dropped as mere decoration.
    m_optOGGCBR->hide();
    m_optOGGVBR->hide();
    m_cmbOGGCBitrate->hide();
    m_oggGroup = new QButtonGroup(this);
    m_oggGroup->addButton(m_optOGGCBR);
    m_oggGroup->addButton(m_optOGGVBR);
    m_optOGGVBR->setChecked(true);
    m_cmbOGGVBitrate->setCurrentIndex(6);
    m_cmbOGGCBitrate->setCurrentIndex(6);
    // The visible list follows the hidden mode. It is enabled now, and becomes grey if apply()
    // brings in the constant mode.
    optOGGVBR_Click();

    connect(m_optOGGCBR, &QRadioButton::clicked, this, &FormatPanel::optOGGCBR_Click);
    connect(m_optOGGVBR, &QRadioButton::clicked, this, &FormatPanel::optOGGVBR_Click);
    connect(m_sliderOGG, &controls::Slider::Change, this,
            [this] { m_lblSliderOGG->setText(QString::number(m_sliderOGG->value())); });
    return f;
}

// --- handlers ---------------------------------------------------------------------------------

void FormatPanel::optFileFormat_Click(int index)
{
    // The index goes straight into the page array, so anything but 0 to 3 is ignored and the
    // current page stays.
    if (index < 0 || index > 3)
        return;
    // Every page is set on each call, so the result does not depend on which one was visible
    // before. Index 2 shows the MP3 page and hides 0, 1 and 3.
    for (int i = 0; i < 4; ++i)
        m_frFormat[i]->setVisible(i == index);
    m_frFormat[index]->raise();
}

// Like the two handlers after it, this sets all three mode controls and not just its own, so the
// modes can be switched in any order. Disabled controls keep their values, and snapshot() still
// stores them.
void FormatPanel::optMP3CBR_Click()
{
    m_cmbMP3CBitrate->setEnabled(true);
    m_cmbMP3ABitrate->setEnabled(false);
    m_SliderMP3VBR->setEnabled(false);
}

void FormatPanel::optMP3ABR_Click()
{
    m_cmbMP3ABitrate->setEnabled(true);
    m_cmbMP3CBitrate->setEnabled(false);
    m_SliderMP3VBR->setEnabled(false);
}

void FormatPanel::optMP3VBR_Click()
{
    m_SliderMP3VBR->setEnabled(true);
    m_cmbMP3CBitrate->setEnabled(false);
    m_cmbMP3ABitrate->setEnabled(false);
}

// Affects the visible page only by disabling its bitrate list; the list enabled here is itself
// hidden.
void FormatPanel::optOGGCBR_Click()
{
    m_cmbOGGCBitrate->setEnabled(true);
    m_cmbOGGVBitrate->setEnabled(false);
}

void FormatPanel::optOGGVBR_Click()
{
    m_cmbOGGVBitrate->setEnabled(true);
    m_cmbOGGCBitrate->setEnabled(false);
}

void FormatPanel::optOtherFolder_Click()
{
    m_txtOutPath->setEnabled(true);
    m_cmdBrowse->setEnabled(true);
}

// The path text is kept while disabled, so going back to the other option brings the earlier
// folder back.
void FormatPanel::optSameFolder_Click()
{
    m_txtOutPath->setEnabled(false);
    m_cmdBrowse->setEnabled(false);
}

// Any value other than 0 enables the fields. Their texts are left alone, so unticking the box does
// not lose what was entered.
void FormatPanel::chkWMAFileTags_Click(int value)
{
    for (QLineEdit* t : m_txtWMATags)
        t->setEnabled(value != 0);
}

void FormatPanel::cmdBrowse_Click()
{
    if (!m_browse)
        return;
    // The second argument is the title given to the lookup along with message id 20006.
    const QString title = SetCaptionfromINI(QStringLiteral("20006"), QStringLiteral("Select folder to add"));
    // The dialog is owned by the window that holds the folder box, since the button was pressed
    // there and the panel may sit elsewhere. The current path is the starting folder.
    const QString chosen = m_browse(m_folderBox ? m_folderBox->window() : window(), title,
                                    m_txtOutPath->text());
    // An empty answer means the user cancelled, and the old path stays.
    if (!chosen.isEmpty())
        m_txtOutPath->setText(chosen);
}

void FormatPanel::cmdDefaults_Click()
{
    // Starting from the current controls means that any field RestoreDefaults() does not set keeps
    // its present value when the result is applied.
    OutputOptions options = snapshot();
    // A register given to the panel is preferred. Without one, a local object serves for the
    // length of the call.
    if (m_register) {
        RestoreDefaults(*m_register, options);
    } else {
        const CRegister reg;
        RestoreDefaults(reg, options);
    }
    apply(options);
}

void FormatPanel::cmdHide_Click()
{
    // The panel does not close itself; it asks its listeners to. With direct connections they run
    // before the description is refreshed on the next line.
    emit closeRequested();
    UpdateFormatDescription();
}

// This does not switch to the WMA page, so the notice is seen only while that page is visible. It
// is raised so that it covers the options, which are its siblings.
void FormatPanel::showWmaNotice()
{
    m_frFormat[4]->show();
    m_frFormat[4]->raise();
}

// --- state ------------------------------------------------------------------------------------

QString FormatPanel::formatDescription() const
{
    // Numbers come from the sliders and list values from the visible entry text, not the index. A
    // WMA slider at 50 gives "WMA,Encoding Quality= 50".
    const auto num = [](const controls::Slider* s) { return QString::number(s->value()); };
    if (m_optFileFormat[0]->isChecked())
        return QStringLiteral("WAV, Bitrate will be as input");
    if (m_optFileFormat[1]->isChecked())
        return QStringLiteral("WMA,Encoding Quality= ") + num(m_sliderWMA);
    if (m_optFileFormat[2]->isChecked()) {
        const QString head = QStringLiteral("MP3,") + m_cmbMP3StereoMode->currentText() + QLatin1Char(',')
                             + m_cmbMP3Freq->currentText();
        if (m_optMP3CBR->isChecked())
            return head + QStringLiteral(",Constant Bitrate ") + m_cmbMP3CBitrate->currentText();
        if (m_optMP3ABR->isChecked())
            return head + QStringLiteral(",Average Bitrate ") + m_cmbMP3ABitrate->currentText();
        if (m_optMP3VBR->isChecked())
            return head + QStringLiteral(",VBR Quality=") + num(m_SliderMP3VBR);
        // With no encoding mode checked, the text already shown is returned, so
        // UpdateFormatDescription() changes nothing. The last return does the same when no format
        // is chosen.
        return m_lblFormat->text();
    }
    if (m_optFileFormat[3]->isChecked()) {
        if (m_optOGGCBR->isChecked())
            return QStringLiteral("OGG,Constant Bitrate ") + m_cmbOGGCBitrate->currentText()
                   + QStringLiteral(",Quality=") + num(m_sliderOGG);
        // Anything but the constant mode is described as variable, which agrees with how apply()
        // enables the two Ogg lists.
        return QStringLiteral("OGG,Variable Bitrate ") + m_cmbOGGVBitrate->currentText()
               + QStringLiteral(",Quality=") + num(m_sliderOGG);
    }
    return m_lblFormat->text();
}

void FormatPanel::UpdateFormatDescription()
{
    m_lblFormat->setText(formatDescription());
}

// Reads every page, not just the chosen format's, so switching formats loses no settings. Lists
// are stored by index, so their entries must keep their order for stored options to mean the same.
OutputOptions FormatPanel::snapshot() const
{
    OutputOptions o;
    o.optOtherFolder = m_optOtherFolder->isChecked();
    o.optSameFolder = m_optSameFolder->isChecked();
    o.txtOutPath = m_txtOutPath->text();
    // This is -1 as long as no format has been chosen; apply() skips such a value.
    o.optFileFormat = m_formatGroup->checkedId();
    o.sliderWMA = m_sliderWMA->value();
    o.cmbMP3StereoMode = m_cmbMP3StereoMode->currentIndex();
    o.cmbMP3Freq = m_cmbMP3Freq->currentIndex();
    o.SliderMP3EncoderQuality = m_SliderMP3EncoderQuality->value();
    o.optMP3CBR = m_optMP3CBR->isChecked();
    o.optMP3ABR = m_optMP3ABR->isChecked();
    o.optMP3VBR = m_optMP3VBR->isChecked();
    o.SliderMP3VBR = m_SliderMP3VBR->value();
    o.cmbMP3CBitrate = m_cmbMP3CBitrate->currentIndex();
    o.cmbMP3ABitrate = m_cmbMP3ABitrate->currentIndex();
    o.sliderOGG = m_sliderOGG->value();
    o.optOGGCBR = m_optOGGCBR->isChecked();
    o.optOGGVBR = m_optOGGVBR->isChecked();
    o.cmbOGGCBitrate = m_cmbOGGCBitrate->currentIndex();
    o.cmbOGGVBitrate = m_cmbOGGVBitrate->currentIndex();
    o.chkWMAFileTags = m_chkWMAFileTags->isChecked();
    // Tag texts are taken even when the tag box is off, so they survive until it is ticked again.
    for (int i = 0; i < 8; ++i)
        o.txtWMATags[i] = m_txtWMATags[i]->text();
    o.simultaneousConversions = m_spnSimultaneous->value();
    return o;
}

void FormatPanel::apply(const OutputOptions& o)
{
    // When both flags are set, the second call wins because the group is exclusive, and the result
    // is the same-folder option. When neither is set, both buttons end up off and no handler runs.
    setOption(m_optOtherFolder, m_folderGroup, o.optOtherFolder, [this] { optOtherFolder_Click(); });
    setOption(m_optSameFolder, m_folderGroup, o.optSameFolder, [this] { optSameFolder_Click(); });
    m_txtOutPath->setText(o.txtOutPath);
    // Reads the button's final state instead of the options, so the path controls agree with what
    // is really checked after both calls.
    if (m_optSameFolder->isChecked()) {
        m_txtOutPath->setEnabled(false);
        m_cmdBrowse->setEnabled(false);
    }
    // A value outside 0 to 3, such as the -1 of an unchosen format, leaves both the current option
    // and its page as they are.
    if (o.optFileFormat >= 0 && o.optFileFormat <= 3)
        setOption(m_optFileFormat[o.optFileFormat], m_formatGroup, true,
                  [this, i = o.optFileFormat] { optFileFormat_Click(i); });

    m_sliderWMA->setValue(o.sliderWMA);
    setIndex(m_cmbMP3StereoMode, o.cmbMP3StereoMode);
    setIndex(m_cmbMP3Freq, o.cmbMP3Freq);
    // Each call that switches an option on also runs its handler. If several flags are set, the
    // last of the three wins.
    setOption(m_optMP3CBR, m_mp3Group, o.optMP3CBR, [this] { optMP3CBR_Click(); });
    setOption(m_optMP3ABR, m_mp3Group, o.optMP3ABR, [this] { optMP3ABR_Click(); });
    setOption(m_optMP3VBR, m_mp3Group, o.optMP3VBR, [this] { optMP3VBR_Click(); });
    m_SliderMP3EncoderQuality->setValue(o.SliderMP3EncoderQuality);
    m_SliderMP3VBR->setValue(o.SliderMP3VBR);
    setIndex(m_cmbMP3CBitrate, o.cmbMP3CBitrate);
    setIndex(m_cmbMP3ABitrate, o.cmbMP3ABitrate);
    // The handlers run only for options switched on. If all three flags are off, none runs, and
    // these lines then disable all three controls instead of leaving the previous mode's control
    // enabled.
    m_cmbMP3CBitrate->setEnabled(m_optMP3CBR->isChecked());
    m_cmbMP3ABitrate->setEnabled(m_optMP3ABR->isChecked());
    m_SliderMP3VBR->setEnabled(m_optMP3VBR->isChecked());

    m_sliderOGG->setValue(o.sliderOGG);
    setOption(m_optOGGCBR, m_oggGroup, o.optOGGCBR, [this] { optOGGCBR_Click(); });
    setOption(m_optOGGVBR, m_oggGroup, o.optOGGVBR, [this] { optOGGVBR_Click(); });
    setIndex(m_cmbOGGCBitrate, o.cmbOGGCBitrate);
    setIndex(m_cmbOGGVBitrate, o.cmbOGGVBitrate);
    // With neither Ogg flag set this is false, so the variable list is the enabled one.
    const bool oggCbr = m_optOGGCBR->isChecked();
    m_cmbOGGCBitrate->setEnabled(oggCbr);
    m_cmbOGGVBitrate->setEnabled(!oggCbr);

    m_chkWMAFileTags->setChecked(o.chkWMAFileTags);
    for (int i = 0; i < 8; ++i)
        m_txtWMATags[i]->setText(o.txtWMATags[i]);
    // setChecked() does not send clicked, so the tag fields have to be enabled or disabled by this
    // call.
    chkWMAFileTags_Click(o.chkWMAFileTags ? 1 : 0);
    // Stored values outside the range are pulled to the nearest limit, so 0 becomes 1.
    m_spnSimultaneous->setValue(qBound(1, o.simultaneousConversions, kMaxSimultaneousConversions));

    // This must stay last, because the description is put together from the controls set above.
    UpdateFormatDescription();
}

} // namespace sw::settings

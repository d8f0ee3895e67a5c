#include "app/MainControls.h"

#include "app/Frame.h"
#include "app/LanguageListKeys.h"
#include "app/StatusLine.h"
#include "app/Theme.h"
#include "controls/NamedComboBox.h"
#include "controls/PlacementLayout.h"
#include "filelist/FileGrid.h"
#include "optionspanel/FormatPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <span>

namespace sw::app {

namespace {

using controls::KeepAll;
using controls::KeepBottom;
using controls::KeepLeft;
using controls::KeepRight;
using controls::KeepTop;
using controls::Place;
using controls::PlacementLayout;

constexpr unsigned L = KeepLeft, R = KeepRight, T = KeepTop, B = KeepBottom;

// The main frame, in Tab order (reading order: the title-bar buttons first). The step numbers
// and the title-bar glyphs are not messages and are set where the controls are made.
constexpr Place kMainFrame[] = {
    {"cmdAbout", 0, {630, 2, 21, 21}, R | T},
    {"MyButton1", 0, {653, 2, 21, 21}, R | T},
    {"cmdMinimize", 0, {676, 2, 21, 21}, R | T},
    {"cmdClose", 0, {699, 2, 21, 21}, R | T},
    {"MyFrame1", 10055, {10, 30, 708, 24}, L | R | T},
    // Step 1: adding files, the grid, the select/remove commands and the preview buttons.
    {"Label2", 0, {10, 58, 24, 34}, L | T},
    {"Label1", 10024, {36, 60, 420, 22}, L | T},
    {"cmdAddFile", 10004, {36, 84, 130, 32}, L | T},
    {"cmdAddFolder", 10005, {172, 84, 130, 32}, L | T},
    {"cmdAddVideoFile", 10006, {308, 84, 130, 32}, L | T},
    {"cmdAddCdTracks", 40312, {444, 84, 118, 32}, L | T},
    {"chkIncludeSubfolders", 40181, {460, 58, 258, 20}, R | T},
    {"Label9", 10054, {568, 78, 150, 40}, L | R | T},
    {"Grid", 0, {10, 118, 708, 174}, KeepAll},
    // What happened and what is going on, under the grid (the grid gave up the height).
    {"lblStatusLine", 0, {12, 295, 548, 22}, L | R | B},
    {"cmdOpenOutputFolder", 40273, {564, 294, 154, 24}, R | B},
    {"chkSelectAll", 10001, {12, 322, 170, 22}, L | B},
    {"cmdRemove", 10020, {184, 320, 112, 26}, L | B},
    {"cmdPlay", 10017, {308, 320, 76, 26}, R | B},
    {"cmdPause", 10016, {388, 320, 76, 26}, R | B},
    {"cmdStop", 10021, {468, 320, 70, 26}, R | B},
    {"cmdPlayPrev", 10019, {542, 320, 92, 26}, R | B},
    {"cmdPlayNext", 10018, {638, 320, 80, 26}, R | B},
    {"Line1", 0, {10, 354, 708, 2}, L | R | B},
    // Step 2: output folder and format (the folder box belongs to the formats panel).
    {"Label3", 0, {10, 360, 24, 34}, L | B},
    {"Label4", 10050, {36, 362, 356, 22}, L | B},
    {"sourcesBox", 0, {396, 361, 322, 24}, R | B},
    {"folderBox", 0, {36, 386, 682, 96}, L | R | B},
    {"Line2", 0, {10, 482, 708, 2}, L | R | B},
    // Step 3: converting.
    {"Label7", 0, {10, 488, 24, 34}, L | B},
    {"Label6", 10052, {36, 490, 420, 22}, L | B},
    {"cmdConvert", 10010, {36, 520, 150, 34}, L | B},
    {"cmdConvertSelected", 10011, {194, 520, 150, 34}, L | B},
    {"chkShutdown", 10002, {360, 526, 340, 22}, L | B},
};

// The window's own children, in Tab order: the language list, left of the four title-bar
// buttons, then the main frame, which fills the window at every size. The list belongs to the
// window, not the main frame, so it stays usable while a panel covers (and disables) the frame.
constexpr Place kWindow[] = {
    {"ComboLang", 0, {472, 1, 150, 22}, R | T},
    {"frMain", 0, {0, 0, 728, 577}, KeepAll},
};

// The formats frame holds the panel below its caption header.
constexpr Place kFormatsFrame[] = {
    {"FormatPanel", 0, {0, kHeaderHeight, optionspanel::FormatPanel::kWidth, optionspanel::FormatPanel::kHeight}, KeepAll},
};

// A name the table lacks is a fault of the program, not another entry's rectangle.
const Place& placeOf(std::span<const Place> table, const char* name)
{
    static constexpr Place kNowhere{"", 0, {}, 0};
    const Place* p = controls::findPlace(table, name);
    Q_ASSERT_X(p, "placeOf", name);
    return p ? *p : kNowhere;
}

template <typename W>
W* make(QWidget* parent, const char* name)
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel* stepNumber(QWidget* parent, const char* name, const QString& number)
{
    auto* l = make<QLabel>(parent, name);
    l->setText(number);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 2.0);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QLabel* stepHeading(QWidget* parent, const char* name)
{
    auto* l = make<QLabel>(parent, name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

void line(QWidget* parent, const char* name)
{
    auto* l = make<QFrame>(parent, name);
    l->setFrameShape(QFrame::HLine);
    l->setFrameShadow(QFrame::Plain);
}

// Describes `container` by `table`: its children of those names are placed from it from now on.
PlacementLayout* describe(QWidget* container, QSize base, std::span<const Place> table)
{
    auto* layout = new PlacementLayout(container, base);
    layout->addTable(table);
    return layout;
}

} // namespace

MainControls buildMainFrame(QWidget* window)
{
    MainControls c;
    c.frame = new Frame(QStringLiteral("frMain"), window);
    c.frame->setHeaderHeight(kHeaderHeight);
    c.frame->setGeometry(QRect(QPoint(12, 12), kMainBase));
    // For the resize cursors at the window's edges. Pressing on the frame moves the window
    // once the mouse is dragged (FramelessFrame), so a double-click can still maximise it.
    c.frame->setMouseTracking(true);
    Frame* f = c.frame;

    struct TitleButton {
        QPushButton** into;
        const char* name;
        const char* glyph;
        const char* tip;
        QColor hover;
    };
    const TitleButton buttons[] = {{&c.about, "cmdAbout", "!", "About", kTitleHoverColor},
                                   {&c.help, "MyButton1", "?", "Help", kTitleHoverColor},
                                   {&c.minimize, "cmdMinimize", "\u2015", "Minimize", kTitleHoverColor},
                                   {&c.close, "cmdClose", "X", "Close", kCloseHoverColor}};
    for (const TitleButton& t : buttons) {
        auto* b = make<QPushButton>(f, t.name);
        b->setText(QString::fromUtf8(t.glyph));
        b->setToolTip(QString::fromLatin1(t.tip));
        b->setProperty("swHoverColor", t.hover);
        // Reached by Tab; a click does not take the focus from the control the user was in.
        b->setFocusPolicy(Qt::TabFocus);
        QFont bold = b->font();
        bold.setBold(true);
        b->setFont(bold);
        *t.into = b;
    }

    auto* banner = new Frame(QStringLiteral("MyFrame1"), f);
    banner->setBanner(true);
    Frame::Colors bannerColors;
    bannerColors.headerTopLeft = QColor(255, 236, 200);
    bannerColors.border = QColor(192, 64, 0);
    bannerColors.captionInk = QColor(128, 64, 0);
    banner->setColors(bannerColors);

    stepNumber(f, "Label2", QStringLiteral("1"));
    stepHeading(f, "Label1");
    c.addFile = make<QPushButton>(f, "cmdAddFile");
    c.addFolder = make<QPushButton>(f, "cmdAddFolder");
    c.addVideoFile = make<QPushButton>(f, "cmdAddVideoFile");
    c.addCdTracks = make<QPushButton>(f, "cmdAddCdTracks");
    c.includeSubfolders = make<QCheckBox>(f, "chkIncludeSubfolders");
    auto* hint = make<QLabel>(f, "Label9");
    hint->setWordWrap(true);
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    hint->setFont(small);

    c.grid = new filelist::FileGrid(f);
    c.grid->setObjectName(QStringLiteral("Grid"));
    makeStatusLineControls(f);

    c.selectAll = make<QCheckBox>(f, "chkSelectAll");
    c.remove = make<QPushButton>(f, "cmdRemove");
    c.play = make<QPushButton>(f, "cmdPlay");
    c.pause = make<QPushButton>(f, "cmdPause");
    c.stop = make<QPushButton>(f, "cmdStop");
    c.playPrev = make<QPushButton>(f, "cmdPlayPrev");
    c.playNext = make<QPushButton>(f, "cmdPlayNext");
    line(f, "Line1");
    stepNumber(f, "Label3", QStringLiteral("2"));
    stepHeading(f, "Label4");
    line(f, "Line2");
    stepNumber(f, "Label7", QStringLiteral("3"));
    stepHeading(f, "Label6");
    c.convert = make<QPushButton>(f, "cmdConvert");
    c.convertSelected = make<QPushButton>(f, "cmdConvertSelected");
    c.shutdown = make<QCheckBox>(f, "chkShutdown");
    // The folder box joins the table once the formats panel has made it (describeFrames).

    c.languageList = make<controls::NamedComboBox>(window, "ComboLang");
    c.languageList->setIconSize(QSize(20, 14));
    c.languageList->setFocusPolicy(Qt::StrongFocus);
    browseWithoutChoosing(c.languageList);
    describe(window, kMainBase, kWindow);
    return c;
}

void describeFrames(QWidget* window, Frame* mainFrame, Frame* formatsFrame)
{
    describe(formatsFrame, formatsFrame->size(), kFormatsFrame)->applyTabOrder();
    // The main frame's table names the folder box, which exists from here on.
    describe(mainFrame, kMainBase, kMainFrame)->applyTabOrder();
    // The language list first, then the main frame's controls.
    static_cast<PlacementLayout*>(window->layout())->applyTabOrder();
}

QRect gridBase()
{
    return placeOf(kMainFrame, "Grid").base;
}

} // namespace sw::app

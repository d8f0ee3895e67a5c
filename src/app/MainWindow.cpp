#include "app/MainWindow.h"

#include "app/AboutPanel.h"
#include "app/AccessibleNames.h"
#include "app/LanguageListKeys.h"
#include "app/AddProgress.h"
#include "app/CdTracksDialog.h"
#include "app/CaptionPass.h"
#include "app/EngineStartup.h"
#include "app/Frame.h"
#include "app/PanelSlide.h"
#include "app/SettingsAutosave.h"
#include "app/StatusLine.h"
#include "app/Theme.h"
#include "app/Tooltips.h"
#include "app/WindowGeometry.h"
#include "controls/NamedComboBox.h"
#include "controls/CaptionFit.h"
#include "controls/PlacementLayout.h"
#include "convert/ConversionRun.h"
#include "convert/OutputNaming.h"
#include "convert/WmaBitrate.h"
#include "engine/EngineWrappers.h"
#include "filelist/FileAdder.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "filelist/ListJournal.h"
#include "filelist/ListRecovery.h"
#include "filelist/QtAddDialogs.h"
#include "common/ProgramPaths.h"
#include "common/PrivateDir.h"
#include "lang/CaptionLookup.h"
#include "lang/MessageTable.h"
#include "playback/GridAccess.h"
#include "playback/Player.h"
#include "optionspanel/FormatPanel.h"
#include "settings/LanguageChoice.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"
#include "settings/WindowPlacement.h"
#include "wmsupport/WmaProbeHooks.h"
#include "wmsupport/WmaSupportCheck.h"
#include "wmsupport/WmfInstaller.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLockFile>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <string_view>

namespace sw::app {

namespace {

constexpr int kHeaderHeight = 24;
constexpr char kAppTitle[] = "Sonwright";

using controls::KeepAll;
using controls::KeepBottom;
using controls::KeepLeft;
using controls::KeepRight;
using controls::KeepTop;
using controls::Place;
using controls::PlacementLayout;

constexpr QSize kMainBase{728, 577};  // kMainWidthTwips x kMainHeightTwips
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
    {"Label4", 10050, {36, 362, 420, 22}, L | B},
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

// The grid shows at least this many rows at the window's minimum size.
constexpr int kMinimumGridRows = 3;
// How close to the window's edge a press resizes the window instead of moving it.
constexpr int kResizeBorder = 4;

// The formats frame holds the panel below its caption header.
constexpr Place kFormatsFrame[] = {
    {"FormatPanel", 0, {0, kHeaderHeight, 529, 266}, KeepAll},
};

// What a run locks while it converts, in the order they are switched; cmdBrowse and
// chkKeepFolderStructure are enabled again only when the output goes to another folder.
constexpr const char* kLockedDuringRun[] = {
    "cmdChangeFormat", "cmdRemove",   "cmdPlay",        "cmdPause",      "cmdStop",
    "cmdPlayPrev",     "cmdPlayNext", "cmdBrowse",      "optSameFolder", "optOtherFolder",
    "chkSelectAll",    "cmdAddFile",  "cmdAddFolder",   "cmdAddVideoFile", "cmdAddCdTracks",
    "chkKeepFolderStructure",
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

// --- seams ------------------------------------------------------------------------------------

WindowSeams WindowSeams::standard()
{
    WindowSeams s;
    s.initEngine = [](void* window) {
        return BASS_Init(1, 44100, 0, window, nullptr) ? BASS_OK : BASS_ErrorGetCode();
    };
    s.initSilentEngine = [] { return BASS_Init(0, 44100, 0, nullptr, nullptr) ? BASS_OK : BASS_ErrorGetCode(); };
    s.loadPlugin = [](const char* name) { return BASS_PluginLoad(name, 0); };
    s.freeEngine = [] { BASS_Free(); };
    s.messageBox = [](QMessageBox::Icon icon, const QString& title, const QString& text) {
        QMessageBox box(icon, title, text, QMessageBox::Ok);
        box.exec();
    };
    s.checkWmaSupport = [] { return wmsupport::CheckWMASupport(); };
    s.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    return s;
}

// --- construction -----------------------------------------------------------------------------

MainWindow::MainWindow(WindowSeams seams, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_seams(std::move(seams))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QString::fromLatin1(kAppTitle));
    setWindowIcon(QIcon(programPicture()));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, kWindowBackColor);
    setPalette(pal);
    // A larger design size than the main frame; the layout step shrinks the window to it.
    resize(twipsToPixels(kMainWidthTwips) + 40, twipsToPixels(kMainHeightTwips) + 40);

    m_register = m_seams.storePath.isEmpty() ? std::make_unique<settings::CRegister>()
                                             : std::make_unique<settings::CRegister>(m_seams.storePath);
    buildMainFrame();
    buildPanels();
    buildShortcuts();
    // The session manager's "die" reaches the program as a Quit event on the application.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    if (m_installer)
        wmsupport::clearWmaProbeHooks();
    // The run's jobs must end before the list and the engine they use go away.
    if (m_run)
        m_run->stopAndWait();
}

void MainWindow::step(const QString& name) const
{
    if (m_seams.step)
        m_seams.step(name);
}

void MainWindow::showMessage(QMessageBox::Icon icon, const QString& title, const QString& text) const
{
    if (m_seams.messageBox)
        m_seams.messageBox(icon, title, text);
}

void MainWindow::buildMainFrame()
{
    m_frMain = new Frame(QStringLiteral("frMain"), this);
    m_frMain->setHeaderHeight(kHeaderHeight);
    m_frMain->setGeometry(QRect(QPoint(12, 12), kMainBase));
    // For the resize cursors at the window's edges. Pressing on the frame moves the window
    // once the mouse is dragged (frameMouseEvent), so a double-click can still maximise it.
    m_frMain->setMouseTracking(true);
    Frame* f = m_frMain;

    struct TitleButton {
        const char* name;
        const char* glyph;
        const char* tip;
        QColor hover;
    };
    const TitleButton buttons[] = {{"cmdAbout", "!", "About", kTitleHoverColor},
                                   {"MyButton1", "?", "Help", kTitleHoverColor},
                                   {"cmdMinimize", "\u2015", "Minimize", kTitleHoverColor},
                                   {"cmdClose", "X", "Close", kCloseHoverColor}};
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
    }
    connect(f->findChild<QPushButton*>(QStringLiteral("cmdAbout")), &QPushButton::clicked, this, &MainWindow::cmdAbout_Click);
    connect(f->findChild<QPushButton*>(QStringLiteral("MyButton1")), &QPushButton::clicked, this, &MainWindow::MyButton1_Click);
    connect(f->findChild<QPushButton*>(QStringLiteral("cmdMinimize")), &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(f->findChild<QPushButton*>(QStringLiteral("cmdClose")), &QPushButton::clicked, this, &MainWindow::cmdClose_Click);

    auto* banner = new Frame(QStringLiteral("MyFrame1"), f);
    banner->setBanner(true);
    Frame::Colors bannerColors;
    bannerColors.headerTopLeft = QColor(255, 236, 200);
    bannerColors.border = QColor(192, 64, 0);
    bannerColors.captionInk = QColor(128, 64, 0);
    banner->setColors(bannerColors);

    stepNumber(f, "Label2", QStringLiteral("1"));
    stepHeading(f, "Label1");
    for (const char* name : {"cmdAddFile", "cmdAddFolder", "cmdAddVideoFile", "cmdAddCdTracks"})
        make<QPushButton>(f, name);
    make<QCheckBox>(f, "chkIncludeSubfolders");
    auto* hint = make<QLabel>(f, "Label9");
    hint->setWordWrap(true);
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    hint->setFont(small);

    m_grid = new filelist::FileGrid(f);
    m_grid->setObjectName(QStringLiteral("Grid"));
    makeStatusLineControls(f);

    make<QCheckBox>(f, "chkSelectAll");
    for (const char* name : {"cmdRemove", "cmdPlay", "cmdPause", "cmdStop", "cmdPlayPrev", "cmdPlayNext"})
        make<QPushButton>(f, name);
    line(f, "Line1");
    stepNumber(f, "Label3", QStringLiteral("2"));
    stepHeading(f, "Label4");
    line(f, "Line2");
    stepNumber(f, "Label7", QStringLiteral("3"));
    stepHeading(f, "Label6");
    make<QPushButton>(f, "cmdConvert");
    make<QPushButton>(f, "cmdConvertSelected");
    make<QCheckBox>(f, "chkShutdown");
    // The folder box joins the table once the formats panel has made it (buildPanels).

    // The WMA converter's rate list; never shown.
    m_cmbWMAEncodingBitrate = make<QComboBox>(this, "cmbWMAEncodingBitrate");
    m_cmbWMAEncodingBitrate->setGeometry(0, 0, 100, 22);
    m_cmbWMAEncodingBitrate->hide();

    m_comboLang = make<controls::NamedComboBox>(this, "ComboLang");
    m_comboLang->setIconSize(QSize(20, 14));
    m_comboLang->setFocusPolicy(Qt::StrongFocus);
    connect(m_comboLang, &QComboBox::activated, this, &MainWindow::ComboLang_Click);
    browseWithoutChoosing(m_comboLang);
    describe(this, kMainBase, kWindow);
}

void MainWindow::buildPanels()
{
    m_frFormats = new Frame(QStringLiteral("frFormats"), this);
    m_frFormats->setHeaderHeight(kHeaderHeight);
    m_frFormats->resize(twipsToPixels(kFormatsWidthTwips), twipsToPixels(kFormatsHeightTwips));
    m_panel = new settings::FormatPanel(m_frFormats, m_frMain);
    describe(m_frFormats, m_frFormats->size(), kFormatsFrame)->applyTabOrder();
    // The main frame's table names the folder box, which exists from here on.
    describe(m_frMain, kMainBase, kMainFrame)->applyTabOrder();
    // The language list first, then the main frame's controls.
    static_cast<PlacementLayout*>(layout())->applyTabOrder();
    m_grid->setBaseWidth(placeOf(kMainFrame, "Grid").base.width());
    m_panel->setRegister(m_register.get());
    connect(m_panel, &settings::FormatPanel::openRequested, this, &MainWindow::cmdChangeFormat_Click);
    connect(m_panel, &settings::FormatPanel::closeRequested, this, [this] { m_slide->closePanel(); });
    connect(m_panel, &settings::FormatPanel::wmaQualityChanged, this, [this](int quality) {
        if (m_loading)
            return;
        convert::WmaRateList rates;
        convert::GetWMABitRateFromQuality(44100, 2, quality, m_loading, &rates);
        m_cmbWMAEncodingBitrate->clear();
        for (int i = 0; i < rates.items.size(); ++i)
            m_cmbWMAEncodingBitrate->addItem(rates.items[i], QVariant::fromValue(rates.rates.value(i)));
        m_cmbWMAEncodingBitrate->setCurrentIndex(rates.selected);
    });

    m_frAbout = new Frame(QStringLiteral("frAbout"), this);
    m_frAbout->setHeaderHeight(kHeaderHeight);
    m_frAbout->resize(twipsToPixels(kAboutWidthTwips), twipsToPixels(kAboutHeightTwips));
    buildAboutPanel(m_frAbout, kHeaderHeight);
    connect(m_frAbout->findChild<QPushButton*>(QStringLiteral("cmdCloseHelp")), &QPushButton::clicked,
            this, &MainWindow::cmdCloseHelp_Click);
    connect(m_frAbout->findChild<LinkLabel*>(QStringLiteral("lblWebSite")), &LinkLabel::clicked,
            this, &MainWindow::lblWebSite_Click);

    m_slide = new PanelSlide(m_frMain, this);
}

// --- start-up ---------------------------------------------------------------------------------

bool MainWindow::Form_Load()
{
    // One lock per user session, as the single-instance marker; whether it is taken does not
    // matter (a second instance runs like the first). It lives only in this user's private
    // runtime folder, never under a name others could plant in a shared one.
    if (const QString lockDir = paths::privateRuntimeDir(); !lockDir.isEmpty()) {
        m_lock = std::make_unique<QLockFile>(lockDir + QStringLiteral("/Orvanesonwright"));
        m_lock->setStaleLockTime(0);
        m_lock->tryLock(0);
    }
    step(QStringLiteral("lock"));

    m_loading = true;
    step(QStringLiteral("bLoading=true"));
    InitMainForm();
    if (!InitAudioEngine())
        return false;
    LoadSettings();
    restoreWindowPlacement();
    wireListJournal();
    m_loading = false;
    step(QStringLiteral("bLoading=false"));
    watchOptions();
    step(QStringLiteral("CheckWMASupport"));
    if (!(m_seams.checkWmaSupport ? m_seams.checkWmaSupport() : true))
        m_panel->showWmaNotice();
    return true;
}

void MainWindow::InitMainForm()
{
    setUpLanguage();
    step(QStringLiteral("language"));
    SetCaptions(this);
    applyTooltips(this);
    applyAccessibleNames(this);
    step(QStringLiteral("SetCaptions"));
    ApplyColorTheme(this, Theme{});
    step(QStringLiteral("ApplyColorTheme"));
    layOutWindow();
    step(QStringLiteral("layout"));

    // The window's list of files; the grid shows it.
    m_grid->SetupGrid(*new filelist::FileList(this));
    setMinimumSize(minimumWindowSize());
    wireFileList();
    wirePlayer();
    wireConversion();
    wireStatus();
    wireWmaSupport();
    step(QStringLiteral("SetupGrid"));

    m_frAbout->findChild<QLabel*>(QStringLiteral("lblVer"))->setText(versionText());
    step(QStringLiteral("version"));
}

void MainWindow::layOutWindow()
{
    // The main frame fills the window (the window's table), which opens at its base size.
    resize(kMainBase);
    m_slide->park(m_frFormats);
    m_slide->park(m_frAbout);
    placeAll();
    // Again now that the theme has given the buttons their borders and padding.
    fitCaptions(this);
    m_comboLang->raise();
}

void MainWindow::placeAll()
{
    // Every described container at its current size and direction; hidden ones included, which
    // Qt would otherwise leave until they are shown.
    if (auto* layout = dynamic_cast<PlacementLayout*>(this->layout()))
        layout->placeNow();
    for (QWidget* w : findChildren<QWidget*>())
        if (auto* layout = dynamic_cast<PlacementLayout*>(w->layout()))
            layout->placeNow();
}

bool MainWindow::InitAudioEngine()
{
    step(QStringLiteral("BASS_Init"));
    const int code = m_seams.initEngine ? m_seams.initEngine(reinterpret_cast<void*>(winId())) : BASS_OK;
    if (code != BASS_OK) {
        const EngineInitFailure failure = engineInitFailure(code);
        showMessage(QMessageBox::Critical, failure.title, failure.text);
        if (failure.ends)
            return false;
        if (failure.goesOnWithoutSound) {
            const int silent = m_seams.initSilentEngine ? m_seams.initSilentEngine() : BASS_OK;
            if (silent != BASS_OK && silent != BASS_ERROR_ALREADY)
                return false;
            m_noSoundDevice = true;
            step(QStringLiteral("BASS_Init:no-sound"));
        }
    }
    for (const char* name : kDecodingPlugins) {
        if (m_seams.loadPlugin)
            m_seams.loadPlugin(name);
        step(QStringLiteral("BASS_PluginLoad:") + QString::fromLatin1(name));
    }
    // The WMA converter writes its tags under these names.
    [[maybe_unused]] const QStringList tagNames = wmaTagNamesList();
    step(QStringLiteral("WMATagNames"));
    return true;
}

void MainWindow::LoadSettings()
{
    settings::OutputOptions options = m_panel->snapshot();
    settings::LoadSettings(*m_register, options);
    m_panel->apply(options);
    m_frMain->findChild<QCheckBox*>(QStringLiteral("chkIncludeSubfolders"))
        ->setChecked(settings::LoadIncludeSubfolders(*m_register));
    step(QStringLiteral("LoadSettings"));
}

void MainWindow::SaveSettings()
{
    if (m_autosave)
        m_autosave->cancel();  // everything is written here
    saveWindowPlacement();
    saveOptions();
    step(QStringLiteral("SaveSettings"));
}

void MainWindow::saveOptions()
{
    settings::SaveSettings(*m_register, m_panel->snapshot());
    settings::SaveIncludeSubfolders(
        *m_register, m_frMain->findChild<QCheckBox*>(QStringLiteral("chkIncludeSubfolders"))->isChecked());
}

void MainWindow::watchOptions()
{
    // A changed option is written soon after the change, so a session that never closes (a
    // crash, a kill) keeps it; a burst of changes is written once.
    m_autosave = new SettingsAutosave([this] { saveOptions(); }, [this] { return !m_loading && !m_unloaded; }, this);
    m_autosave->watch(m_panel);
    m_autosave->watch(m_panel->folderBox());
    m_autosave->watch(m_frMain->findChild<QCheckBox*>(QStringLiteral("chkIncludeSubfolders")));
}

void MainWindow::setUpLanguage()
{
    const QString stored = settings::loadLanguageChoice(*m_register);
    lang::setLanguageFile(stored);
    m_languages = lang::scanLanguages();
    m_comboLang->clear();
    for (const lang::LanguageEntry& e : m_languages) {
        const QPixmap flag(e.flagPath);
        m_comboLang->addItem(flag.isNull() ? QIcon() : QIcon(flag), e.displayName);
    }
    const int current = lang::initialLanguageIndex(m_languages, stored);
    if (current >= 0) {
        m_comboLang->setCurrentIndex(current);
        const QString file = m_languages[current].languageFileName();
        if (file != lang::languageFile())
            lang::setLanguageFile(file);
    }
    applyLayoutDirection(lang::layoutDirectionFor(lang::languageFile()));
}

// --- shutdown ---------------------------------------------------------------------------------

void MainWindow::Form_QueryUnload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_slide->timer().stop();
    if (m_run) {
        m_run->stopAndWait();
        step(QStringLiteral("stopConversion"));
    }
    // No probe may still use the engine when it is freed below.
    if (m_adder)
        m_adder->stopAdding();
    if (m_journal)
        m_journal->closeNormally();
    if (m_player)
        m_player->stop();
    SaveSettings();
    if (m_seams.freeEngine)
        m_seams.freeEngine();
    step(QStringLiteral("BASS_Free"));
}

void MainWindow::endSession()
{
    m_sessionEnding = true;
    close();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Qt answers the Quit by closing every window; those closes must go through.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
        m_sessionEnding = true;
    if (event->type() == QEvent::KeyPress && pressFocusedButton(watched, static_cast<QKeyEvent*>(event)))
        return true;
    if (watched == m_frMain && frameMouseEvent(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool MainWindow::pressFocusedButton(QObject* watched, const QKeyEvent* key)
{
    // Enter presses the focused button, as Space does; Qt's buttons take Enter only in dialogs.
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (!button || button->window() != this || !button->isEnabled())
        return false;
    button->click();
    return true;
}

Qt::Edges MainWindow::resizeEdges(const QPoint& pos) const
{
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return {};
    const QRect r = m_frMain->rect();
    Qt::Edges edges;
    if (pos.x() < kResizeBorder)
        edges |= Qt::LeftEdge;
    if (pos.x() >= r.width() - kResizeBorder)
        edges |= Qt::RightEdge;
    if (pos.y() < kResizeBorder)
        edges |= Qt::TopEdge;
    if (pos.y() >= r.height() - kResizeBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

bool MainWindow::frameMouseEvent(QEvent* event)
{
    // The frameless window is resized from its edges and maximised by a double-click on the
    // main frame's header; dragging from anywhere else on the frame moves it.
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        const Qt::Edges edges = resizeEdges(pos);
        m_dragFrom.reset();
        if (!windowHandle())
            return false;
        if (edges && mouse->button() == Qt::LeftButton) {
            windowHandle()->startSystemResize(edges);
            return true;
        }
        m_dragFrom = pos;
        return false;
    }
    case QEvent::MouseButtonRelease:
        m_dragFrom.reset();
        return false;
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || mouse->position().y() >= kHeaderHeight)
            return false;
        toggleMaximized();
        return true;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_dragFrom && mouse->buttons() != Qt::NoButton) {
            if ((mouse->position().toPoint() - *m_dragFrom).manhattanLength() < QApplication::startDragDistance())
                return false;
            m_dragFrom.reset();
            if (QWindow* window = windowHandle())
                window->startSystemMove();
            return true;
        }
        const Qt::Edges edges = resizeEdges(mouse->position().toPoint());
        const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
        const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
        if (horizontal && vertical) {
            const bool falling = (edges & Qt::LeftEdge) ? bool(edges & Qt::TopEdge) : bool(edges & Qt::BottomEdge);
            m_frMain->setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
        } else if (horizontal || vertical) {
            m_frMain->setCursor(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        } else {
            m_frMain->unsetCursor();
        }
        return false;
    }
    default:
        return false;
    }
}

void MainWindow::toggleMaximized()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

QSize MainWindow::minimumWindowSize() const
{
    // The grid gives up height down to a few rows; a risen panel must still fit in the window.
    const QRect grid = placeOf(kMainFrame, "Grid").base;
    const int spare = std::max(0, grid.height() - m_grid->heightForRows(kMinimumGridRows));
    const int panelBottom =
        twipsToPixels(PanelSlide::kShownTop) + std::max(m_frFormats->height(), m_frAbout->height());
    return {kMainBase.width(), std::max(kMainBase.height() - spare, panelBottom)};
}

void MainWindow::restoreWindowPlacement()
{
    const settings::WindowPlacement stored = settings::LoadWindowPlacement(*m_register);
    QList<QRect> screens;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        screens << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            screens << screen->availableGeometry();
    if (const std::optional<QRect> r = restoredGeometry(stored.normal, screens, minimumSize()))
        setGeometry(*r);
    if (stored.maximised)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::saveWindowPlacement()
{
    // A window never shown (a test's, or a start that failed) has no place worth keeping.
    if (!m_shown)
        return;
    settings::WindowPlacement placement;
    placement.maximised = isMaximized();
    placement.normal = placement.maximised ? normalGeometry() : geometry();
    settings::SaveWindowPlacement(*m_register, placement);
}

void MainWindow::showEvent(QShowEvent* event)
{
    m_shown = true;
    QWidget::showEvent(event);
}

void MainWindow::buildShortcuts()
{
    // Each shortcut does what its control does, so it is refused whenever the control is
    // (disabled during a run, or covered by a panel).
    const auto add = [this](const char* control, std::function<void()> action) {
        auto* shortcut = new QShortcut(shortcutOf(control), this);
        shortcut->setObjectName(QStringLiteral("shortcut:") + QString::fromLatin1(control));
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
    };
    const auto press = [this](const char* name) {
        return [this, name] {
            if (auto* b = findChild<QAbstractButton*>(QString::fromLatin1(name)))
                b->click();
        };
    };
    add("cmdAddFile", press("cmdAddFile"));
    add("cmdAddFolder", press("cmdAddFolder"));
    add("cmdRemove", press("cmdRemove"));
    add("chkSelectAll", [this] {
        auto* selectAll = m_frMain->findChild<QCheckBox*>(QStringLiteral("chkSelectAll"));
        if (!selectAll->isEnabled())
            return;
        if (!selectAll->isChecked())
            selectAll->click();
        else
            m_grid->selectAll(Qt::Checked);
    });
    // Help and closing work whatever panel is up; closing keeps its rules.
    add("MyButton1", [this] { MyButton1_Click(); });
    add("cmdClose", [this] { cmdClose_Click(); });
    // Esc closes the panel that is up, as its own close button does.
    add("cmdHide", [this, press] {
        QWidget* panel = m_slide->moveFrame();
        if (!panel || panel->isHidden())
            return;
        press(panel == m_frFormats ? "cmdHide" : "cmdCloseHelp")();
    });
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Alt+F4, a task bar's close or any other request from the window manager would cut the
    // file being written, so it is refused during a run just as the X button is. Only the
    // session ending closes then, stopping the run first.
    if (!m_sessionEnding && !m_unloaded && isConverting()) {
        event->ignore();
        if (!m_refusalPending) {
            m_refusalPending = true;
            // The box waits until the close event has returned: a session ending while it is
            // up must still be able to close the window.
            QTimer::singleShot(0, this, [this] {
                showStopConversionFirst();
                m_refusalPending = false;
            });
        }
        return;
    }
    Form_QueryUnload();
    event->accept();
}

void MainWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
}

// --- title bar and panels ---------------------------------------------------------------------

bool MainWindow::isConverting() const
{
    return m_run && m_run->isConverting();
}

void MainWindow::showStopConversionFirst() const
{
    showMessage(QMessageBox::Warning, QString::fromLatin1(kAppTitle),
                SetCaptionfromINI(QStringLiteral("30004"), QStringLiteral("Please Stop Conversion first.")));
}

void MainWindow::cmdClose_Click()
{
    if (isConverting()) {
        showStopConversionFirst();
        return;
    }
    close();
}

void MainWindow::cmdAbout_Click()
{
    m_slide->openPanel(m_frAbout, m_frAbout->findChild<QPushButton*>(QStringLiteral("cmdCloseHelp")),
                       m_frMain->findChild<QPushButton*>(QStringLiteral("cmdAbout")));
}

void MainWindow::cmdCloseHelp_Click()
{
    m_slide->closePanel();
}

void MainWindow::cmdChangeFormat_Click()
{
    // Into the panel on the chosen format; back to "Change..." when it closes.
    QWidget* chosen = nullptr;
    for (auto* option : m_frFormats->findChildren<QRadioButton*>())
        if (option->objectName().startsWith(QLatin1String("optFileFormat(")) && option->isChecked())
            chosen = option;
    m_slide->openPanel(m_frFormats, chosen, m_frMain->findChild<QPushButton*>(QStringLiteral("cmdChangeFormat")));
}

void MainWindow::MyButton1_Click()
{
    if (m_seams.openUrl)
        m_seams.openUrl(QUrl::fromLocalFile(paths::dataDir() + QStringLiteral("/Help.html")));
}

void MainWindow::lblWebSite_Click()
{
    if (m_seams.openUrl)
        m_seams.openUrl(QUrl(QString::fromLatin1(kWebSiteUrl)));
}

void MainWindow::finishSlide()
{
    for (int guard = 0; m_slide->running() && guard < 1000; ++guard)
        m_slide->tick();
}

// --- language ---------------------------------------------------------------------------------

int MainWindow::languageIndex(const QString& displayName) const
{
    for (int i = 0; i < m_languages.size(); ++i)
        if (m_languages[i].displayName == displayName)
            return i;
    return -1;
}

void MainWindow::ComboLang_Click(int index)
{
    if (index < 0 || index >= m_languages.size())
        return;
    if (m_comboLang->currentIndex() != index)
        m_comboLang->setCurrentIndex(index);
    const QString file = m_languages[index].languageFileName();
    if (file != lang::languageFile()) {
        lang::setLanguageFile(file);
        // Captions, button texts and row statuses from one parse of the new file.
        const lang::CaptionPassScope pass;
        SetCaptions(this);
        applyTooltips(this);
        applyAccessibleNames(this);
        refreshConvertButtons();
        // The status column may need more room for the new language's texts.
        m_grid->setBaseWidth(placeOf(kMainFrame, "Grid").base.width());
        // The rows' statuses follow the new language too (a run picks rows by state), as do
        // the column headers, the format description and the line under the grid.
        if (filelist::FileList* list = m_grid->fileList())
            list->retranslateStatuses();
        m_grid->retranslateHeaders();
        m_panel->retranslateDescription();
        if (m_statusLine)
            m_statusLine->retranslate();
        // Kept for the next start as well.
        settings::storeLanguageChoice(*m_register, file);
    }
    applyLayoutDirection(lang::layoutDirectionFor(file));
}

void MainWindow::applyLayoutDirection(Qt::LayoutDirection direction)
{
    if (layoutDirection() == direction)
        return;
    setLayoutDirection(direction);
    placeAll();
}

// --- subsystems -------------------------------------------------------------------------------

namespace {

// The adding messages handed to a function instead of a box.
class ForwardedMessages : public filelist::MessageSink {
public:
    explicit ForwardedMessages(std::function<void(const QString&)> to) : m_to(std::move(to)) {}
    void showMessage(const QString& text, filelist::MessageIcon) override { m_to(text); }

private:
    std::function<void(const QString&)> m_to;
};

} // namespace

void MainWindow::wireFileList()
{
    auto* selectAll = m_frMain->findChild<QCheckBox*>(QStringLiteral("chkSelectAll"));
    m_addDialogs = std::make_unique<filelist::QtAddDialogs>(this);
    std::unique_ptr<filelist::MessageSink> boxes;
    if (m_seams.addingMessage)
        boxes = std::make_unique<ForwardedMessages>(m_seams.addingMessage);
    else
        boxes = std::make_unique<filelist::QtMessageSink>(this);
    // Every message of the add first puts the batch's progress dialog away.
    auto gate = std::make_unique<AddMessageGate>(std::move(boxes));
    AddMessageGate* gated = gate.get();
    m_addMessages = std::move(gate);
    m_adder = std::make_unique<filelist::FileAdder>(*m_grid->fileList(), *m_addMessages, m_addDialogs.get());
    m_adder->setRowAddedHook([selectAll] { selectAll->setChecked(false); });
    m_grid->setFileAdder(m_adder.get());
    // Batches are probed off this thread and listed in order, with a progress dialog.
    m_adder->setBackgroundAdding(
        [this, gated](filelist::AddJob& job) { gated->setProgress(showAddProgress(this, job)); });

    connect(m_frMain->findChild<QPushButton*>(QStringLiteral("cmdAddFile")), &QPushButton::clicked, this,
            [this] { m_adder->AddAudioFiles(); });
    connect(m_frMain->findChild<QPushButton*>(QStringLiteral("cmdAddFolder")), &QPushButton::clicked, this,
            [this] { m_adder->AddFolder(); });
    connect(m_frMain->findChild<QCheckBox*>(QStringLiteral("chkIncludeSubfolders")), &QCheckBox::toggled, this,
            [this](bool on) { m_adder->setIncludeSubfolders(on); });
    connect(m_frMain->findChild<QPushButton*>(QStringLiteral("cmdAddVideoFile")), &QPushButton::clicked, this,
            [this] { m_adder->AddVideoFiles(); });
    connect(m_frMain->findChild<QPushButton*>(QStringLiteral("cmdAddCdTracks")), &QPushButton::clicked, this, [this] {
        CdTracksDialog::Seams cd = CdTracksDialog::standardSeams();
        cd.showProblem = [this](const QString& text) {
            showMessage(QMessageBox::Warning, QString::fromLatin1(kAppTitle), text);
        };
        const QStringList tracks = chooseCdTracks(this, cd);
        if (!tracks.isEmpty())
            m_adder->AddCdTracks(tracks);
    });
    connect(selectAll, &QCheckBox::clicked, this,
            [this](bool checked) { m_grid->selectAll(checked ? Qt::Checked : Qt::Unchecked); });
    connect(m_grid, &filelist::FileGrid::selectAllCleared, selectAll, [selectAll] { selectAll->setChecked(false); });
    connect(m_frMain->findChild<QPushButton*>(QStringLiteral("cmdRemove")), &QPushButton::clicked, this,
            [this] { m_grid->removeSelected(); });
}

void MainWindow::wirePlayer()
{
    auto* pause = m_frMain->findChild<QPushButton*>(QStringLiteral("cmdPause"));
    auto* play = m_frMain->findChild<QPushButton*>(QStringLiteral("cmdPlay"));
    m_gridAccess = std::make_unique<playback::SelectionModelGrid>([this] { return m_grid->selectionModel(); });
    playback::Player::Hooks hooks;
    hooks.pauseCaption = [pause] { return controls::givenCaption(pause); };
    hooks.setPauseCaption = [pause](const QString& text) {
        pause->setText(text);
        PlacementLayout::fitCaptionOf(pause);
    };
    hooks.playEnabled = [play] { return play->isEnabled(); };
    hooks.noSoundDevice = [this] { return m_noSoundDevice; };
    hooks.showNotice = [this](const QString& text) {
        showMessage(QMessageBox::Information, QString::fromLatin1(kAppTitle), text);
    };
    hooks.showError = [this](const QString& text) {
        showMessage(QMessageBox::Critical, QString::fromLatin1(kAppTitle), text);
    };
    m_player = new playback::Player(*m_gridAccess, hooks, this);
    m_grid->setPreviewHooks([this] { return m_player->playingFile(); }, [this] { m_player->stop(); });

    connect(play, &QPushButton::clicked, m_player, &playback::Player::onPlayClicked);
    connect(pause, &QPushButton::clicked, m_player, &playback::Player::onPauseClicked);
    connect(m_frMain->findChild<QPushButton*>(QStringLiteral("cmdStop")), &QPushButton::clicked, m_player,
            &playback::Player::onStopClicked);
    connect(m_frMain->findChild<QPushButton*>(QStringLiteral("cmdPlayNext")), &QPushButton::clicked, m_player,
            &playback::Player::onPlayNextClicked);
    connect(m_frMain->findChild<QPushButton*>(QStringLiteral("cmdPlayPrev")), &QPushButton::clicked, m_player,
            &playback::Player::onPlayPrevClicked);
    connect(m_grid, &filelist::FileGrid::playRequested, m_player, &playback::Player::onGridDoubleClicked);
}

void MainWindow::wireConversion()
{
    m_run = new convert::ConversionRun(*m_grid->fileList(), [this] { return m_panel->snapshot(); }, this);
    m_run->setConverters(convert::ConverterTable::standard());
    m_run->setPowerOff(m_seams.powerOff);
    auto* shutdown = m_frMain->findChild<QCheckBox*>(QStringLiteral("chkShutdown"));
    m_run->setShutdownTicked([shutdown] { return shutdown->isChecked(); });
    m_run->setStopPreview([this] { m_player->stop(); });
    m_run->setMessageHandler([this](convert::MessageIcon icon, const QString& text) {
        showMessage(icon == convert::MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    QString::fromLatin1(kAppTitle), text);
    });
    connect(m_run, &convert::ConversionRun::enableControls, this, &MainWindow::enableControls);
    connect(m_run, &convert::ConversionRun::convertButtonsChanged, this, &MainWindow::refreshConvertButtons);
    connect(m_frMain->findChild<QPushButton*>(QStringLiteral("cmdConvert")), &QPushButton::clicked, this,
            [this] { m_run->convertClicked(convert::ConversionRun::Button::ConvertAll); });
    connect(m_frMain->findChild<QPushButton*>(QStringLiteral("cmdConvertSelected")), &QPushButton::clicked, this,
            [this] { m_run->convertClicked(convert::ConversionRun::Button::ConvertSelected); });
}

// The list journal: the list of the last session comes back at start (after a crash without
// asking), and the list is kept on disk from then on.
void MainWindow::wireListJournal()
{
    const QString path = m_seams.journalPath;
    if (path.isEmpty() || !m_run)
        return;
    filelist::FileList& list = *m_grid->fileList();
    filelist::ListRecovery::Hooks hooks;
    hooks.partPathOf = &convert::partPathOf;
    const QString section = QStringLiteral("FileList");
    const QString key = QStringLiteral("Restore");
    hooks.remembered = [this, section, key] {
        return m_register->REGGetSetting(settings::RegRoot::CurrentUser, section, key, QString());
    };
    hooks.remember = [this, section, key](const QString& answer) {
        m_register->REGSaveSetting(settings::RegRoot::CurrentUser, section, key, answer);
    };
    hooks.ask = [this] {
        using Answer = filelist::ListRecovery::Answer;
        const int answer = askRestoreList();
        return answer >= 0 && answer <= 3 ? static_cast<Answer>(answer) : Answer::DoNotRestore;
    };
    const filelist::ListRecovery::Outcome recovered = filelist::ListRecovery(std::move(hooks)).recover(path, list);
    if (recovered.found == filelist::JournalRead::Unreadable) {
        showMessage(QMessageBox::Warning, QString::fromLatin1(kAppTitle),
                    SetCaptionfromINI(QStringLiteral("40168"),
                                      QStringLiteral("The saved list of files could not be read. It has been kept as %1."))
                        .arg(recovered.setAsidePath.isEmpty() ? path : recovered.setAsidePath));
    } else if (recovered.found == filelist::JournalRead::Ok) {
        // What could not be removed now is tried again when the next run starts.
        m_run->setLeftoverParts(recovered.leftoverParts);
        if (recovered.restored) {
            for (auto it = recovered.outputs.cbegin(); it != recovered.outputs.cend(); ++it)
                m_run->setOutputPath(it.key(), it.value());
            // "Select/Unselect All" tells whether every restored row came back ticked.
            const auto& rows = list.rows();
            const bool allTicked = !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const auto& r) {
                return r.checkBox != 0;
            });
            m_frMain->findChild<QCheckBox*>(QStringLiteral("chkSelectAll"))->setChecked(allTicked);
        }
    }
    m_journal = new filelist::ListJournal(list, path, this);
    m_journal->setOutputLookup([this](const QString& input) { return m_run->outputPathOf(input); });
    m_journal->setActiveLookup([this](const QString& input) { return m_run->isRowActive(input); });
    m_journal->setStoppingLookup([this] { return m_run->isStopRequested(); });
    m_journal->watch();
    // A row's output is written at once, before its temporary file exists (other changes wait
    // for the next write): after a crash the output a row was given is always known, so a row
    // that finished is never redone and a temporary file is never left unknown.
    connect(m_run, &convert::ConversionRun::outputReserving, m_journal, [this] { m_journal->writeNow(); });
    // Written before the rows in flight hear of Stop: a partial output that then takes its name
    // comes back "Cancelled" after a crash, not "Complete".
    connect(m_run, &convert::ConversionRun::stopping, m_journal, [this] { m_journal->writeNow(); });
    m_journal->writeNow();
}

int MainWindow::askRestoreList()
{
    const QString text = SetCaptionfromINI(QStringLiteral("40163"),
                                           QStringLiteral("The list of files of your last session can be restored. Restore it?"));
    const QStringList buttons{SetCaptionfromINI(QStringLiteral("40164"), QStringLiteral("Restore")),
                              SetCaptionfromINI(QStringLiteral("40165"), QStringLiteral("Do Not Restore")),
                              SetCaptionfromINI(QStringLiteral("40166"), QStringLiteral("Always")),
                              SetCaptionfromINI(QStringLiteral("40167"), QStringLiteral("Never"))};
    int answer = 1;
    if (m_seams.askChoice) {
        answer = m_seams.askChoice(text, buttons);
    } else {
        QMessageBox box(QMessageBox::Question, QString::fromLatin1(kAppTitle), text, QMessageBox::NoButton, this);
        QList<QAbstractButton*> added;
        for (const QString& b : buttons)
            added << box.addButton(b, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
        // Esc (or closing the box) answers for this start only, as "Do Not Restore" does: nothing
        // is remembered, so the question comes again next time.
        box.setEscapeButton(added[1]);
        box.exec();
        answer = static_cast<int>(added.indexOf(box.clickedButton()));
    }
    return answer;
}

void MainWindow::wireWmaSupport()
{
    m_installer = new wmsupport::WmfInstaller(wmsupport::readWmfSettings(*m_register), {}, this);
    wmsupport::installWmaProbeHooks(*m_installer);
    connect(findChild<QPushButton*>(QStringLiteral("cmdDownloadWMF")), &QPushButton::clicked, m_installer,
            &wmsupport::WmfInstaller::InstallWMFRuntime);
    connect(findChild<QPushButton*>(QStringLiteral("cmdOpenWMSite")), &QPushButton::clicked, m_installer,
            &wmsupport::WmfInstaller::OpenWMSite);
}

void MainWindow::refreshConvertButtons()
{
    if (!m_run)
        return;
    const std::pair<const char*, convert::ConversionRun::Button> buttons[] = {
        {"cmdConvert", convert::ConversionRun::Button::ConvertAll},
        {"cmdConvertSelected", convert::ConversionRun::Button::ConvertSelected}};
    for (const auto& [name, which] : buttons) {
        auto* b = m_frMain->findChild<QPushButton*>(QString::fromLatin1(name));
        const auto state = m_run->buttonState(which);
        b->setText(state.caption);
        PlacementLayout::fitCaptionOf(b);
        b->setEnabled(state.enabled);
        setConvertTooltip(b, state.caption == lang::caption(lang::msg::Stop));
    }
}

void MainWindow::enableControls(bool enabled)
{
    const bool other = findChild<QWidget*>(QStringLiteral("optOtherFolder"))->property("checked").toBool();
    for (const char* name : kLockedDuringRun) {
        QWidget* w = findChild<QWidget*>(QString::fromLatin1(name));
        if (!w)
            continue;
        const bool otherFolderOnly = qstrcmp(name, "cmdBrowse") == 0 || qstrcmp(name, "chkKeepFolderStructure") == 0;
        w->setEnabled(enabled && (!otherFolderOnly || other));
    }
}

} // namespace sw::app

#include "app/MainWindow.h"

#include "app/AboutPanel.h"
#include "app/Captions.h"
#include "app/EngineStartup.h"
#include "app/Frame.h"
#include "app/PanelSlide.h"
#include "app/Theme.h"
#include "convert/ConversionRun.h"
#include "convert/WmaBitrate.h"
#include "filelist/EngineWrappers.h"
#include "filelist/FileAdder.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "filelist/QtAddDialogs.h"
#include "lang/Captions.h"
#include "lang/ProgramPaths.h"
#include "playback/GridAccess.h"
#include "playback/Player.h"
#include "settings/FormatPanel.h"
#include "settings/LanguageChoice.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"
#include "wmsupport/WmaProbeHooks.h"
#include "wmsupport/WmaSupportCheck.h"
#include "wmsupport/WmfInstaller.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QIcon>
#include <QLockFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>
#include <QWindow>

namespace sw::app {

namespace {

constexpr int kHeaderHeight = 24;
constexpr char kAppTitle[] = "Sonwright";

template <typename W>
W* place(QWidget* parent, const char* name, const QRect& g, const QString& text = {})
{
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(g);
    if constexpr (std::is_base_of_v<QAbstractButton, W> || std::is_base_of_v<QLabel, W>)
        w->setText(text);
    return w;
}

QLabel* stepNumber(QWidget* parent, const char* name, int y, const QString& number)
{
    auto* l = place<QLabel>(parent, name, {10, y, 24, 34}, number);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 2.0);
    l->setFont(f);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QLabel* stepHeading(QWidget* parent, const char* name, int y, const QString& text)
{
    auto* l = place<QLabel>(parent, name, {36, y, 420, 22}, text);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

void line(QWidget* parent, const char* name, int y)
{
    auto* l = place<QFrame>(parent, name, {10, y, 708, 2});
    l->setFrameShape(QFrame::HLine);
    l->setFrameShadow(QFrame::Plain);
}

// Absolute layouts do not mirror by themselves: flip each child's x inside its container.
void mirrorChildren(QWidget* container)
{
    for (QObject* o : container->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow())
            continue;
        w->move(container->width() - w->x() - w->width(), w->y());
        const QByteArray cls = w->metaObject()->className();
        if (cls == "QWidget" || cls == "QFrame" || cls == "sw::app::Frame" || cls == "sw::settings::FormatPanel")
            mirrorChildren(w);
    }
}

} // namespace

// --- seams ------------------------------------------------------------------------------------

WindowSeams WindowSeams::standard()
{
    WindowSeams s;
    s.initEngine = [](void* window) {
        return BASS_Init(1, 44100, 0, window, nullptr) ? BASS_OK : BASS_ErrorGetCode();
    };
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
    m_frMain->setCaption(QString::fromLatin1(kAppTitle));
    m_frMain->setGeometry(12, 12, twipsToPixels(kMainWidthTwips), twipsToPixels(kMainHeightTwips));
    connect(m_frMain, &Frame::pressed, this, [this] {
        if (QWindow* w = windowHandle())
            w->startSystemMove();
    });
    Frame* f = m_frMain;
    const int w = f->width();

    struct TitleButton {
        const char* name;
        const char* caption;
        const char* tip;
        QColor hover;
    };
    const TitleButton buttons[] = {{"cmdAbout", "!", "About", kTitleHoverColor},
                                   {"MyButton1", "?", "Help", kTitleHoverColor},
                                   {"cmdMinimize", "\u2015", "Minimize", kTitleHoverColor},
                                   {"cmdClose", "X", "Close", kCloseHoverColor}};
    const int size = twipsToPixels(315);
    for (int i = 0; i < 4; ++i) {
        auto* b = place<QPushButton>(f, buttons[i].name, {w - 6 - (4 - i) * (size + 2), 2, size, size},
                                     QString::fromUtf8(buttons[i].caption));
        b->setToolTip(QString::fromLatin1(buttons[i].tip));
        b->setProperty("swHoverColor", buttons[i].hover);
        b->setFocusPolicy(Qt::NoFocus);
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
    banner->setGeometry(10, 30, w - 20, 24);
    Frame::Colors bannerColors;
    bannerColors.headerTopLeft = QColor(255, 236, 200);
    bannerColors.border = QColor(192, 64, 0);
    bannerColors.captionInk = QColor(128, 64, 0);
    banner->setColors(bannerColors);

    // Step 1: adding files, the grid, the select/remove commands and the preview buttons.
    stepNumber(f, "Label2", 58, QStringLiteral("1"));
    stepHeading(f, "Label1", 60, QStringLiteral("- Add Audio or Video Files/Folders"));
    place<QPushButton>(f, "cmdAddFile", {36, 86, 130, 26}, QStringLiteral("Add Audio File..."));
    place<QPushButton>(f, "cmdAddFolder", {172, 86, 130, 26}, QStringLiteral("Add Folder..."));
    place<QPushButton>(f, "cmdAddVideoFile", {308, 86, 130, 26}, QStringLiteral("Add Video File..."));
    auto* hint = place<QLabel>(f, "Label9", {448, 82, 270, 34},
                               QStringLiteral("For Quick Adding:You can drag and drop audio or video files into the below list"));
    hint->setWordWrap(true);
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    hint->setFont(small);

    m_grid = new filelist::FileGrid(f);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->setGeometry(10, 118, w - 20, 196);

    place<QCheckBox>(f, "chkSelectAll", {12, 322, 170, 22}, QStringLiteral("Select/Unselect All"));
    place<QPushButton>(f, "cmdRemove", {184, 320, 112, 26}, QStringLiteral("Remove Selected"));
    place<QPushButton>(f, "cmdPlay", {308, 320, 76, 26}, QStringLiteral("Play"));
    place<QPushButton>(f, "cmdPause", {388, 320, 76, 26}, QStringLiteral("Pause"));
    place<QPushButton>(f, "cmdStop", {468, 320, 70, 26}, QStringLiteral("Stop"));
    place<QPushButton>(f, "cmdPlayPrev", {542, 320, 92, 26}, QStringLiteral("Play Previous"));
    place<QPushButton>(f, "cmdPlayNext", {638, 320, 80, 26}, QStringLiteral("Play Next"));
    line(f, "Line1", 354);

    // Step 2: output folder and format (the folder box belongs to the formats panel).
    stepNumber(f, "Label3", 360, QStringLiteral("2"));
    stepHeading(f, "Label4", 362, QStringLiteral("- Select Output Folder and Format"));
    line(f, "Line2", 482);

    // Step 3: converting.
    stepNumber(f, "Label7", 488, QStringLiteral("3"));
    stepHeading(f, "Label6", 490, QStringLiteral("- Click Convert to start conversion"));
    place<QPushButton>(f, "cmdConvert", {36, 520, 150, 34}, QStringLiteral("Convert All"));
    place<QPushButton>(f, "cmdConvertSelected", {194, 520, 150, 34}, QStringLiteral("Convert Selected"));
    place<QCheckBox>(f, "chkShutdown", {360, 526, 340, 22}, QStringLiteral("Shutdown after conversion complete"));

    // The WMA converter's rate list; never shown.
    m_cmbWMAEncodingBitrate = place<QComboBox>(this, "cmbWMAEncodingBitrate", {0, 0, 100, 22});
    m_cmbWMAEncodingBitrate->hide();

    // The language list sits on the title bar but belongs to the window, so it stays usable
    // while a panel covers (and disables) the main frame.
    m_comboLang = place<QComboBox>(this, "ComboLang", {0, 0, 150, 22});
    m_comboLang->setIconSize(QSize(20, 14));
    m_comboLang->setFocusPolicy(Qt::NoFocus);
    connect(m_comboLang, &QComboBox::activated, this, &MainWindow::ComboLang_Click);
}

void MainWindow::buildPanels()
{
    m_frFormats = new Frame(QStringLiteral("frFormats"), this);
    m_frFormats->setHeaderHeight(kHeaderHeight);
    m_frFormats->setCaption(QStringLiteral("Output Audio Formats"));
    m_frFormats->resize(twipsToPixels(kFormatsWidthTwips), twipsToPixels(kFormatsHeightTwips));
    m_panel = new settings::FormatPanel(m_frFormats, m_frMain);
    m_panel->move(0, kHeaderHeight);
    m_panel->folderBox()->move(24, 386);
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
    m_frAbout->setCaption(QStringLiteral("About"));
    m_frAbout->resize(twipsToPixels(kAboutWidthTwips), twipsToPixels(kAboutHeightTwips));
    buildAboutPanel(m_frAbout, kHeaderHeight);
    connect(m_frAbout->findChild<QPushButton*>(QStringLiteral("cmdCloseHelp")), &QPushButton::clicked,
            this, &MainWindow::cmdCloseHelp_Click);
    connect(m_frAbout->findChild<LinkLabel*>(QStringLiteral("lblWebSite")), &LinkLabel::clicked,
            this, &MainWindow::lblWebSite_Click);

    m_slide = new PanelSlide(m_frMain, kMainHeightTwips, this);
}

// --- start-up ---------------------------------------------------------------------------------

bool MainWindow::Form_Load()
{
    // One lock per user session, as the single-instance marker; whether it is taken does not
    // matter (a second instance runs like the first).
    QString lockDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (lockDir.isEmpty())
        lockDir = QDir::tempPath();
    m_lock = std::make_unique<QLockFile>(lockDir + QStringLiteral("/Orvanesonwright"));
    m_lock->setStaleLockTime(0);
    m_lock->tryLock(0);
    step(QStringLiteral("lock"));

    m_loading = true;
    step(QStringLiteral("bLoading=true"));
    InitMainForm();
    if (!InitAudioEngine())
        return false;
    LoadSettings();
    m_loading = false;
    step(QStringLiteral("bLoading=false"));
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
    step(QStringLiteral("SetCaptions"));
    ApplyColorTheme(this, Theme{});
    step(QStringLiteral("ApplyColorTheme"));
    layOutWindow();
    step(QStringLiteral("layout"));

    m_grid->SetupGrid();
    wireFileList();
    wirePlayer();
    wireConversion();
    wireWmaSupport();
    step(QStringLiteral("SetupGrid"));

    m_frAbout->findChild<QLabel*>(QStringLiteral("lblVer"))->setText(versionText());
    step(QStringLiteral("version"));
}

void MainWindow::layOutWindow()
{
    m_frMain->move(0, 0);
    setFixedSize(m_frMain->size());
    m_slide->park(m_frFormats, kMainWidthTwips, kFormatsWidthTwips, kFormatsHeightTwips);
    m_slide->park(m_frAbout, kMainWidthTwips, kAboutWidthTwips, kAboutHeightTwips);
    // The language list sits left of the four title-bar buttons.
    placeLanguageList();
    m_comboLang->raise();
}

void MainWindow::placeLanguageList()
{
    // Placed from the window's width each time rather than flipped from where it was, so a
    // direction set before the window had its final size cannot leave it astray.
    const int size = twipsToPixels(315);
    int x = width() - 6 - 4 * (size + 2) - m_comboLang->width() - 8;
    if (layoutDirection() == Qt::RightToLeft)
        x = width() - x - m_comboLang->width();
    m_comboLang->move(x, 1);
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
    step(QStringLiteral("LoadSettings"));
}

void MainWindow::SaveSettings()
{
    settings::SaveSettings(*m_register, m_panel->snapshot());
    step(QStringLiteral("SaveSettings"));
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
    return QWidget::eventFilter(watched, event);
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
    m_slide->openPanel(m_frAbout);
}

void MainWindow::cmdCloseHelp_Click()
{
    m_slide->closePanel();
}

void MainWindow::cmdChangeFormat_Click()
{
    m_slide->openPanel(m_frFormats);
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
        SetCaptions(this);
        refreshConvertButtons();
        // The rows' statuses follow the new language too (a run picks rows by state).
        if (filelist::FileList* list = m_grid->fileList())
            list->retranslateStatuses();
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
    mirrorChildren(m_frMain);
    mirrorChildren(m_frFormats);
    mirrorChildren(m_frAbout);
    placeLanguageList();
}

// --- subsystems -------------------------------------------------------------------------------

void MainWindow::wireFileList()
{
    auto* selectAll = m_frMain->findChild<QCheckBox*>(QStringLiteral("chkSelectAll"));
    m_addDialogs = std::make_unique<filelist::QtAddDialogs>(this);
    m_addMessages = std::make_unique<filelist::QtMessageSink>(this);
    m_adder = std::make_unique<filelist::FileAdder>(*m_grid->fileList(), *m_addMessages, m_addDialogs.get());
    m_adder->setRowAddedHook([selectAll] { selectAll->setChecked(false); });
    m_grid->setFileAdder(m_adder.get());

    connect(m_frMain->findChild<QPushButton*>(QStringLiteral("cmdAddFile")), &QPushButton::clicked, this,
            [this] { m_adder->AddAudioFiles(); });
    connect(m_frMain->findChild<QPushButton*>(QStringLiteral("cmdAddFolder")), &QPushButton::clicked, this,
            [this] { m_adder->AddFolder(); });
    connect(m_frMain->findChild<QPushButton*>(QStringLiteral("cmdAddVideoFile")), &QPushButton::clicked, this,
            [this] { m_adder->AddVideoFiles(); });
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
    hooks.pauseCaption = [pause] { return pause->text(); };
    hooks.setPauseCaption = [pause](const QString& text) { pause->setText(text); };
    hooks.playEnabled = [play] { return play->isEnabled(); };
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
        b->setEnabled(state.enabled);
    }
}

void MainWindow::enableControls(bool enabled)
{
    const bool other = findChild<QWidget*>(QStringLiteral("optOtherFolder"))->property("checked").toBool();
    for (const QString& name : convert::ConversionRun::controlNames()) {
        QWidget* w = findChild<QWidget*>(name);
        if (!w)
            continue;
        w->setEnabled(enabled && (name != QLatin1String("cmdBrowse") || other));
    }
}

} // namespace sw::app

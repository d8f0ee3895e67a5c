#include "app/MainWindow.h"

#include "app/AccessibleNames.h"
#include "app/AddProgress.h"
#include "app/CdTracksDialog.h"
#include "app/CaptionPass.h"
#include "app/EngineStartup.h"
#include "app/Frame.h"
#include "app/FramelessFrame.h"
#include "app/LanguageSwitch.h"
#include "app/NamePreview.h"
#include "app/PanelSlide.h"
#include "app/ExistingOutputsQuestion.h"
#include "app/RestoreQuestion.h"
#include "mirror/Prune.h"
#include "app/SettingsAutosave.h"
#include "app/StatusLine.h"
#include "app/Theme.h"
#include "app/Tooltips.h"
#include "app/WindowGeometry.h"
#include "controls/CaptionFit.h"
#include "controls/PlacementLayout.h"
#include "convert/ConversionRun.h"
#include "convert/OutputNaming.h"
#include "engine/EngineWrappers.h"
#include "filelist/FileAdder.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "filelist/ListJournal.h"
#include "filelist/ListRecovery.h"
#include "filelist/QtAddDialogs.h"
#include "common/ProgramPaths.h"
#include "lang/MessageTable.h"
#include "naming/NamePattern.h"
#include "playback/GridAccess.h"
#include "playback/Player.h"
#include "optionspanel/FormatPanel.h"
#include "optionspanel/LibraryBox.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"
#include "wmsupport/WmaProbeHooks.h"
#include "wmsupport/WmfInstaller.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QShortcut>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

namespace sw::app {

namespace {

using controls::PlacementLayout;

constexpr char kAppTitle[] = "Sonwright";

// The grid shows at least this many rows at the window's minimum size.
constexpr int kMinimumGridRows = 3;
// "The output names cannot be built from this pattern:"
constexpr int kBadNamePatternText = 40668;

} // namespace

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
    m_ui = buildMainFrame(this);
    m_frameless = std::make_unique<FramelessFrame>(this, m_ui.frame, kHeaderHeight);
    connect(m_ui.about, &QPushButton::clicked, this, &MainWindow::cmdAbout_Click);
    connect(m_ui.help, &QPushButton::clicked, this, &MainWindow::showHelp);
    connect(m_ui.minimize, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(m_ui.close, &QPushButton::clicked, this, &MainWindow::cmdClose_Click);
    buildPanels();
    LanguageSwitch::Hooks languageHooks;
    languageHooks.retranslate = [this] { retranslate(); };
    languageHooks.relayout = [this] { placeAll(); };
    m_language = new LanguageSwitch(this, m_ui.languageList, *m_register, std::move(languageHooks));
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

void MainWindow::buildPanels()
{
    m_frFormats = new Frame(QStringLiteral("frFormats"), this);
    m_frFormats->setHeaderHeight(kHeaderHeight);
    m_frFormats->resize(twipsToPixels(kFormatsWidthTwips), twipsToPixels(kFormatsHeightTwips));
    m_panel = new optionspanel::FormatPanel(m_frFormats, m_ui.frame);
    describeFrames(this, m_ui.frame, m_frFormats);
    m_ui.grid->setBaseWidth(gridBase().width());
    m_panel->setRegister(m_register.get());
    connect(m_panel, &optionspanel::FormatPanel::openRequested, this, &MainWindow::cmdChangeFormat_Click);
    connect(m_panel, &optionspanel::FormatPanel::closeRequested, this, [this] { m_slide->closePanel(); });
    // Locked in this order during a run: the format panel's controls are found by their names.
    const auto panelControl = [this](const char* name) { return findChild<QWidget*>(QString::fromLatin1(name)); };
    m_otherFolder = panelControl("optOtherFolder");
    m_lockedDuringRun = {{panelControl("cmdChangeFormat"), false}, {m_ui.remove, false}, {m_ui.play, false},
                         {m_ui.pause, false}, {m_ui.stop, false}, {m_ui.playPrev, false}, {m_ui.playNext, false},
                         {panelControl("cmdBrowse"), true}, {panelControl("optSameFolder"), false},
                         {m_otherFolder, false}, {m_ui.selectAll, false}, {m_ui.addFile, false},
                         {m_ui.addFolder, false}, {m_ui.addVideoFile, false}, {m_ui.addCdTracks, false},
                         {panelControl("chkKeepFolderStructure"), true}};

    m_frAbout = new Frame(QStringLiteral("frAbout"), this);
    m_frAbout->setHeaderHeight(kHeaderHeight);
    m_frAbout->resize(twipsToPixels(kAboutWidthTwips), twipsToPixels(kAboutHeightTwips));
    m_about = buildAboutPanel(m_frAbout, kHeaderHeight);
    connect(m_about.close, &QPushButton::clicked, this, &MainWindow::cmdCloseHelp_Click);
    connect(m_about.webSite, &LinkLabel::clicked, this, &MainWindow::lblWebSite_Click);

    m_slide = new PanelSlide(m_ui.frame, this);
}

// --- start-up ---------------------------------------------------------------------------------

bool MainWindow::Form_Load()
{
    m_loading = true;
    step(QStringLiteral("bLoading=true"));
    InitMainForm();
    if (!InitAudioEngine())
        return false;
    LoadSettings();
    restoreWindowPlacement(*this, *m_register);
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
    m_language->setUp();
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
    m_ui.grid->SetupGrid(*new filelist::FileList(this));
    setMinimumSize(minimumWindowSize());
    wireFileList();
    wirePlayer();
    wireConversion();
    wireStatus();
    wireWmaSupport();
    step(QStringLiteral("SetupGrid"));

    m_about.version->setText(versionText());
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
    m_ui.languageList->raise();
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
    for (const char* name : engine::kDecodingPlugins) {
        if (m_seams.loadPlugin)
            m_seams.loadPlugin(name);
        step(QStringLiteral("BASS_PluginLoad:") + QString::fromLatin1(name));
    }
    return true;
}

void MainWindow::LoadSettings()
{
    settings::OutputOptions options = m_panel->snapshot();
    settings::LoadSettings(*m_register, options);
    m_panel->apply(options);
    m_ui.includeSubfolders->setChecked(settings::LoadIncludeSubfolders(*m_register));
    step(QStringLiteral("LoadSettings"));
}

void MainWindow::SaveSettings()
{
    if (m_autosave)
        m_autosave->cancel();  // everything is written here
    // A window never shown (a test's, or a start that failed) has no place worth keeping.
    if (m_shown)
        saveWindowPlacement(*this, *m_register);
    saveOptions();
    step(QStringLiteral("SaveSettings"));
}

void MainWindow::saveOptions()
{
    settings::SaveSettings(*m_register, m_panel->snapshot());
    settings::SaveIncludeSubfolders(*m_register, m_ui.includeSubfolders->isChecked());
}

void MainWindow::watchOptions()
{
    // A changed option is written soon after the change, so a session that never closes (a
    // crash, a kill) keeps it; a burst of changes is written once.
    m_autosave = new SettingsAutosave([this] { saveOptions(); }, [this] { return !m_loading && !m_unloaded; }, this);
    m_autosave->watch(m_panel);
    m_autosave->watch(m_panel->folderBox());
    m_autosave->watch(m_panel->sourcesBox());
    m_autosave->watch(m_panel->namesBox());
    m_autosave->watch(m_panel->libraryBox());
    // The names preview follows the same controls, and the list.
    m_namePreview = new NamePreview(m_panel, m_ui.grid, this);
    auto* previewWatch = new SettingsAutosave([this] { m_namePreview->schedule(); }, [] { return true; }, this);
    previewWatch->watch(m_panel);
    previewWatch->watch(m_panel->folderBox());
    previewWatch->watch(m_panel->namesBox());
    m_autosave->watch(m_ui.includeSubfolders);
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
    // The frameless window is moved, resized and maximised through its main frame.
    if (watched == m_ui.frame && m_frameless && m_frameless->handle(event))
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

void MainWindow::toggleMaximized()
{
    m_frameless->toggleMaximized();
}

QSize MainWindow::minimumWindowSize() const
{
    // The grid gives up height down to a few rows; a risen panel must still fit in the window.
    const int spare = std::max(0, gridBase().height() - m_ui.grid->heightForRows(kMinimumGridRows));
    const int panelBottom =
        twipsToPixels(PanelSlide::kShownTop) + std::max(m_frFormats->height(), m_frAbout->height());
    return {kMainBase.width(), std::max(kMainBase.height() - spare, panelBottom)};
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
    add("cmdAddFile", [this] { m_ui.addFile->click(); });
    add("cmdAddFolder", [this] { m_ui.addFolder->click(); });
    add("cmdRemove", [this] { m_ui.remove->click(); });
    add("chkSelectAll", [this] {
        if (!m_ui.selectAll->isEnabled())
            return;
        if (!m_ui.selectAll->isChecked())
            m_ui.selectAll->click();
        else
            m_ui.grid->selectAll(Qt::Checked);
    });
    // Help and closing work whatever panel is up; closing keeps its rules.
    add("MyButton1", [this] { showHelp(); });
    add("cmdClose", [this] { cmdClose_Click(); });
    // Esc closes the panel that is up, as its own close button does (the formats panel's is
    // cmdHide, made by the panel).
    add("cmdHide", [this] {
        QWidget* panel = m_slide->moveFrame();
        if (!panel || panel->isHidden())
            return;
        if (panel != m_frFormats)
            m_about.close->click();
        else if (auto* hide = findChild<QAbstractButton*>(QStringLiteral("cmdHide")))
            hide->click();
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

// --- title bar and panels ---------------------------------------------------------------------

bool MainWindow::isConverting() const
{
    return m_run && m_run->isConverting();
}

void MainWindow::showStopConversionFirst() const
{
    showMessage(QMessageBox::Warning, QString::fromLatin1(kAppTitle),
                lang::caption(lang::msg::StopConversionFirst));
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
    m_slide->openPanel(m_frAbout, m_about.close, m_ui.about);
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
    m_slide->openPanel(m_frFormats, chosen, m_ui.frame->findChild<QPushButton*>(QStringLiteral("cmdChangeFormat")));
}

void MainWindow::showHelp()
{
    if (m_seams.openUrl)
        m_seams.openUrl(QUrl::fromLocalFile(common::dataDir() + QStringLiteral("/Help.html")));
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
    return m_language->indexOf(displayName);
}

void MainWindow::ComboLang_Click(int index)
{
    m_language->choose(index);
}

void MainWindow::retranslate()
{
    refreshConvertButtons();
    // The status column may need more room for the new language's texts.
    m_ui.grid->setBaseWidth(gridBase().width());
    // The rows' statuses follow the new language too (a run picks rows by state), as do
    // the column headers, the format description and the line under the grid.
    if (filelist::FileList* list = m_ui.grid->fileList())
        list->retranslateStatuses();
    m_ui.grid->retranslateHeaders();
    m_panel->retranslateDescription();
    m_panel->retranslateNames();
    m_panel->retranslateLists();
    if (m_namePreview)
        m_namePreview->refresh();
    if (m_statusLine)
        m_statusLine->retranslate();
}

// --- subsystems -------------------------------------------------------------------------------

void MainWindow::wireFileList()
{
    auto* selectAll = m_ui.selectAll;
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
    m_adder = std::make_unique<filelist::FileAdder>(*m_ui.grid->fileList(), *m_addMessages, m_addDialogs.get());
    m_adder->setRowAddedHook([selectAll] { selectAll->setChecked(false); });
    m_ui.grid->setFileAdder(m_adder.get());
    // Batches are probed off this thread and listed in order, with a progress dialog.
    m_adder->setBackgroundAdding(
        [this, gated](filelist::AddJob& job) { gated->setProgress(showAddProgress(this, job)); });

    connect(m_ui.addFile, &QPushButton::clicked, this, [this] { m_adder->AddAudioFiles(); });
    connect(m_ui.addFolder, &QPushButton::clicked, this, [this] { m_adder->AddFolder(); });
    connect(m_ui.includeSubfolders, &QCheckBox::toggled, this, [this](bool on) { m_adder->setIncludeSubfolders(on); });
    connect(m_ui.addVideoFile, &QPushButton::clicked, this, [this] { m_adder->AddVideoFiles(); });
    connect(m_ui.addCdTracks, &QPushButton::clicked, this, [this] {
        CdTracksDialog::Seams cd = CdTracksDialog::standardSeams();
        cd.showProblem = [this](const QString& text) {
            showMessage(QMessageBox::Warning, QString::fromLatin1(kAppTitle), text);
        };
        const QStringList tracks = chooseCdTracks(this, cd);
        if (!tracks.isEmpty())
            m_adder->AddCdTracks(tracks);
    });
    connect(selectAll, &QCheckBox::clicked, this,
            [this](bool checked) { m_ui.grid->selectAll(checked ? Qt::Checked : Qt::Unchecked); });
    connect(m_ui.grid, &filelist::FileGrid::selectAllCleared, selectAll, [selectAll] { selectAll->setChecked(false); });
    connect(m_ui.remove, &QPushButton::clicked, this, [this] { m_ui.grid->removeSelected(); });
}

void MainWindow::wirePlayer()
{
    auto* pause = m_ui.pause;
    auto* play = m_ui.play;
    m_gridAccess = std::make_unique<playback::SelectionModelGrid>([this] { return m_ui.grid->selectionModel(); });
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
    m_ui.grid->setPreviewHooks([this] { return m_player->playingFile(); }, [this] { m_player->stop(); });

    connect(play, &QPushButton::clicked, m_player, &playback::Player::onPlayClicked);
    connect(pause, &QPushButton::clicked, m_player, &playback::Player::onPauseClicked);
    connect(m_ui.stop, &QPushButton::clicked, m_player, &playback::Player::onStopClicked);
    connect(m_ui.playNext, &QPushButton::clicked, m_player, &playback::Player::onPlayNextClicked);
    connect(m_ui.playPrev, &QPushButton::clicked, m_player, &playback::Player::onPlayPrevClicked);
    connect(m_ui.grid, &filelist::FileGrid::playRequested, m_player, &playback::Player::onGridDoubleClicked);
}

void MainWindow::wireConversion()
{
    m_run = new convert::ConversionRun(
        *m_ui.grid->fileList(),
        [this] {
            // "Ask" was answered when the run started.
            settings::OutputOptions options = m_panel->snapshot();
            if (options.existingOutputs == settings::ExistingOutputs::Ask && m_askedExisting)
                options.existingOutputs = *m_askedExisting;
            return options;
        },
        this);
    m_run->setConverters(convert::ConverterTable::standard());
    m_run->setPowerOff(m_seams.powerOff);
    if (!m_seams.trash)
        m_userTrash = std::make_unique<mirror::UserTrash>();
    m_run->setTrash(m_seams.trash ? m_seams.trash : m_userTrash.get());
    m_run->setSourceTrash(m_seams.trash ? m_seams.trash : m_userTrash.get());
    m_run->setShutdownTicked([shutdown = m_ui.shutdown] { return shutdown->isChecked(); });
    m_run->setStopPreview([this] { m_player->stop(); });
    m_run->setMessageHandler([this](convert::MessageIcon icon, const QString& text) {
        showMessage(icon == convert::MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    QString::fromLatin1(kAppTitle), text);
    });
    connect(m_run, &convert::ConversionRun::enableControls, this, &MainWindow::enableControls);
    connect(m_run, &convert::ConversionRun::convertButtonsChanged, this, &MainWindow::refreshConvertButtons);
    connect(m_ui.convert, &QPushButton::clicked, this, [this] {
        if (!refuseBadNamePattern() && answerExistingOutputs(false))
            m_run->convertClicked(convert::ConversionRun::Button::ConvertAll);
    });
    connect(m_ui.convertSelected, &QPushButton::clicked, this, [this] {
        if (!refuseBadNamePattern() && answerExistingOutputs(true))
            m_run->convertClicked(convert::ConversionRun::Button::ConvertSelected);
    });
}

bool MainWindow::answerExistingOutputs(bool selectedOnly)
{
    // During a run the buttons stop it: nothing to ask.
    if (isConverting())
        return true;
    m_askedExisting.reset();
    const settings::OutputOptions options = m_panel->snapshot();
    if (options.existingOutputs != settings::ExistingOutputs::Ask)
        return true;
    const QStringList existing = existingOutputsOf(*m_ui.grid->fileList(), selectedOnly, options);
    if (existing.isEmpty())
        return true;
    using Answer = ExistingOutputsQuestion::Answer;
    switch (ExistingOutputsQuestion(m_seams.askChoice, this).ask(existing)) {
    case Answer::Skip:
        m_askedExisting = settings::ExistingOutputs::Skip;
        return true;
    case Answer::Overwrite:
        m_askedExisting = settings::ExistingOutputs::Overwrite;
        return true;
    case Answer::Rename:
        m_askedExisting = settings::ExistingOutputs::Rename;
        return true;
    case Answer::Update:
        m_askedExisting = settings::ExistingOutputs::Update;
        return true;
    case Answer::Cancel:
        break;
    }
    return false;
}

bool MainWindow::refuseBadNamePattern()
{
    // Only a start is refused (during a run the buttons stop it); the names box opens on the
    // problem, which the box names with its position.
    if (isConverting())
        return false;
    const settings::OutputOptions options = m_panel->snapshot();
    if (!options.chkNameFromTags)
        return false;
    const naming::PatternCheck check = naming::checkPattern(options.txtNamePattern);
    if (check.ok())
        return false;
    m_panel->showNamesBox(true);
    showMessage(QMessageBox::Warning, QString::fromLatin1(kAppTitle),
                lang::caption(kBadNamePatternText) + QStringLiteral("\n\n") + check.message());
    return true;
}

// The list journal: the list of the last session comes back at start (after a crash without
// asking), and the list is kept on disk from then on.
void MainWindow::wireListJournal()
{
    const QString path = m_seams.journalPath;
    if (path.isEmpty() || !m_run)
        return;
    filelist::FileList& list = *m_ui.grid->fileList();
    filelist::ListRecovery::Hooks hooks = RestoreQuestion(*m_register, m_seams.askChoice, this).hooks();
    hooks.partPathOf = &convert::partPathOf;
    hooks.trash = [trash = m_seams.trash ? m_seams.trash : m_userTrash.get()](const QString& file) {
        return trash && trash->moveToTrash(file);
    };
    const filelist::ListRecovery::Outcome recovered = filelist::ListRecovery(std::move(hooks)).recover(path, list);
    if (recovered.found == filelist::JournalRead::Unreadable) {
        showMessage(QMessageBox::Warning, QString::fromLatin1(kAppTitle),
                    lang::caption(40168).arg(recovered.setAsidePath.isEmpty() ? path : recovered.setAsidePath));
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
            m_ui.selectAll->setChecked(allTicked);
        }
    }
    m_journal = new filelist::ListJournal(list, path, this);
    m_journal->setOutputLookup([this](const QString& input) { return m_run->outputPathOf(input); });
    m_journal->setOtherOutputsLookup([this](const QString& input) { return m_run->outputPathsOf(input).mid(1); });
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
    // A source's move to the Trash is written before it begins and dropped once it is over: a
    // session that dies in between has it finished (or left) at the next start.
    connect(m_run, &convert::ConversionRun::sourceTrashing, m_journal,
            [this](const QStringList& rows, const QStringList& files, const QStringList& outputs) {
                m_journal->sourceMoving({rows, files, outputs});
            });
    connect(m_run, &convert::ConversionRun::sourceTrashed, m_journal,
            [this](const QStringList& files, bool) { m_journal->sourceMoved(files); });
    m_journal->writeNow();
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
    const std::pair<QPushButton*, convert::ConversionRun::Button> buttons[] = {
        {m_ui.convert, convert::ConversionRun::Button::ConvertAll},
        {m_ui.convertSelected, convert::ConversionRun::Button::ConvertSelected}};
    for (const auto& [b, which] : buttons) {
        const auto state = m_run->buttonState(which);
        b->setText(state.caption);
        PlacementLayout::fitCaptionOf(b);
        b->setEnabled(state.enabled);
        setConvertTooltip(b, state.caption == lang::caption(lang::msg::Stop));
    }
}

void MainWindow::enableControls(bool enabled)
{
    const bool other = m_otherFolder && m_otherFolder->property("checked").toBool();
    for (const Locked& locked : m_lockedDuringRun)
        if (locked.control)
            locked.control->setEnabled(enabled && (!locked.otherFolderOnly || other));
    // The run planned its names when it started: the naming options wait for its end.
    m_panel->setNamingLocked(!enabled);
    m_panel->libraryBox()->setLocked(!enabled);
}

} // namespace sw::app

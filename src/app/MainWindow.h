#pragma once
// frmMain: the frameless main window. It composes the main frame (title bar, the three steps,
// the grid; MainControls), the two sliding panels (formats, About) and the language list, runs
// the start-up and shutdown sequences, and wires the subsystems' objects to its controls. The
// logic those controls trigger lives in the subsystems; moving and resizing the frameless window
// lives in FramelessFrame, the language list in LanguageSwitch, the question whether the last
// session's list comes back in RestoreQuestion.
#include "app/AboutPanel.h"
#include "app/MainControls.h"
#include "app/WindowSeams.h"
#include "settings/OutputOptions.h"

#include <QList>
#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QKeyEvent;
class QComboBox;
class QPushButton;

namespace sw::mirror {
class Trash;
}
namespace sw::convert {
class ConversionRun;
}
namespace sw::filelist {
class FileAdder;
class ListJournal;
class FileGrid;
class QtAddDialogs;
class QtMessageSink;
class MessageSink;
}
namespace sw::playback {
class GridAccess;
class Player;
}
namespace sw::optionspanel {
class FormatPanel;
}
namespace sw::settings {
class CRegister;
}
namespace sw::wmsupport {
class WmfInstaller;
}

namespace sw::app {

class Frame;
class FramelessFrame;
class LanguageSwitch;
class PanelSlide;
class RowMenu;
class SettingsAutosave;
class NamePreview;
class StatusLine;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Design sizes in twips.
    static constexpr int kMainWidthTwips = 10920;
    static constexpr int kMainHeightTwips = 8655;
    static constexpr int kFormatsWidthTwips = 7935;
    static constexpr int kFormatsHeightTwips = 5355;
    static constexpr int kAboutWidthTwips = 7245;
    static constexpr int kAboutHeightTwips = 3690;

    explicit MainWindow(WindowSeams seams = WindowSeams::standard(), QWidget* parent = nullptr);
    ~MainWindow() override;

    // The start-up sequence. False when the engine could not start and the program must end
    // (the window is then never shown).
    bool Form_Load();
    // The shutdown sequence (runs once): a running conversion is stopped and waited for, the
    // settings are saved, the engine is freed.
    void Form_QueryUnload();
    // The session is ending (logout, SIGTERM, SIGINT, SIGHUP): the window closes even during a
    // run, through the shutdown sequence. Every other close request is refused during a run.
    void endSession();

    // Title-bar and panel actions.
    void cmdClose_Click();
    void cmdAbout_Click();
    void cmdCloseHelp_Click();
    void cmdChangeFormat_Click();
    // Opens the help page (the title bar's "?").
    void showHelp();
    void lblWebSite_Click();
    // A language picked in the list (index into the list's entries).
    void ComboLang_Click(int index);

    bool isLoading() const { return m_loading; }             // bLoading
    // The engine started on its no-sound device (there was no sound device): nothing plays.
    bool hasNoSoundDevice() const { return m_noSoundDevice; }
    bool isConverting() const;                               // bConverting
    PanelSlide& slide() const { return *m_slide; }
    Frame* mainFrame() const { return m_ui.frame; }
    Frame* formatsFrame() const { return m_frFormats; }
    Frame* aboutFrame() const { return m_frAbout; }
    optionspanel::FormatPanel* formatPanel() const { return m_panel; }
    convert::ConversionRun* conversionRun() const { return m_run; }
    filelist::FileGrid* grid() const { return m_ui.grid; }
    StatusLine* statusLine() const { return m_statusLine; }
    RowMenu* rowMenu() const { return m_rowMenu; }
    QComboBox* languageList() const { return m_ui.languageList; }
    // Index of the language list entry with this display name; -1 if none.
    int languageIndex(const QString& displayName) const;

    // Brings a panel fully up or down at once (screenshots); the slide's own ticks, run now.
    void finishSlide();

    // The smallest size the window may take: the whole window fits a 1366 x 768 screen, and a
    // 1920 x 1080 one at 200 %, with the grid still showing three rows.
    QSize minimumWindowSize() const;
    // Maximises the window, or brings a maximised one back to its normal size.
    void toggleMaximized();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(const QString& name) const;
    void showMessage(QMessageBox::Icon icon, const QString& title, const QString& text) const;
    // Message 30004: a close asked for while a run is in progress.
    void showStopConversionFirst() const;

    void InitMainForm();
    // The options alone (not the window placement), and their writing as they change.
    void saveOptions();
    void watchOptions();
    bool InitAudioEngine();
    void LoadSettings();
    void SaveSettings();
    void layOutWindow();
    void buildPanels();
    void buildShortcuts();
    bool pressFocusedButton(QObject* watched, const QKeyEvent* key);
    // Runs every placement table of the window once, at the current size and direction.
    void placeAll();

    // One function per subsystem the window wires to its controls.
    void wireFileList();
    void wirePlayer();
    void wireConversion();
    // A start with naming from tags on and a pattern that cannot work: says why, true.
    bool refuseBadNamePattern();
    // With "Ask" for existing outputs: the question over the rows this start would take whose
    // output exists; false when the answer was to start nothing.
    bool answerExistingOutputs(bool selectedOnly);
    // The answer given for the run being started or under way (Ask only).
    std::optional<settings::ExistingOutputs> m_askedExisting;
    std::unique_ptr<mirror::Trash> m_userTrash;
    void wireWmaSupport();
    void wireListJournal();
    // The line under the grid, the rows' context menu and the sleep inhibitor (MainWindowStatus.cpp).
    void wireStatus();
    // Everything of the window that shows language texts, after the language changed.
    void retranslate();
    void refreshConvertButtons();
    void enableControls(bool enabled);

    WindowSeams m_seams;
    std::unique_ptr<settings::CRegister> m_register;
    bool m_loading = false;
    bool m_noSoundDevice = false;  // the engine runs on its no-sound device
    bool m_unloaded = false;
    bool m_sessionEnding = false;
    bool m_refusalPending = false;
    bool m_shown = false;

    MainControls m_ui;
    AboutControls m_about;
    Frame* m_frFormats = nullptr;
    Frame* m_frAbout = nullptr;
    optionspanel::FormatPanel* m_panel = nullptr;
    PanelSlide* m_slide = nullptr;
    // What a run locks while it converts, in the order they are switched; some are enabled again
    // only when the output goes to another folder (optOtherFolder).
    struct Locked {
        QWidget* control;
        bool otherFolderOnly;
    };
    QList<Locked> m_lockedDuringRun;
    QWidget* m_otherFolder = nullptr;
    std::unique_ptr<FramelessFrame> m_frameless;
    LanguageSwitch* m_language = nullptr;

    std::unique_ptr<filelist::QtAddDialogs> m_addDialogs;
    std::unique_ptr<filelist::MessageSink> m_addMessages;
    std::unique_ptr<filelist::FileAdder> m_adder;
    std::unique_ptr<playback::GridAccess> m_gridAccess;
    playback::Player* m_player = nullptr;
    convert::ConversionRun* m_run = nullptr;
    wmsupport::WmfInstaller* m_installer = nullptr;
    filelist::ListJournal* m_journal = nullptr;
    StatusLine* m_statusLine = nullptr;
    RowMenu* m_rowMenu = nullptr;
    SettingsAutosave* m_autosave = nullptr;
    NamePreview* m_namePreview = nullptr;
};

} // namespace sw::app

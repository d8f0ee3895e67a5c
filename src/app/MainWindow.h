#pragma once
// frmMain: the frameless main window. It composes the main frame (title bar, the three steps,
// the grid), the two sliding panels (formats, About) and the language list, runs the start-up
// and shutdown sequences, and wires the subsystems' objects to its controls. The logic those
// controls trigger lives in the subsystems.
#include "app/WindowSeams.h"
#include "lang/LanguageList.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class QCheckBox;
class QKeyEvent;
class QComboBox;
class QLockFile;
class QPushButton;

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
namespace sw::settings {
class CRegister;
class FormatPanel;
}
namespace sw::wmsupport {
class WmfInstaller;
}

namespace sw::app {

class Frame;
class PanelSlide;
class RowMenu;
class SettingsAutosave;
class StatusLine;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    // Design sizes in twips.
    static constexpr int kMainWidthTwips = 10920;
    static constexpr int kMainHeightTwips = 8655;
    static constexpr int kFormatsWidthTwips = 7935;
    static constexpr int kFormatsHeightTwips = 4350;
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
    void MyButton1_Click();
    void lblWebSite_Click();
    // A language picked in the list (index into the list's entries).
    void ComboLang_Click(int index);

    bool isLoading() const { return m_loading; }             // bLoading
    // The engine started on its no-sound device (there was no sound device): nothing plays.
    bool hasNoSoundDevice() const { return m_noSoundDevice; }
    bool isConverting() const;                               // bConverting
    PanelSlide& slide() const { return *m_slide; }
    Frame* mainFrame() const { return m_frMain; }
    Frame* formatsFrame() const { return m_frFormats; }
    Frame* aboutFrame() const { return m_frAbout; }
    settings::FormatPanel* formatPanel() const { return m_panel; }
    convert::ConversionRun* conversionRun() const { return m_run; }
    filelist::FileGrid* grid() const { return m_grid; }
    StatusLine* statusLine() const { return m_statusLine; }
    RowMenu* rowMenu() const { return m_rowMenu; }
    QComboBox* languageList() const { return m_comboLang; }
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
    void changeEvent(QEvent* event) override;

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
    void setUpLanguage();
    void layOutWindow();
    void buildMainFrame();
    void buildPanels();
    void applyLayoutDirection(Qt::LayoutDirection direction);
    void buildShortcuts();
    bool pressFocusedButton(QObject* watched, const QKeyEvent* key);
    // Edge resizing, header double-click and resize cursors of the frameless window.
    bool frameMouseEvent(QEvent* event);
    Qt::Edges resizeEdges(const QPoint& pos) const;
    // The remembered size, place and maximised state, put back at start and kept at the end.
    void restoreWindowPlacement();
    void saveWindowPlacement();
    // Runs every placement table of the window once, at the current size and direction.
    void placeAll();

    // One function per subsystem the window wires to its controls.
    void wireFileList();
    void wirePlayer();
    void wireConversion();
    void wireWmaSupport();
    void wireListJournal();
    // The line under the grid, the rows' context menu and the sleep inhibitor (MainWindowStatus.cpp).
    void wireStatus();
    // Asks whether the list of the last session comes back; the index of the button chosen
    // (Restore, Do Not Restore, Always, Never), -1 for none.
    int askRestoreList();
    void refreshConvertButtons();
    void enableControls(bool enabled);

    WindowSeams m_seams;
    std::unique_ptr<settings::CRegister> m_register;
    std::unique_ptr<QLockFile> m_lock;
    bool m_loading = false;
    bool m_noSoundDevice = false;  // the engine runs on its no-sound device
    bool m_unloaded = false;
    bool m_sessionEnding = false;
    bool m_refusalPending = false;
    bool m_shown = false;
    std::optional<QPoint> m_dragFrom;  // where a press on the main frame may start a move

    Frame* m_frMain = nullptr;
    Frame* m_frFormats = nullptr;
    Frame* m_frAbout = nullptr;
    QComboBox* m_comboLang = nullptr;
    QComboBox* m_cmbWMAEncodingBitrate = nullptr;
    filelist::FileGrid* m_grid = nullptr;
    settings::FormatPanel* m_panel = nullptr;
    PanelSlide* m_slide = nullptr;
    QList<lang::LanguageEntry> m_languages;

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
};

} // namespace sw::app

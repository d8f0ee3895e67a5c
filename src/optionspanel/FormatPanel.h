#pragma once
// The output format panel (frFormats): one option optFileFormat(i) per registry entry, the stacked
// option sub-panels (FormatOptions::frameName(i), the WMA notice frFormat(4) among them), "Restore Defaults" and
// "Save & Close"; and the output folder box of the main frame's step 2 (folder options, output
// path, Browse..., the format description lblFormat and Change...). The controls are the
// settings: snapshot() reads them, apply() writes them in the settings load's order, running
// each control's own handler, so enabled states and value labels follow.
// The names box (frNames) belongs to the folder box: "Names..." opens it above the box, over the
// lower part of the grid. It holds naming from tags (pattern, presets, safe names) and a preview
// of a few rows' output names that the window fills in (setNamePreview, setNameProblem).
#include "optionspanel/LibraryBox.h"
#include "settings/OutputOptions.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace sw::controls {
class NamedComboBox;
class Slider;
}

namespace sw::settings {
class CRegister;
}

namespace sw::optionspanel {

class FormatOptions;

class Mp3Options;
class OggOptions;
class WmaOptions;

class FormatPanel : public QWidget {
    Q_OBJECT
public:
    // Design sizes in pixels: the panel body below its frame's header, the folder box of step 2.
    static constexpr int kWidth = 529;
    static constexpr int kHeight = 333;
    static constexpr int kFolderBoxWidth = 682;
    static constexpr int kFolderBoxHeight = 96;
    static constexpr int kNamesBoxWidth = 682;
    static constexpr int kNamesBoxHeight = 234;

    // The presets of cmbNamePattern, in list order. "Keep source names" switches naming from
    // tags off (the pattern stays as it is, for the next time it is switched on).
    enum NamePreset { PresetAlbumTree = 0, PresetArtistTitle = 1, PresetSourceNames = 2 };
    static QString presetPattern(int preset);

    // One line of the names preview: the planned path below the output folder, the whole path
    // and the source (its tooltip), and whether the name was taken and got numbered.
    struct NamePreviewLine {
        QString shown;
        QString output;
        QString input;
        bool conflict = false;
    };

    // `parent` is the frame that shows the panel; the folder box is created inside
    // `folderBoxParent` (the main frame's step 2).
    FormatPanel(QWidget* parent, QWidget* folderBoxParent);
    ~FormatPanel() override;

    QWidget* folderBox() const { return m_folderBox; }
    // "Sources after conversion:" beside step 2's heading, made with the folder box.
    QWidget* sourcesBox() const { return m_sourcesBox; }
    static constexpr int kSourcesBoxWidth = 322;
    static constexpr int kSourcesBoxHeight = 24;
    QWidget* namesBox() const { return m_namesBox; }
    LibraryBox* libraryBox() const { return m_libraryBox; }
    // The library box: shown above the folder box (closing the names box), or hidden.
    void showLibraryBox(bool show);
    bool libraryBoxShown() const;

    // The names box: shown above the folder box, or hidden.
    void showNamesBox(bool show);
    bool namesBoxShown() const;
    // The preview's lines (selected rows first); an empty list says how to get some when
    // `hint` (not while the pattern has a problem).
    void setNamePreview(const QList<NamePreviewLine>& lines, bool hint = true);
    // The pattern's problem (with its position), or empty when the pattern is fine.
    void setNameProblem(const QString& problem);
    // During a run the naming options cannot change (the preview stays readable).
    void setNamingLocked(bool locked);
    // The preset list and the preview's own texts in the current language.
    void retranslateNames();
    // The ReplayGain list, the ceilings' lists and the library box's list in the current language.
    void retranslateLists();
    void buildSourcesBox(QWidget* parent);

    settings::OutputOptions snapshot() const;
    void apply(const settings::OutputOptions& options);

    // The store "Restore Defaults" resets; the default store when never set.
    void setRegister(const settings::CRegister* reg) { m_register = reg; }
    // The folder browser (owner window, title); returns the chosen folder or "" when cancelled.
    using FolderBrowser = std::function<QString(QWidget* owner, const QString& title,
                                                const QString& startFolder)>;
    void setFolderBrowser(FolderBrowser browser) { m_browse = std::move(browser); }

    // Uncovers the notice about missing WMA support over the WMA options (it stays shown).
    void showWmaNotice();

    // lblFormat's caption from the current state of the controls.
    void UpdateFormatDescription();
    QString formatDescription() const;
    // lblFormat says again, in the current language, what it last described (choices made on
    // the open panel since then stay out of it until the panel closes).
    void retranslateDescription();

    // Click handlers, also run when a value is applied.
    void optFileFormat_Click(int index);
    void optMP3CBR_Click();
    void optMP3ABR_Click();
    void optMP3VBR_Click();
    void optOGGCBR_Click();
    void optOGGVBR_Click();
    void optOtherFolder_Click();
    void optSameFolder_Click();
    void chkWMAFileTags_Click(int value);
    void cmdBrowse_Click();
    void cmdDefaults_Click();
    void cmdHide_Click();
    void cmdNames_Click();
    void cmdLibrary_Click();
    void chkNameFromTags_Click();
    void cmbNamePattern_Click(int index);

signals:
    // cmdChangeFormat clicked: the window slides the panel up.
    void openRequested();
    // cmdHide clicked: the window slides the panel down (the description is refreshed after).
    void closeRequested();
    // sliderWMA moved (by the user or a load): the WMA rate list may need refilling.
    void wmaQualityChanged(int value);
    // The names box was opened (the preview is due).
    void namesBoxOpened();

private:
    // The ceilings' lists in the current language, keeping their choices.
    void fillCeilingLists();
    void buildPanel();
    void buildFolderBox(QWidget* parent);
    void buildFormatOptions();
    void buildNamesBox(QWidget* parent);
    void placeNamesBox();
    void placeAboveFolderBox(QWidget* box, int baseHeight);
    void linkNamesTabOrder();
    void syncNamePreset();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QPointer<QWidget> m_folderBox;
    const settings::CRegister* m_register = nullptr;
    FolderBrowser m_browse;

    // Step 2 of the main frame.
    QRadioButton* m_optSameFolder = nullptr;
    QRadioButton* m_optOtherFolder = nullptr;
    QButtonGroup* m_folderGroup = nullptr;
    QLineEdit* m_txtOutPath = nullptr;
    QPushButton* m_cmdBrowse = nullptr;
    QCheckBox* m_chkKeepFolderStructure = nullptr;
    QLabel* m_lblFormat = nullptr;
    std::optional<settings::OutputOptions> m_described;  // what lblFormat describes
    QPushButton* m_cmdChangeFormat = nullptr;
    QPushButton* m_cmdNames = nullptr;
    QPushButton* m_cmdLibrary = nullptr;
    controls::NamedComboBox* m_cmbReplayGain = nullptr;
    QCheckBox* m_chkReplayGainTruePeak = nullptr;
    controls::NamedComboBox* m_cmbMaxRate = nullptr;
    controls::NamedComboBox* m_cmbMaxBits = nullptr;
    controls::NamedComboBox* m_cmbChannels = nullptr;
    QPointer<QWidget> m_sourcesBox;
    controls::NamedComboBox* m_cmbSourcesAfter = nullptr;
    QPointer<LibraryBox> m_libraryBox;

    // The names box.
    QPointer<QWidget> m_namesBox;
    QCheckBox* m_chkNameFromTags = nullptr;
    QCheckBox* m_chkSafeNames = nullptr;
    QLineEdit* m_txtNamePattern = nullptr;
    controls::NamedComboBox* m_cmbNamePattern = nullptr;
    QListWidget* m_lstNamePreview = nullptr;
    QLabel* m_lblNameProblem = nullptr;
    QPushButton* m_cmdNamesClose = nullptr;
    QList<NamePreviewLine> m_previewLines;  // shown again in a new language
    bool m_previewHint = true;
    bool m_namingLocked = false;

    // The panel.
    std::vector<QRadioButton*> m_optFileFormat;
    // "Also convert to:": one box per format, in optFileFormat order.
    std::vector<QCheckBox*> m_chkAlsoFormat;
    QButtonGroup* m_formatGroup = nullptr;
    QPushButton* m_cmdHide = nullptr;
    QPushButton* m_cmdDefaults = nullptr;
    QSpinBox* m_spnSimultaneous = nullptr;
    QCheckBox* m_chkCopyTags = nullptr;
    QCheckBox* m_chkDamagedInputError = nullptr;

    // One options widget per registry entry, in optFileFormat order.
    std::vector<FormatOptions*> m_formatOptions;
    WmaOptions* m_wma = nullptr;
    Mp3Options* m_mp3 = nullptr;
    OggOptions* m_ogg = nullptr;
};

} // namespace sw::optionspanel

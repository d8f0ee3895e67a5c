#pragma once
// The output format panel (frFormats): one option optFileFormat(i) per registry entry, the stacked
// option sub-panels (FormatOptions::frameName(i), the WMA notice frFormat(4) among them), "Restore Defaults" and
// "Save & Close"; and the output folder box of the main frame's step 2 (folder options, output
// path, Browse..., the format description lblFormat and Change...). The controls are the
// settings: snapshot() reads them, apply() writes them in the settings load's order, running
// each control's own handler, so enabled states and value labels follow.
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
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace sw::controls {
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
    static constexpr int kHeight = 266;
    static constexpr int kFolderBoxWidth = 682;
    static constexpr int kFolderBoxHeight = 96;

    // `parent` is the frame that shows the panel; the folder box is created inside
    // `folderBoxParent` (the main frame's step 2).
    FormatPanel(QWidget* parent, QWidget* folderBoxParent);
    ~FormatPanel() override;

    QWidget* folderBox() const { return m_folderBox; }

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

signals:
    // cmdChangeFormat clicked: the window slides the panel up.
    void openRequested();
    // cmdHide clicked: the window slides the panel down (the description is refreshed after).
    void closeRequested();
    // sliderWMA moved (by the user or a load): the WMA rate list may need refilling.
    void wmaQualityChanged(int value);

private:
    void buildPanel();
    void buildFolderBox(QWidget* parent);
    void buildFormatOptions();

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

    // The panel.
    std::vector<QRadioButton*> m_optFileFormat;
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

#pragma once
// The output format panel (frFormats): one option per output format, the stacked option
// sub-panels frFormat(0..3) (plus the WMA notice frFormat(4)), "Restore Defaults" and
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

class FormatPanel : public QWidget {
    Q_OBJECT
public:
    // Design sizes in pixels: the panel body below its frame's header, the folder box of step 2.
    static constexpr int kWidth = 529;
    static constexpr int kHeight = 266;
    static constexpr int kFolderBoxWidth = 700;
    static constexpr int kFolderBoxHeight = 96;

    // `parent` is the frame that shows the panel; the folder box is created inside
    // `folderBoxParent` (the main frame's step 2).
    FormatPanel(QWidget* parent, QWidget* folderBoxParent);
    ~FormatPanel() override;

    QWidget* folderBox() const { return m_folderBox; }

    OutputOptions snapshot() const;
    void apply(const OutputOptions& options);

    // The store "Restore Defaults" resets; the default store when never set.
    void setRegister(const CRegister* reg) { m_register = reg; }
    // The folder browser (owner window, title); returns the chosen folder or "" when cancelled.
    using FolderBrowser = std::function<QString(QWidget* owner, const QString& title,
                                                const QString& startFolder)>;
    void setFolderBrowser(FolderBrowser browser) { m_browse = std::move(browser); }

    // Uncovers the notice about missing WMA support over the WMA options (it stays shown).
    void showWmaNotice();

    // lblFormat's caption from the current state of the controls.
    void UpdateFormatDescription();
    QString formatDescription() const;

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
    QFrame* buildWav();
    QFrame* buildWma();
    QFrame* buildMp3();
    QFrame* buildOgg();

    QPointer<QWidget> m_folderBox;
    const CRegister* m_register = nullptr;
    FolderBrowser m_browse;

    // Step 2 of the main frame.
    QRadioButton* m_optSameFolder = nullptr;
    QRadioButton* m_optOtherFolder = nullptr;
    QButtonGroup* m_folderGroup = nullptr;
    QLineEdit* m_txtOutPath = nullptr;
    QPushButton* m_cmdBrowse = nullptr;
    QCheckBox* m_chkKeepFolderStructure = nullptr;
    QLabel* m_lblFormat = nullptr;
    QPushButton* m_cmdChangeFormat = nullptr;

    // The panel.
    std::array<QRadioButton*, 4> m_optFileFormat{};
    QButtonGroup* m_formatGroup = nullptr;
    std::array<QFrame*, 5> m_frFormat{};
    QPushButton* m_cmdHide = nullptr;
    QPushButton* m_cmdDefaults = nullptr;
    QSpinBox* m_spnSimultaneous = nullptr;
    QCheckBox* m_chkCopyTags = nullptr;

    controls::Slider* m_sliderWMA = nullptr;
    QLabel* m_lblWMAQuality = nullptr;
    QCheckBox* m_chkWMAFileTags = nullptr;
    std::array<QLineEdit*, 8> m_txtWMATags{};

    QComboBox* m_cmbMP3StereoMode = nullptr;
    QComboBox* m_cmbMP3Freq = nullptr;
    controls::Slider* m_SliderMP3EncoderQuality = nullptr;
    QLabel* m_lblMP3EncodSlider = nullptr;
    QRadioButton* m_optMP3CBR = nullptr;
    QRadioButton* m_optMP3ABR = nullptr;
    QRadioButton* m_optMP3VBR = nullptr;
    QButtonGroup* m_mp3Group = nullptr;
    QComboBox* m_cmbMP3CBitrate = nullptr;
    QComboBox* m_cmbMP3ABitrate = nullptr;
    controls::Slider* m_SliderMP3VBR = nullptr;
    QLabel* m_lblMP3VBREncodSlider = nullptr;

    controls::Slider* m_sliderOGG = nullptr;
    QLabel* m_lblSliderOGG = nullptr;
    QComboBox* m_cmbOGGVBitrate = nullptr;
    QComboBox* m_cmbOGGCBitrate = nullptr;
    QRadioButton* m_optOGGCBR = nullptr;
    QRadioButton* m_optOGGVBR = nullptr;
    QButtonGroup* m_oggGroup = nullptr;
};

} // namespace sw::settings

// The output format panel driven without a window: descriptions, the controls' handlers,
// snapshot and apply, the folder browser and Restore Defaults through the panel's own button.
#include "controls/Slider.h"
#include "optionspanel/FormatPanel.h"
#include "optionspanel/formats/FormatOptions.h"
#include "settings/FormatRegistry.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

// Settings of the person running the tests must never be touched: point the store elsewhere
// before anything reads the environment.
const bool kConfigRedirected = [] {
    // mkdtemp replaces the X's in place, so the template has to be a writable array; a pointer to
    // the literal would not do.
    char tmpl[] = "/tmp/sw-panel-config-XXXXXX";
    if (const char* dir = ::mkdtemp(tmpl))
        qputenv("XDG_CONFIG_HOME", dir);
    return true;
}();

using sw::optionspanel::FormatOptions;
using sw::optionspanel::FormatPanel;
using sw::settings::OutputOptions;

// gtest builds a new fixture for each test, so each one starts with an empty store and a newly
// built panel, and no value set in one test reaches the next.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kConfigRedirected);
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // store and panel without checking them again.
        ASSERT_TRUE(dir.isValid());
        reg = std::make_unique<sw::settings::CRegister>(dir.filePath(QStringLiteral("store.ini")));
        // The host is never shown. The tests therefore ask isHidden(), which reports a widget's
        // own hidden state; isVisible() would be false for all of these widgets, since their top
        // window is not on screen.
        host = std::make_unique<QWidget>();
        folderHost = new QWidget(host.get());
        panel = new FormatPanel(host.get(), folderHost);
        // The panel gets a plain pointer and the fixture stays the owner, so reg has to outlive
        // the use the panel makes of it.
        panel->setRegister(reg.get());
    }

    // Looks up a control by object name at any depth below the host. The type counts too: a widget
    // with the right name but another class is not found. The check is EXPECT because ASSERT
    // cannot be used in a function that returns a value, so after a failed lookup the caller still
    // receives null.
    template <typename T>
    T* c(const QString& name) const
    {
        T* w = host->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QString description() const { return c<QLabel>(QStringLiteral("lblFormat"))->text(); }
    // QAbstractButton::click() emits clicked() as a real press does, so the panel's handlers run;
    // setChecked() would not emit it. On a disabled button it does nothing, so a control must be
    // enabled before a test clicks it.
    void click(const QString& name) { c<QAbstractButton>(name)->click(); }

    // Members are destroyed in reverse order: the host and its widgets first, then the register
    // the panel points to, and last the folder that holds the store file. Reordering these fields
    // would change that.
    QTemporaryDir dir;
    std::unique_ptr<sw::settings::CRegister> reg;
    std::unique_ptr<QWidget> host;
    QWidget* folderHost = nullptr;
    FormatPanel* panel = nullptr;
};

TEST_F(PanelTest, DescriptionsFollowTheDocumentedExamples)
{
    struct Case {
        const char* name;
        // Edits a copy of the defaults, so a case names only the fields that differ from them.
        std::function<void(OutputOptions&)> change;
        const char* expected;
    };
    // The mode flags are separate booleans, so a case that picks another mode must also clear the
    // default one, as the abr case clears optMP3CBR. List fields hold positions, while the
    // description shows the text at that position: cmbMP3ABitrate = 0 gives "310 Kbps" and
    // cmbOGGCBitrate = 0 gives "320 Kbps".
    const Case cases[] = {
        {"wav", [](OutputOptions& o) { o.optFileFormat = 0; }, "WAV, Bitrate will be as input"},
        {"wma", [](OutputOptions& o) { o.optFileFormat = 1; o.sliderWMA = 50; }, "WMA,Encoding Quality= 50"},
        {"mp3 cbr", [](OutputOptions& o) { o.optFileFormat = 2; },
         "MP3,Joint Stereo,Auto Sampling,Constant Bitrate 128 Kbps"},
        {"mp3 abr", [](OutputOptions& o) { o.optFileFormat = 2; o.optMP3CBR = false; o.optMP3ABR = true; o.cmbMP3ABitrate = 0; },
         "MP3,Joint Stereo,Auto Sampling,Average Bitrate 310 Kbps"},
        {"mp3 vbr", [](OutputOptions& o) {
             // Position 1 of the stereo list reads "Stereo" and position 8 of the frequency list
             // "44.1 KHz"; the slider's 5 goes into the text as it is.
             o.optFileFormat = 2; o.optMP3CBR = false; o.optMP3VBR = true; o.cmbMP3StereoMode = 1;
             o.cmbMP3Freq = 8; o.SliderMP3VBR = 5; },
         "MP3,Stereo,44.1 KHz,VBR Quality=5"},
        {"ogg vbr", [](OutputOptions& o) { o.optFileFormat = 3; o.sliderOGG = -2; },
         "OGG,Variable Bitrate 128 Kbps,Quality=-2"},
        {"ogg cbr", [](OutputOptions& o) { o.optFileFormat = 3; o.optOGGCBR = true; o.optOGGVBR = false; o.cmbOGGCBitrate = 0; o.sliderOGG = 10; },
         "OGG,Constant Bitrate 320 Kbps,Quality=10"},
        {"empty list", [](OutputOptions& o) { o.optFileFormat = 2; o.cmbMP3Freq = -1; },
         "MP3,Joint Stereo,,Constant Bitrate 128 Kbps"},
    };
    for (const Case& k : cases) {
        // Each round begins with fresh defaults; otherwise the cleared optMP3CBR of one case would
        // carry over into the next.
        OutputOptions o = sw::settings::defaultOutputOptions();
        k.change(o);
        // apply() refreshes the description at once, so no click on Save & Close is needed here.
        panel->apply(o);
        EXPECT_EQ(description(), QString::fromUtf8(k.expected)) << k.name;
    }
}

TEST_F(PanelTest, FormatOptionShowsItsSubPanelButDescriptionWaitsForSaveAndClose)
{
    panel->apply(sw::settings::defaultOutputOptions());
    // Taken after apply(), so it holds the default MP3 text that must survive all the clicks
    // below.
    const QString before = description();
    int closes = 0;
    QObject::connect(panel, &FormatPanel::closeRequested, [&] { ++closes; });
    for (const sw::settings::OutputFormat& shown : sw::settings::outputFormats()) {
        click(QStringLiteral("optFileFormat(%1)").arg(shown.index));
        // Comparing addresses works because both loops walk the same format entries. For each
        // clicked format exactly one frame may be unhidden, its own.
        for (const sw::settings::OutputFormat& other : sw::settings::outputFormats())
            EXPECT_EQ(!c<QWidget>(FormatOptions::frameName(other.index))->isHidden(), &shown == &other)
                << shown.id << " " << other.id;
    }
    // The loop ends on the last format, so this click moves the choice to Ogg Vorbis, which is
    // what the description must name after closing.
    click(QStringLiteral("optFileFormat(3)"));
    EXPECT_EQ(description(), before);
    auto* hide = c<QPushButton>(QStringLiteral("cmdHide"));
    EXPECT_EQ(hide->text(), QStringLiteral("Save && Close"));  // shown as "Save & Close"
    hide->click();
    EXPECT_EQ(closes, 1);
    // One click both emits closeRequested once and rewrites the description from the current
    // controls; quality 3 and 128 Kbps are the untouched defaults.
    EXPECT_EQ(description(), QStringLiteral("OGG,Variable Bitrate 128 Kbps,Quality=3"));
}

TEST_F(PanelTest, ModeOptionsSwitchTheirControls)
{
    auto* cbr = c<QComboBox>(QStringLiteral("cmbMP3CBitrate"));
    auto* abr = c<QComboBox>(QStringLiteral("cmbMP3ABitrate"));
    auto* vbr = c<QWidget>(QStringLiteral("SliderMP3VBR"));
    struct Case {
        const char* option;
        bool cbr, abr, vbr;
    };
    // Constant bitrate is the default mode, so it comes last. Clicked first, it would pass even
    // with no handler behind it, as nothing would have to change.
    for (const Case& k : {Case{"optMP3ABR", false, true, false}, Case{"optMP3VBR", false, false, true},
                          Case{"optMP3CBR", true, false, false}}) {
        click(QString::fromLatin1(k.option));
        EXPECT_EQ(cbr->isEnabled(), k.cbr) << k.option;
        EXPECT_EQ(abr->isEnabled(), k.abr) << k.option;
        EXPECT_EQ(vbr->isEnabled(), k.vbr) << k.option;
        // These apply to every mode and are never disabled.
        EXPECT_TRUE(c<QWidget>(QStringLiteral("cmbMP3StereoMode"))->isEnabled());
        EXPECT_TRUE(c<QWidget>(QStringLiteral("SliderMP3EncoderQuality"))->isEnabled());
    }
    // The Ogg Vorbis mode buttons are hidden, so the handlers are called directly rather than
    // through a click.
    panel->optOGGCBR_Click();
    EXPECT_TRUE(c<QWidget>(QStringLiteral("cmbOGGCBitrate"))->isEnabled());
    EXPECT_FALSE(c<QWidget>(QStringLiteral("cmbOGGVBitrate"))->isEnabled());
    panel->optOGGVBR_Click();
    EXPECT_FALSE(c<QWidget>(QStringLiteral("cmbOGGCBitrate"))->isEnabled());
    EXPECT_TRUE(c<QWidget>(QStringLiteral("cmbOGGVBitrate"))->isEnabled());
    // The Ogg Vorbis mode is never shown to the user.
    EXPECT_TRUE(c<QWidget>(QStringLiteral("optOGGCBR"))->isHidden());
    EXPECT_TRUE(c<QWidget>(QStringLiteral("optOGGVBR"))->isHidden());
    EXPECT_TRUE(c<QWidget>(QStringLiteral("cmbOGGCBitrate"))->isHidden());
}

TEST_F(PanelTest, FolderOptionsAndTagBoxKeepTheirTexts)
{
    auto* path = c<QLineEdit>(QStringLiteral("txtOutPath"));
    auto* browse = c<QPushButton>(QStringLiteral("cmdBrowse"));
    // Set straight on the line edit. The text has to last through the disabling, enabling and
    // apply() that follow, down to the check near the middle of the test.
    path->setText(QStringLiteral("/music/out"));
    auto* keep = c<QCheckBox>(QStringLiteral("chkKeepFolderStructure"));
    EXPECT_TRUE(keep->isChecked());
    EXPECT_TRUE(keep->isEnabled());
    click(QStringLiteral("optSameFolder"));
    EXPECT_FALSE(path->isEnabled());
    EXPECT_FALSE(browse->isEnabled());
    EXPECT_FALSE(keep->isEnabled());  // the tree is kept only in the other folder
    click(QStringLiteral("optOtherFolder"));
    EXPECT_TRUE(path->isEnabled());
    EXPECT_TRUE(browse->isEnabled());
    EXPECT_TRUE(keep->isEnabled());
    // This click counts only because the other folder was chosen again just before; while the box
    // was disabled, click() would have been ignored.
    keep->click();
    EXPECT_FALSE(panel->snapshot().chkKeepFolderStructure);
    // Starting from a snapshot rather than the defaults carries the typed path along, so apply()
    // writes "/music/out" back instead of replacing it.
    sw::settings::OutputOptions o = panel->snapshot();
    o.chkKeepFolderStructure = true;
    panel->apply(o);
    EXPECT_TRUE(keep->isChecked());
    EXPECT_EQ(path->text(), QStringLiteral("/music/out"));
    // Read-only is not the same as disabled: the field is enabled here, and the user still can't
    // type in it, while setText() from code goes on working.
    EXPECT_TRUE(path->isReadOnly());

    auto* tags = c<QCheckBox>(QStringLiteral("chkWMAFileTags"));
    auto* title = c<QLineEdit>(QStringLiteral("txtWMATags(0)"));
    EXPECT_FALSE(title->isEnabled());
    // The first click ticks the box and enables all eight tag fields, the second further down
    // unticks it and disables them.
    tags->click();
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(c<QLineEdit>(QStringLiteral("txtWMATags(%1)").arg(i))->isEnabled());
    title->setText(QStringLiteral("My Song"));
    tags->click();
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(c<QLineEdit>(QStringLiteral("txtWMATags(%1)").arg(i))->isEnabled());
    EXPECT_EQ(title->text(), QStringLiteral("My Song"));
    // Unticking the box disables the fields but does not clear them, and the snapshot reports the
    // title even while tagging is off.
    EXPECT_EQ(panel->snapshot().txtWMATags[0], QStringLiteral("My Song"));
}

TEST_F(PanelTest, SliderValueLabelsFollowEverySet)
{
    const std::pair<const char*, const char*> pairs[] = {{"sliderWMA", "lblWMAQuality"},
                                                         {"SliderMP3EncoderQuality", "lblMP3EncodSlider"},
                                                         {"SliderMP3VBR", "lblMP3VBREncodSlider"},
                                                         {"sliderOGG", "lblSliderOGG"}};
    for (const auto& [slider, label] : pairs) {
        auto* s = c<sw::controls::Slider>(QString::fromLatin1(slider));
        // The value is set from code, not dragged, so the label has to follow the slider's value
        // itself and not only the user's mouse.
        s->setValue(s->min());
        EXPECT_EQ(c<QLabel>(QString::fromLatin1(label))->text(), QString::number(s->min())) << slider;
    }
    // The loop compares the label with whatever minimum the slider reports; this fixed text also
    // pins the Ogg Vorbis minimum to -2 and shows that the sign is displayed.
    EXPECT_EQ(c<QLabel>(QStringLiteral("lblSliderOGG"))->text(), QStringLiteral("-2"));
}

TEST_F(PanelTest, BrowseTakesTheChosenFolderAndCancelKeepsTheOld)
{
    auto* path = c<QLineEdit>(QStringLiteral("txtOutPath"));
    path->setText(QStringLiteral("/old"));
    // The callback below captures this by reference, so the test changes the next answer just by
    // assigning to it. Left empty, it plays the part of a cancelled dialog.
    QString answer;
    QString seenTitle;
    // Stands in for the real folder dialog, which would wait for a user. It refers to locals of
    // this test, so the panel must not call it once the test body has ended.
    panel->setFolderBrowser([&](QWidget*, const QString& title, const QString&) {
        seenTitle = title;
        return answer;
    });
    click(QStringLiteral("cmdBrowse"));
    EXPECT_EQ(path->text(), QStringLiteral("/old"));
    EXPECT_EQ(seenTitle, QStringLiteral("Select folder to add"));
    answer = QStringLiteral("/new/Ünïcode folder/");
    click(QStringLiteral("cmdBrowse"));
    EXPECT_EQ(path->text(), answer);  // taken unchanged, trailing separator and all
}

TEST_F(PanelTest, SnapshotAndApplyRoundTripAndRejectOutOfRangeValues)
{
    // The values are chosen to differ from the defaults, so a field that apply() or snapshot()
    // skipped would show up. Each pair or group of option flags is set to have exactly one true.
    OutputOptions o = sw::settings::defaultOutputOptions();
    o.optSameFolder = true;
    o.optOtherFolder = false;
    o.txtOutPath = QStringLiteral("/x/y");
    o.optFileFormat = 1;
    o.sliderWMA = 77;
    o.cmbMP3StereoMode = 4;
    o.optMP3CBR = false;
    o.optMP3VBR = true;
    o.SliderMP3VBR = 2;
    o.sliderOGG = 9;
    o.optOGGCBR = true;
    o.optOGGVBR = false;
    o.cmbOGGCBitrate = 8;
    o.simultaneousConversions = 4;
    panel->apply(o);
    const OutputOptions back = panel->snapshot();
    EXPECT_TRUE(back.optSameFolder);
    EXPECT_FALSE(back.optOtherFolder);
    EXPECT_EQ(back.txtOutPath, o.txtOutPath);
    EXPECT_EQ(back.optFileFormat, 1);
    EXPECT_EQ(back.sliderWMA, 77);
    EXPECT_EQ(back.cmbMP3StereoMode, 4);
    EXPECT_TRUE(back.optMP3VBR);
    EXPECT_FALSE(back.optMP3CBR);
    EXPECT_EQ(back.SliderMP3VBR, 2);
    EXPECT_TRUE(back.optOGGCBR);
    EXPECT_EQ(back.cmbOGGCBitrate, 8);
    EXPECT_EQ(back.simultaneousConversions, 4);
    // The enabled states must follow apply() just as they follow clicks: same folder disables the
    // path, variable bitrate enables its slider, and the Ogg Vorbis constant mode swaps the two
    // bitrate lists.
    EXPECT_FALSE(c<QWidget>(QStringLiteral("txtOutPath"))->isEnabled());
    EXPECT_TRUE(c<QWidget>(QStringLiteral("SliderMP3VBR"))->isEnabled());
    EXPECT_TRUE(c<QWidget>(QStringLiteral("cmbOGGCBitrate"))->isEnabled());
    EXPECT_FALSE(c<QWidget>(QStringLiteral("cmbOGGVBitrate"))->isEnabled());

    // A format number or list index outside its range leaves the control as it was.
    OutputOptions bad = back;
    // Formats are numbered from 0, and 6 is the highest number these tests use, so 7 is the first
    // value past it. The panel has to stay on format 1 with that frame still showing.
    bad.optFileFormat = 7;
    bad.cmbMP3CBitrate = 42;
    panel->apply(bad);
    EXPECT_EQ(panel->snapshot().optFileFormat, 1);
    EXPECT_EQ(panel->snapshot().cmbMP3CBitrate, back.cmbMP3CBitrate);
    EXPECT_FALSE(c<QWidget>(QStringLiteral("frFormat(1)"))->isHidden());
    // -1 clears a list's selection.
    bad.cmbMP3Freq = -1;
    // The two bad values are still in place, so -1 must take effect beside them. It is not treated
    // as out of range: the list ends up with no current item, for which QComboBox reports an empty
    // text.
    panel->apply(bad);
    EXPECT_EQ(c<QComboBox>(QStringLiteral("cmbMP3Freq"))->currentText(), QString());
}

TEST_F(PanelTest, RestoreDefaultsButtonResetsEveryOption)
{
    OutputOptions o = sw::settings::defaultOutputOptions();
    o.optFileFormat = 0;
    o.sliderWMA = 3;
    o.cmbMP3CBitrate = 0;
    o.optMP3CBR = false;
    o.optMP3ABR = true;
    o.sliderOGG = 10;
    o.optSameFolder = true;
    o.optOtherFolder = false;
    panel->apply(o);
    // Puts the changed values into the store too, so the button is pressed with both the panel and
    // the store away from the defaults.
    sw::settings::SaveSettings(*reg, panel->snapshot());
    // The fallback passed is empty, so reading "0" proves that the value was really written and is
    // not just the default handed back.
    EXPECT_EQ(reg->REGGetSetting(sw::settings::RegRoot::LocalMachine,
                                 QString::fromLatin1(sw::settings::kSettingsSection),
                                 QStringLiteral("optFileFormat"), QString()),
              QStringLiteral("0"));

    click(QStringLiteral("cmdDefaults"));
    const OutputOptions d = sw::settings::defaultOutputOptions();
    const OutputOptions now = panel->snapshot();
    EXPECT_EQ(now.optFileFormat, d.optFileFormat);
    EXPECT_EQ(now.sliderWMA, d.sliderWMA);
    EXPECT_EQ(now.sliderOGG, d.sliderOGG);
    EXPECT_TRUE(now.optMP3CBR);
    EXPECT_FALSE(now.optMP3ABR);
    EXPECT_TRUE(now.optOtherFolder);
    EXPECT_FALSE(now.optSameFolder);
    // Checks the text and not the index, so it also ties the default position to the 128 Kbps
    // entry; the list stood at position 0 before.
    EXPECT_EQ(c<QComboBox>(QStringLiteral("cmbMP3CBitrate"))->currentText(), QStringLiteral("128 Kbps"));
    // The applied same-folder choice had disabled this button, so the reset has to update the
    // enabled states as well as the values.
    EXPECT_TRUE(c<QWidget>(QStringLiteral("cmdBrowse"))->isEnabled());
    // Restoring refreshes the description directly, unlike a click on a format, which leaves it
    // until Save & Close.
    EXPECT_EQ(description(), QStringLiteral("MP3,Joint Stereo,Auto Sampling,Constant Bitrate 128 Kbps"));
    EXPECT_FALSE(c<QWidget>(QStringLiteral("frFormat(2)"))->isHidden());
}

TEST_F(PanelTest, WmaNoticeCoversTheWmaOptions)
{
    // Number 4 in the frame names is this notice and not the frame of format 4; the frames of the
    // later formats are therefore numbered one higher than their formats.
    auto* notice = c<QWidget>(QStringLiteral("frFormat(4)"));
    EXPECT_TRUE(notice->isHidden());
    panel->showWmaNotice();
    EXPECT_FALSE(notice->isHidden());
    EXPECT_EQ(notice->parentWidget(), c<QWidget>(QStringLiteral("frFormat(1)")));
    // geometry() is measured in the parent's coordinates, so being equal to the parent's rect()
    // means the notice fills the whole WMA frame.
    EXPECT_EQ(notice->geometry(), notice->parentWidget()->rect());
    // WMA can still be chosen.
    click(QStringLiteral("optFileFormat(1)"));
    EXPECT_EQ(panel->snapshot().optFileFormat, 1);
}

} // namespace

namespace {

TEST_F(PanelTest, LaterFormatsShowTheirOwnOptionsDescriptionAndRoundTrip)
{
    panel->apply(sw::settings::defaultOutputOptions());
    struct Case {
        int format;
        const char* label;
        const char* frame;
        const char* control;  // a control of the format's own options
        const char* description;
    };
    // The frame number is the format number plus one, since frFormat(4) is taken by the WMA
    // notice: format 4 has frFormat(5), and format 6 has frFormat(7).
    const Case cases[] = {
        {4, "FLAC", "frFormat(5)", "sliderFLACLevel", "FLAC, level 5"},
        {5, "Opus", "frFormat(6)", "optOpusSpeech", "Opus, 128 Kbps VBR"},
        {6, "AAC (M4A)", "frFormat(7)", "sliderAACBitrate", "AAC, 192 Kbps"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        auto* opt = c<QRadioButton>(QStringLiteral("optFileFormat(%1)").arg(k.format));
        EXPECT_EQ(opt->text(), QString::fromLatin1(k.label));
        opt->click();
        auto* frame = c<QWidget>(QString::fromLatin1(k.frame));
        EXPECT_FALSE(frame->isHidden());
        // A direct child of the frame is expected, so a control wrapped in a further container
        // widget would fail here even though it could still be found by name.
        EXPECT_EQ(c<QWidget>(QString::fromLatin1(k.control))->parentWidget(), frame);
        // The first four formats' frames and the WMA notice are all out of sight.
        for (int j = 0; j < 5; ++j)
            EXPECT_TRUE(c<QWidget>(QStringLiteral("frFormat(%1)").arg(j))->isHidden()) << j;
        // Needed before the description is read: choosing the format alone does not rewrite it.
        click(QStringLiteral("cmdHide"));
        EXPECT_EQ(description(), QString::fromLatin1(k.description));
        EXPECT_EQ(panel->snapshot().optFileFormat, k.format);
    }

    // Options of all three formats are changed while only Opus is selected, which shows that
    // apply() and snapshot() handle the controls of hidden frames too.
    OutputOptions o = sw::settings::defaultOutputOptions();
    o.optFileFormat = 5;
    o.sliderFLACLevel = 0;
    o.sliderOpusBitrate = 6;
    o.optOpusMusic = false;
    o.optOpusSpeech = true;
    o.sliderAACBitrate = 320;
    panel->apply(o);
    EXPECT_EQ(description(), QStringLiteral("Opus, 6 Kbps VBR"));
    EXPECT_EQ(c<QLabel>(QStringLiteral("lblSliderFLACLevel"))->text(), QStringLiteral("0"));
    EXPECT_EQ(c<QLabel>(QStringLiteral("lblSliderOpusBitrate"))->text(), QStringLiteral("6 Kbps"));
    EXPECT_EQ(c<QLabel>(QStringLiteral("lblSliderAACBitrate"))->text(), QStringLiteral("320 Kbps"));
    EXPECT_TRUE(c<QRadioButton>(QStringLiteral("optOpusSpeech"))->isChecked());
    const OutputOptions back = panel->snapshot();
    EXPECT_EQ(back.sliderFLACLevel, 0);
    EXPECT_EQ(back.sliderOpusBitrate, 6);
    EXPECT_TRUE(back.optOpusSpeech);
    EXPECT_FALSE(back.optOpusMusic);
    EXPECT_EQ(back.sliderAACBitrate, 320);

    // Out of range: the sliders clamp, as every slider of the panel does.
    o.sliderFLACLevel = 99;
    // Sliders move to the nearest end, so 99 becomes 8 and 10 becomes 64. Lists and the format
    // number differ: they ignore a value out of range and keep the old one.
    o.sliderAACBitrate = 10;
    panel->apply(o);
    EXPECT_EQ(panel->snapshot().sliderFLACLevel, 8);
    EXPECT_EQ(panel->snapshot().sliderAACBitrate, 64);

    // Restore Defaults puts them back.
    sw::settings::SaveSettings(*reg, panel->snapshot());
    click(QStringLiteral("cmdDefaults"));
    const OutputOptions d = panel->snapshot();
    // Written as plain numbers and not taken from defaultOutputOptions(), so a changed default has
    // to be changed here as well.
    EXPECT_EQ(d.sliderFLACLevel, 5);
    EXPECT_EQ(d.sliderOpusBitrate, 128);
    EXPECT_TRUE(d.optOpusMusic);
    EXPECT_EQ(d.sliderAACBitrate, 192);
}

} // namespace

// Every value the store keeps for a format is a control of that format's sub-panel, of the kind
// the value is, and a slider starts at the stored default and stops at the ends of the stored range;
// so the panel cannot offer a value the store, the run or the command line would refuse.
TEST_F(PanelTest, EveryStoredSettingIsAControlOfItsFormatWithTheStoredRange)
{
    using sw::settings::StoredSetting;
    for (const sw::settings::OutputFormat& format : sw::settings::outputFormats()) {
        QWidget* frame = c<QWidget>(FormatOptions::frameName(format.index));
        // c() only records a failure and returns null, so this stops the test before the frame is
        // searched.
        ASSERT_NE(frame, nullptr) << format.id;
        EXPECT_EQ(c<QRadioButton>(QStringLiteral("optFileFormat(%1)").arg(format.index))->text(),
                  QString::fromLatin1(format.label));
        for (const StoredSetting& s : format.settings) {
            SCOPED_TRACE(s.name);
            const QString name = QString::fromLatin1(s.name);
            // The search starts at the format's own frame, not the host. A control placed in
            // another format's frame gives 0 matches, and a name used twice in this one gives 2;
            // both fail.
            const QList<QWidget*> found = frame->findChildren<QWidget*>(name);
            ASSERT_EQ(found.size(), 1);
            switch (s.kind) {
            case StoredSetting::Kind::Slider: {
                auto* slider = qobject_cast<sw::controls::Slider*>(found.front());
                ASSERT_NE(slider, nullptr);
                // Nothing has been applied yet, so this is the value the slider was built with. It
                // must be read before the two range checks, which move the slider.
                EXPECT_EQ(slider->value(), s.defaultValue());
                // Five past s.hi has to read back as s.hi, and five below s.lo as s.lo. A slider
                // with a wider range than the stored one would keep the overshoot and fail.
                slider->setValue(s.hi + 5);
                EXPECT_EQ(slider->value(), s.hi);
                slider->setValue(s.lo - 5);
                EXPECT_EQ(slider->value(), s.lo);
                break;
            }
            case StoredSetting::Kind::Index: {
                auto* list = qobject_cast<QComboBox*>(found.front());
                ASSERT_NE(list, nullptr);
                QStringList items;
                for (int i = 0; i < list->count(); ++i)
                    items << list->itemText(i);
                // Order matters as much as content: the setting holds a position, so two swapped
                // entries would give stored numbers a new meaning.
                EXPECT_EQ(items, s.items());
                EXPECT_EQ(list->currentIndex(), s.defaultValue());
                break;
            }
            case StoredSetting::Kind::Option:
                ASSERT_NE(qobject_cast<QRadioButton*>(found.front()), nullptr);
                // The default is a number, so the checked state is turned into 0 or 1 for the
                // comparison.
                EXPECT_EQ(int(qobject_cast<QRadioButton*>(found.front())->isChecked()), s.defaultValue());
                break;
            case StoredSetting::Kind::Check:
                ASSERT_NE(qobject_cast<QCheckBox*>(found.front()), nullptr);
                EXPECT_EQ(int(qobject_cast<QCheckBox*>(found.front())->isChecked()), s.defaultValue());
                break;
            }
        }
    }
}

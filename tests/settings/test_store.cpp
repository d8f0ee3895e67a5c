// LoadSettings / SaveSettings / RestoreDefaults on an OutputOptions snapshot.
#include "settings/OutputOptions.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace sw::settings;

namespace {

// Checks how output options move between an OutputOptions snapshot and the ini file behind
// CRegister. A test plants values through SaveSettings or the fixture's store(), runs LoadSettings
// or RestoreDefaults on a snapshot, then compares the fields, the stored texts or the raw file
// bytes. A load works on the snapshot it is given, so its earlier content matters: a rejected
// number leaves the field as it was, while a missing value brings the default. Loading can also
// write, since the folder choice is put back into the file. kSection is the section that the
// fixture's helpers read and write.
const QString kSection = QString::fromLatin1(kSettingsSection);

// Compares with EXPECT, so one call reports all differing fields instead of stopping at the first.
// A new option has to be added here by hand, or the round trip and restore tests will not notice
// it.
void expectSame(const OutputOptions& a, const OutputOptions& b, const char* what)
{
// The stringized field name goes into the failure text, so a mismatch reads like "round trip:
// sliderWMA".
#define SW_SAME(field) EXPECT_EQ(a.field, b.field) << what << ": " #field
    SW_SAME(optOtherFolder);
    SW_SAME(optSameFolder);
    SW_SAME(txtOutPath);
    SW_SAME(optFileFormat);
    SW_SAME(sliderWMA);
    SW_SAME(cmbMP3StereoMode);
    SW_SAME(cmbMP3Freq);
    SW_SAME(SliderMP3EncoderQuality);
    SW_SAME(optMP3CBR);
    SW_SAME(optMP3ABR);
    SW_SAME(optMP3VBR);
    SW_SAME(SliderMP3VBR);
    SW_SAME(cmbMP3CBitrate);
    SW_SAME(cmbMP3ABitrate);
    SW_SAME(sliderOGG);
    SW_SAME(optOGGCBR);
    SW_SAME(optOGGVBR);
    SW_SAME(cmbOGGCBitrate);
    SW_SAME(cmbOGGVBitrate);
    SW_SAME(chkWMAFileTags);
    SW_SAME(txtWMATags);
    SW_SAME(simultaneousConversions);
    SW_SAME(chkKeepFolderStructure);
    SW_SAME(chkKeepTimes);
    SW_SAME(chkCopyIfSameFormat);
    SW_SAME(chkNeverLossyToLossy);
    SW_SAME(chkCoverFiles);
    SW_SAME(chkPlaylist);
    SW_SAME(cmbReplayGain);
    SW_SAME(chkReplayGainTruePeak);
    SW_SAME(chkOpusReplayGainTags);
    SW_SAME(existingOutputs);
    SW_SAME(chkPruneOutputs);
    SW_SAME(cmbMaxRate);
    SW_SAME(cmbMaxBits);
    SW_SAME(cmbChannels);
#undef SW_SAME
    // Compared as vectors: QList<int>'s own == hands memcmp a null pointer for two empty lists,
    // which the undefined-behaviour checker reports.
    EXPECT_EQ(std::vector<int>(a.alsoFormats.begin(), a.alsoFormats.end()),
              std::vector<int>(b.alsoFormats.begin(), b.alsoFormats.end()));
}

// Every stored option away from its default.
OutputOptions changedOptions()
{
    OutputOptions o = defaultOutputOptions();
    o.optOtherFolder = false;
    o.optSameFolder = true;
    // Non-ASCII letters, quotes and a trailing space are in the path because they are easily lost
    // in encoding, quoting or trimming on the way through the file.
    o.txtOutPath = QString::fromUtf8("/srv/Müsik/out \"x\" ");
    o.optFileFormat = 3;
    o.sliderWMA = 77;
    o.cmbMP3StereoMode = 4;
    o.cmbMP3Freq = 9;
    o.SliderMP3EncoderQuality = 1;
    o.optMP3CBR = false;
    o.optMP3VBR = true;
    o.SliderMP3VBR = 8;
    o.cmbMP3CBitrate = 0;
    // -1 is a value these list indexes may hold, so it has to survive the round trip like any
    // other. The -2 below is the low end of the sliderOGG range.
    o.cmbMP3ABitrate = -1;
    o.sliderOGG = -2;
    o.optOGGCBR = true;
    o.optOGGVBR = false;
    o.cmbOGGCBitrate = 8;
    o.cmbOGGVBitrate = 2;
    o.simultaneousConversions = 4;
    o.chkKeepFolderStructure = false;
    o.chkKeepTimes = true;
    o.chkCopyIfSameFormat = true;
    o.chkNeverLossyToLossy = true;
    o.chkCoverFiles = true;
    o.chkPlaylist = true;
    o.cmbReplayGain = 2;
    o.chkReplayGainTruePeak = true;
    o.chkOpusReplayGainTags = true;
    o.existingOutputs = ExistingOutputs::Update;
    o.cmbMaxRate = 5;
    o.cmbMaxBits = 1;
    o.cmbChannels = 2;
    // The order is deliberately not ascending, so a load that sorted the list would fail the
    // comparison. The chosen format, 3, must not be in it, because a load drops that one.
    o.alsoFormats = {5, 0};
    return o;
}

// Gives each test its own temporary directory and ini file, so nothing stored by one test reaches
// another.
class Store : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path() const { return dir.filePath("Sonwright.ini"); }
    // A file that cannot be opened reads as empty bytes, so checks on the content then fail as
    // plain mismatches.
    QByteArray fileBytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Writes one raw text past SaveSettings, which lets a test plant values that a save would not
    // produce. The ASSERT leaves only this helper; the calling test goes on after a failed write.
    void store(const QString& name, const QString& value) const
    {
        ASSERT_TRUE(reg.REGSaveSetting(RegRoot::LocalMachine, kSection, name, value));
    }
    QString stored(const QString& name) const
    {
        return reg.REGGetSetting(RegRoot::LocalMachine, kSection, name, "<none>");
    }
    // Must stay declared before reg: members are initialized in declaration order, and path() in
    // reg's initializer already uses dir.
    QTemporaryDir dir;
    CRegister reg{path()};
};

} // namespace

TEST_F(Store, FirstStartTakesEveryDefaultAndWritesTheFolderChoice)
{
    OutputOptions o = defaultOutputOptions();
    o.sliderWMA = 10; // a load replaces whatever the panel held
    o.optFileFormat = 0;
    LoadSettings(reg, o);
    expectSame(o, defaultOutputOptions(), "first start");
    EXPECT_EQ(o.txtOutPath, QDir::homePath() + "/Converted Files");
    // The index is checked together with its text, so reordering the bitrate list without moving
    // the default shows up here.
    EXPECT_EQ(o.cmbMP3CBitrate, 6);
    EXPECT_EQ(mp3CBitrateItems().at(o.cmbMP3CBitrate), "128 Kbps");

    EXPECT_EQ(stored("optSameFolder"), "False");
    EXPECT_EQ(stored("txtOutPath"), QDir::homePath() + "/Converted Files");
    EXPECT_EQ(stored("optFileFormat"), "<none>");
    // One equals sign per stored value: the load wrote the two folder values above and nothing
    // else.
    EXPECT_EQ(fileBytes().count('='), 2);
}

TEST_F(Store, SaveThenLoadRestoresEveryOption)
{
    const OutputOptions saved = changedOptions();
    SaveSettings(reg, saved);
    // Starting from the defaults rather than from a copy of saved means a changed option that is
    // not stored shows up as a difference.
    OutputOptions loaded = defaultOutputOptions();
    LoadSettings(reg, loaded);
    expectSame(loaded, saved, "round trip");
}

TEST_F(Store, SaveWritesTheNineteenValuesInOrder)
{
    SaveSettings(reg, changedOptions());
    const QString text = QString::fromUtf8(fileBytes());
    // The names are matched exactly as written to the file. Note cmbOGGvBitrate with a small v,
    // although the field is cmbOGGVBitrate.
    const QStringList names = {"optOtherFolder", "optSameFolder", "txtOutPath", "optFileFormat",
                               "sliderWMA", "cmbMP3StereoMode", "cmbMP3Freq",
                               "SliderMP3EncoderQuality", "optMP3CBR", "optMP3ABR", "optMP3VBR",
                               "SliderMP3VBR", "cmbMP3CBitrate", "cmbMP3ABitrate", "sliderOGG",
                               "optOGGCBR", "optOGGVBR", "cmbOGGCBitrate", "cmbOGGvBitrate",
                               "SimultaneousConversions"};
    qsizetype last = -1;
    for (const QString& n : names) {
        // The line break before and the equals sign after pin the match to a whole name at the
        // start of a line, not to a part of a longer one.
        const qsizetype at = text.indexOf("\n" + n + "=", 0, Qt::CaseSensitive);
        // indexOf gives -1 for a missing name, and last starts at -1, so this one comparison
        // catches both a missing first name and a wrong order.
        EXPECT_GT(at, last) << n.toStdString();
        last = at;
    }
    EXPECT_TRUE(text.contains("\noptOtherFolder=False\n"));
    EXPECT_TRUE(text.contains("\noptMP3VBR=True\n"));
    EXPECT_TRUE(text.contains("\nsliderOGG=-2\n"));
    EXPECT_TRUE(text.contains("\ncmbMP3ABitrate=-1\n"));
    EXPECT_TRUE(text.contains("\nExistingOutputs=update\n"));
}

// What a run does with existing outputs is kept by its word; a word no policy has is not taken.
TEST_F(Store, ExistingOutputsPolicyIsKeptByItsWord)
{
    struct Case {
        const char* text;
        ExistingOutputs expected;
    };
    // Words are matched whatever their case. An unknown word keeps what the panel held, while an
    // empty text gives the default.
    const Case cases[] = {{"rename", ExistingOutputs::Rename}, {"skip", ExistingOutputs::Skip},
                          {"Overwrite", ExistingOutputs::Overwrite}, {"UPDATE", ExistingOutputs::Update},
                          {"sometimes", ExistingOutputs::Skip}, {"", ExistingOutputs::Rename}};  // empty: the default
    for (const Case& c : cases) {
        store("ExistingOutputs", c.text);
        OutputOptions o = defaultOutputOptions();
        // Skip differs from the default Rename, so the "sometimes" case can tell an untouched
        // field from one reset to its default.
        o.existingOutputs = ExistingOutputs::Skip;  // what the panel held
        LoadSettings(reg, o);
        EXPECT_EQ(o.existingOutputs, c.expected) << c.text;
    }
}

TEST_F(Store, FolderTreeChoicesAreRememberedWithTheirDefaults)
{
    // Nothing stored: the tree is kept, and Add Folder takes only the folder's own files.
    EXPECT_TRUE(defaultOutputOptions().chkKeepFolderStructure);
    EXPECT_FALSE(LoadIncludeSubfolders(reg));

    SaveIncludeSubfolders(reg, true);
    EXPECT_TRUE(LoadIncludeSubfolders(reg));
    EXPECT_EQ(stored("chkIncludeSubfolders"), "True");
    SaveIncludeSubfolders(reg, false);
    EXPECT_FALSE(LoadIncludeSubfolders(reg));
    // Text that is not an option state reads as the default, which is off for this choice.
    store("chkIncludeSubfolders", "garbage");
    EXPECT_FALSE(LoadIncludeSubfolders(reg));

    // "Restore Defaults" of the formats panel brings the kept tree back and leaves the adding
    // choice alone.
    SaveIncludeSubfolders(reg, true);
    // The subfolder choice was just set to true, away from its default, so the last check can see
    // whether RestoreDefaults touched it. The kept tree is turned off for the same reason.
    OutputOptions o = defaultOutputOptions();
    o.chkKeepFolderStructure = false;
    SaveSettings(reg, o);
    EXPECT_EQ(stored("chkKeepFolderStructure"), "False");
    OutputOptions loaded = defaultOutputOptions();
    LoadSettings(reg, loaded);
    EXPECT_FALSE(loaded.chkKeepFolderStructure);
    RestoreDefaults(reg, loaded);
    EXPECT_TRUE(loaded.chkKeepFolderStructure);
    EXPECT_TRUE(LoadIncludeSubfolders(reg));
}

TEST_F(Store, NoFormatSelectedWritesNoFormat)
{
    OutputOptions o = defaultOutputOptions();
    // -1 stands for no selected format. The save leaves that value out but still writes the
    // others, as the sliderWMA check shows.
    o.optFileFormat = -1;
    SaveSettings(reg, o);
    EXPECT_EQ(stored("optFileFormat"), "<none>");
    EXPECT_EQ(stored("sliderWMA"), "50");
}

TEST_F(Store, RejectedValuesLeaveTheOptionAsItWas)
{
    // The member pointer lets one table cover many int fields. The field is set to before, the
    // text is loaded, and expected is what must be there afterwards.
    struct Case {
        const char* name;
        const char* value;
        int OutputOptions::*field;
        int before;
        int expected;
    };
    // Two rules show in the table. List indexes and counts out of range are refused, so "17"
    // conversions leaves 2 while "16" is taken. Sliders are pulled to the nearest end instead:
    // sliderWMA "150" becomes 100 and sliderOGG "-5" becomes -2. The MP3 lists tested with "-1"
    // accept it, but the format, replay gain and rate lists do not. Text that is not a number
    // leaves the field alone in both groups.
    const std::vector<Case> cases = {
        {"optFileFormat", "7", &OutputOptions::optFileFormat, 1, 1},
        {"optFileFormat", "-1", &OutputOptions::optFileFormat, 1, 1},
        {"optFileFormat", "3", &OutputOptions::optFileFormat, 1, 3},
        {"optFileFormat", "two", &OutputOptions::optFileFormat, 1, 1},
        {"cmbMP3StereoMode", "-1", &OutputOptions::cmbMP3StereoMode, 2, -1},
        {"cmbMP3StereoMode", "4", &OutputOptions::cmbMP3StereoMode, 2, 4},
        {"cmbMP3StereoMode", "5", &OutputOptions::cmbMP3StereoMode, 2, 2},
        {"cmbMP3StereoMode", "-2", &OutputOptions::cmbMP3StereoMode, 2, 2},
        {"cmbMP3Freq", "9", &OutputOptions::cmbMP3Freq, 0, 9},
        {"cmbMP3Freq", "10", &OutputOptions::cmbMP3Freq, 3, 3},
        {"cmbMP3CBitrate", "-1", &OutputOptions::cmbMP3CBitrate, 6, -1},
        {"cmbMP3ABitrate", "x9", &OutputOptions::cmbMP3ABitrate, 3, 3},
        {"cmbOGGCBitrate", "9", &OutputOptions::cmbOGGCBitrate, 5, 5},
        {"cmbOGGVBitrate", "8", &OutputOptions::cmbOGGVBitrate, 5, 8},
        {"sliderWMA", "150", &OutputOptions::sliderWMA, 50, 100},
        {"sliderWMA", "-3", &OutputOptions::sliderWMA, 50, 0},
        {"sliderWMA", "high", &OutputOptions::sliderWMA, 40, 40},
        {"SliderMP3VBR", "12", &OutputOptions::SliderMP3VBR, 5, 9},
        {"sliderOGG", "-5", &OutputOptions::sliderOGG, 3, -2},
        {"sliderOGG", "10", &OutputOptions::sliderOGG, 3, 10},
        {"SimultaneousConversions", "0", &OutputOptions::simultaneousConversions, 2, 2},
        {"SimultaneousConversions", "17", &OutputOptions::simultaneousConversions, 2, 2},
        {"SimultaneousConversions", "16", &OutputOptions::simultaneousConversions, 2, 16},
        {"cmbReplayGain", "2", &OutputOptions::cmbReplayGain, 0, 2},
        {"cmbReplayGain", "3", &OutputOptions::cmbReplayGain, 1, 3},
        {"cmbReplayGain", "4", &OutputOptions::cmbReplayGain, 1, 1},
        {"cmbReplayGain", "-1", &OutputOptions::cmbReplayGain, 1, 1},
        {"cmbReplayGain", "album", &OutputOptions::cmbReplayGain, 1, 1},
        {"cmbMaxRate", "6", &OutputOptions::cmbMaxRate, 0, 6},
        {"cmbMaxRate", "7", &OutputOptions::cmbMaxRate, 2, 2},
        {"cmbMaxRate", "-1", &OutputOptions::cmbMaxRate, 2, 2},
        {"cmbMaxBits", "2", &OutputOptions::cmbMaxBits, 0, 2},
        {"cmbMaxBits", "3", &OutputOptions::cmbMaxBits, 1, 1},
        {"cmbChannels", "1", &OutputOptions::cmbChannels, 0, 1},
        {"cmbChannels", "stereo", &OutputOptions::cmbChannels, 2, 2},
    };
    for (const Case& c : cases) {
        reg.REGDeleteSetting(RegRoot::LocalMachine, kSection, "");
        store(c.name, c.value);
        // Written with a small s, unlike the name SaveSettings uses, so reading 8 back also
        // depends on name lookup ignoring case.
        store("sliderMP3EncoderQuality", "8"); // a later step still runs
        OutputOptions o = defaultOutputOptions();
        // Member access binds tighter than the pointer-to-member operator, so this reads as
        // o.*(c.field) without parentheses.
        o.*c.field = c.before;
        LoadSettings(reg, o);
        EXPECT_EQ(o.*c.field, c.expected) << c.name << "=" << c.value;
        EXPECT_EQ(o.SliderMP3EncoderQuality, 8) << c.name << "=" << c.value;
    }
}

TEST_F(Store, OptionStatesAcceptBothForms)
{
    // An empty optional means the text is no option state at all, which is different from false.
    // "-1" counts as on, but "1.5" is refused although it is numeric.
    const std::vector<std::pair<const char*, std::optional<bool>>> texts = {
        {"True", true}, {"False", false}, {"true", true}, {"FALSE", false}, {"1", true},
        {"0", false},   {"-1", true},     {"yes", {}},    {"", {}},         {"1.5", {}}};
    for (const auto& [text, expected] : texts)
        EXPECT_EQ(parseOptionState(text), expected) << text;

    // The two Ogg Vorbis defaults are "0" and "1".
    OutputOptions o = defaultOutputOptions();
    // Both are set opposite to their defaults, so the load has to change each one for the checks
    // to pass.
    o.optOGGCBR = true;
    o.optOGGVBR = false;
    LoadSettings(reg, o);
    EXPECT_FALSE(o.optOGGCBR);
    EXPECT_TRUE(o.optOGGVBR);
}

TEST_F(Store, OptionGroupsSwitchTheirPartnersOff)
{
    // Both folder options are stored as on, a state the group cannot hold. The same-folder option
    // wins and the load switches its partner off.
    store("optOtherFolder", "True");
    store("optSameFolder", "1");
    store("optMP3ABR", "True");
    store("optMP3CBR", "0");
    store("optOGGCBR", "True");
    store("optOGGVBR", "False");
    OutputOptions o = defaultOutputOptions();
    LoadSettings(reg, o);
    EXPECT_TRUE(o.optSameFolder);
    EXPECT_FALSE(o.optOtherFolder);
    EXPECT_FALSE(o.optMP3CBR);
    EXPECT_TRUE(o.optMP3ABR);
    EXPECT_FALSE(o.optMP3VBR);
    EXPECT_TRUE(o.optOGGCBR);
    EXPECT_FALSE(o.optOGGVBR);
    // The planted "1" has become "True", because the load writes the folder choice back in its own
    // form.
    EXPECT_EQ(stored("optSameFolder"), "True");
}

TEST_F(Store, EmptyOutputFolderReadsAsTheDefault)
{
    store("txtOutPath", "");
    OutputOptions o = defaultOutputOptions();
    // A path unlike the default shows that an empty stored text replaces the panel's value, where
    // a refused number would have kept it.
    o.txtOutPath = "/elsewhere";
    LoadSettings(reg, o);
    EXPECT_EQ(o.txtOutPath, defaultOutputFolder());
    EXPECT_EQ(stored("txtOutPath"), defaultOutputFolder());
}

TEST_F(Store, LastValueIsFoundWhateverItsCase)
{
    SaveSettings(reg, changedOptions());
    EXPECT_TRUE(fileBytes().contains("\ncmbOGGvBitrate=2\n"));
    // The different case must hit the entry already saved as 2. If it were added as a second
    // entry, the count below would be 2 and the load might still find the old value.
    store("CMBOGGVBITRATE", "7");
    OutputOptions o = defaultOutputOptions();
    LoadSettings(reg, o);
    EXPECT_EQ(o.cmbOGGVBitrate, 7);
    EXPECT_EQ(QString::fromUtf8(fileBytes()).count("cmboggvbitrate", Qt::CaseInsensitive), 1);
}

TEST_F(Store, MirrorChoicesAreStoredUnderTheirNamesAndStartOff)
{
    // All five start off, so in the loop below a field that is on can only have been switched on
    // by the load.
    const OutputOptions defaults = defaultOutputOptions();
    for (bool OutputOptions::*field : {&OutputOptions::chkKeepTimes, &OutputOptions::chkCopyIfSameFormat,
                                       &OutputOptions::chkNeverLossyToLossy, &OutputOptions::chkCoverFiles,
                                       &OutputOptions::chkPlaylist})
        EXPECT_FALSE(defaults.*field);
    // Each one alone, so a load that read one name into another field is caught.
    const std::pair<const char*, bool OutputOptions::*> fields[] = {
        {"chkKeepTimes", &OutputOptions::chkKeepTimes},
        {"chkCopyIfSameFormat", &OutputOptions::chkCopyIfSameFormat},
        {"chkNeverLossyToLossy", &OutputOptions::chkNeverLossyToLossy},
        {"chkCoverFiles", &OutputOptions::chkCoverFiles},
        {"chkPlaylist", &OutputOptions::chkPlaylist},
    };
    // Each pass stores one option as on and then checks all five. With chkCoverFiles set, for
    // example, only that field may come back true; a swapped name would fail both for the field
    // set wrongly and for the one missed.
    for (const auto& [name, field] : fields) {
        OutputOptions saved = defaults;
        saved.*field = true;
        SaveSettings(reg, saved);
        EXPECT_EQ(stored(QString::fromLatin1(name)), "True") << name;
        OutputOptions loaded = defaults;
        LoadSettings(reg, loaded);
        for (const auto& [other, otherField] : fields)
            EXPECT_EQ(loaded.*otherField, otherField == field) << name << " read into " << other;
    }
}

TEST_F(Store, RestoreDefaultsForgetsEverything)
{
    OutputOptions o = changedOptions();
    SaveSettings(reg, o);
    // A value under the other root and another section, to check that restoring output options
    // leaves the language choice in place.
    ASSERT_TRUE(reg.REGSaveSetting(RegRoot::CurrentUser, "Language", "Name", "Deutsch.ini"));
    o.chkWMAFileTags = true; // not a stored option: stays
    RestoreDefaults(reg, o);
    // The expected state is the defaults plus the one field that is not stored, which
    // RestoreDefaults must carry over from the snapshot.
    OutputOptions expected = defaultOutputOptions();
    expected.chkWMAFileTags = true;
    expectSame(o, expected, "after restore");
    EXPECT_EQ(mp3CBitrateItems().at(o.cmbMP3CBitrate), "128 Kbps");
    EXPECT_EQ(stored("sliderWMA"), "<none>");
    // The folder choice is in the file again after the restore, just as after a first start, while
    // sliderWMA is gone.
    EXPECT_EQ(stored("optSameFolder"), "False");
    EXPECT_EQ(reg.REGGetSetting(RegRoot::CurrentUser, "Language", "Name", ""), "Deutsch.ini");

    // Also when nothing was stored.
    QFile::remove(path());
    o = changedOptions();
    RestoreDefaults(reg, o);
    expectSame(o, defaultOutputOptions(), "restore on an empty store");
}

TEST_F(Store, GarbageStoreGivesDefaults)
{
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given explicitly because the section name contains a zero byte, at which a
    // plain C string would end. The 52 bytes stop before the final line break, so the last line is
    // also unterminated.
    f.write("\xff\xfe[Software\\Orvane Sonwright\\Sett\x00\x01ings]\nsliderWMA=\x9f\n", 52);
    f.close();
    OutputOptions o = defaultOutputOptions();
    LoadSettings(reg, o);
    expectSame(o, defaultOutputOptions(), "garbage");
    // Saving over the damaged file must still leave a store that a load can read back in full.
    SaveSettings(reg, changedOptions());
    OutputOptions back = defaultOutputOptions();
    LoadSettings(reg, back);
    expectSame(back, changedOptions(), "written over garbage");
}

TEST_F(Store, PathWithLineBreakIsNotStoredButTheRestIs)
{
    // Stores a valid path first, so the check below can tell a skipped write from one that removed
    // or cut the old value.
    SaveSettings(reg, defaultOutputOptions());
    OutputOptions o = changedOptions();
    // A line break inside a value would split it over two lines of the ini file. The save skips
    // this one value and goes on with the rest.
    o.txtOutPath = "/a\nb";
    SaveSettings(reg, o);
    EXPECT_EQ(stored("txtOutPath"), defaultOutputFolder());
    EXPECT_EQ(stored("sliderWMA"), "77");
}

TEST_F(Store, OtherFormatsAreKeptByTheirIdsWithoutTheChosenOneOrRepeats)
{
    OutputOptions o = changedOptions();
    // This also stores format 3 as the chosen one. The cases below replace only AlsoFormats, so
    // each load still compares its list against 3.
    SaveSettings(reg, o);
    EXPECT_EQ(stored("AlsoFormats"), "opus,wav");
    // In the second case the spaces around mp3 are trimmed and it becomes 2, nope is unknown, the
    // second mp3 is a repeat and ogg is the chosen format, which leaves {2}.
    const std::vector<std::pair<const char*, QList<int>>> cases{
        {"opus,wav", {5, 0}},
        {" mp3 , nope,mp3,ogg", {2}},  // ogg (3) is the chosen format itself
        {"", {}},
    };
    for (const auto& [text, expected] : cases) {
        store("AlsoFormats", QString::fromLatin1(text));
        OutputOptions loaded = defaultOutputOptions();
        // A leftover entry that none of the cases expects: the load must replace the list, and an
        // empty text must clear it rather than keep it.
        loaded.alsoFormats = {1};
        LoadSettings(reg, loaded);
        EXPECT_EQ(std::vector<int>(loaded.alsoFormats.begin(), loaded.alsoFormats.end()),
                  std::vector<int>(expected.begin(), expected.end()))
            << text;
    }
}

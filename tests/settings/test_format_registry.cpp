// The output format registry: every format's stored values round-trip through the store and are
// cleared by Restore Defaults, ids and extensions are unique, and the description texts are the
// ones step 2 has always shown.
#include "settings/FormatRegistry.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace sw::settings;

// The tests read and write raw stored values through this section name, so it comes from the same
// constant the settings code offers. A literal here could point the lookups at a different
// section.
const QString kSection = QString::fromLatin1(kSettingsSection);

// A value other than the default for one stored setting, within its range. An option switched
// on switches off the others of its format, as the panel's option group does.
void changeValue(const OutputFormat& format, const StoredSetting& s, OutputOptions& o)
{
    // The flag and number entries are pointers to members, so o.*s.flag and o.*s.number reach the
    // field of OutputOptions that this setting describes. Which of the two is used depends on the
    // kind: flag for Option and Check, number for Slider and Index.
    switch (s.kind) {
    case StoredSetting::Kind::Option:
        o.*s.flag = !(o.*s.flag);
        // This runs only when the option has just been switched on. Switching off the default
        // option leaves its group with nothing chosen, and that state has to survive saving and
        // loading too.
        if (o.*s.flag)
            for (const StoredSetting& other : format.settings)
                if (other.kind == StoredSetting::Kind::Option && other.flag != s.flag)
                    o.*other.flag = false;
        break;
    case StoredSetting::Kind::Check:
        o.*s.flag = !(o.*s.flag);
        break;
    case StoredSetting::Kind::Slider:
        // Moves to the lower bound, or to the upper one when already there. Both ends are inside
        // the range, so the clamping on load leaves them alone. The Opus bitrate, for example,
        // goes from its default 128 to 6.
        o.*s.number = o.*s.number == s.lo ? s.hi : s.lo;
        break;
    case StoredSetting::Kind::Index:
        // Any other entry becomes the first, and the first becomes the last, so the index stays
        // inside the list. A list needs at least two entries for this to change anything.
        o.*s.number = o.*s.number == 0 ? int(s.items().size()) - 1 : 0;
        break;
    }
}

// Each setting goes through a full cycle by itself: change, save, look at the raw store, load into
// fresh options, restore. Looking at the store as well as the loaded options shows that a value
// was really written, and later really removed.
TEST(FormatRegistry, EveryStoredSettingRoundTripsAndRestoreDefaultsClearsIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const OutputFormat& format : outputFormats()) {
        for (const StoredSetting& s : format.settings) {
            // Every setting gets its own file, named by format id and setting name, so a value
            // left by an earlier pass cannot make a later one succeed.
            const CRegister reg(dir.filePath(QStringLiteral("%1-%2.ini").arg(format.id, s.name)));
            OutputOptions changed = defaultOutputOptions();
            // Choosing the format along with the setting lets the check after loading cover the
            // stored format index as well.
            changed.optFileFormat = format.index;
            changeValue(format, s, changed);
            SaveSettings(reg, changed);
            // Written under its stored name.
            EXPECT_NE(reg.REGGetSetting(RegRoot::LocalMachine, kSection, s.savedName(), QStringLiteral("<none>")),
                      QStringLiteral("<none>"))
                << s.name;

            // Loading starts from the defaults. A setting that LoadSettings skipped would keep its
            // default and differ from the changed value.
            OutputOptions loaded = defaultOutputOptions();
            LoadSettings(reg, loaded);
            EXPECT_EQ(loaded.optFileFormat, format.index) << s.name;
            if (s.kind == StoredSetting::Kind::Option || s.kind == StoredSetting::Kind::Check)
                EXPECT_EQ(loaded.*s.flag, changed.*s.flag) << s.name;
            else
                EXPECT_EQ(loaded.*s.number, changed.*s.number) << s.name;

            OutputOptions restored = loaded;
            RestoreDefaults(reg, restored);
            EXPECT_EQ(reg.REGGetSetting(RegRoot::LocalMachine, kSection, s.savedName(), QStringLiteral("<none>")),
                      QStringLiteral("<none>"))
                << s.name;
            const OutputOptions d = defaultOutputOptions();
            if (s.kind == StoredSetting::Kind::Option || s.kind == StoredSetting::Kind::Check)
                EXPECT_EQ(restored.*s.flag, d.*s.flag) << s.name;
            else
                EXPECT_EQ(restored.*s.number, d.*s.number) << s.name;
        }
    }
}

// Walks the registry once with sets that span all formats, so a clash between two formats is found
// as well as one inside a format.
TEST(FormatRegistry, IndicesIdsAndExtensionsAreUniqueAndInOrder)
{
    QSet<QString> ids, extensions, names;
    int expected = 0;
    for (const OutputFormat& f : outputFormats()) {
        // A format's index is its position in the list. The next check compares addresses, so
        // formatAt must return the registry's own entry and not a copy.
        EXPECT_EQ(f.index, expected++);
        EXPECT_EQ(formatAt(f.index), &f);
        // The ids are looked up in upper case to show that case does not matter to formatById.
        EXPECT_EQ(formatById(QString::fromLatin1(f.id).toUpper()), &f);
        EXPECT_FALSE(ids.contains(QString::fromLatin1(f.id))) << f.id;
        EXPECT_FALSE(extensions.contains(QString::fromLatin1(f.extension))) << f.extension;
        ids << QString::fromLatin1(f.id);
        extensions << QString::fromLatin1(f.extension);
        for (const StoredSetting& s : f.settings) {
            // Names must differ across all formats, even when case is ignored, because the
            // settings share one section of the store and two of the same name would overwrite
            // each other.
            EXPECT_FALSE(names.contains(QString::fromLatin1(s.name).toLower())) << s.name;
            names << QString::fromLatin1(s.name).toLower();
        }
    }
    // The order is spelled out because the chosen format is stored as a number. If the list were
    // reordered, a stored 5 would no longer mean Opus.
    EXPECT_EQ(formatIds(), (QStringList{"wav", "wma", "mp3", "ogg", "flac", "opus", "m4a"}));
    // One step outside either end gives null: -1 here, and the list's size, 7, on the next line.
    EXPECT_EQ(formatAt(-1), nullptr);
    EXPECT_EQ(formatAt(int(outputFormats().size())), nullptr);
    EXPECT_EQ(formatById(QStringLiteral("aac")), nullptr);  // AAC goes by its file's name
    EXPECT_EQ(QLatin1String(formatById(QStringLiteral("M4A"))->extension), QLatin1String("m4a"));
    EXPECT_EQ(QLatin1String(formatById(QStringLiteral("opus"))->extension), QLatin1String("opus"));
    // Only WAV and FLAC keep every sample as it is.
    for (const OutputFormat& f : outputFormats())
        EXPECT_EQ(f.lossless, QLatin1String(f.id) == QLatin1String("wav") || QLatin1String(f.id) == QLatin1String("flac"))
            << f.id;
}

TEST(FormatRegistry, LaterFormatsStoreTheirOptionsUnderTheirOwnNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const CRegister reg(dir.filePath(QStringLiteral("later.ini")));
    OutputOptions o = defaultOutputOptions();
    // Index 5 is Opus, yet FLAC and AAC values are set and expected in the store as well: saving
    // covers the settings of every format, not just the chosen one.
    o.optFileFormat = 5;
    o.sliderFLACLevel = 2;
    o.sliderOpusBitrate = 6;
    // Plain fields do not exclude one another the way a group of option buttons does, so both
    // flags of the pair are set by hand.
    o.optOpusMusic = false;
    o.optOpusSpeech = true;
    o.sliderAACBitrate = 320;
    SaveSettings(reg, o);
    // Reads the stored text itself, bypassing LoadSettings, to pin the written form: numbers in
    // decimal, flags as "True" or "False".
    const auto stored = [&](const char* name) {
        return reg.REGGetSetting(RegRoot::LocalMachine, kSection, QString::fromLatin1(name), QStringLiteral("<none>"));
    };
    EXPECT_EQ(stored("optFileFormat"), "5");
    EXPECT_EQ(stored("sliderFLACLevel"), "2");
    EXPECT_EQ(stored("sliderOpusBitrate"), "6");
    EXPECT_EQ(stored("optOpusMusic"), "False");
    EXPECT_EQ(stored("optOpusSpeech"), "True");
    EXPECT_EQ(stored("sliderAACBitrate"), "320");

    OutputOptions loaded = defaultOutputOptions();
    LoadSettings(reg, loaded);
    EXPECT_EQ(loaded.optFileFormat, 5);
    EXPECT_EQ(loaded.sliderFLACLevel, 2);
    EXPECT_EQ(loaded.sliderOpusBitrate, 6);
    EXPECT_TRUE(loaded.optOpusSpeech);
    EXPECT_FALSE(loaded.optOpusMusic);
    EXPECT_EQ(loaded.sliderAACBitrate, 320);

    // Values out of range are brought into it, as the sliders do.
    reg.REGSaveSettings(RegRoot::LocalMachine, kSection,
                        {{QStringLiteral("sliderFLACLevel"), QStringLiteral("12")},
                         {QStringLiteral("sliderOpusBitrate"), QStringLiteral("1")},
                         {QStringLiteral("sliderAACBitrate"), QStringLiteral("999")}});
    // The out-of-range texts were written straight to the store, so the correction has to happen
    // on loading: 12 comes down to 8, 1 goes up to 6 and 999 comes down to 320.
    LoadSettings(reg, loaded);
    EXPECT_EQ(loaded.sliderFLACLevel, 8);
    EXPECT_EQ(loaded.sliderOpusBitrate, 6);
    EXPECT_EQ(loaded.sliderAACBitrate, 320);

    RestoreDefaults(reg, loaded);
    // Restoring also resets the chosen format, from 5 back to 2, which is MP3.
    EXPECT_EQ(loaded.optFileFormat, 2);
    EXPECT_EQ(loaded.sliderFLACLevel, 5);
    EXPECT_EQ(loaded.sliderOpusBitrate, 128);
    EXPECT_TRUE(loaded.optOpusMusic);
    EXPECT_FALSE(loaded.optOpusSpeech);
    EXPECT_EQ(loaded.sliderAACBitrate, 192);
}

TEST(FormatRegistry, DescriptionsAreTheTextsStepTwoShows)
{
    // One row of the table: a format's index, an edit applied to the default options, and the
    // description expected from the result.
    struct Case {
        const char* name;
        int format;
        std::function<void(OutputOptions&)> change;
        const char* expected; // null: nothing to say, the shown text stays
    };
    // The cmb fields hold positions in a list, not values: cmbMP3ABitrate 0 reads as 310 Kbps and
    // cmbMP3Freq 8 as 44.1 KHz. A position of -1 contributes empty text but keeps its separator,
    // hence the double comma in "mp3 no list entry".
    const Case cases[] = {
        {"wav", 0, [](OutputOptions&) {}, "WAV, Bitrate will be as input"},
        {"wma", 1, [](OutputOptions& o) { o.sliderWMA = 77; }, "WMA,Encoding Quality= 77"},
        {"mp3 cbr", 2, [](OutputOptions&) {}, "MP3,Joint Stereo,Auto Sampling,Constant Bitrate 128 Kbps"},
        {"mp3 abr", 2, [](OutputOptions& o) { o.optMP3CBR = false; o.optMP3ABR = true; o.cmbMP3ABitrate = 0; },
         "MP3,Joint Stereo,Auto Sampling,Average Bitrate 310 Kbps"},
        {"mp3 vbr", 2,
         [](OutputOptions& o) { o.optMP3CBR = false; o.optMP3VBR = true; o.cmbMP3StereoMode = 1; o.cmbMP3Freq = 8; o.SliderMP3VBR = 0; },
         "MP3,Stereo,44.1 KHz,VBR Quality=0"},
        {"mp3 no list entry", 2, [](OutputOptions& o) { o.cmbMP3Freq = -1; o.cmbMP3CBitrate = -1; },
         "MP3,Joint Stereo,,Constant Bitrate "},
        {"mp3 no mode", 2, [](OutputOptions& o) { o.optMP3CBR = false; }, nullptr},
        {"ogg vbr", 3, [](OutputOptions& o) { o.sliderOGG = -2; }, "OGG,Variable Bitrate 128 Kbps,Quality=-2"},
        {"ogg cbr", 3, [](OutputOptions& o) { o.optOGGCBR = true; o.optOGGVBR = false; o.cmbOGGCBitrate = 0; o.sliderOGG = 10; },
         "OGG,Constant Bitrate 320 Kbps,Quality=10"},
        {"flac default", 4, [](OutputOptions&) {}, "FLAC, level 5"},
        {"flac level 8", 4, [](OutputOptions& o) { o.sliderFLACLevel = 8; }, "FLAC, level 8"},
        {"opus default", 5, [](OutputOptions&) {}, "Opus, 128 Kbps VBR"},
        {"opus speech", 5, [](OutputOptions& o) { o.sliderOpusBitrate = 24; o.optOpusMusic = false; o.optOpusSpeech = true; },
         "Opus, 24 Kbps VBR"},
        {"aac default", 6, [](OutputOptions&) {}, "AAC, 192 Kbps"},
        {"aac 320", 6, [](OutputOptions& o) { o.sliderAACBitrate = 320; }, "AAC, 320 Kbps"},
    };
    for (const Case& k : cases) {
        // Each row starts from fresh defaults, so one row's edit does not carry over into the
        // next.
        OutputOptions o = defaultOutputOptions();
        o.optFileFormat = k.format;
        k.change(o);
        const QString text = formatAt(k.format)->describe(o);
        // A null string is distinct from an empty one. With no MP3 mode chosen the description
        // must be null, and isNull() would reject a merely empty text that a comparison with ==
        // would accept.
        if (k.expected)
            EXPECT_EQ(text, QString::fromUtf8(k.expected)) << k.name;
        else
            EXPECT_TRUE(text.isNull()) << k.name;
    }
}

// The initial values of OutputOptions (what a run without a store uses) are the defaults the
// store loads, so the two cannot drift apart.
TEST(FormatRegistry, OutputOptionsStartWithTheStoredDefaults)
{
    // Built without defaultOutputOptions() on purpose for the comparison: these are the values the
    // type itself starts with.
    const OutputOptions o;
    for (const OutputFormat& format : outputFormats()) {
        for (const StoredSetting& s : format.settings) {
            if (s.kind == StoredSetting::Kind::Option || s.kind == StoredSetting::Kind::Check) {
                // defaultValue() is a number for every kind, so the flag is converted to 0 or 1
                // before comparing.
                EXPECT_EQ(int(o.*s.flag), s.defaultValue()) << s.name;
            } else {
                EXPECT_EQ(o.*s.number, s.defaultValue()) << s.name;
            }
            if (s.kind == StoredSetting::Kind::Slider) {
                // The bounds must differ, not just be in order; changeValue relies on that to find
                // a second value for a slider.
                EXPECT_LT(s.lo, s.hi) << s.name;
                EXPECT_GE(s.defaultValue(), s.lo) << s.name;
                EXPECT_LE(s.defaultValue(), s.hi) << s.name;
            }
            if (s.kind == StoredSetting::Kind::Index) {
                // The default position must lie below the list's size: a default of 3 needs at
                // least four items.
                EXPECT_LT(s.defaultValue(), s.items().size()) << s.name;
            }
        }
    }
}

// Every command-line option of a format writes a setting of that same format, of the kind its
// value needs, so the command line can bound and apply it from the entry alone.
TEST(FormatRegistry, CommandLineOptionsAreBoundToTheirFormatsSettings)
{
    using K = CliOption::Kind;
    // Declared outside the format loop, so an option name may occur only once in the whole
    // registry, not once per format.
    QSet<QString> names;
    for (const OutputFormat& format : outputFormats()) {
        for (const CliOption& option : format.cliOptions) {
            SCOPED_TRACE(option.name);
            EXPECT_TRUE(QByteArray(option.name).startsWith("--"));
            EXPECT_FALSE(names.contains(QString::fromLatin1(option.name)));
            names << QString::fromLatin1(option.name);
            // The lookup is confined to this format, so an option naming another format's setting
            // gets null and fails in the kinds that require one. Options without a setting get
            // null as well.
            const StoredSetting* s = option.setting ? format.setting(option.setting) : nullptr;
            switch (option.kind) {
            case K::Range:
                ASSERT_NE(s, nullptr);
                EXPECT_EQ(s->kind, StoredSetting::Kind::Slider);
                // The value text is built from the slider's own bounds, so a setting running from
                // -2 to 10 must be shown as "-2..10".
                EXPECT_EQ(option.valueText(), QStringLiteral("%1..%2").arg(s->lo).arg(s->hi));
                if (option.needs) {
                    // The mode it needs is one of the words of a Mode option of the format.
                    bool found = false;
                    // The needed mode is matched by the setting its word selects, not by the word
                    // typed on the command line. qstrcmp compares the characters, since equal
                    // names may sit at different addresses.
                    for (const CliOption& other : format.cliOptions)
                        for (const CliWord& w : other.words)
                            found = found || (other.kind == K::Mode && qstrcmp(w.setting, option.needs) == 0);
                    EXPECT_TRUE(found) << option.needs;
                }
                break;
            case K::Item:
                ASSERT_NE(s, nullptr);
                EXPECT_EQ(s->kind, StoredSetting::Kind::Index);
                // Words and list items must match in number; otherwise some item could not be
                // named on the command line, or a word would have no item.
                EXPECT_EQ(qsizetype(option.words.size()), s->items().size());
                EXPECT_NE(option.what, nullptr);
                break;
            case K::Flag:
                ASSERT_NE(s, nullptr);
                EXPECT_EQ(s->kind, StoredSetting::Kind::Check);
                // A flag takes no value, so its value text is empty and it is listed by name
                // alone.
                EXPECT_TRUE(option.valueText().isEmpty());
                break;
            case K::Mode: {
                EXPECT_NE(option.what, nullptr);
                // One word per option of the format's group, each naming its own.
                int options = 0;
                // The comparison adds 1 for each Option setting, which gives the size of the
                // format's group.
                for (const StoredSetting& setting : format.settings)
                    options += setting.kind == StoredSetting::Kind::Option;
                EXPECT_EQ(int(option.words.size()), options);
                for (const CliWord& w : option.words) {
                    // Each word must lead to an option of this format. The assertion stops the
                    // test before the pointer is used if the name is not found.
                    const StoredSetting* chosen = format.setting(w.setting);
                    ASSERT_NE(chosen, nullptr) << w.word;
                    EXPECT_EQ(chosen->kind, StoredSetting::Kind::Option) << w.word;
                    EXPECT_NE(w.label, nullptr) << w.word;
                }
                break;
            }
            // These kinds are not tied to a stored setting here; they only have to describe the
            // value they take.
            case K::Bitrate:
            case K::Tag:
                EXPECT_FALSE(option.valueText().isEmpty());
                break;
            }
        }
    }
}

// What the formats' limits say is consistent: a fixed rate is no list, and only the lossless
// formats and WAV keep any rate they are given.
TEST(FormatRegistry, LimitsAreConsistent)
{
    for (const OutputFormat& f : outputFormats()) {
        SCOPED_TRACE(f.id);
        EXPECT_GE(f.limits.maxChannels, 0);
        // A format may have a fixed rate or a list of rates, or neither, but not both.
        EXPECT_FALSE(f.limits.fixedRate > 0 && !f.limits.rates.empty());
        // Compares neighbours, which finds a repeated rate in a list kept in order. Starting at 1
        // means empty and single-entry lists pass without a comparison.
        for (size_t i = 1; i < f.limits.rates.size(); ++i) {
            EXPECT_NE(f.limits.rates[i], f.limits.rates[i - 1]);
        }
        if (f.lossless) {
            // A lossless format may restrict no rate at all, because converting the sample rate
            // would alter the samples it promises to keep.
            EXPECT_TRUE(f.limits.fixedRate == 0 && f.limits.rates.empty());
        }
    }
}

} // namespace

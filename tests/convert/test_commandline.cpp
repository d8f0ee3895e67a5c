// Encoder command lines built from the output options, and how the engine splits them.
#include "convert/CommandLine.h"
#include "engine/ProcessEncoder.h"
#include "settings/OutputOptions.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <functional>

using sw::convert::buildEncoderCommandLine;
using sw::settings::OutputOptions;

namespace {

// Checks the text of the lame and oggenc command lines built from the output options, then sends
// such lines back through the engine's splitter to see that the output path comes out unchanged.
// Each table case starts from one encoder's default options, edits a few fields or none, and
// compares the whole string. The other tests cover number and list helpers: numbers read from item
// texts such as "320 Kbps", numbers printed for a locale, and the order of the lists whose
// positions the option fields store.
OutputOptions mp3Defaults()
{
    OutputOptions o;
    // Format 2 leads to a lame.exe line. The other fields keep the values OutputOptions starts
    // with, so the "mp3 defaults" case pins those too: constant 128 and joint stereo.
    o.optFileFormat = 2;
    return o;
}

OutputOptions oggDefaults()
{
    OutputOptions o;
    // Format 3 leads to an oggenc.exe line, by default with --quality, so the managed bitrate
    // cases have to switch optOGGVBR off.
    o.optFileFormat = 3;
    return o;
}

} // namespace

TEST(CommandLine, Table)
{
    const QLocale c = QLocale::c();
    // German writes a decimal comma, which shows that the builder formats the sample rate with the
    // locale it is given: 11.025 becomes 11,025.
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        const char* name;
        OutputOptions options;
        std::function<void(OutputOptions&)> change;
        QLocale locale;
        QString expected;
    };
    // List fields hold positions, not values: cmbMP3CBitrate 9 is the tenth item, 32 Kbps.
    // Position -1 means no selection and gives 0 for a number and nothing for the stereo mode,
    // hence the two blanks after -m. The MP3 sliders run against lame's scale, where 0 is best:
    // slider 9 gives -q 0 or -V 0, slider 0 gives 9. Turning off both optMP3CBR and optMP3VBR
    // still gives a -V line.
    const std::vector<Case> cases{
        {"mp3 defaults", mp3Defaults(), [](OutputOptions&) {}, c,
         "lame.exe --cbr -b 128 -m j --resample 0 -q 4 - \"out\""},
        {"ogg defaults", oggDefaults(), [](OutputOptions&) {}, c, "oggenc.exe -b 128 --quality 3 - -o \"out\""},
        {"abr first item is 310", mp3Defaults(), [](OutputOptions& o) { o.optMP3CBR = false; o.optMP3ABR = true; o.cmbMP3ABitrate = 0; }, c,
         "lame.exe --abr 310 -m j --resample 0 -q 4 - \"out\""},
        {"cbr first and last", mp3Defaults(), [](OutputOptions& o) { o.cmbMP3CBitrate = 9; o.cmbMP3StereoMode = 0; }, c,
         "lame.exe --cbr -b 32 -m m --resample 0 -q 4 - \"out\""},
        {"quality slider top", mp3Defaults(), [](OutputOptions& o) { o.SliderMP3EncoderQuality = 9; }, c,
         "lame.exe --cbr -b 128 -m j --resample 0 -q 0 - \"out\""},
        {"quality slider bottom", mp3Defaults(), [](OutputOptions& o) { o.SliderMP3EncoderQuality = 0; }, c,
         "lame.exe --cbr -b 128 -m j --resample 0 -q 9 - \"out\""},
        {"vbr slider ends", mp3Defaults(), [](OutputOptions& o) { o.optMP3CBR = false; o.optMP3VBR = true; o.SliderMP3VBR = 9; o.cmbMP3StereoMode = 4; }, c,
         "lame.exe -V 0 -m d --resample 0 -q 4 - \"out\""},
        {"vbr slider low", mp3Defaults(), [](OutputOptions& o) { o.optMP3CBR = false; o.optMP3VBR = false; o.SliderMP3VBR = 0; o.cmbMP3StereoMode = 3; }, c,
         "lame.exe -V 9 -m f --resample 0 -q 4 - \"out\""},
        {"resample 44.1", mp3Defaults(), [](OutputOptions& o) { o.cmbMP3Freq = 8; o.cmbMP3StereoMode = 1; }, c,
         "lame.exe --cbr -b 128 -m s --resample 44.1 -q 4 - \"out\""},
        {"resample 11.025 decimal comma", mp3Defaults(), [](OutputOptions& o) { o.cmbMP3Freq = 2; }, german,
         "lame.exe --cbr -b 128 -m j --resample 11,025 -q 4 - \"out\""},
        {"resample 48", mp3Defaults(), [](OutputOptions& o) { o.cmbMP3Freq = 9; }, german,
         "lame.exe --cbr -b 128 -m j --resample 48 -q 4 - \"out\""},
        {"no selection anywhere", mp3Defaults(), [](OutputOptions& o) { o.cmbMP3CBitrate = -1; o.cmbMP3StereoMode = -1; o.cmbMP3Freq = -1; }, c,
         "lame.exe --cbr -b 0 -m  --resample 0 -q 4 - \"out\""},
        {"abr none selected", mp3Defaults(), [](OutputOptions& o) { o.optMP3CBR = false; o.optMP3ABR = true; o.cmbMP3ABitrate = -1; }, c,
         "lame.exe --abr 0 -m j --resample 0 -q 4 - \"out\""},
        // oggenc takes no quality below -1: the slider's lowest step asks for -1.
        {"ogg vbr lowest slider step", oggDefaults(), [](OutputOptions& o) { o.sliderOGG = -2; o.cmbOGGVBitrate = 0; }, c,
         "oggenc.exe -b 320 --quality -1 - -o \"out\""},
        {"ogg vbr quality -1", oggDefaults(), [](OutputOptions& o) { o.sliderOGG = -1; }, c,
         "oggenc.exe -b 128 --quality -1 - -o \"out\""},
        {"ogg vbr quality 0", oggDefaults(), [](OutputOptions& o) { o.sliderOGG = 0; }, c,
         "oggenc.exe -b 128 --quality 0 - -o \"out\""},
        {"ogg vbr quality top", oggDefaults(), [](OutputOptions& o) { o.sliderOGG = 10; }, c,
         "oggenc.exe -b 128 --quality 10 - -o \"out\""},
        {"ogg cbr managed", oggDefaults(), [](OutputOptions& o) { o.optOGGVBR = false; o.optOGGCBR = true; o.cmbOGGCBitrate = 8; }, c,
         "oggenc.exe --managed -b 64 - -o \"out\""},
        {"ogg cbr none selected", oggDefaults(), [](OutputOptions& o) { o.optOGGVBR = false; o.cmbOGGCBitrate = -1; }, c,
         "oggenc.exe --managed -b 0 - -o \"out\""},
    };
    // Copied by value because the table is const and the change must edit the options. Inside the
    // loop c is the case, not the C locale above.
    for (auto c : cases) {
        c.change(c.options);
        EXPECT_EQ(buildEncoderCommandLine(c.options, "out", c.locale), c.expected) << c.name;
    }
}

TEST(CommandLine, NumbersFromItemTexts)
{
    using sw::convert::leadingNumber;
    EXPECT_EQ(leadingNumber("320 Kbps"), 320);
    EXPECT_EQ(leadingNumber("44.1 KHz"), 44.1);
    // A text that doesn't start with a number counts as 0, which matches the --resample 0 expected
    // for the automatic rate.
    EXPECT_EQ(leadingNumber("Auto Sampling"), 0);
    EXPECT_EQ(leadingNumber(""), 0);
    EXPECT_EQ(leadingNumber("  22.05 KHz"), 22.05);
    EXPECT_EQ(sw::convert::shortNumber(11.025, QLocale::c()), "11.025");
    // German would normally group this as 1.000; the number must come out without a thousands
    // separator.
    EXPECT_EQ(sw::convert::shortNumber(1000, QLocale(QLocale::German)), "1000");
}

TEST(CommandLine, OutputPathsSurviveSplittingIntact)
{
    // Whatever the name holds, the engine's split gives the exact path back as one argument.
    const QStringList names{
        "/music/my song.mp3", "/music/$(touch x).mp3", "/music/`id`;rm -rf ~.mp3", "/music/-dash.mp3",
        "/music/quote\"inside.mp3", "/music/back\\slash.mp3", "/music/ends\\\\\"q\\.mp3",
        "/music/two  blanks\t.mp3", "/music/ümlaut ß.mp3", "/music/'single'.mp3"};
    for (const QString& name : names) {
        OutputOptions o = mp3Defaults();
        const QString line = buildEncoderCommandLine(o, name, QLocale::c());
        const auto argv = sw::engine::splitCommandLine(line.toStdString());
        // Twelve arguments: the program, --cbr, -b 128, -m j, --resample 0, -q 4, the dash and the
        // path. A path broken at a blank or a quote would change the count. The assertion stops
        // the test before argv[10] is read from a shorter list.
        ASSERT_EQ(argv.size(), 12u) << line.toStdString();
        EXPECT_EQ(argv.back(), name.toStdString());
        // The lone dash makes lame read its audio from standard input.
        EXPECT_EQ(argv[10], "-");
        const auto oggArgv = sw::engine::splitCommandLine(buildEncoderCommandLine(oggDefaults(), name, QLocale::c()).toStdString());
        // Eight here: the program, -b 128, --quality 3, the dash, -o and the path.
        ASSERT_EQ(oggArgv.size(), 8u);
        EXPECT_EQ(oggArgv.back(), name.toStdString());
    }
}

TEST(OutputOptionLists, PanelItems)
{
    using namespace sw::settings;
    // The position in this list decides the letter after -m: 0 to 4 give m, s, j, f and d in the
    // table above. Reordering the items would change what a stored position means.
    EXPECT_EQ(mp3StereoModeItems(), QStringList({"Mono", "Stereo", "Joint Stereo", "Forced Joint Stereo", "Dual Channels"}));
    EXPECT_EQ(mp3FreqItems().size(), 10);
    EXPECT_EQ(mp3FreqItems().front(), "Auto Sampling");
    EXPECT_EQ(mp3FreqItems().at(2), "11.025 KHz");
    EXPECT_EQ(mp3FreqItems().back(), "48 KHz");
    EXPECT_EQ(mp3CBitrateItems().size(), 10);
    EXPECT_EQ(mp3CBitrateItems().front(), "320 Kbps");
    EXPECT_EQ(mp3CBitrateItems().at(6), "128 Kbps");
    EXPECT_EQ(mp3CBitrateItems().back(), "32 Kbps");
    EXPECT_EQ(mp3ABitrateItems().front(), "310 Kbps");
    // The average bitrate list differs from the constant one only in its first item, so position 0
    // gives 310 there and 320 here.
    EXPECT_EQ(mp3ABitrateItems().mid(1), mp3CBitrateItems().mid(1));
    // Ogg leaves out the last item, 32 Kbps, so its highest position is 8, which is 64 Kbps.
    EXPECT_EQ(oggBitrateItems(), mp3CBitrateItems().mid(0, 9));
}

// The `--convert` argument parser and how its options land on the stored output options,
// without files or an engine: one table of good command lines, one of bad ones.
#include "cli/CliOptions.h"
#include "cli/CliProgress.h"
#include "settings/FormatRegistry.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

using sw::cli::applyCliRequest;
using sw::cli::parseCliArguments;
using sw::settings::OutputOptions;

namespace {

// Every field, so a case that changes one field more than it should shows up in the diff.
std::string describe(const OutputOptions& o)
{
    // A setting can only show up in the comparison of EachOptionReachesItsField if it is written
    // into this list, so a new output option needs an entry here as well as a row in the table of
    // good command lines.
    QStringList f;
    // Each entry holds a small group of related settings as name=value pairs. Values stand under
    // short labels, so a failing case shows which setting moved and from what to what, and one
    // group stays on one line of the text.
    f << QStringLiteral("other=%1 same=%2 path=%3 format=%4").arg(o.optOtherFolder).arg(o.optSameFolder).arg(o.txtOutPath).arg(o.optFileFormat)
      << QStringLiteral("wma=%1 stereo=%2 freq=%3 q=%4").arg(o.sliderWMA).arg(o.cmbMP3StereoMode).arg(o.cmbMP3Freq).arg(o.SliderMP3EncoderQuality)
      << QStringLiteral("cbr=%1 abr=%2 vbr=%3 vbrv=%4 cb=%5 ab=%6").arg(o.optMP3CBR).arg(o.optMP3ABR).arg(o.optMP3VBR).arg(o.SliderMP3VBR).arg(o.cmbMP3CBitrate).arg(o.cmbMP3ABitrate)
      << QStringLiteral("ogg=%1 ocbr=%2 ovbr=%3 ocb=%4 ovb=%5").arg(o.sliderOGG).arg(o.optOGGCBR).arg(o.optOGGVBR).arg(o.cmbOGGCBitrate).arg(o.cmbOGGVBitrate)
      << QStringLiteral("tags=%1 [%2] jobs=%3").arg(o.chkWMAFileTags).arg(QStringList(o.txtWMATags.begin(), o.txtWMATags.end()).join('|')).arg(o.simultaneousConversions)
      << QStringLiteral("names=%1 pattern=%2 safe=%3").arg(o.chkNameFromTags).arg(o.txtNamePattern).arg(o.chkSafeNames)
      << QStringLiteral("times=%1 copy=%2 lossy=%3 covers=%4 playlist=%5").arg(o.chkKeepTimes).arg(o.chkCopyIfSameFormat).arg(o.chkNeverLossyToLossy).arg(o.chkCoverFiles).arg(o.chkPlaylist)
      << QStringLiteral("replaygain=%1 truepeak=%2 opusrg=%3").arg(o.cmbReplayGain).arg(o.chkReplayGainTruePeak).arg(o.chkOpusReplayGainTags)
      << QStringLiteral("existing=%1").arg(int(o.existingOutputs))
      << QStringLiteral("maxrate=%1 maxbits=%2 channels=%3").arg(o.cmbMaxRate).arg(o.cmbMaxBits).arg(o.cmbChannels)
      << QStringLiteral("normalize=%1 lufs=%2").arg(o.cmbNormalize).arg(o.spnNormalizeLufs);
    // The groups are joined with line breaks because gtest prints a line-by-line difference for
    // strings of several lines. A case that changes one wrong setting then shows one differing
    // group and not two long blobs.
    return f.join('\n').toStdString();
}

// Stands for the settings saved before the command line is applied. A fresh object comes back on
// every call, so one case cannot leave a change behind for the next. The tables rely on its
// defaults: MP3 is in CBR mode with bitrate index 6 (128 kbps), and Ogg Vorbis is in VBR mode,
// also at index 6. Changing those defaults changes which rows are good, which are bad, and the
// modes named in the messages.
OutputOptions stored()
{
    OutputOptions o = sw::settings::defaultOutputOptions();
    // A fixed folder makes the expected text the same on every machine, and it differs from the
    // folders the --out rows give, so an --out that was ignored cannot pass.
    o.txtOutPath = QStringLiteral("/stored/out");
    return o;
}

// One command line with the change it has to make. `expect` states only the difference from
// stored(), so an empty lambda means that the options stay as they were, as for --lang or for a
// mode that is already the stored one.
struct GoodCase {
    // The words after --convert, without the program's name. Every row ends in the input "a",
    // because the loop below also checks that this is the one input left after parsing.
    QStringList args;
    std::function<void(OutputOptions&)> expect;  // applied to the stored options
};

} // namespace

// Each row is run twice from the same start: once through the parser and applyCliRequest, once
// through the row's lambda. The two results must describe alike, which catches both an option that
// does nothing and one that changes a neighbouring setting too.
TEST(CliOptions, EachOptionReachesItsField)
{
    // A run without --jobs does not keep the stored number of conversions: applyCliRequest puts
    // this default in its place. It is therefore part of what the rows without --jobs expect.
    const int cores = sw::cli::defaultCliJobs();
    // A relative --out is made absolute against the current folder, so the expected path has to be
    // built from it at run time. The lambda that uses it captures by reference, which is fine
    // because both live until the end of the test.
    const QString cwd = QDir::currentPath();
    // List settings hold an index, not the value itself. MP3 CBR bitrates run 320, 288, 256, 224,
    // 192 and on down to 32, so 192 is index 4 and 32 is index 9. The ABR list begins with 310
    // instead of 320. The order of options does not matter: --mp3-bitrate=96 before --mp3-mode=abr
    // still lands in the ABR list, at index 7. When an option is repeated, the last value holds,
    // as in --replaygain album followed by off, which gives 0.
    const std::vector<GoodCase> cases = {
        {{"a"}, [](OutputOptions&) {}},
        {{"--format", "wav", "a"}, [](OutputOptions& o) { o.optFileFormat = 0; }},
        {{"--format", "wma", "a"}, [](OutputOptions& o) { o.optFileFormat = 1; }},
        {{"--format", "MP3", "a"}, [](OutputOptions& o) { o.optFileFormat = 2; }},
        {{"--format=ogg", "a"}, [](OutputOptions& o) { o.optFileFormat = 3; }},
        {{"--format", "flac", "--flac-level", "0", "a"}, [](OutputOptions& o) { o.optFileFormat = 4; o.sliderFLACLevel = 0; }},
        {{"--format", "Opus", "--opus-bitrate=6", "a"}, [](OutputOptions& o) { o.optFileFormat = 5; o.sliderOpusBitrate = 6; }},
        {{"--opus-bitrate", "256", "--opus-application", "speech", "a"},
         [](OutputOptions& o) { o.sliderOpusBitrate = 256; o.optOpusMusic = false; o.optOpusSpeech = true; }},
        {{"--opus-application", "MUSIC", "a"}, [](OutputOptions& o) { o.optOpusMusic = true; o.optOpusSpeech = false; }},
        {{"--format", "m4a", "--aac-bitrate", "320", "a"}, [](OutputOptions& o) { o.optFileFormat = 6; o.sliderAACBitrate = 320; }},
        {{"--aac-bitrate", "64", "--flac-level", "8", "a"}, [](OutputOptions& o) { o.sliderAACBitrate = 64; o.sliderFLACLevel = 8; }},
        {{"--out", "/tmp/x y", "a"}, [](OutputOptions& o) { o.txtOutPath = "/tmp/x y"; }},
        {{"--out", "rel/dir", "a"}, [&](OutputOptions& o) { o.txtOutPath = cwd + "/rel/dir"; }},
        {{"--same-folder", "a"}, [](OutputOptions& o) { o.optSameFolder = true; o.optOtherFolder = false; }},
        {{"--mp3-mode", "abr", "a"}, [](OutputOptions& o) { o.optMP3CBR = false; o.optMP3ABR = true; }},
        {{"--mp3-mode", "vbr", "a"}, [](OutputOptions& o) { o.optMP3CBR = false; o.optMP3VBR = true; }},
        {{"--mp3-mode", "cbr", "a"}, [](OutputOptions&) {}},
        {{"--mp3-bitrate", "320", "a"}, [](OutputOptions& o) { o.cmbMP3CBitrate = 0; }},
        {{"--mp3-bitrate", "32", "a"}, [](OutputOptions& o) { o.cmbMP3CBitrate = 9; }},
        {{"--mp3-bitrate", "192", "a"}, [](OutputOptions& o) { o.cmbMP3CBitrate = 4; }},
        {{"--mp3-mode", "abr", "--mp3-bitrate", "310", "a"},
         [](OutputOptions& o) { o.optMP3CBR = false; o.optMP3ABR = true; o.cmbMP3ABitrate = 0; }},
        {{"--mp3-bitrate=96", "--mp3-mode=abr", "a"},
         [](OutputOptions& o) { o.optMP3CBR = false; o.optMP3ABR = true; o.cmbMP3ABitrate = 7; }},
        {{"--mp3-mode", "vbr", "--mp3-vbr", "0", "a"},
         [](OutputOptions& o) { o.optMP3CBR = false; o.optMP3VBR = true; o.SliderMP3VBR = 0; }},
        {{"--mp3-mode", "vbr", "--mp3-vbr", "9", "a"},
         [](OutputOptions& o) { o.optMP3CBR = false; o.optMP3VBR = true; o.SliderMP3VBR = 9; }},
        {{"--mp3-quality", "0", "a"}, [](OutputOptions& o) { o.SliderMP3EncoderQuality = 0; }},
        {{"--mp3-quality", "9", "a"}, [](OutputOptions& o) { o.SliderMP3EncoderQuality = 9; }},
        {{"--channel-mode", "mono", "a"}, [](OutputOptions& o) { o.cmbMP3StereoMode = 0; }},
        {{"--channel-mode", "stereo", "a"}, [](OutputOptions& o) { o.cmbMP3StereoMode = 1; }},
        {{"--channel-mode", "joint", "a"}, [](OutputOptions& o) { o.cmbMP3StereoMode = 2; }},
        {{"--channel-mode", "forced-joint", "a"}, [](OutputOptions& o) { o.cmbMP3StereoMode = 3; }},
        {{"--channel-mode", "dual", "a"}, [](OutputOptions& o) { o.cmbMP3StereoMode = 4; }},
        {{"--resample", "auto", "a"}, [](OutputOptions& o) { o.cmbMP3Freq = 0; }},
        {{"--resample", "8", "a"}, [](OutputOptions& o) { o.cmbMP3Freq = 1; }},
        {{"--resample", "11.025", "a"}, [](OutputOptions& o) { o.cmbMP3Freq = 2; }},
        {{"--resample", "12", "a"}, [](OutputOptions& o) { o.cmbMP3Freq = 3; }},
        {{"--resample", "16", "a"}, [](OutputOptions& o) { o.cmbMP3Freq = 4; }},
        {{"--resample", "22.05", "a"}, [](OutputOptions& o) { o.cmbMP3Freq = 5; }},
        {{"--resample", "24", "a"}, [](OutputOptions& o) { o.cmbMP3Freq = 6; }},
        {{"--resample", "32", "a"}, [](OutputOptions& o) { o.cmbMP3Freq = 7; }},
        {{"--resample", "44.1", "a"}, [](OutputOptions& o) { o.cmbMP3Freq = 8; }},
        {{"--resample", "48", "a"}, [](OutputOptions& o) { o.cmbMP3Freq = 9; }},
        // Ogg Vorbis: VBR is the stored default, so a bitrate lands in the VBR list.
        {{"--ogg-bitrate", "320", "a"}, [](OutputOptions& o) { o.cmbOGGVBitrate = 0; }},
        {{"--ogg-mode", "cbr", "--ogg-bitrate", "64", "a"},
         [](OutputOptions& o) { o.optOGGCBR = true; o.optOGGVBR = false; o.cmbOGGCBitrate = 8; }},
        {{"--ogg-mode", "vbr", "--ogg-bitrate", "192", "a"}, [](OutputOptions& o) { o.cmbOGGVBitrate = 4; }},
        {{"--ogg-quality", "-2", "a"}, [](OutputOptions& o) { o.sliderOGG = -2; }},
        {{"--ogg-quality", "10", "a"}, [](OutputOptions& o) { o.sliderOGG = 10; }},
        {{"--wma-quality", "0", "a"}, [](OutputOptions& o) { o.sliderWMA = 0; }},
        {{"--wma-quality", "100", "a"}, [](OutputOptions& o) { o.sliderWMA = 100; }},
        // Any tag ticks the box, and the tags not given are left empty (not their placeholders).
        {{"--wma-tag", "title=Song é", "--wma-tag", "YEAR=1999", "a"},
         [](OutputOptions& o) {
             o.chkWMAFileTags = true;
             o.txtWMATags = {"Song é", "", "", "", "", "", "", "1999"};
         }},
        {{"--wma-tag", "artist=A", "--wma-tag", "album=B", "--wma-tag", "description=C", "--wma-tag",
          "rating=D", "--wma-tag", "copyright=E", "--wma-tag", "genre=F", "--wma-tag=title=x=y", "a"},
         [](OutputOptions& o) {
             o.chkWMAFileTags = true;
             // The places follow the fixed order of names and not the order on the command line,
             // where title comes last. In --wma-tag=title=x=y the first '=' ends the option, the
             // second ends the name, and any later one belongs to the text, so the title is "x=y".
             o.txtWMATags = {"x=y", "A", "B", "C", "D", "E", "F", ""};
         }},
        {{"--jobs", "3", "a"}, [](OutputOptions& o) { o.simultaneousConversions = 3; }},
        {{"--jobs", "16", "a"}, [](OutputOptions& o) { o.simultaneousConversions = 16; }},
        {{"--lang", "Deutsch.ini", "a"}, [](OutputOptions&) {}},
        {{"--name-pattern", "{artist}/{title}", "a"},
         [](OutputOptions& o) { o.chkNameFromTags = true; o.txtNamePattern = "{artist}/{title}"; }},
        {{"--name-pattern={track:02} {title}", "a"},
         [](OutputOptions& o) { o.chkNameFromTags = true; o.txtNamePattern = "{track:02} {title}"; }},
        {{"--safe-names", "a"}, [](OutputOptions& o) { o.chkSafeNames = true; }},
        // A dry run changes no option; the run reads it from the request.
        {{"--dry-run", "a"}, [](OutputOptions&) {}},
        {{"--keep-times", "a"}, [](OutputOptions& o) { o.chkKeepTimes = true; }},
        {{"--copy-if-same-format", "a"}, [](OutputOptions& o) { o.chkCopyIfSameFormat = true; }},
        {{"--never-lossy-to-lossy", "a"}, [](OutputOptions& o) { o.chkNeverLossyToLossy = true; }},
        {{"--cover-files", "a"}, [](OutputOptions& o) { o.chkCoverFiles = true; }},
        {{"--playlist", "a"}, [](OutputOptions& o) { o.chkPlaylist = true; }},
        {{"--replaygain", "track", "a"}, [](OutputOptions& o) { o.cmbReplayGain = 1; }},
        {{"--replaygain=Album", "a"}, [](OutputOptions& o) { o.cmbReplayGain = 2; }},
        {{"--replaygain", "album-tags", "a"}, [](OutputOptions& o) { o.cmbReplayGain = 3; }},
        {{"--opus-replaygain-tags", "a"}, [](OutputOptions& o) { o.chkOpusReplayGainTags = true; }},
        {{"--replaygain", "album", "--replaygain", "off", "a"}, [](OutputOptions& o) { o.cmbReplayGain = 0; }},
        {{"--true-peak", "--replaygain", "track", "a"},
         [](OutputOptions& o) { o.cmbReplayGain = 1; o.chkReplayGainTruePeak = true; }},
        {{"--existing", "update", "a"}, [](OutputOptions& o) { o.existingOutputs = sw::settings::ExistingOutputs::Update; }},
        {{"--existing=Skip", "a"}, [](OutputOptions& o) { o.existingOutputs = sw::settings::ExistingOutputs::Skip; }},
        {{"--existing", "overwrite", "a"},
         [](OutputOptions& o) { o.existingOutputs = sw::settings::ExistingOutputs::Overwrite; }},
        {{"--existing", "rename", "a"}, [](OutputOptions& o) { o.existingOutputs = sw::settings::ExistingOutputs::Rename; }},
        {{"--max-rate", "44.1", "a"}, [](OutputOptions& o) { o.cmbMaxRate = 1; }},
        {{"--max-rate=48", "a"}, [](OutputOptions& o) { o.cmbMaxRate = 2; }},
        {{"--max-rate", "88.2", "a"}, [](OutputOptions& o) { o.cmbMaxRate = 3; }},
        {{"--max-rate", "176.4", "a"}, [](OutputOptions& o) { o.cmbMaxRate = 5; }},
        {{"--max-rate", "192", "--max-rate", "off", "a"}, [](OutputOptions& o) { o.cmbMaxRate = 0; }},
        {{"--max-bits", "16", "a"}, [](OutputOptions& o) { o.cmbMaxBits = 1; }},
        {{"--max-bits=24", "a"}, [](OutputOptions& o) { o.cmbMaxBits = 2; }},
        {{"--channels", "1", "a"}, [](OutputOptions& o) { o.cmbChannels = 1; }},
        {{"--channels", "2", "--max-bits", "16", "--max-rate", "96", "a"},
         [](OutputOptions& o) { o.cmbChannels = 2; o.cmbMaxBits = 1; o.cmbMaxRate = 4; }},
        {{"--normalize", "-14", "a"}, [](OutputOptions& o) { o.cmbNormalize = 1; o.spnNormalizeLufs = -14; }},
        {{"--normalize=-30", "--normalize-album", "a"}, [](OutputOptions& o) { o.cmbNormalize = 2; o.spnNormalizeLufs = -30; }},
        {{"--normalize", "-5", "--normalize", "off", "a"}, [](OutputOptions& o) { o.cmbNormalize = 0; }},
    };
    // Rows share nothing but `cores` and `cwd`, so a row can be added, moved or removed without
    // touching the others.
    for (const GoodCase& c : cases) {
        const auto parsed = parseCliArguments(c.args);
        // An ASSERT ends the whole test here, because applying a request that failed to parse
        // would say nothing useful. The comparisons further down are EXPECTs, so a wrong setting
        // in one row does not hide the rows after it.
        ASSERT_TRUE(parsed.ok()) << c.args.join(' ').toStdString() << ": " << parsed.error.toStdString();
        OutputOptions actual = stored();
        // applyCliRequest reports failure through its returned text, and an empty text means
        // success. A null QString compares equal to an empty one, so QString() serves for both.
        ASSERT_EQ(applyCliRequest(parsed.request, actual), QString()) << c.args.join(' ').toStdString();
        OutputOptions expected = stored();
        // Set before the row's own change, so that --jobs 3 can overwrite it with 3. After the
        // lambda it would wipe out what the --jobs rows expect.
        expected.simultaneousConversions = cores;
        c.expect(expected);
        EXPECT_EQ(describe(actual), describe(expected)) << c.args.join(' ').toStdString();
        // Makes sure that an option's value was used up by the option. If "320" of --mp3-bitrate
        // 320 were left over, it would turn up here as a second input.
        EXPECT_EQ(parsed.request.inputs, QStringList{"a"}) << c.args.join(' ').toStdString();
    }
}

// Options may stand between inputs, and the inputs keep their order. After "--" the parser stops
// looking for options, so "--odd.wav" is taken as a file name where it would otherwise be an
// unknown option.
TEST(CliOptions, InputsLanguageAndSeparator)
{
    const auto parsed = parseCliArguments({"one.flac", "--lang", "/x/Deutsch.ini", "--", "--odd.wav", "-"});
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.request.inputs, QStringList({"one.flac", "--odd.wav", "-"}));
    EXPECT_EQ(parsed.request.langFile, "/x/Deutsch.ini");
    // The parser leaves the number of jobs unset instead of filling in a default. That keeps "not
    // given" distinct from a number the user chose, and applyCliRequest can then supply the
    // default.
    EXPECT_FALSE(parsed.request.jobs.has_value());
    // The default follows the number of processor threads but stays within the 1 to 16 that --jobs
    // itself accepts: 8 threads give 8 jobs, and 32 give 16.
    EXPECT_EQ(sw::cli::defaultCliJobs(), std::clamp(QThread::idealThreadCount(), 1, 16));
}

// The switch counts before or after an input, but not behind the separator: in the last row "-r"
// is itself an input, and the folders are not walked.
TEST(CliOptions, RecursiveShortAndLongAndOnlyBeforeTheSeparator)
{
    struct Case { QStringList args; bool recursive; QStringList inputs; };
    const Case cases[] = {
        {{"lib"}, false, {"lib"}},
        {{"-r", "lib"}, true, {"lib"}},
        {{"lib", "--recursive"}, true, {"lib"}},
        {{"--", "-r", "lib"}, false, {"-r", "lib"}},
    };
    for (const Case& c : cases) {
        const auto parsed = parseCliArguments(c.args);
        ASSERT_TRUE(parsed.ok()) << c.args.join(' ').toStdString();
        EXPECT_EQ(parsed.request.recursive, c.recursive) << c.args.join(' ').toStdString();
        EXPECT_EQ(parsed.request.inputs, c.inputs);
        // The tree is kept exactly when the folders are walked, whatever the window stored.
        sw::settings::OutputOptions o;
        // The stored choice starts as the opposite of the expected one. A row with -r begins with
        // false and must end with true, and a row without it begins with true and must end with
        // false. This fails if applyCliRequest only ever sets the option, or leaves it alone when
        // -r is missing.
        o.chkKeepFolderStructure = !c.recursive;
        EXPECT_TRUE(applyCliRequest(parsed.request, o).isEmpty());
        EXPECT_EQ(o.chkKeepFolderStructure, c.recursive);
    }
}

// The parser never sees the stored settings, so it cannot tell whether a bitrate fits the MP3 or
// Ogg Vorbis mode. That check belongs to applyCliRequest, which uses the mode on the command line
// if there is one and the stored mode otherwise. The command lines here give no mode, so the same
// kind of option passes or fails by what was stored.
TEST(CliOptions, ModeInForceComesFromTheStoredSettings)
{
    OutputOptions abr = stored();
    abr.optMP3CBR = false;
    abr.optMP3ABR = true;
    // 310 is in the ABR list only. It is refused with the default CBR mode, as the tables of bad
    // command lines show, and accepted here because ABR is what was stored.
    auto parsed = parseCliArguments({"--mp3-bitrate", "310", "a"});
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(applyCliRequest(parsed.request, abr), QString());
    EXPECT_EQ(abr.cmbMP3ABitrate, 0);
    // The CBR bitrate keeps its default, index 6 for 128 kbps: a bitrate goes to the list of the
    // mode in force and leaves the other list alone.
    EXPECT_EQ(abr.cmbMP3CBitrate, 6);

    // With VBR stored, --mp3-vbr needs no --mp3-mode beside it.
    OutputOptions vbr = stored();
    vbr.optMP3CBR = false;
    vbr.optMP3VBR = true;
    parsed = parseCliArguments({"--mp3-vbr", "2", "a"});
    EXPECT_EQ(applyCliRequest(parsed.request, vbr), QString());
    EXPECT_EQ(vbr.SliderMP3VBR, 2);
    // VBR has no list of bitrates to choose from, so the option is refused instead of being stored
    // where it would have no effect. 128 is a valid CBR and ABR bitrate, so the mode is the only
    // reason left for the error.
    parsed = parseCliArguments({"--mp3-bitrate", "128", "a"});
    EXPECT_FALSE(applyCliRequest(parsed.request, vbr).isEmpty());

    // The same rule for Ogg Vorbis, whose default is VBR. Its list runs from 320 down to 64, so 96
    // is index 7. It must land in the CBR field, while the VBR field keeps its default 6.
    OutputOptions oggCbr = stored();
    oggCbr.optOGGCBR = true;
    oggCbr.optOGGVBR = false;
    parsed = parseCliArguments({"--ogg-bitrate", "96", "a"});
    EXPECT_EQ(applyCliRequest(parsed.request, oggCbr), QString());
    EXPECT_EQ(oggCbr.cmbOGGCBitrate, 7);
    EXPECT_EQ(oggCbr.cmbOGGVBitrate, 6);
}

// Checks what holds for bad command lines in general: there is an error, it fits on one line, and
// no help is requested. The wording is left to the next test, so a new row here needs no message.
TEST(CliOptions, BadArgumentsGiveOneLineErrors)
{
    // The rows cover words that are missing, empty, unknown, not a number, just outside a range,
    // or at odds with another option or with the default mode. The empty row stands for a command
    // line without an input.
    const std::vector<QStringList> cases = {
        {},
        {"--bogus", "a"},
        {"-x"},  // not an option: an input... and then no error; see below
        {"--format"},
        {"a", "--out"},
        {"--format", "--out", "/tmp/o", "a"},
        {"--format", "aac", "a"},  // AAC goes by its file's name, m4a
        {"--format", "alac", "a"},
        {"--flac-level", "9", "a"},
        {"--flac-level", "-1", "a"},
        {"--flac-level", "best", "a"},
        {"--opus-bitrate", "5", "a"},
        {"--opus-bitrate", "257", "a"},
        {"--opus-bitrate", "128k", "a"},
        {"--opus-application", "voip", "a"},
        {"--opus-application", "", "a"},
        {"--aac-bitrate", "63", "a"},
        {"--aac-bitrate", "321", "a"},
        {"--aac-bitrate", "192.5", "a"},
        {"--format=", "a"},
        {"--out=", "a"},
        {"--out", "/tmp/o", "--same-folder", "a"},
        {"--same-folder", "--out", "/tmp/o", "a"},
        {"--format", "wav", "--out", "/tmp/o"},
        {"--jobs", "0", "a"},
        {"--jobs", "17", "a"},
        {"--jobs", "many", "a"},
        {"--jobs", "2.5", "a"},
        {"--mp3-mode", "xbr", "a"},
        {"--mp3-bitrate", "fast", "a"},
        {"--mp3-bitrate", "-128", "a"},
        {"--mp3-bitrate", "100", "a"},
        {"--mp3-bitrate", "310", "a"},  // ABR's first item, not a CBR bitrate
        {"--mp3-mode", "abr", "--mp3-bitrate", "320", "a"},
        {"--mp3-mode", "vbr", "--mp3-bitrate", "128", "a"},
        {"--mp3-vbr", "5", "a"},  // the MP3 mode in force is CBR
        {"--mp3-mode", "vbr", "--mp3-vbr", "10", "a"},
        {"--mp3-mode", "vbr", "--mp3-vbr", "-1", "a"},
        {"--mp3-quality", "10", "a"},
        {"--mp3-quality", "4.5", "a"},
        {"--channel-mode", "quad", "a"},
        {"--resample", "44100", "a"},
        {"--resample", "0", "a"},
        {"--resample", "fast", "a"},
        {"--ogg-mode", "abr", "a"},
        {"--ogg-bitrate", "32", "a"},
        {"--ogg-bitrate", "128k", "a"},
        {"--ogg-quality", "11", "a"},
        {"--ogg-quality", "-3", "a"},
        {"--ogg-mode", "cbr", "--ogg-quality", "3", "a"},
        {"--wma-quality", "101", "a"},
        {"--wma-quality", "-1", "a"},
        {"--wma-tag", "composer=Bach", "a"},
        {"--wma-tag", "title", "a"},
        {"--lang", "a"},  // the input is taken as the value: no input left
        {"--lang=", "a"},
        {"--replaygain", "loud", "a"},
        {"--replaygain=", "a"},
        {"--true-peak=1", "a"},
        {"--max-rate", "44100", "a"},
        {"--max-rate", "32", "a"},
        {"--max-bits", "8", "a"},
        {"--max-bits", "32", "a"},
        {"--channels", "6", "a"},
        {"--channels=", "a"},
        {"--normalize", "-31", "a"},
        {"--normalize", "-4", "a"},
        {"--normalize", "-14.5", "a"},
        {"--normalize", "loud", "a"},
    };
    for (const QStringList& args : cases) {
        const auto parsed = parseCliArguments(args);
        // An error can come from either stage. Faults visible in the words alone can stop the
        // parser, while those that depend on the mode in force appear only when the request is
        // applied. The second stage runs only if the first succeeded, and the test does not care
        // which one objected.
        QString error = parsed.error;
        if (parsed.ok()) {
            OutputOptions o = stored();
            error = applyCliRequest(parsed.request, o);
        }
        // This row is the exception in the table and must give no error at either stage. Only
        // known short options such as -r and -h are special, and any other word with one dash
        // counts as an input.
        if (args == QStringList{"-x"}) {
            EXPECT_TRUE(error.isEmpty());  // a single-dash word is a file name
            continue;
        }
        EXPECT_FALSE(error.isEmpty()) << args.join(' ').toStdString();
        EXPECT_FALSE(error.contains('\n')) << error.toStdString();
        // Help makes a command line succeed whatever else is wrong with it, so a request for help
        // here would turn a mistake into a success.
        EXPECT_FALSE(parsed.request.help);
    }
}

// The messages say what was wrong in the words the command line has always used (scripts and
// people read them); the ranges and lists in them come from the format registry.
TEST(CliOptions, BadArgumentsGiveTheirExactMessage)
{
    // The message is compared as a whole, so these rows also pin the ranges and lists inside it. A
    // change to a range, to a list or to its order has to be made here too.
    struct Case {
        QStringList args;
        const char* error;
    };
    // Some rows show rules beyond the wording. The value is quoted as typed, so XBR stays in
    // capitals. A switch that takes no value is an unknown option once it is given one, as in
    // --dry-run=1. With two conflicts at once a fixed order decides which is reported: the MP3 one
    // comes before the Ogg Vorbis one, whichever was typed first.
    const Case cases[] = {
        {{"--bogus", "a"},
         "unknown option --bogus (see --help)"},
        {{"--format"},
         "--format needs a value"},
        {{"a", "--out"},
         "--out needs a value"},
        {{"--format", "--out", "/tmp/o", "a"},
         "--format needs a value"},
        {{"--format", "aac", "a"},
         "unknown format 'aac' (wav, wma, mp3, ogg, flac, opus or m4a)"},
        {{"--format", "alac", "a"},
         "unknown format 'alac' (wav, wma, mp3, ogg, flac, opus or m4a)"},
        {{"--flac-level", "9", "a"},
         "--flac-level needs a whole number from 0 to 8, not '9'"},
        {{"--flac-level", "-1", "a"},
         "--flac-level needs a whole number from 0 to 8, not '-1'"},
        {{"--flac-level", "best", "a"},
         "--flac-level needs a whole number from 0 to 8, not 'best'"},
        {{"--opus-bitrate", "5", "a"},
         "--opus-bitrate needs a whole number from 6 to 256, not '5'"},
        {{"--opus-bitrate", "257", "a"},
         "--opus-bitrate needs a whole number from 6 to 256, not '257'"},
        {{"--opus-bitrate", "128k", "a"},
         "--opus-bitrate needs a whole number from 6 to 256, not '128k'"},
        {{"--opus-application", "voip", "a"},
         "unknown Opus application 'voip' (music or speech)"},
        {{"--aac-bitrate", "63", "a"},
         "--aac-bitrate needs a whole number from 64 to 320, not '63'"},
        {{"--aac-bitrate", "321", "a"},
         "--aac-bitrate needs a whole number from 64 to 320, not '321'"},
        {{"--aac-bitrate", "192.5", "a"},
         "--aac-bitrate needs a whole number from 64 to 320, not '192.5'"},
        {{"--format=", "a"},
         "unknown format '' (wav, wma, mp3, ogg, flac, opus or m4a)"},
        {{"--out=", "a"},
         "--out needs a folder"},
        {{"--out", "/tmp/o", "--same-folder", "a"},
         "--out and --same-folder cannot be used together"},
        {{"--format", "wav", "--out", "/tmp/o"},
         "no file or folder to convert (see --help)"},
        {{"--jobs", "0", "a"},
         "--jobs needs a whole number from 1 to 16, not '0'"},
        {{"--jobs", "17", "a"},
         "--jobs needs a whole number from 1 to 16, not '17'"},
        {{"--jobs", "many", "a"},
         "--jobs needs a whole number from 1 to 16, not 'many'"},
        {{"--name-pattern"},
         "--name-pattern needs a value"},
        {{"--name-pattern", " ", "a"},
         "--name-pattern needs a pattern"},
        {{"--dry-run=1", "a"},
         "unknown option --dry-run (see --help)"},
        {{"--replaygain", "loud", "a"},
         "unknown ReplayGain mode 'loud' (off, track, album or album-tags)"},
        {{"--max-rate", "44100", "a"},
         "unknown --max-rate '44100' (44.1, 48, 88.2, 96, 176.4, 192 or off)"},
        {{"--max-bits", "20", "a"},
         "unknown --max-bits '20' (16, 24 or off)"},
        {{"--channels", "6", "a"},
         "unknown --channels '6' (1, 2 or off)"},
        {{"--normalize", "0", "a"},
         "--normalize needs a whole number from -30 to -5 (LUFS) or off, not '0'"},
        {{"--existing", "replace", "a"},
         "unknown --existing 'replace' (rename, skip, overwrite or update)"},
        {{"--existing"},
         "--existing needs a value"},
        {{"--mp3-mode", "xbr", "a"},
         "unknown MP3 mode 'xbr' (cbr, abr or vbr)"},
        {{"--mp3-mode", "XBR", "a"},
         "unknown MP3 mode 'XBR' (cbr, abr or vbr)"},
        {{"--mp3-bitrate", "fast", "a"},
         "--mp3-bitrate needs a bitrate in kbps, not 'fast'"},
        {{"--mp3-bitrate", "-128", "a"},
         "--mp3-bitrate needs a bitrate in kbps, not '-128'"},
        {{"--mp3-bitrate", "100", "a"},
         "--mp3-bitrate 100 is not a CBR bitrate (320, 288, 256, 224, 192, 160, 128, 96, 64, 32)"},
        {{"--mp3-bitrate", "310", "a"},
         "--mp3-bitrate 310 is not a CBR bitrate (320, 288, 256, 224, 192, 160, 128, 96, 64, 32)"},
        {{"--mp3-mode", "abr", "--mp3-bitrate", "320", "a"},
         "--mp3-bitrate 320 is not an ABR bitrate (310, 288, 256, 224, 192, 160, 128, 96, 64, 32)"},
        {{"--mp3-mode", "vbr", "--mp3-bitrate", "128", "a"},
         "--mp3-bitrate applies to CBR and ABR, and the MP3 mode is VBR (add --mp3-mode cbr or abr, or use --mp3-vbr)"},
        {{"--mp3-vbr", "5", "a"},
         "--mp3-vbr applies to VBR, and the MP3 mode is CBR (add --mp3-mode vbr)"},
        {{"--mp3-mode", "abr", "--mp3-vbr", "5", "a"},
         "--mp3-vbr applies to VBR, and the MP3 mode is ABR (add --mp3-mode vbr)"},
        {{"--mp3-mode", "vbr", "--mp3-vbr", "10", "a"},
         "--mp3-vbr needs a whole number from 0 to 9, not '10'"},
        {{"--mp3-quality", "10", "a"},
         "--mp3-quality needs a whole number from 0 to 9, not '10'"},
        {{"--mp3-quality", "4.5", "a"},
         "--mp3-quality needs a whole number from 0 to 9, not '4.5'"},
        {{"--channel-mode", "quad", "a"},
         "unknown channel mode 'quad' (mono, stereo, joint, forced-joint, dual)"},
        {{"--resample", "44100", "a"},
         "unknown sampling rate '44100' (auto, 8, 11.025, 12, 16, 22.05, 24, 32, 44.1 or 48)"},
        {{"--resample", "0", "a"},
         "unknown sampling rate '0' (auto, 8, 11.025, 12, 16, 22.05, 24, 32, 44.1 or 48)"},
        {{"--resample", "fast", "a"},
         "unknown sampling rate 'fast' (auto, 8, 11.025, 12, 16, 22.05, 24, 32, 44.1 or 48)"},
        {{"--ogg-mode", "abr", "a"},
         "unknown Ogg Vorbis mode 'abr' (cbr or vbr)"},
        {{"--ogg-bitrate", "32", "a"},
         "--ogg-bitrate 32 is not an Ogg Vorbis bitrate (320, 288, 256, 224, 192, 160, 128, 96, 64)"},
        {{"--ogg-bitrate", "128k", "a"},
         "--ogg-bitrate needs a bitrate in kbps, not '128k'"},
        {{"--ogg-quality", "11", "a"},
         "--ogg-quality needs a whole number from -2 to 10, not '11'"},
        {{"--ogg-quality", "-3", "a"},
         "--ogg-quality needs a whole number from -2 to 10, not '-3'"},
        {{"--ogg-mode", "cbr", "--ogg-quality", "3", "a"},
         "--ogg-quality applies to VBR, and the Ogg Vorbis mode is CBR (add --ogg-mode vbr)"},
        {{"--wma-quality", "101", "a"},
         "--wma-quality needs a whole number from 0 to 100, not '101'"},
        {{"--wma-tag", "composer=Bach", "a"},
         "--wma-tag needs NAME=TEXT with NAME one of title, artist, album, description, rating, copyright, genre, year, not 'composer=Bach'"},
        {{"--wma-tag", "title", "a"},
         "--wma-tag needs NAME=TEXT with NAME one of title, artist, album, description, rating, copyright, genre, year, not 'title'"},
        {{"--lang=", "a"},
         "--lang needs a language file"},
        {{"--id3v2.3=yes", "a"},
         "unknown option --id3v2.3 (see --help)"},
        {{"--no-tags=x", "a"},
         "unknown option --no-tags (see --help)"},
        {{"--mp3-vbr", "5", "--ogg-mode", "cbr", "--ogg-quality", "3", "a"},
         "--mp3-vbr applies to VBR, and the MP3 mode is CBR (add --mp3-mode vbr)"},
        {{"--ogg-mode", "cbr", "--ogg-quality", "3", "--mp3-vbr", "5", "a"},
         "--mp3-vbr applies to VBR, and the MP3 mode is CBR (add --mp3-mode vbr)"},
        {{"--mp3-mode", "vbr", "--mp3-bitrate", "128", "--ogg-bitrate", "1", "a"},
         "--mp3-bitrate applies to CBR and ABR, and the MP3 mode is VBR (add --mp3-mode cbr or abr, or use --mp3-vbr)"},
        {{"--mp3-vbr"},
         "--mp3-vbr needs a value"},
        {{"--id3v2.3", "--mp3-quality"},
         "--mp3-quality needs a value"},
        {{"--shard", "0/3", "a"},
         "--shard needs K/N with 1 <= K <= N, not '0/3'"},
        {{"--shard", "4/3", "a"},
         "--shard needs K/N with 1 <= K <= N, not '4/3'"},
        {{"--shard=1", "a"},
         "--shard needs K/N with 1 <= K <= N, not '1'"},
        {{"--null", "a"},
         "--null needs --files-from"},
        {{"--base", "/music", "a"},
         "--base needs --out"},
        {{"--files-from="},
         "--files-from needs a file (- for standard input)"},
    };
    for (const Case& c : cases) {
        const auto parsed = parseCliArguments(c.args);
        QString error = parsed.error;
        if (parsed.ok()) {
            // The messages that name a mode depend on these defaults. "The MP3 mode is CBR" for a
            // lone --mp3-vbr 5 is true only because stored() has CBR.
            OutputOptions o = stored();
            error = applyCliRequest(parsed.request, o);
        }
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.args.join(' ').toStdString();
    }
}

// Every option a format's registry entry names is accepted at both ends of its range (or with
// each of its words), lands on the setting the entry binds it to, is refused one past its range,
// and is documented by --help with the value it takes.
TEST(CliOptions, EveryRegistryOptionReachesTheSettingItNames)
{
    using sw::settings::CliOption;
    using sw::settings::CliWord;
    using sw::settings::StoredSetting;
    // Fetched once, since the text does not depend on the format or option being checked.
    const QString usage = sw::cli::cliUsage();
    // The loop takes its cases from the registry, so an option added there is tested without a
    // change here, as long as its kind is one the switch below handles.
    for (const sw::settings::OutputFormat& format : sw::settings::outputFormats()) {
        for (const CliOption& option : format.cliOptions) {
            const QString name = QString::fromLatin1(option.name);
            SCOPED_TRACE(option.name);
            // Empty for an option without a value. In that case the help must show the bare name,
            // with no blank and value after it.
            const QString value = option.valueText();
            // The two leading blanks tie the match to a place where the help introduces an option,
            // so a mention of the name in running text after a single blank is not enough.
            EXPECT_TRUE(usage.contains(QStringLiteral("  ") + name + (value.isEmpty() ? QString() : QLatin1Char(' ') + value)))
                << usage.toStdString();
            // Options that choose among modes may name no setting of their own, because there each
            // word carries one. The pointer can therefore be null, and the branches that follow it
            // assert first that it is not.
            const StoredSetting* s = option.setting ? format.setting(option.setting) : nullptr;
            // A value that applies to one mode only is given with that mode.
            QStringList prefix;
            // `needs` names the flag of the mode an option depends on. The loops look through
            // every word of the format's options for the one that sets this flag, and build the
            // words to put in front, such as --mp3-mode vbr for an option that applies to VBR.
            // Without them the default CBR mode would refuse the option. The names are compared as
            // text because equal names need not share an address.
            if (option.needs)
                for (const CliOption& mode : format.cliOptions)
                    for (const CliWord& w : mode.words)
                        if (w.setting && qstrcmp(w.setting, option.needs) == 0)
                            prefix = {QString::fromLatin1(mode.name), QString::fromLatin1(w.word)};
            // Gives the error of whichever stage failed, or an empty text, and leaves the applied
            // settings in `o`. The input "a" is added because a command line without one is
            // refused for that reason alone.
            const auto run = [&](const QStringList& args, OutputOptions& o) {
                const auto parsed = parseCliArguments(prefix + args + QStringList{"a"});
                return parsed.ok() ? applyCliRequest(parsed.request, o) : parsed.error;
            };
            // There is no default branch, so a compiler that checks switches over enumerations can
            // point out a newly added kind that has no test here.
            switch (option.kind) {
            case CliOption::Kind::Range:
                // The ASSERT comes before the first use of `s`, since going on with a null pointer
                // would crash the test program and take the remaining tests with it.
                ASSERT_NE(s, nullptr);
                for (const int v : {s->lo, s->hi}) {
                    OutputOptions o = stored();
                    EXPECT_EQ(run({name, QString::number(v)}, o), QString()) << v;
                    // `number` is a pointer to a member, so `o.*s->number` reads the very field
                    // the registry binds to the option. A range bound to the wrong field fails
                    // here even if the command line was accepted.
                    EXPECT_EQ(o.*s->number, v);
                }
                // One step outside on either side must be refused, and the message must name the
                // registry's own limits. For --ogg-quality, from -2 to 10, the values tried are -3
                // and 11. A negative number after the option counts as its value and not as
                // another option.
                for (const int v : {s->lo - 1, s->hi + 1}) {
                    OutputOptions o = stored();
                    EXPECT_EQ(run({name, QString::number(v)}, o),
                              QStringLiteral("%1 needs a whole number from %2 to %3, not '%4'").arg(name).arg(s->lo).arg(s->hi).arg(v));
                }
                break;
            case CliOption::Kind::Item:
                ASSERT_NE(s, nullptr);
                // The setting receives the word's position in the list, so the order of the words
                // is part of the stored format: mono is 0 and dual is 4 for --channel-mode.
                for (size_t i = 0; i < option.words.size(); ++i) {
                    OutputOptions o = stored();
                    // No word has position -1, so the check cannot pass merely because the default
                    // was already the expected index.
                    o.*s->number = -1;
                    // The word is given in capitals to check that case does not matter.
                    EXPECT_EQ(run({name, QString::fromLatin1(option.words[i].word).toUpper()}, o), QString());
                    EXPECT_EQ(o.*s->number, int(i)) << option.words[i].word;
                }
                break;
            case CliOption::Kind::Mode:
                // A mode is kept as one flag per word and not as an index, so choosing a word must
                // set its flag and clear the others. Leaving an old flag set would put two modes
                // in force at once.
                for (const CliWord& chosen : option.words) {
                    OutputOptions o = stored();
                    // This branch joins the value with '=', while the ranges and lists above pass
                    // it as a separate word, so both ways of writing a value are covered.
                    EXPECT_EQ(run({name + QLatin1Char('=') + QString::fromLatin1(chosen.word).toUpper()}, o), QString());
                    // The chosen word is recognised by its address. That works because both loops
                    // hold references into the same list; with copies, no two addresses would
                    // match and every flag would be expected to be off.
                    for (const CliWord& w : option.words)
                        EXPECT_EQ(o.*format.setting(w.setting)->flag, &w == &chosen) << chosen.word << " " << w.word;
                }
                break;
            // The braces are needed because `o` is declared directly in this branch, and C++ does
            // not allow a jump to a later case label past its initialisation.
            case CliOption::Kind::Flag: {
                ASSERT_NE(s, nullptr);
                OutputOptions o = stored();
                // Cleared first, so that the flag can only be true afterwards because the option
                // set it.
                o.*s->flag = false;
                EXPECT_EQ(run({name}, o), QString());
                EXPECT_TRUE(o.*s->flag);
                // A switch takes no value, and the attempt is reported as an unknown option under
                // the bare name, without the "=1".
                EXPECT_EQ(run({name + QStringLiteral("=1")}, o), QStringLiteral("unknown option %1 (see --help)").arg(name));
                break;
            }
            case CliOption::Kind::Bitrate:
            case CliOption::Kind::Tag: {
                // Their values are checked by the tables above; here only that they take one.
                EXPECT_EQ(parseCliArguments({name}).error, QStringLiteral("%1 needs a value").arg(name));
                break;
            }
            }
        }
    }
}

// Help is honoured even after an unknown option, so the parser cannot simply give up at the first
// error. A user who mistyped something and adds --help gets the help and not the complaint.
TEST(CliOptions, HelpWinsAndDocumentsEveryOption)
{
    for (const QStringList& args : {QStringList{"--help"}, QStringList{"--bogus", "--help"},
                                    QStringList{"-h"}, QStringList{"--format", "flac", "--help"}}) {
        const auto parsed = parseCliArguments(args);
        EXPECT_TRUE(parsed.ok()) << args.join(' ').toStdString();
        EXPECT_TRUE(parsed.request.help) << args.join(' ').toStdString();
    }
    // After "--" it is a file name.
    EXPECT_FALSE(parseCliArguments({"--", "--help"}).request.help);

    const QString usage = sw::cli::cliUsage();
    // The list mixes option names with pieces of the text a reader depends on: lists of words, the
    // output columns, the pattern syntax and the exit status. Each is looked for as plain text
    // anywhere in the help, so rewording one of these passages means changing it here as well.
    for (const char* option :
         {"--format", "--out", "--same-folder", "--mp3-mode", "--mp3-bitrate", "--mp3-vbr", "--mp3-quality",
          "--channel-mode", "--resample", "--ogg-mode", "--ogg-bitrate", "--ogg-quality", "--wma-quality",
          "--wma-tag", "--lang", "--jobs", "--help", "--recursive", "forced-joint", "11.025", "310", "copyright", "Exit status",
          "--flac-level", "--opus-bitrate", "--opus-application", "music|speech", "--aac-bitrate", "flac, opus or m4a", "--strict",
          "--name-pattern PATTERN", "--safe-names", "--dry-run", "Planned<TAB>OUTPUT<TAB>INPUT", "{track:02}", "[ ... ]",
          "--keep-times", "--copy-if-same-format", "--never-lossy-to-lossy", "--cover-files", "--playlist", "--existing POLICY", "update",
          "--files-from FILE", "--null", "--base DIR", "--shard K/N", "FNV-1a", "--json", "\\udcXX", "3 stopped by SIGINT"})
        EXPECT_TRUE(usage.contains(QLatin1String(option))) << option;
}

TEST(CliProgress, LineShowsBarPercentRowAndName)
{
    using sw::cli::formatProgressLine;
    // The arguments are the percentage, the row, the number of rows, the name, how many other rows
    // are running and the width of the terminal. The bar has 20 cells of 5% each, so 45% fills 9.
    // The percentage is padded to three places, which keeps the text after it from shifting as it
    // grows from 0 to 100.
    EXPECT_EQ(formatProgressLine(45.0f, 3, 10, "name.flac", 0, 80),
              "[#########...........]  45% row 3/10 name.flac");
    EXPECT_EQ(formatProgressLine(0.0f, 1, 1, "a.wav", 0, 80), "[....................]   0% row 1/1 a.wav");
    // The note about other running rows appears only when there are some; the lines above, with 0,
    // have none.
    EXPECT_EQ(formatProgressLine(100.0f, 2, 2, "b.wav", 1, 80),
              "[####################] 100% row 2/2 b.wav (+1 running)");
    // Percentages outside 0 to 100 are limited before the bar is drawn. Without that, 250% would
    // ask for 50 cells and -5% for a negative number of them.
    EXPECT_EQ(formatProgressLine(250.0f, 1, 1, "c", 0, 80), "[####################] 100% row 1/1 c");
    EXPECT_EQ(formatProgressLine(-5.0f, 1, 1, "c", 0, 80), "[....................]   0% row 1/1 c");

    // A narrow terminal drops the start of the name, then the name, never the last column.
    const QString longName = QString(60, 'x') + "END.flac";
    // With 50 columns at most 49 are used. The bar, the percentage and "row 1/1 " take 36, which
    // leaves 13 for a name of 68 characters: room for "..." and the last ten, "xxEND.flac". The
    // end is kept because it holds the extension and often what tells two files apart.
    const QString narrow = formatProgressLine(50.0f, 1, 1, longName, 0, 50);
    EXPECT_LE(narrow.size(), 49);
    EXPECT_TRUE(narrow.endsWith("END.flac")) << narrow.toStdString();
    EXPECT_TRUE(narrow.contains("...x"));
    // At 20 columns even the bar, 22 characters with its brackets, does not fit. The line is cut
    // to at most 19 characters, so its beginning survives: the opening bracket and the 10 cells
    // filled at 50%.
    const QString tiny = formatProgressLine(50.0f, 1, 1, longName, 0, 20);
    EXPECT_LE(tiny.size(), 19);
    EXPECT_TRUE(tiny.startsWith("[##########"));
}

// The bar is the whole batch's: its share of the audio (weighted by duration), the rows started,
// the time left and the speed, from a fake clock.
TEST(CliProgress, LineShowsTheWholeBatchWithTimeLeftAndSpeed)
{
    // The clock counts milliseconds and is read through a reference, so assigning to `now` moves
    // time forward without any waiting. It is declared before `progress`, which calls it, and so
    // outlives it.
    qint64 now = 0;
    sw::cli::CliProgress progress(true, nullptr, [&now] { return now; });
    progress.setRowCount(3);
    // Begins while the clock is at 0, so elapsed time counts from there. The second number of each
    // entry is the file's duration in seconds: 60, 60 and 120, 240 in all. The third file
    // therefore weighs as much as the first two together.
    progress.beginBatch({{"/m/a.flac", 60.0}, {"/m/b.flac", 60.0}, {"/m/c.flac", 120.0}});
    progress.rowStarted(0, "/m/a.flac");
    progress.rowFinished("/m/a.flac");
    progress.rowStarted(1, "/m/b.flac");
    // Half of b.flac is 30 seconds of audio, which adds to the 60 of the finished a.flac.
    progress.report("/m/b.flac", 50.0f);
    // After 18 seconds, 90 of 240 seconds are done: 37.5%, shown as 37, and 7.5 cells, shown as 7.
    // The speed is 90 / 18 = 5 times real time, and the remaining 150 seconds at that speed take
    // 30. The number of finished rows alone would give a third, so this also shows that durations
    // are used.
    now = 18000;
    // 90 of 240 seconds of audio in 18 seconds.
    EXPECT_EQ(progress.currentLine(100),
              "[#######.............]  37% row 2/3 b.flac - about 30 s left - 5.0x realtime");
    progress.clearLine();
}

// Guards the rule that loading settings for a command-line run leaves the user's settings file
// alone.
TEST(CliOptions, ReadOnlyLoadWritesNothing)
{
    QTemporaryDir dir;
    // The folder "store" does not exist yet either, so the first load has to cope with a settings
    // file that is missing altogether.
    const QString storePath = dir.filePath("store/Sonwright.ini");
    sw::settings::CRegister reg(storePath);
    OutputOptions o = sw::settings::defaultOutputOptions();
    // Set to something other than the default 2, so the check below shows that the load really
    // wrote the field and did not just leave it alone.
    o.optFileFormat = 1;
    sw::settings::LoadSettingsReadOnly(reg, o);
    // Checked after the store object was made and the load was done, so neither step may create
    // the file.
    EXPECT_FALSE(QFileInfo::exists(storePath));
    EXPECT_EQ(o.optFileFormat, 2);  // the stored default applies all the same
    EXPECT_EQ(o.txtOutPath, sw::settings::defaultOutputFolder());

    // The window's load, by contrast, writes the folder choice back on its first start.
    sw::settings::LoadSettings(reg, o);
    EXPECT_TRUE(QFileInfo::exists(storePath));
}

// --strict makes a damaged input an error for this run; without it the stored choice holds.
TEST(CliOptions, StrictSetsDamagedInputError)
{
    const auto parsed = parseCliArguments({"--strict", "a.wav"});
    ASSERT_TRUE(parsed.ok()) << parsed.error.toStdString();
    // Starts from plain defaults, where the choice is off, as the last part of this test shows, so
    // the option itself must have turned it on.
    sw::settings::OutputOptions o;
    ASSERT_TRUE(applyCliRequest(parsed.request, o).isEmpty());
    EXPECT_TRUE(o.chkDamagedInputError);
    // This local variable hides the function stored() for the rest of the test.
    sw::settings::OutputOptions stored;
    // Leaving out --strict means "no wish stated", not "off". Unlike the folder structure, which
    // follows -r in both directions, this choice is only ever turned on by the command line, so a
    // stored true has to survive.
    stored.chkDamagedInputError = true;
    ASSERT_TRUE(applyCliRequest(parseCliArguments({"a.wav"}).request, stored).isEmpty());
    EXPECT_TRUE(stored.chkDamagedInputError);
    // The counterpart: with neither the option nor a stored choice it stays off, so applying a
    // request does not turn it on by itself.
    sw::settings::OutputOptions off;
    ASSERT_TRUE(applyCliRequest(parseCliArguments({"a.wav"}).request, off).isEmpty());
    EXPECT_FALSE(off.chkDamagedInputError);
}

// The rules every added path passes: normalisation, extensions, CD tracks, selection strings and
// the dialog filters.
#include "filelist/AddRules.h"
#include "lang/MessageTable.h"

#include <gtest/gtest.h>

using namespace sw::filelist;

namespace {
// Separates the folder and the names in a selection string.
const QChar NUL(0);

QString defaults(int id) { return sw::lang::defaultText(id); }
} // namespace

// A leading "//" exempts the whole path, so the later pair in //server/share//a.mp3 stays as well.
// One pass does not reach a fixed point: /x///y.wav gives /x//y.wav, and passing that in again
// would give /x/y.wav.
TEST(AddRules, NormalisesDoubledSeparatorsUnlessTheLeadingPairIsAShare)
{
    const struct { const char* in; const char* out; } cases[] = {
        {"//a.mp3", "//a.mp3"},                          // leading pair kept, rest untouched
        {"//server/share//a.mp3", "//server/share//a.mp3"},
        {"/music//a.mp3", "/music/a.mp3"},
        {"/music/a.mp3", "/music/a.mp3"},
        {"/x//y//z.wav", "/x/y/z.wav"},
        {"/x///y.wav", "/x//y.wav"},                     // pairs are replaced once, left to right
        {"a//b", "a/b"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalisePath(c.in), QString(c.out)) << c.in;
}

// Matching includes the dot and ignores case: ".fla" is found in ".flac", but ".m4" is not in
// ".mp4". Empty extensions need refusing by themselves, since an empty string is a substring of
// any list; /m/noext, /m/trailingdot. and /m/a.wav/ cover that.
TEST(AddRules, ExtensionIsASubstringOfTheSupportedList)
{
    const struct { const char* path; bool accepted; } cases[] = {
        {"/m/a.mp3", true},   {"/m/a.MP3", true},    {"/m/a.MID", true},   // via ".midi"
        {"/m/a.mid", true},   {"/m/a.midi", true},   {"/m/a.fla", true},   // via ".flac"
        {"/m/a.mp", true},    {"/m/Track01.CDA", true}, {"/m/a.cda", true},
        {"/m/a.wmv", true},   {"/m/a.dat", true},    {"/m/a.mov", true},
        {"/m/x.jpg", false},  {"/m/x.pdf", false},   {"/m/x.m3u", false},
        // Later types are whole extensions: no substring rule for them.
        {"/m/x.mod", true},   {"/m/x.mo3", true},    {"/m/x.wv", true},    {"/m/x.WV", true},
        {"/m/x.m4a", true},   {"/m/x.opus", true},   {"/m/x.aiff", true},  {"/m/x.xm", true},
        {"/m/x.it", true},    {"/m/x.s3m", true},    {"/m/x.mkv", true},   {"/m/x.webm", true},
        {"/m/x.rmi", true},   {"/m/x.kar", true},    {"/m/x.m2ts", true},  {"/m/x.amr", true},
        {"/m/x.m4", false},   {"/m/x.opu", false},   {"/m/x.aif2", false}, {"/m/x.web", false},
        {"/m/noext", false},  {"/m.d/noext", false}, {"/m/trailingdot.", false},
        {"/m/a.mp3.jpg", false}, {"/m/a.jpg.mp3", true}, {"/m/.mp3", true},
        {"/m/a.c", true},     // ".c" occurs in ".cda"
        {"/m/a.mp3 ", false}, {"/m/a.wav/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isSupportedExtension(extensionOf(c.path)), c.accepted) << c.path;
}

TEST(AddRules, ExtensionOfTakesTheLastComponent)
{
    // The dot belongs to the folder, so the result is empty; null and empty QStrings compare
    // equal, so either would pass.
    EXPECT_EQ(extensionOf("/a.b/c"), QString());
    EXPECT_EQ(extensionOf("/a.b/c.tar.gz"), QString("gz"));
    // Case is kept here, which leaves folding to isSupportedExtension.
    EXPECT_EQ(extensionOf("c.WAV"), QString("WAV"));
}

TEST(AddRules, CdTrackByTheLastThreeCharacters)
{
    EXPECT_TRUE(isCdTrackPath("/dev/sr0/Track01.cda"));
    EXPECT_TRUE(isCdTrackPath("/x/Track01.CDA"));
    EXPECT_FALSE(isCdTrackPath("/x/Track01.wav"));
    // Two characters cannot hold the three-letter ending, so short input has to give false.
    EXPECT_FALSE(isCdTrackPath("da"));
}

TEST(AddRules, SelectionStringPiecesJoinFolderAndNames)
{
    // Without a separator the single piece is already a full path; with separators the first piece
    // is the folder for the names after it.
    EXPECT_EQ(splitSelection("/music/a.mp3"), QStringList{"/music/a.mp3"});
    EXPECT_EQ(splitSelection(QString("/music") + NUL + "a.mp3" + NUL + "b.wav"),
              (QStringList{"/music/a.mp3", "/music/b.wav"}));
    // The root folder gets no second separator, so no path starts with "//" by accident.
    EXPECT_EQ(splitSelection(QString("/") + NUL + "a.mp3" + NUL + "b.mp3"),
              (QStringList{"/a.mp3", "/b.mp3"}));
}

TEST(AddRules, JoinSelectionFromDialogPaths)
{
    EXPECT_EQ(joinSelection({}), QString("Cancel"));
    EXPECT_EQ(joinSelection({"/m/a.mp3"}), QString("/m/a.mp3"));
    // The folder is written once, ahead of the bare names, so the paths have to share it.
    EXPECT_EQ(joinSelection({"/m/a.mp3", "/m/b c.wav"}),
              QString("/m") + NUL + "a.mp3" + NUL + "b c.wav");
    // And back again.
    EXPECT_EQ(splitSelection(joinSelection({"/m/a.mp3", "/m/b c.wav"})),
              (QStringList{"/m/a.mp3", "/m/b c.wav"}));
}

TEST(AddRules, SelectionOverFiveThousandCharactersCountsAsCancel)
{
    const QString folder = "/music";
    QStringList paths;
    // Tracks the joined length by hand: 6 for the folder, then 100 for each name. With a limit of
    // 5000 the loop stops at 49 names and 4906 characters, because 5006 would be too long.
    int length = folder.size();
    // Names of 99 characters: 1 separator + 99 = 100 characters each.
    while (length + 100 <= kMaxSelectionChars) {
        // 95 zero-padded digits and the 4 characters of .mp3 make 99, and the counter keeps the
        // names distinct.
        paths << folder + "/" + QString("%1").arg(paths.size(), 95, 10, QChar('0')) + ".mp3";
        length += 100;
    }
    const QString fits = joinSelection(paths);
    ASSERT_NE(fits, QString("Cancel"));
    EXPECT_LE(fits.size(), kMaxSelectionChars);
    // The loop ended because another 100 characters do not fit, so this one further name passes
    // the limit.
    paths << folder + "/" + QString(99, 'x');
    EXPECT_EQ(joinSelection(paths), QString("Cancel"));
}

TEST(AddRules, AudioFiltersInOrderWithLookedUpDescriptions)
{
    // The id in brackets marks texts that came through the lookup. audio[2] is expected without a
    // mark, so its description is fixed.
    const QList<FileFilter> audio = audioFilters(
        [](int id) { return "[" + QString::number(id) + "]" + sw::lang::defaultText(id); });
    ASSERT_EQ(audio.size(), 19);
    EXPECT_EQ(audio[0].description, QString("[20001]All Supported Audio Formats"));
    // The classic patterns first, then every later type the engine decodes.
    EXPECT_TRUE(audio[0].pattern.startsWith("*.cda;*.wav;*.wma;*.mp1;*.mp2;*.mp3;*.mp4;*.ogg;*.aac;*.alac;"
                                            "*.flac;*.ac3;*.spx;*.mpc;*.tta;*.ape;*.ofr;*.midi;*.adx;*.mod;*.mo3;"));
    // Split first so that whole patterns are compared; a search in the joined string would find
    // *.aif inside *.aiff.
    const QStringList audioPatterns = audio[0].pattern.split(';');
    for (const char* p : {"*.m4a", "*.m4b", "*.opus", "*.oga", "*.wv", "*.aif", "*.aiff", "*.aifc", "*.mka",
                          "*.w64", "*.caf", "*.au", "*.amr", "*.dts", "*.mid", "*.kar", "*.rmi", "*.xm",
                          "*.it", "*.s3m", "*.mptm", "*.669", "*.mtm", "*.med"})
        EXPECT_TRUE(audioPatterns.contains(p)) << p;
    // *.mod stands among the classic patterns, and the later types must not add it again.
    EXPECT_EQ(audioPatterns.count("*.mod"), 1);
    EXPECT_EQ(audio[1].description, QString("[20002]Common Audio Files(*.wav,*.wma,*.mp3,*.ogg)"));
    EXPECT_EQ(audio[2].description, QString("MPEG Files(.mp1,*.mp2,*.mp3,*.mp4)"));
    EXPECT_EQ(audio[17].pattern, QString("*.wv"));
    EXPECT_EQ(audio[18].description, QString("ADX Files(*.adx)"));

    const QList<FileFilter> video = videoFilters(defaults);
    ASSERT_EQ(video.size(), 5);
    EXPECT_EQ(video[0].description, QString("All Supported Video Formats"));
    EXPECT_EQ(video[0].pattern, QString("*.wmv;*.asf;*.avi;*.mpg;*.mp2;*.mpeg;*.mp4;*.mov;*.dat;"
                                        "*.mkv;*.webm;*.flv;*.3gp;*.ts;*.m2ts;*.mts;*.vob"));
    EXPECT_EQ(video[4].description, QString("QuickTime Files-Ver2 or less(*.mov)"));

    // A filter becomes its description, a space, and the pattern in parentheses with spaces for
    // semicolons. The description's own list in parentheses stays, so two groups appear.
    const QStringList qt = qtNameFilters(video);
    EXPECT_EQ(qt[2], QString("Windows Media Files(*.wmv,*.asf) (*.wmv *.asf)"));
}

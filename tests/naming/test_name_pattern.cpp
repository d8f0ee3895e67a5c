// The name pattern language, through the planner with the tags given: fields, fallbacks, quoted
// texts, padding, optional parts, folders; and every way a pattern can be wrong, with where.
#include "lang/MessageTable.h"
#include "naming/NamePattern.h"
#include "naming/OutputPlan.h"

#include <gtest/gtest.h>

using sw::naming::PlanEnvironment;
using sw::naming::PlanRow;
using sw::tags::Field;
using sw::tags::TagRecord;

namespace {

// Serves only as a prefix: quietWorld() answers that nothing exists, and planned() strips it off
// again, so the folder need not be there.
const QString kOut = QStringLiteral("/nonexistent-out");

// An environment in which every name is free, so no suffix from the naming rule gets into the
// expected names, and whose file system keeps the characters of a name as they are.
PlanEnvironment quietWorld()
{
    PlanEnvironment env;
    env.exists = [](const QString&) { return false; };
    env.fileSystemType = [](const QString&) { return QStringLiteral("ext4"); };
    // The rows bring their tags, so a call here is a failure in itself. ADD_FAILURE records it and
    // goes on; a fatal assertion would not compile in a lambda that returns a value.
    env.readTags = [](const QString& input) -> TagRecord {
        ADD_FAILURE() << "tags read from disk for " << input.toStdString();
        return {};
    };
    return env;
}

// What is not set here keeps its default. chkNameFromTags has to be on, or the planner names the
// file after its source and never looks at the pattern.
sw::settings::OutputOptions patternOptions(const QString& pattern)
{
    sw::settings::OutputOptions o;
    o.optFileFormat = 2;  // mp3
    o.txtOutPath = kOut;
    o.chkNameFromTags = true;
    o.txtNamePattern = pattern;
    return o;
}

// The planned output below the output folder.
QString planned(const QString& pattern, const TagRecord& tags,
                const QString& input = QStringLiteral("/music/in/Song.flac"),
                const QString& treeRoot = QString())
{
    const auto plans = sw::naming::planOutputs({PlanRow{input, treeRoot, tags}}, patternOptions(pattern), quietWorld());
    const QString out = plans.at(0).output;
    // A path that is not below kOut comes back in angle brackets, an empty output as "<>", so a
    // row left without a name shows up as a mismatch and not as a blank.
    return out.startsWith(kOut + QLatin1Char('/')) ? out.mid(kOut.size() + 1) : QStringLiteral("<%1>").arg(out);
}

TagRecord tagsOf(std::initializer_list<std::pair<Field, const char*>> values)
{
    TagRecord r;
    for (const auto& [f, v] : values)
        r.text[f] = QString::fromUtf8(v);
    return r;
}

} // namespace

// The records are chosen by what they lack: titleOnly has no artist, album or track, artistOnly no
// title or disc, so fallbacks and optional parts can be seen both taken and left out.
TEST(NamePattern, FieldsFallbacksOptionalPartsAndFolders)
{
    const TagRecord full = tagsOf({{Field::Title, "Gale"}, {Field::Artist, "The Winds"}, {Field::Album, "Second"},
                                   {Field::AlbumArtist, "Various"}, {Field::TrackNumber, "3"},
                                   {Field::TrackTotal, "12"}, {Field::DiscNumber, "2"}, {Field::DiscTotal, "3"},
                                   {Field::Date, "1999-05-01"}, {Field::Genre, "Ambient"},
                                   {Field::Composer, "Aeolus"}});
    const TagRecord titleOnly = tagsOf({{Field::Title, "Gale"}});
    const TagRecord artistOnly = tagsOf({{Field::Artist, "The Winds"}, {Field::TrackNumber, "7"}});
    struct Case {
        const char* pattern;
        const TagRecord* tags;
        const char* expected;
    };
    // In the second row {albumartist|artist} takes "Various" because the first value that is not
    // empty wins, and {track:02} pads "3" to "03". The width counts digits with or without a
    // leading zero: {tracktotal:4} makes "0012" of "12", {track:1} leaves "3". Padding never
    // shortens.
    const Case cases[] = {
        {"{artist} - {title}", &full, "The Winds - Gale.mp3"},
        {"{albumartist|artist}/{album}/{track:02} - {title}", &full, "Various/Second/03 - Gale.mp3"},
        {"{albumartist|artist}/{title}", &artistOnly, "The Winds/Song.mp3"},
        {"{genre|\"Unknown Genre\"}/{title}", &titleOnly, "Unknown Genre/Gale.mp3"},
        {"{genre|composer|\"x\"}", &full, "Ambient.mp3"},
        {"{ artist | \"x\" }", &titleOnly, "x.mp3"},
        {"[{track:02} - ]{title}", &titleOnly, "Gale.mp3"},
        {"[{track:02} - ]{title}", &full, "03 - Gale.mp3"},
        // One empty field leaves out the whole optional part, the text around it too.
        {"[{disc}-{track:02} ]{title}", &artistOnly, "Song.mp3"},
        {"[{disc}-{track:02} ]{title}", &full, "2-03 Gale.mp3"},
        // An optional part inside another.
        {"{album}[ ({year}[, {genre}])]/{title}", &full, "Second (1999, Ambient)/Gale.mp3"},
        {"{album|\"A\"}[ ({year}[, {genre}])]/{title}", &titleOnly, "A/Gale.mp3"},
        // A quoted text counts as a value that is never empty.
        {"[{genre|\"none\"} ]{title}", &titleOnly, "none Gale.mp3"},
        {"{track:03}/{track:1}/{tracktotal:4}", &full, "003/3/0012.mp3"},
        {"{disc}of{disctotal} {date} {year} {composer}", &full, "2of3 1999-05-01 1999 Aeolus.mp3"},
        // A missing title is the source's file name; an empty folder part is "_".
        {"{artist} - {title}", &artistOnly, "The Winds - Song.mp3"},
        {"{album}/{title}", &titleOnly, "_/Gale.mp3"},
        {"{album}/{artist}/{title}", &titleOnly, "_/_/Gale.mp3"},
        {"{filename} ({format})", &full, "Song (mp3).mp3"},
        {"{ARTIST}/{Title}", &full, "The Winds/Gale.mp3"},
        // A pattern that names only folders gets the source's name for the file.
        {"{artist}/", &full, "The Winds/Song.mp3"},
        {"{artist}/{title}.live", &full, "The Winds/Gale.live.mp3"},
        // Text that is not a field is kept as it is written.
        {"Music by {artist}!", &full, "Music by The Winds!.mp3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(planned(QString::fromUtf8(c.pattern), *c.tags), QString::fromUtf8(c.expected)) << c.pattern;
}

// The field starts with the name of the tree's own root folder, then goes down to the source's
// folder: root /music/in and file /music/in/a/b/Song.flac give in/a/b.
TEST(NamePattern, FolderIsTheSourcesPlaceInTheTreeGiven)
{
    const TagRecord tags = tagsOf({{Field::Title, "T"}});
    EXPECT_EQ(planned("{folder}/{title}", tags, "/music/in/a/b/Song.flac", "/music/in"), "in/a/b/T.mp3");
    // A slash at the end of the root changes nothing; the last folder name is still "in".
    EXPECT_EQ(planned("{folder}/{title}", tags, "/music/in/Song.flac", "/music/in/"), "in/T.mp3");
    // A file added on its own has no tree: an empty folder part.
    EXPECT_EQ(planned("{folder}/{title}", tags, "/music/in/Song.flac"), "_/T.mp3");
    // With the slash inside the brackets it goes away together with the empty field, so no "_"
    // folder is made.
    EXPECT_EQ(planned("[{folder}/]{title}", tags, "/music/in/Song.flac"), "T.mp3");
}

// The year may stand at either end of the date, but needs to be four digits on their own: the run
// of eight in 20031102 gives none.
TEST(NamePattern, YearIsTheFourDigitsOfTheDate)
{
    struct Case {
        const char* date;
        const char* expected;
    };
    for (const Case c : {Case{"2003", "2003.mp3"}, Case{"2003-11-02", "2003.mp3"}, Case{"02.11.2003", "2003.mp3"},
                         Case{"20031102", "none.mp3"}, Case{"May", "none.mp3"}}) {
        // The quoted fallback turns a missing year into a text that can be compared.
        EXPECT_EQ(planned("{year|\"none\"}", tagsOf({{Field::Date, c.date}})), QString::fromUtf8(c.expected)) << c.date;
    }
}

// Positions count from 0. An unclosed brace or bracket is reported where it opens: in
// "{artist}/{title" the second brace is character 9. An unknown field is reported at the first
// letter of its name, a bad width at its colon, a missing value at the character found in its
// place.
TEST(NamePattern, BadPatternsNameTheProblemAndWhereItIs)
{
    struct Case {
        const char* pattern;
        int position;
        int message;
        const char* argument;
    };
    // In "x[[{title}]" the single closing bracket belongs to the inner part, so the outer one at 1
    // is the one left open. In "{title|" the missing brace is reported, not the missing value
    // after the bar.
    const Case cases[] = {
        {"", 0, 40600, nullptr},
        {"   ", 0, 40600, nullptr},
        {"{title", 0, 40601, nullptr},
        {"{artist}/{title", 9, 40601, nullptr},
        {"{title|", 0, 40601, nullptr},
        {"{title]", 0, 40601, nullptr},
        {"a}b", 1, 40602, nullptr},
        {"[{title}", 0, 40603, nullptr},
        {"x[[{title}]", 1, 40603, nullptr},
        {"{title}]", 7, 40604, nullptr},
        {"{titel}", 1, 40605, "titel"},
        {"{artist|albumartst}", 8, 40605, "albumartst"},
        {"{ti-tle}", 1, 40605, "ti-tle"},
        {"{title x}", 1, 40605, "title x"},
        {"{}", 1, 40606, nullptr},
        {"{artist|}", 8, 40606, nullptr},
        {"{|artist}", 1, 40606, nullptr},
        {"{\"abc}", 1, 40607, nullptr},
        {"{track:0}", 6, 40608, nullptr},
        {"{track:x}", 6, 40608, nullptr},
        {"{track:10}", 6, 40608, nullptr},
        {"{track:}", 6, 40608, nullptr},
        {"{{title}}", 1, 40610, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const sw::naming::PatternCheck check = sw::naming::checkPattern(QString::fromUtf8(c.pattern));
        // Fatal, because the position and text compared below mean something only when a problem
        // was found.
        ASSERT_FALSE(check.ok());
        EXPECT_EQ(check.position, c.position);
        // The text is looked up by number, so rewording a message in the table does not break this
        // test.
        QString problem = sw::lang::caption(c.message);
        // Only the unknown-field message has a place for the name; arg() on a text without a
        // placeholder would print a warning.
        if (c.argument)
            problem = problem.arg(QString::fromUtf8(c.argument));
        EXPECT_EQ(check.problem, problem);
        // The message names the problem and counts characters from 1.
        EXPECT_TRUE(check.message().contains(problem)) << check.message().toStdString();
        // For "{artist}/{title" the stored position 9 has to appear to the user as 10.
        EXPECT_TRUE(check.message().contains(QString::number(c.position + 1))) << check.message().toStdString();
        // A pattern with a problem plans nothing.
        const auto plans = sw::naming::planOutputs({PlanRow{"/m/a.flac", {}, TagRecord{}}},
                                                   patternOptions(QString::fromUtf8(c.pattern)), quietWorld());
        // The planner gives no name even when its caller did not check the pattern first.
        EXPECT_TRUE(plans.at(0).output.isEmpty());
    }
    // Close neighbours of the errors above: a pattern without fields, an optional part with
    // nothing in it, and an empty quoted text, which is a value where "{}" has none.
    for (const char* good : {"{title}", "{albumartist|artist}/{album}/[{track:02} - ]{title}", "plain",
                             "[]{title}", "{\"\"|title}"}) {
        const auto check = sw::naming::checkPattern(QString::fromUtf8(good));
        EXPECT_TRUE(check.ok()) << good << ": " << check.message().toStdString();
    }
}

// Guards two things kept apart from the parser: the default a new OutputOptions starts with, and
// the list of field names. A name listed but unknown to the parser would fail here with message
// 40605.
TEST(NamePattern, TheStoredDefaultAndTheFieldListAreValid)
{
    EXPECT_TRUE(sw::naming::checkPattern(sw::settings::OutputOptions{}.txtNamePattern).ok());
    for (const char* name : sw::naming::patternFieldNames()) {
        // Makes "{title}" from "title"; arg() replaces only the %1 and leaves the braces.
        const QString pattern = QStringLiteral("{%1}").arg(QLatin1String(name));
        EXPECT_TRUE(sw::naming::checkPattern(pattern).ok()) << name;
    }
}

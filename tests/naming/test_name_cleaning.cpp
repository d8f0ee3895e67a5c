// What makes a value or a part a name: each cleaning rule one row, through the planner, with
// the bad input a library holds (blank tags, huge titles, dots, broken UTF-8, paths that try to
// leave the output folder); and safe names for FAT cards and Windows shares.
#include "naming/NameCleaning.h"
#include "naming/OutputPlan.h"
#include "naming/SourceNames.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringDecoder>

using sw::naming::PlanEnvironment;
using sw::naming::PlanRow;
using sw::tags::Field;
using sw::tags::TagRecord;

namespace {

const QString kOut = QStringLiteral("/nonexistent-out");

PlanEnvironment world(const QString& fileSystem = QStringLiteral("ext4"))
{
    PlanEnvironment env;
    env.exists = [](const QString&) { return false; };
    env.fileSystemType = [fileSystem](const QString&) { return fileSystem; };
    env.readTags = [](const QString&) { return TagRecord{}; };
    return env;
}

sw::naming::PlannedOutput planOne(const QString& pattern, const TagRecord& tags, bool safe = false,
                                  const QString& fileSystem = QStringLiteral("ext4"))
{
    sw::settings::OutputOptions o;
    o.optFileFormat = 2;  // mp3
    o.txtOutPath = kOut;
    o.chkNameFromTags = true;
    o.txtNamePattern = pattern;
    o.chkSafeNames = safe;
    return sw::naming::planOutputs({PlanRow{"/music/in/Song.flac", {}, tags}}, o, world(fileSystem)).at(0);
}

QString below(const QString& output)
{
    return output.startsWith(kOut + QLatin1Char('/')) ? output.mid(kOut.size() + 1) : QStringLiteral("<%1>").arg(output);
}

TagRecord with(Field f, const QString& value)
{
    TagRecord r;
    r.text[f] = value;  // as a reader may leave it: not trimmed
    return r;
}

bool validUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(bytes);
    return !decoder.hasError() && text.toUtf8() == bytes;
}

// Every part of a planned path: at most 255 bytes of valid UTF-8, none "." or "..", none
// starting with '.', and the whole below the output folder.
void expectSound(const QString& output, int maxPartBytes = sw::naming::kMaxPartBytes)
{
    ASSERT_TRUE(output.startsWith(kOut + QLatin1Char('/'))) << output.toStdString();
    EXPECT_EQ(QDir::cleanPath(output), output);
    for (const QString& part : output.mid(kOut.size() + 1).split(QLatin1Char('/'))) {
        const QByteArray bytes = part.toUtf8();
        EXPECT_FALSE(part.isEmpty()) << output.toStdString();
        EXPECT_LE(bytes.size(), maxPartBytes) << part.toStdString();
        EXPECT_TRUE(validUtf8(bytes)) << part.toStdString();
        EXPECT_FALSE(part.startsWith(QLatin1Char('.'))) << part.toStdString();
    }
}

} // namespace

TEST(NameCleaning, ValuesNeverMakeFoldersOrBreakAName)
{
    struct Case {
        const char* rule;
        QString title;
        const char* expected;   // below the output folder
        bool safe;
    };
    const QString longAscii(10000, QLatin1Char('a'));
    const Case cases[] = {
        {"slash in a value", "AC/DC", "AC-DC.mp3", false},
        {"backslash in a value", "Left\\Right", "Left-Right.mp3", false},
        {"control characters dropped", QStringLiteral("Tab\there\nnew\u0001\u007f\u0085line"), "Tabherenewline.mp3", false},
        {"blanks trimmed", "   Padded   ", "Padded.mp3", false},
        {"a tag of only blanks is empty: the file name", "    ", "Song.mp3", false},
        {"a part never starts with a dot", ".hidden", "_hidden.mp3", false},
        {"a title of only dots", "...", "_...mp3", false},
        {"a title of only dots, safe: the file name", "...", "Song.mp3", true},
        {"dot-dot as a value", "..", "_..mp3", false},
        {"dot-dot-slash as a value", "../../etc/passwd", "_.-..-etc-passwd.mp3", false},
        {"a half of a surrogate pair dropped", QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("c"), "abc.mp3", false},
        {"a whole surrogate pair kept", QString::fromUtf8("smile \xF0\x9F\x98\x80"), "smile \xF0\x9F\x98\x80.mp3", false},
        {"safe: forbidden characters", "a<b>c:d\"e|f?g*h\\i", "a_b_c_d_e_f_g_h-i.mp3", true},
        {"not safe: those stay", "Part 1: \"Intro\"?", "Part 1: \"Intro\"?.mp3", false},
        {"safe: trailing dots and blanks", "The End. . .", "The End.mp3", true},
        {"safe: reserved device name", "CON", "CON_.mp3", true},
        {"safe: reserved device name before a dot", "con.live", "con_.live.mp3", true},
        {"safe: reserved names with a digit", "lpt9", "lpt9_.mp3", true},
        {"safe: COM0 is no device", "COM0", "COM0.mp3", true},
        {"safe: a longer word is no device", "CONSOLE", "CONSOLE.mp3", true},
        {"not safe: device names stay", "NUL", "NUL.mp3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const auto plan = planOne("{title}", with(Field::Title, c.title), c.safe);
        EXPECT_EQ(below(plan.output), QString::fromUtf8(c.expected));
        expectSound(plan.output);
    }
}

TEST(NameCleaning, PatternsThatTryToLeaveTheOutputFolderStayInside)
{
    const TagRecord tags = with(Field::Title, "T");
    struct Case {
        const char* pattern;
        const char* expected;
    };
    for (const Case c : {Case{"/{title}", "_/T.mp3"}, Case{"/etc/{title}", "_/etc/T.mp3"},
                         Case{"../../{title}", "_./_./T.mp3"}, Case{"./{title}", "_/T.mp3"},
                         Case{"a//{title}", "a/_/T.mp3"}, Case{"{title}/..", "T/_..mp3"},
                         Case{" . /{title}", "_/T.mp3"}}) {
        SCOPED_TRACE(c.pattern);
        const auto plan = planOne(QString::fromUtf8(c.pattern), tags);
        EXPECT_EQ(below(plan.output), QString::fromUtf8(c.expected));
        expectSound(plan.output);
    }
    // A value holding a path.
    TagRecord album = with(Field::Album, "/../..");
    album.text[Field::Title] = "T";
    const auto plan = planOne("{album}/{title}", album);
    EXPECT_EQ(below(plan.output), "-..-../T.mp3");
    expectSound(plan.output);
    EXPECT_EQ(plan.output.count(QLatin1Char('/')), kOut.count(QLatin1Char('/')) + 2);
}

// Every part is at most 255 bytes, cut between characters, the extension kept; the name leaves
// room for the naming rule's suffix and the temporary file, so those fit as well.
TEST(NameCleaning, LongValuesAreCutBetweenCharactersKeepingTheExtension)
{
    struct Case {
        const char* rule;
        QString text;
        int bytesPerCharacter;
    };
    const Case cases[] = {
        {"a 10,000-character title", QString(10000, QLatin1Char('a')), 1},
        {"two-byte characters", QString(3000, QChar(0x00E9)), 2},
        {"three-byte characters", QString(3000, QChar(0x20AC)), 3},
        {"four-byte characters", QString::fromUtf8("\xF0\x9F\x98\x80").repeated(1000), 4},
    };
    const int fileRoom = sw::naming::kMaxPartBytes - sw::naming::kFileNameReserve - 4;  // ".mp3"
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        TagRecord tags = with(Field::Title, c.text);
        tags.text[Field::Album] = c.text;
        const auto plan = planOne("{album}/{title}", tags);
        expectSound(plan.output);
        const QStringList parts = below(plan.output).split(QLatin1Char('/'));
        ASSERT_EQ(parts.size(), 2);
        // The folder: as many whole characters as fit 255 bytes.
        EXPECT_EQ(parts[0].toUtf8().size(), sw::naming::kMaxPartBytes / c.bytesPerCharacter * c.bytesPerCharacter);
        // The file: as many as fit with the room kept, then ".mp3".
        EXPECT_TRUE(parts[1].endsWith(QLatin1String(".mp3")));
        EXPECT_EQ(parts[1].toUtf8().size(), fileRoom / c.bytesPerCharacter * c.bytesPerCharacter + 4);
        // The longest name the naming rule can make, and its temporary file, fit too.
        const QString longest = sw::naming::candidateName(plan.output.chopped(4), "mp3", 10002);
        EXPECT_LE(QFileInfo(longest).fileName().toUtf8().size() + 6, sw::naming::kMaxPartBytes);
    }
    // Cutting drops what a cut leaves at the end on a safe file system.
    QString dotsAtCut = QString(200, QLatin1Char('x')) + QString(100, QLatin1Char('.')) + QLatin1String("tail");
    const auto safePlan = planOne("{title}", with(Field::Title, dotsAtCut), true);
    EXPECT_EQ(below(safePlan.output), QString(200, QLatin1Char('x')) + ".mp3");
}

TEST(NameCleaning, InvalidUtf8InATagGivesAValidName)
{
    // What a reader makes of broken bytes: replacement characters, never broken UTF-8 in a name.
    const QString broken = QString::fromUtf8("Caf\xC3 \xFF\xFE Bar\xE2\x82");
    const auto plan = planOne("{artist}/{title}", [&] {
        TagRecord t = with(Field::Title, broken);
        t.text[Field::Artist] = broken;
        return t;
    }());
    expectSound(plan.output);
    EXPECT_TRUE(below(plan.output).startsWith("Caf")) << plan.output.toStdString();
}

TEST(NameCleaning, SafeNameRulesOneByOne)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"a<b", "a_b"}, {"a>b", "a_b"}, {"a:b", "a_b"}, {"a\"b", "a_b"}, {"a|b", "a_b"},
        {"a?b", "a_b"}, {"a*b", "a_b"}, {"a\\b", "a_b"},
        {"name.", "name"}, {"name ", "name"}, {"name. .", "name"}, {"na.me", "na.me"},
        {"CON", "CON_"}, {"prn", "prn_"}, {"Aux", "Aux_"}, {"NUL", "NUL_"}, {"COM1", "COM1_"},
        {"com9", "com9_"}, {"LPT1", "LPT1_"}, {"LPT9.txt", "LPT9_.txt"}, {"nul.tar.gz", "nul_.tar.gz"},
        {"COM10", "COM10"}, {"LPT", "LPT"}, {"CONS", "CONS"}, {"xCON", "xCON"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sw::naming::safePart(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(NameCleaning, SafeNamesComeBySelfOnFileSystemsThatNeedThem)
{
    const TagRecord tags = with(Field::Title, "Part 1: Intro?");
    struct Case {
        const char* fileSystem;
        bool safe;
    };
    const Case cases[] = {
        {"vfat", true}, {"exfat", true}, {"msdos", true}, {"ntfs", true}, {"ntfs3", true}, {"fuseblk", true},
        {"cifs", true}, {"smb3", true}, {"smbfs", true},
        {"ext4", false}, {"btrfs", false}, {"xfs", false}, {"tmpfs", false}, {"overlay", false},
        {"fuse.sshfs", false}, {"nfs4", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileSystem);
        const auto plan = planOne("{title}", tags, false, QString::fromUtf8(c.fileSystem));
        EXPECT_EQ(plan.safeNames, c.safe);
        EXPECT_EQ(below(plan.output), c.safe ? QString("Part 1_ Intro_.mp3") : QString("Part 1: Intro?.mp3"));
    }
}

// What the program's own texts say about it matches the program: every output format of the
// registry is named by the README, the desktop entry's comment (each language), the AppStream
// summary and description, the package description and the man page, so a new format cannot be
// left out of them; and the man page and the help page say what the command line and the Ogg
// quality really do.
#include "settings/FormatRegistry.h"

#include "common/TestUtil.h"

#include <QFile>
#include <QRegularExpression>
#include <map>
#include <gtest/gtest.h>

namespace {

QString sourceText(const QString& relative)
{
    QFile f(testutil::sourceDir() + QLatin1Char('/') + relative);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The text between `from` and the first `to` after it (to the end when `to` is missing).
QString between(const QString& text, const QString& from, const QString& to)
{
    const qsizetype start = text.indexOf(from);
    if (start < 0)
        return {};
    const qsizetype end = text.indexOf(to, start + from.size());
    return text.mid(start, end < 0 ? -1 : end - start);
}

// A format is named by the name on its option ("AAC (M4A)" by "AAC"), as a word of its own, in
// any case ("OGG" by "Ogg Vorbis").
QStringList formatsNotNamed(const QString& text)
{
    QStringList missing;
    for (const sw::settings::OutputFormat& format : sw::settings::outputFormats()) {
        const QString name = QString::fromLatin1(format.label).section(QStringLiteral(" ("), 0, 0);
        const QRegularExpression word(QStringLiteral("(^|[^\\w])%1([^\\w]|$)").arg(QRegularExpression::escape(name)),
                                      QRegularExpression::CaseInsensitiveOption);
        if (!text.contains(word))
            missing << name;
    }
    return missing;
}

TEST(DocsFormats, EveryTextThatListsTheFormatsNamesEachOne)
{
    ASSERT_EQ(sw::settings::outputFormats().size(), 7u);
    const QString readme = sourceText(QStringLiteral("README.md"));
    const QString desktop = sourceText(QStringLiteral("data/sonwright.desktop.in"));
    const QString metainfo = sourceText(QStringLiteral("data/sonwright.metainfo.xml.in"));
    const QString package = sourceText(QStringLiteral("cmake/Package.cmake"));
    const QString man = sourceText(QStringLiteral("data/sonwright.1.in"));
    const QString help = sourceText(QStringLiteral("src/app/Help.html"));

    struct Place {
        const char* what;
        QString text;
    };
    std::vector<Place> places{
        {"README, first paragraph", between(readme, QStringLiteral("A desktop batch"), QStringLiteral("\n\n"))},
        {"AppStream summary", between(metainfo, QStringLiteral("<summary>"), QStringLiteral("</summary>"))},
        {"AppStream description", between(metainfo, QStringLiteral("<description>"), QStringLiteral("</p>"))},
        {"package description", between(package, QStringLiteral("CPACK_PACKAGE_DESCRIPTION [=["), QStringLiteral("]=]"))},
        {"man page, DESCRIPTION", between(man, QStringLiteral(".SH DESCRIPTION"), QStringLiteral(".PP"))},
        {"help page, first paragraph", between(help, QStringLiteral("<p>Sonwright converts"), QStringLiteral("</p>"))},
    };
    // The comment in every language of the desktop entry.
    const QRegularExpression comment(QStringLiteral("^Comment(\\[[^\\]]+\\])?=(.*)$"), QRegularExpression::MultilineOption);
    int comments = 0;
    for (auto it = comment.globalMatch(desktop); it.hasNext(); ++comments) {
        const auto m = it.next();
        places.push_back({"desktop entry Comment", m.captured(0)});
    }
    EXPECT_EQ(comments, 5);
    for (const Place& p : places) {
        ASSERT_FALSE(p.text.isEmpty()) << p.what;
        EXPECT_EQ(formatsNotNamed(p.text), QStringList{}) << p.what << ": " << p.text.toStdString();
    }
    // Each format's command-line name is in the man page's --format line.
    const QString formatLine = between(man, QStringLiteral(".BR \\-\\-format"), QStringLiteral("\n"));
    for (const QString& id : sw::settings::formatIds())
        EXPECT_TRUE(formatLine.contains(id)) << id.toStdString() << " in " << formatLine.toStdString();
}

TEST(DocsFormats, ManPageAndHelpSayWhatTheProgramDoes)
{
    const QString man = sourceText(QStringLiteral("data/sonwright.1.in"));
    const QString help = sourceText(QStringLiteral("src/app/Help.html"));
    // -r/--recursive is documented as an option.
    EXPECT_TRUE(man.contains(QStringLiteral(".BR \\-r \", \" \\-\\-recursive")));
    // What happens to existing files: never replaced, the naming rule with its examples.
    const QString names = between(man, QStringLiteral(".SH OUTPUT NAMES"), QStringLiteral(".SH "));
    EXPECT_TRUE(names.contains(QStringLiteral("never replaces"))) << names.toStdString();
    for (const char* name : {"song.mp3", "song_Converted.mp3", "song_Converted_0.mp3", ".song.mp3.part"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    // The options default to what the window stored.
    const QString convert = between(man, QStringLiteral(".SH CONVERTING WITHOUT A WINDOW"), QStringLiteral(".SS "));
    EXPECT_TRUE(convert.contains(QStringLiteral("takes the value the window stored"))) << convert.toStdString();
    // Ogg quality -2 reaches oggenc as -1, in both.
    EXPECT_TRUE(between(man, QStringLiteral("\\-\\-ogg\\-quality"), QStringLiteral(".SS")).contains(
        QStringLiteral("\\-2 is sent to it as \\-1")));
    EXPECT_TRUE(between(help, QStringLiteral("<li><b>OGG</b>"), QStringLiteral("</li>"))
                    .simplified()
                    .contains(QStringLiteral("-2, is sent to it as -1")));
}

// A man page text with its escapes resolved: "\-" is "-".
QString unescapeRoff(QString text)
{
    return text.replace(QStringLiteral("\\-"), QStringLiteral("-"));
}

// The man page lists each format's own options under a heading of the format's title, in the
// registry's order, each with the value it takes, as `--help` does (both come from the entry).
TEST(DocsFormats, ManPageListsEachFormatsCommandLineOptionsAsTheRegistryHasThem)
{
    const QString man = sourceText(QStringLiteral("data/sonwright.1.in"));
    const QString convert = between(man, QStringLiteral(".SH CONVERTING WITHOUT A WINDOW"), QStringLiteral("\n.SH "));
    ASSERT_FALSE(convert.isEmpty());
    // Heading -> "--name value" of each .TP entry below it.
    std::map<QString, QStringList> sections;
    QString heading;
    const QStringList lines = convert.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String(".SS ")))
            heading = lines[i].mid(4).trimmed();
        if (lines[i] != QLatin1String(".TP") || i + 1 >= lines.size())
            continue;
        // ".BR \-\-mp3\-mode " cbr|abr|vbr"", ".BI \-\-mp3\-bitrate " KBPS"", ".B \-\-id3v2.3"
        static const QRegularExpression entry(QStringLiteral(R"re(^\.B[IR]?\s+(\S+)(?:\s+"\s*([^"]*)")?\s*$)re"));
        const auto m = entry.match(lines[i + 1]);
        if (!m.hasMatch())
            continue;
        const QString value = unescapeRoff(m.captured(2));
        sections[heading] << unescapeRoff(m.captured(1)) + (value.isEmpty() ? QString() : QLatin1Char(' ') + value);
    }
    for (const sw::settings::OutputFormat& format : sw::settings::outputFormats()) {
        QStringList expected;
        for (const sw::settings::CliOption& option : format.cliOptions) {
            const QString value = option.valueText();
            expected << QString::fromLatin1(option.name) + (value.isEmpty() ? QString() : QLatin1Char(' ') + value);
        }
        const QString title = QString::fromLatin1(format.title);
        if (expected.isEmpty()) {
            EXPECT_EQ(sections.count(title), 0u) << format.title;
            continue;
        }
        ASSERT_EQ(sections.count(title), 1u) << "no .SS " << format.title << " in the man page";
        EXPECT_EQ(sections[title], expected) << format.title;
    }
}

// The help page's list of formats has an item for each, and every range or default it states
// for a format is the one its registry entry (and so the panel's slider) has; the table of tag
// fields has a column for each format's output.
TEST(DocsFormats, HelpPageStatesEachFormatsRangesAsTheRegistryHasThem)
{
    const QString help = sourceText(QStringLiteral("src/app/Help.html"));
    for (const sw::settings::OutputFormat& format : sw::settings::outputFormats()) {
        SCOPED_TRACE(format.id);
        const QString item =
            between(help, QStringLiteral("<li><b>%1</b>").arg(QString::fromLatin1(format.label)), QStringLiteral("</li>"))
                .simplified();
        ASSERT_FALSE(item.isEmpty()) << "no item for " << format.label;
        QStringList ranges, defaults;
        for (const sw::settings::StoredSetting& s : format.settings) {
            if (s.kind != sw::settings::StoredSetting::Kind::Slider)
                continue;
            ranges << QStringLiteral("%1 to %2").arg(s.lo).arg(s.hi);
            defaults << QString::number(s.defaultValue());
        }
        static const QRegularExpression range(QStringLiteral(R"((-?\d+) to (-?\d+))"));
        for (auto it = range.globalMatch(item); it.hasNext();) {
            const QString stated = it.next().captured(0);
            EXPECT_TRUE(ranges.contains(stated)) << stated.toStdString() << " in " << item.toStdString();
        }
        static const QRegularExpression byDefault(QStringLiteral(R"(default (-?\d+))"));
        for (auto it = byDefault.globalMatch(item); it.hasNext();) {
            const QString stated = it.next().captured(1);
            EXPECT_TRUE(defaults.contains(stated)) << "default " << stated.toStdString() << " in " << item.toStdString();
        }
    }
    const QString header = between(help, QStringLiteral("<tr><th>Field</th>"), QStringLiteral("</tr>"));
    ASSERT_FALSE(header.isEmpty());
    for (const sw::settings::OutputFormat& format : sw::settings::outputFormats()) {
        const QRegularExpression word(QStringLiteral("(^|[^\\w])%1([^\\w]|$)").arg(QString::fromLatin1(format.extension)),
                                      QRegularExpression::CaseInsensitiveOption);
        EXPECT_TRUE(header.contains(word)) << format.extension << " in " << header.toStdString();
    }
}

} // namespace

// What the program's own texts say about it matches the program: every output format of the
// registry is named by the README, the desktop entry's comment (each language), the AppStream
// summary and description, the package description and the man page, so a new format cannot be
// left out of them; and the man page and the help page say what the command line and the Ogg
// quality really do.
#include "settings/FormatRegistry.h"

#include "common/TestUtil.h"

#include <QFile>
#include <QRegularExpression>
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

} // namespace

// Several formats from one decode through the real `sonwright --convert --format a,b,c`: a result
// line per output with the exact decoded length and the source's tags in each, one format's
// encoder missing while the others complete, and names beside each other or in trees of their own.
#include "common/CliProgram.h"
#include "common/TestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

class CliFormatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (!m_cli.available())
            GTEST_SKIP() << "build the sonwright target first";
        m_out = m_dir.filePath("out");
    }

    // A tagged 48 kHz stereo sine of 2.5 s (120000 frames) in a FLAC file.
    QString makeSong(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(testutil::makeAudio(path, "sine=frequency=440:duration=2.5:sample_rate=48000",
                                        {"-ac", "2", "-sample_fmt", "s16", "-metadata", "title=Morning Song",
                                         "-metadata", "artist=The Band", "-metadata", "album=Days"}));
        return path;
    }

    // The tab-separated lines of standard output, each split into its fields.
    static std::vector<QStringList> resultLines(const testutil::CliOutcome& outcome)
    {
        std::vector<QStringList> lines;
        for (const QString& line : outcome.lines()) {
            const QStringList fields = line.split(u'\t');
            if (fields.size() == 4)
                lines.push_back(fields);
        }
        return lines;
    }

    static QString tag(const QString& path, const char* name)
    {
        const QString inFormat = testutil::probe(path, QStringLiteral("format_tags=%1").arg(QLatin1String(name)));
        return inFormat.isEmpty() ? testutil::probe(path, QStringLiteral("stream_tags=%1").arg(QLatin1String(name)))
                                  : inFormat;
    }

    // Temporary files left in the output tree.
    QStringList leftovers() const
    {
        QStringList parts;
        for (const QString& file : testutil::filesBelow(m_out))
            if (QFileInfo(file).fileName().startsWith(u'.'))
                parts << file;
        return parts;
    }

    QTemporaryDir m_dir;
    testutil::CliProgram m_cli{m_dir.path()};
    QString m_out;
};

TEST_F(CliFormatsTest, ThreeFormatsFromOneSourceEachWithItsLengthAndTags)
{
    const QString song = makeSong("song.flac");
    const testutil::CliOutcome outcome = m_cli.run({"--format", "flac,opus,mp3", "--out", m_out, song});
    ASSERT_EQ(outcome.status, 0) << outcome.err.toStdString();
    const std::vector<QStringList> lines = resultLines(outcome);
    ASSERT_EQ(lines.size(), 3u) << outcome.out.toStdString();
    const QStringList expected{m_out + "/song.flac", m_out + "/song.opus", m_out + "/song.mp3"};
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(expected[int(i)].toStdString());
        EXPECT_EQ(lines[i][0], "Complete");
        EXPECT_EQ(lines[i][1], expected[int(i)]);
        EXPECT_EQ(lines[i][2], song);
        EXPECT_EQ(tag(expected[int(i)], "title"), "Morning Song");
        EXPECT_EQ(tag(expected[int(i)], "artist"), "The Band");
        EXPECT_EQ(tag(expected[int(i)], "album"), "Days");
    }
    // Lossless and Opus (its pre-skip and end trimming) decode to exactly the source's frames;
    // MP3 through LAME's gapless header too.
    const qsizetype frameBytes = 2 * 2;
    EXPECT_EQ(testutil::decodeWithFfmpeg(expected[0]).size() / frameBytes, 120000);
    EXPECT_EQ(testutil::decodeWithFfmpeg(expected[1], {"-ar", "48000"}).size() / frameBytes, 120000);
    EXPECT_NEAR(double(testutil::decodeWithFfmpeg(expected[2]).size() / frameBytes), 120000.0, 1152.0);
    EXPECT_EQ(testutil::decodeWithFfmpeg(expected[0]), testutil::decodeWithFfmpeg(song));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();
    EXPECT_EQ(testutil::filesBelow(m_out), (QStringList{"song.flac", "song.mp3", "song.opus"}));

    // --json: an object per output, each naming its format.
    const testutil::CliOutcome json =
        m_cli.run({"--format", "wav,flac", "--json", "--out", m_dir.filePath("json"), song});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    QStringList formats;
    for (const QString& line : json.lines()) {
        const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
        if (o.contains("input"))
            formats << o.value("format").toString() + ":" + o.value("status").toString();
    }
    EXPECT_EQ(formats, (QStringList{"wav:complete", "flac:complete"}));
}

TEST_F(CliFormatsTest, AFormatWhoseEncoderIsMissingFailsAloneAndNamesItself)
{
    const QString song = makeSong("song.flac");
    QProcess process;
    QProcessEnvironment env = m_cli.environment();
    // No lame on the search path: the MP3 output cannot be made.
    env.insert("PATH", m_dir.filePath("nothing-here"));
    process.setProcessEnvironment(env);
    process.start(m_cli.binary(), {"--convert", "--lang", "English.ini", "--format", "flac,mp3,opus", "--out", m_out, song});
    ASSERT_TRUE(process.waitForStarted());
    const testutil::CliOutcome outcome = testutil::CliProgram::finish(process);
    EXPECT_EQ(outcome.status, 1) << outcome.err.toStdString();
    const std::vector<QStringList> lines = resultLines(outcome);
    ASSERT_EQ(lines.size(), 3u) << outcome.out.toStdString();
    EXPECT_EQ(lines[0].mid(0, 2), (QStringList{"Complete", m_out + "/song.flac"}));
    EXPECT_EQ(lines[1][0], "Error");
    EXPECT_EQ(lines[2].mid(0, 2), (QStringList{"Complete", m_out + "/song.opus"}));
    // The row's reason names the format that failed.
    EXPECT_TRUE(outcome.err.contains(song + ": MP3: ")) << outcome.err.toStdString();
    // The complete outputs are whole; the failed one and every temporary file are gone.
    EXPECT_EQ(testutil::decodeWithFfmpeg(m_out + "/song.flac").size() / 4, 120000);
    EXPECT_EQ(testutil::filesBelow(m_out), (QStringList{"song.flac", "song.opus"}));
}

TEST_F(CliFormatsTest, NamesDifferByExtensionOrByTheFormatsOwnTree)
{
    const QString song = makeSong("song.flac");
    // Without {format}: beside each other under one name, by extension; a second run numbers
    // each format's output by the naming rule.
    testutil::CliOutcome outcome = m_cli.run({"--format", "ogg,wav", "--out", m_out, "--name-pattern", "{artist}/{title}", song});
    ASSERT_EQ(outcome.status, 0) << outcome.err.toStdString();
    outcome = m_cli.run({"--format", "ogg,wav", "--out", m_out, "--name-pattern", "{artist}/{title}", song});
    ASSERT_EQ(outcome.status, 0) << outcome.err.toStdString();
    EXPECT_EQ(testutil::filesBelow(m_out),
              (QStringList{"The Band/Morning Song.ogg", "The Band/Morning Song.wav", "The Band/Morning Song_Converted.ogg",
                           "The Band/Morning Song_Converted.wav"}));

    // With {format}: each format in its tree; --dry-run plans the same names, one line each.
    const QString trees = m_dir.filePath("trees");
    const QStringList args{"--format", "flac,opus", "--out", trees, "--name-pattern", "{format}/{artist}/{title}", song};
    const testutil::CliOutcome planned = m_cli.run(QStringList{"--dry-run"} + args);
    ASSERT_EQ(planned.status, 0) << planned.err.toStdString();
    EXPECT_EQ(planned.lines(), (QStringList{"Planned\t" + trees + "/flac/The Band/Morning Song.flac\t" + song,
                                            "Planned\t" + trees + "/opus/The Band/Morning Song.opus\t" + song}));
    outcome = m_cli.run(args);
    ASSERT_EQ(outcome.status, 0) << outcome.err.toStdString();
    EXPECT_EQ(testutil::filesBelow(trees), (QStringList{"flac/The Band/Morning Song.flac", "opus/The Band/Morning Song.opus"}));
}

TEST_F(CliFormatsTest, AFormatListWithAMistakeIsRefused)
{
    const QString song = makeSong("song.flac");
    for (const char* list : {"flac,nope", "flac,flac", "flac,"}) {
        SCOPED_TRACE(list);
        const testutil::CliOutcome outcome = m_cli.run({"--format", list, "--out", m_out, song});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_FALSE(QFileInfo::exists(m_out));
    }
}

} // namespace

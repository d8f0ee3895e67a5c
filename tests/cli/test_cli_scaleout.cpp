// `sonwright --convert` as GNU parallel, ssh hosts and cluster schedulers run it: names read from
// a list (by line or NUL-separated; names with newlines, spaces and bytes that are not UTF-8),
// a base folder whose tree single-file calls keep, shards that split a list without
// coordination, JSON lines, and two processes racing on one output tree.
#include "common/CliProgram.h"
#include "common/TestUtil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

namespace {

// The name that is not valid UTF-8: Latin-1 "é" (0xE9) and a lone 0xFF.
const QByteArray kInvalidName = QByteArray("B/caf\xe9 \xff.flac");

class CliScaleoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        if (!cli.available())
            GTEST_SKIP() << "no " << cli.binary().toStdString() << " (build the sonwright target)";
        lib = m_dir.filePath("lib");
        ASSERT_TRUE(QDir().mkpath(lib + "/A"));
        ASSERT_TRUE(QDir().mkpath(lib + "/B"));
        ASSERT_TRUE(testutil::makeAudio(lib + "/A/one.flac", "sine=frequency=440:duration=1"));
        for (const QString& name : {QStringLiteral("A/two words.flac"), QStringLiteral("B/new\nline.flac")})
            ASSERT_TRUE(QFile::copy(lib + "/A/one.flac", lib + "/" + name));
        // Made under a plain name, then given its raw bytes.
        ASSERT_TRUE(QFile::copy(lib + "/A/one.flac", lib + "/B/plain.flac"));
        ASSERT_EQ(std::rename(QFile::encodeName(lib + "/B/plain.flac").constData(), (QFile::encodeName(lib) + "/" + kInvalidName).constData()), 0);
    }

    // The folder's own removal cannot name a file whose name is not UTF-8.
    void TearDown() override { ::unlink((QFile::encodeName(lib) + "/" + kInvalidName).constData()); }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QByteArray bytes(const QString& name) const { return QFile::encodeName(lib + "/" + name); }

    static QStringList filesBelow(const QString& folder) { return testutil::filesBelow(folder); }

    QTemporaryDir m_dir;
    testutil::CliProgram cli{m_dir.path()};
    QString lib;
};

// Each of the valid names converts into the tree below --base; the one that is not UTF-8 is
// refused with a message and the run exits 1; the names after it still convert.
TEST_F(CliScaleoutTest, FilesFromReadsNamesByLineAndByNul)
{
    struct Case {
        const char* what;
        QStringList options;
        QByteArray list;
        QStringList outputs;
    };
    const Case cases[] = {
        {"one a line, from standard input", {"--files-from", "-"},
         bytes("A/one.flac") + "\n" + QFile::encodeName(lib) + "/" + kInvalidName + "\n\n" + bytes("A/two words.flac") + "\n",
         {"lib/A/one.mp3", "lib/A/two words.mp3"}},
        {"NUL-separated, from standard input", {"--files-from", "-", "--null"},
         bytes("B/new\nline.flac") + '\0' + QFile::encodeName(lib) + "/" + kInvalidName + '\0' + bytes("A/two words.flac") + '\0',
         {"lib/A/two words.mp3", "lib/B/new\nline.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString out = path(QStringLiteral("out-%1").arg(c.options.size()));
        const testutil::CliOutcome r =
            cli.run(QStringList{"--format", "mp3", "--jobs", "1", "--base", lib, "--out", out} + c.options, c.list);
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_EQ(filesBelow(out), c.outputs);
        EXPECT_TRUE(r.err.contains("name is not valid UTF-8")) << r.err.toStdString();
        ASSERT_FALSE(r.errLines().isEmpty());
        EXPECT_EQ(r.errLines().last(), "2 converted, 0 failed, 0 cancelled, 0 not started, 1 refused");
        // One status line per converted file: the name with a newline stays one field.
        EXPECT_EQ(r.out.count("Complete\t"), 2) << r.out.toStdString();
    }
    // A list that cannot be read is a bad argument, and nothing is converted.
    const testutil::CliOutcome missing = cli.run({"--format", "mp3", "--out", path("none"), "--files-from", path("no-list")});
    EXPECT_EQ(missing.status, 2);
    EXPECT_FALSE(QFileInfo::exists(path("none")));
}

// Single-file calls with --base build the tree one recursive run over the base builds.
TEST_F(CliScaleoutTest, BaseKeepsTheTreeOfOneRunOverTheFolder)
{
    const testutil::CliOutcome whole = cli.run({"--format", "wav", "-r", "--out", path("whole"), lib});
    EXPECT_EQ(whole.status, 0) << whole.err.toStdString();
    const QStringList expected = filesBelow(path("whole"));
    ASSERT_EQ(expected.size(), 3);
    for (const QString& name : {QStringLiteral("A/one.flac"), QStringLiteral("A/two words.flac"), QStringLiteral("B/new\nline.flac")}) {
        const testutil::CliOutcome single = cli.run({"--format", "wav", "--base", lib, "--out", path("single"), lib + "/" + name});
        EXPECT_EQ(single.status, 0) << single.err.toStdString();
    }
    EXPECT_EQ(filesBelow(path("single")), expected);

    // A file outside the base is refused with a message; the others still convert.
    ASSERT_TRUE(QFile::copy(lib + "/A/one.flac", path("outside.flac")));
    const testutil::CliOutcome outside =
        cli.run({"--format", "wav", "--base", lib, "--out", path("mixed"), path("outside.flac"), lib + "/A/one.flac"});
    EXPECT_EQ(outside.status, 1);
    EXPECT_TRUE(outside.err.contains("outside the base folder " + lib + ": " + path("outside.flac"))) << outside.err.toStdString();
    EXPECT_EQ(filesBelow(path("mixed")), QStringList{"lib/A/one.wav"});

    // A base that is no folder is a bad argument.
    const testutil::CliOutcome bad = cli.run({"--format", "wav", "--base", path("nothing"), "--out", path("bad"), lib + "/A/one.flac"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_FALSE(QFileInfo::exists(path("bad")));
}

// FNV-1a 64, written out here once more, so a change of the documented hash is caught.
int documentedShard(const QByteArray& key, int count)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : key) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    return int(hash % std::uint64_t(count)) + 1;
}

TEST_F(CliScaleoutTest, ThreeShardsAreDisjointAndComplete)
{
    QSet<QString> all;
    QByteArray list;
    for (int i = 0; i < 12; ++i) {
        const QString name = QStringLiteral("C/%1 track.flac").arg(i);
        QDir().mkpath(lib + "/C");
        ASSERT_TRUE(QFile::copy(lib + "/A/one.flac", lib + "/" + name));
        all.insert(lib + "/" + name);
        list += bytes(name) + '\0';
    }
    // The same split whether the files come one by one from a list or from the folder.
    struct Way {
        const char* what;
        QStringList inputs;
        QByteArray input;
    };
    const Way ways[] = {{"from a list", {"--files-from", "-", "--null"}, list}, {"from the folder", {"-r", lib + "/C"}, {}}};
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        QSet<QString> taken;
        int shards = 0;
        for (int k = 1; k <= 3; ++k) {
            const testutil::CliOutcome r = cli.run(QStringList{"--dry-run", "--format", "mp3", "--base", lib, "--out", path("out"),
                                                               "--shard", QStringLiteral("%1/3").arg(k)}
                                                       + way.inputs,
                                                   way.input);
            EXPECT_EQ(r.status, 0) << r.err.toStdString();
            const QStringList lines = r.lines();
            shards += lines.isEmpty() ? 0 : 1;
            for (const QString& line : lines) {
                const QString input = line.section('\t', 2);
                EXPECT_FALSE(taken.contains(input)) << "in two shards: " << input.toStdString();
                taken.insert(input);
                EXPECT_EQ(documentedShard(QFile::encodeName(input.mid(lib.size() + 1)), 3), k) << input.toStdString();
            }
        }
        EXPECT_EQ(taken, all);
        EXPECT_GE(shards, 2);  // twelve names do not all hash into one shard
    }
    for (const char* bad : {"0/3", "4/3", "1/0", "x", "2"})
        EXPECT_EQ(cli.run({"--shard", bad, "--out", path("out"), lib}).status, 2) << bad;
}

// The bytes a JSON string stands for: U+DC80..U+DCFF are the bytes that were not UTF-8.
QByteArray nameBytes(const QString& text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0xDC80 && c <= 0xDCFF && !(i > 0 && text.at(i - 1).isHighSurrogate()))
            bytes += char(c - 0xDC00);
        else
            bytes += text.mid(i, text.at(i).isHighSurrogate() ? 2 : 1).toUtf8(), i += text.at(i).isHighSurrogate() ? 1 : 0;
    }
    return bytes;
}

TEST_F(CliScaleoutTest, JsonLinesDescribeEveryFileAndEndWithASummary)
{
    const QByteArray list = bytes("B/new\nline.flac") + '\0' + QFile::encodeName(lib) + "/" + kInvalidName + '\0'
                            + bytes("A/one.flac") + '\0';
    const testutil::CliOutcome r = cli.run({"--json", "--lang", "Deutsch.ini", "--format", "mp3", "--replaygain", "track",
                                            "--jobs", "1", "--out", path("out"), "--files-from", "-", "--null"},
                                           list);
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    // One object a line, each line valid UTF-8 JSON.
    QList<QJsonObject> objects;
    for (const QByteArray& line : r.out.split('\n')) {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        ASSERT_TRUE(doc.isObject());
        objects << doc.object();
    }
    ASSERT_EQ(objects.size(), 4) << r.out.toStdString();

    const QJsonObject refused = objects.at(0);
    EXPECT_EQ(refused["status"].toString(), "refused");
    EXPECT_EQ(nameBytes(refused["input"].toString()), QFile::encodeName(lib) + "/" + kInvalidName);
    EXPECT_TRUE(refused["output"].isNull());

    struct Expected {
        QString input;
        QString output;
    };
    const Expected converted[] = {{lib + "/B/new\nline.flac", path("out") + "/new\nline.mp3"},
                                  {lib + "/A/one.flac", path("out") + "/one.mp3"}};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject o = objects.at(i + 1);
        SCOPED_TRACE(QJsonDocument(o).toJson().toStdString());
        EXPECT_EQ(o["status"].toString(), "complete");
        EXPECT_EQ(o["status_text"].toString(), "Fertig");  // the language's text
        EXPECT_EQ(o["input"].toString(), converted[i].input);
        EXPECT_EQ(o["output"].toString(), converted[i].output);
        EXPECT_TRUE(QFileInfo::exists(converted[i].output));
        EXPECT_EQ(o["format"].toString(), "mp3");
        EXPECT_TRUE(o["reason"].isNull());
        EXPECT_NEAR(o["audio_seconds"].toDouble(), 1.0, 0.05);
        EXPECT_GT(o["seconds_taken"].toDouble(), 0.0);
        const QJsonObject loudness = o["loudness"].toObject();
        ASSERT_FALSE(loudness.isEmpty());
        EXPECT_LT(loudness["lufs"].toDouble(), 0.0);
        EXPECT_NEAR(loudness["gain"].toDouble(), -18.0 - loudness["lufs"].toDouble(), 1e-9);
        EXPECT_GT(loudness["peak"].toDouble(), 0.0);
        EXPECT_LE(loudness["peak"].toDouble(), 1.0);
        EXPECT_TRUE(o["note"].toString().contains("LUFS")) << o["note"].toString().toStdString();
    }
    const QJsonObject summary = objects.at(3)["summary"].toObject();
    EXPECT_EQ(summary["converted"].toInt(), 2);
    EXPECT_EQ(summary["refused"].toInt(), 1);
    EXPECT_EQ(summary["failed"].toInt(), 0);
    EXPECT_EQ(summary["up_to_date"].toInt(), 0);

    // A second run: every file up to date (a stable name, whatever the language).
    const testutil::CliOutcome again =
        cli.run({"--json", "--format", "mp3", "--replaygain", "track", "--existing", "skip", "--out", path("out"),
                 lib + "/A/one.flac"});
    EXPECT_EQ(again.status, 0);
    const QJsonObject kept = QJsonDocument::fromJson(again.out.split('\n').value(0)).object();
    EXPECT_EQ(kept["status"].toString(), "up_to_date");
    EXPECT_TRUE(kept["loudness"].isNull());
}

// Two processes on the same files at once (two hosts sharing the output folder): each file is
// converted once, the other process finds it up to date; nothing is doubled or left half-written.
TEST_F(CliScaleoutTest, TwoProcessesRacingOnTheSameFiles)
{
    QStringList inputs;
    for (int i = 1; i <= 3; ++i) {
        inputs << path(QStringLiteral("race/%1.flac").arg(i));
        QDir().mkpath(path("race"));
        ASSERT_TRUE(testutil::makeAudio(inputs.last(), QStringLiteral("sine=frequency=%1:duration=20").arg(300 + 100 * i)));
    }
    for (const char* policy : {"update", "skip"}) {
        SCOPED_TRACE(policy);
        const QString out = path(QStringLiteral("out-%1").arg(policy));
        const QStringList args = QStringList{"--format", "mp3", "--jobs", "1", "--existing", policy, "--out", out} + inputs;
        QProcess first;
        QProcess second;
        cli.start(first, args);
        cli.start(second, args);
        const testutil::CliOutcome a = testutil::CliProgram::finish(first);
        const testutil::CliOutcome b = testutil::CliProgram::finish(second);
        EXPECT_EQ(a.status, 0) << a.err.toStdString();
        EXPECT_EQ(b.status, 0) << b.err.toStdString();
        EXPECT_EQ(filesBelow(out), (QStringList{"1.mp3", "2.mp3", "3.mp3"}));
        for (int i = 0; i < 3; ++i) {
            const QString first = a.lines().value(i).section('\t', 0, 1);
            const QString second = b.lines().value(i).section('\t', 0, 1);
            const QString output = QStringLiteral("%1/%2.mp3").arg(out).arg(i + 1);
            EXPECT_EQ(QSet<QString>({first, second}), QSet<QString>({"Complete\t" + output, "Up to date\t" + output}));
            const QByteArray pcm = testutil::decodeWithFfmpeg(output, {"-xerror", "-ac", "1", "-ar", "44100"});
            EXPECT_NEAR(pcm.size() / (44100.0 * 2), 20.0, 0.1);
        }
    }
}

// A process killed in the middle of a file leaves its temporary file; the next run takes the
// output's own name all the same.
TEST_F(CliScaleoutTest, AKilledProcessLeavesNothingTheNextRunTripsOver)
{
    const QString input = path("long.flac");
    ASSERT_TRUE(testutil::makeAudio(input, "sine=frequency=440:duration=600", {"-ac", "2"}));
    const QString out = path("out");
    const QStringList args{"--format", "mp3", "--jobs", "1", "--existing", "update", "--out", out, input};
    QProcess killed;
    cli.start(killed, args);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(out + "/.long.mp3.part").size() > 100000; }, 120000));
    ASSERT_EQ(::kill(pid_t(killed.processId()), SIGKILL), 0);
    killed.waitForFinished();
    ASSERT_TRUE(QFileInfo::exists(out + "/.long.mp3.part"));

    const testutil::CliOutcome r = cli.run(args);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.lines(), QStringList{"Complete\t" + out + "/long.mp3\t" + input + "\t"});
    EXPECT_EQ(filesBelow(out), QStringList{"long.mp3"});
}

} // namespace

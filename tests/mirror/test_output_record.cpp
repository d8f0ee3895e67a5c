// The record of what an output was made from: its text form, the audio hash that ignores tags,
// its two homes (the extended attribute and the folder's index, with a damaged index set aside)
// and the decision a run takes from it under each policy.
#include "common/TestUtil.h"
#include "mirror/Decision.h"
#include "mirror/OutputRecord.h"
#include "mirror/RecordStore.h"
#include "settings/FormatRegistry.h"

#include <gtest/gtest.h>

#include <set>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/xattr.h>
#include <unistd.h>

using namespace sw::mirror;
using sw::settings::ExistingOutputs;

namespace {

OutputRecord sampleRecord(const QString& source)
{
    OutputRecord r;
    r.source = source;
    r.size = 123456;
    r.mtimeNs = 1700000000123456789;
    r.audioHash = "0123456789abcdef0123456789abcdef01234567";
    r.optionsHash = "aa";
    r.tagOptionsHash = "bb";
    r.tagsHash = "cc";
    return r;
}

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(OutputRecordText, RoundTripsAnyPathAndRejectsWhatIsNotARecord)
{
    for (const QString& source : {QStringLiteral("/music/A b/01 Intro.flac"),
                                  QStringLiteral("/m/odd name %20 with\nnewline and\ttab and spaces  .wav"),
                                  QStringLiteral("/m/Ünïcødé/日本語 – ♪.flac")}) {
        const OutputRecord r = sampleRecord(source);
        const QByteArray text = r.toText();
        EXPECT_FALSE(text.contains('\n'));
        EXPECT_FALSE(text.contains('\t'));
        const auto back = OutputRecord::fromText(text);
        ASSERT_TRUE(back.has_value()) << text.constData();
        EXPECT_EQ(*back, r);
    }
    const QByteArray good = sampleRecord("/a.flac").toText();
    for (const QByteArray& bad :
         {QByteArray(), QByteArray("garbage"), QByteArray(good).replace(0, 1, "2"),  // another version
          QByteArray(good).replace("123456 ", "-5 "), QByteArray(good).replace("aa", "zz"),
          QByteArray(good).replace("/a.flac", "a.flac"), QByteArray(good).replace(" cc ", " cc x ")})
        EXPECT_FALSE(OutputRecord::fromText(bad).has_value()) << bad.constData();
}

// The audio hash follows the audio and not the tags: a second copy of the same audio with other
// tags (and so another size and tag layout) hashes the same; other audio hashes otherwise.
TEST(AudioHash, IgnoresTagsAndFollowsTheAudio)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* ext;
        QStringList codec;
    };
    const Case cases[] = {{"flac", {"-c:a", "flac"}}, {"wav", {"-c:a", "pcm_s16le"}},
                          {"mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ext);
        const QString ext = QString::fromLatin1(c.ext);
        const QString base = dir.filePath("base." + ext);
        const QString other = dir.filePath("other." + ext);
        // Two seconds: more than the first and last megabyte of a WAV, so the tail is read too.
        ASSERT_TRUE(testutil::makeAudio(base, "sine=frequency=440:duration=14", QStringList{"-ac", "2"} + c.codec));
        ASSERT_TRUE(testutil::makeAudio(other, "sine=frequency=441:duration=14", QStringList{"-ac", "2"} + c.codec));
        const QString tagged1 = dir.filePath("t1." + ext);
        const QString tagged2 = dir.filePath("t2." + ext);
        ASSERT_EQ(testutil::run("ffmpeg", {"-v", "error", "-y", "-i", base, "-c", "copy", "-metadata", "title=One",
                                           tagged1}),
                  0);
        ASSERT_EQ(testutil::run("ffmpeg", {"-v", "error", "-y", "-i", base, "-c", "copy", "-metadata",
                                           "title=A much longer title than the first", "-metadata",
                                           "artist=Someone", tagged2}),
                  0);
        ASSERT_NE(QFileInfo(tagged1).size(), QFileInfo(tagged2).size());
        const QByteArray h1 = audioHashOf(tagged1);
        EXPECT_FALSE(h1.isEmpty());
        EXPECT_EQ(h1, audioHashOf(tagged2));
        EXPECT_NE(audioHashOf(base), audioHashOf(other));
        EXPECT_NE(tagsHashOf(tagged1), tagsHashOf(tagged2));
    }
    EXPECT_TRUE(audioHashOf(dir.filePath("missing.flac")).isEmpty());
}

// A track of a cue sheet goes by the sheet's file; a missing file or a folder has no facts.
TEST(FileFacts, OfAFileOfACueTrackAndOfNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(writeFile(dir.filePath("album.cue"), "FILE \"album.flac\" WAVE\n"));
    const FileFacts sheet = factsOf(dir.filePath("album.cue"));
    EXPECT_TRUE(sheet.exists);
    EXPECT_EQ(sheet.size, 23);
    EXPECT_GT(sheet.mtimeNs, 0);
    EXPECT_EQ(factsOf(dir.filePath("album.cue/Track03.cda")), sheet);
    EXPECT_FALSE(factsOf(dir.filePath("gone.cue/Track03.cda")).exists);
    EXPECT_FALSE(factsOf(dir.filePath("gone.flac")).exists);
    EXPECT_FALSE(factsOf(dir.path()).exists);
}

TEST(OptionsHash, FollowsTheFormatAndItsSettingsButNotTheFolder)
{
    sw::settings::OutputOptions o;
    const QByteArray base = optionsHashOf(o);
    sw::settings::OutputOptions folder = o;
    folder.txtOutPath = "/elsewhere";
    folder.chkCopyTags = !o.chkCopyTags;
    folder.simultaneousConversions = 7;
    EXPECT_EQ(optionsHashOf(folder), base);
    EXPECT_NE(tagOptionsHashOf(folder), tagOptionsHashOf(o));
    sw::settings::OutputOptions bitrate = o;
    bitrate.cmbMP3CBitrate = o.cmbMP3CBitrate + 1;
    EXPECT_NE(optionsHashOf(bitrate), base);
    sw::settings::OutputOptions format = o;
    format.optFileFormat = sw::settings::formatById("ogg")->index;
    EXPECT_NE(optionsHashOf(format), base);
    // Each output ceiling changes the audio, so each changes the hash (and differently).
    std::set<QByteArray> seen{base};
    for (int sw::settings::OutputOptions::*field : {&sw::settings::OutputOptions::cmbMaxRate,
                                                    &sw::settings::OutputOptions::cmbMaxBits,
                                                    &sw::settings::OutputOptions::cmbChannels}) {
        sw::settings::OutputOptions ceiling = o;
        ceiling.*field = 1;
        EXPECT_TRUE(seen.insert(optionsHashOf(ceiling)).second);
    }
}

class RecordStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        out = m_dir.filePath("out");
        ASSERT_TRUE(QDir().mkpath(out));
    }
    QString out;

private:
    QTemporaryDir m_dir;
};

// On a file system with extended attributes the record sits on the file itself, travels with a
// rename (the temporary file takes the output's name after the record is on it) and leaves no
// index behind. Checked on this folder and, where there is one, on a tmpfs too.
TEST_F(RecordStoreTest, AttributeTravelsWithTheRename)
{
    QStringList folders{out};
    QTemporaryDir shm(QStringLiteral("/dev/shm/sw-mirror-XXXXXX"));
    if (shm.isValid())
        folders << shm.path();
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        const QString part = folder + "/.song.mp3.part";
        const QString output = folder + "/song.mp3";
        ASSERT_TRUE(writeFile(part, "audio"));
        RecordStore store;
        const OutputRecord record = sampleRecord("/music/song.flac");
        ASSERT_EQ(store.putOnFile(part, record), RecordStore::Placed::OnFile);
        ASSERT_EQ(::rename(QFile::encodeName(part).constData(), QFile::encodeName(output).constData()), 0);
        char raw[4096];
        const ssize_t n = ::getxattr(QFile::encodeName(output).constData(), kRecordAttribute, raw, sizeof raw);
        ASSERT_GT(n, 0);
        EXPECT_EQ(QByteArray(raw, n), record.toText());
        EXPECT_EQ(RecordStore().read(output), record);
        EXPECT_FALSE(QFileInfo::exists(folder + "/" + kIndexFileName));
        EXPECT_FALSE(RecordStore().read(folder + "/other.mp3").has_value());
    }
}

// Without extended attributes the records go to the folder's index; a new store (the next run)
// reads them back; a file whose size no longer matches its line has no record; a forgotten
// output loses its line.
TEST_F(RecordStoreTest, IndexStandsInWithoutAttributes)
{
    RecordStore store;
    store.setXattrsUnavailable(true);
    const QStringList names{"a.mp3", "b c.mp3", "100% d.mp3"};
    for (const QString& name : names) {
        ASSERT_TRUE(writeFile(out + "/" + name, name.toUtf8()));
        EXPECT_EQ(store.putOnFile(out + "/" + name, sampleRecord("/src/" + name)), RecordStore::Placed::NeedsIndex);
        ASSERT_TRUE(store.storeInIndex(out + "/" + name, sampleRecord("/src/" + name)));
    }
    const QByteArray index = readFile(out + "/" + kIndexFileName);
    EXPECT_TRUE(index.startsWith("sonwright-index 1\n"));
    EXPECT_EQ(index.count('\n'), 4);
    EXPECT_FALSE(QFileInfo::exists(out + "/" + kIndexFileName + QStringLiteral(".tmp")));

    RecordStore next;
    next.setXattrsUnavailable(true);
    for (const QString& name : names)
        EXPECT_EQ(next.read(out + "/" + name), sampleRecord("/src/" + name)) << name.toStdString();
    // A real file system's reader falls back to the index as well.
    EXPECT_EQ(RecordStore().read(out + "/a.mp3"), sampleRecord("/src/a.mp3"));

    ASSERT_TRUE(writeFile(out + "/a.mp3", "replaced by the user with something longer"));
    RecordStore after;
    after.setXattrsUnavailable(true);
    EXPECT_FALSE(after.read(out + "/a.mp3").has_value());
    after.forgetInIndex(out + "/b c.mp3");
    RecordStore last;
    last.setXattrsUnavailable(true);
    EXPECT_FALSE(last.read(out + "/b c.mp3").has_value());
    EXPECT_EQ(last.read(out + "/100% d.mp3"), sampleRecord("/src/100% d.mp3"));
}

// Two runs writing one folder's index at once (two stores, as two processes would have) keep
// both their lines: each rereads the index under the folder's lock before it rewrites it.
TEST_F(RecordStoreTest, TwoWritersKeepEachOthersLines)
{
    RecordStore first;
    RecordStore second;
    first.setXattrsUnavailable(true);
    second.setXattrsUnavailable(true);
    for (int i = 0; i < 6; ++i) {
        const QString name = out + QStringLiteral("/%1.mp3").arg(i);
        ASSERT_TRUE(writeFile(name, "x"));
        ASSERT_TRUE((i % 2 ? second : first).store(name, sampleRecord(QStringLiteral("/src/%1.flac").arg(i))));
    }
    RecordStore reader;
    reader.setXattrsUnavailable(true);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(reader.read(out + QStringLiteral("/%1.mp3").arg(i)), sampleRecord(QStringLiteral("/src/%1.flac").arg(i)));
}

// A damaged index is renamed aside once, with word to the handler, and its outputs have no
// record; the next record written starts a good index.
TEST_F(RecordStoreTest, DamagedIndexIsSetAside)
{
    const QByteArray good = "sonwright-index 1\na.mp3 1 " + sampleRecord("/src/a.flac").toText() + "\n";
    const QByteArray damaged[] = {
        QByteArray("not an index\n"),
        good + "b.mp3 1 1 truncated",
        QByteArray(good).replace("sonwright-index 1", "sonwright-index 9"),
        good + QByteArray("\0\0\0\0", 4),
    };
    for (const QByteArray& text : damaged) {
        QFile::remove(out + "/" + kDamagedIndexFileName);
        ASSERT_TRUE(writeFile(out + "/a.mp3", "x"));
        ASSERT_TRUE(writeFile(out + "/" + kIndexFileName, text));
        RecordStore store;
        store.setXattrsUnavailable(true);
        QStringList told;
        store.setDamageHandler([&told](const QString& index, const QString& aside) { told << index << aside; });
        EXPECT_FALSE(store.read(out + "/a.mp3").has_value());
        EXPECT_FALSE(store.read(out + "/a.mp3").has_value());
        ASSERT_EQ(told.size(), 2);
        EXPECT_EQ(told[0], out + "/" + kIndexFileName);
        EXPECT_EQ(told[1], out + "/" + kDamagedIndexFileName);
        EXPECT_EQ(readFile(out + "/" + kDamagedIndexFileName), text);
        EXPECT_FALSE(QFileInfo::exists(out + "/" + kIndexFileName));
        ASSERT_TRUE(store.store(out + "/a.mp3", sampleRecord("/src/a.flac")));
        EXPECT_EQ(RecordStore().read(out + "/a.mp3"), sampleRecord("/src/a.flac"));
    }
}

TEST(Decide, EachPolicyAndEachChange)
{
    const QString src = "/music/a.flac";
    OutputRecord record = sampleRecord(src);
    record.size = 100;
    record.mtimeNs = 5;
    record.audioHash = "aud";
    record.tagsHash = "tag";
    int audioAsked = 0;
    int tagsAsked = 0;
    struct Case {
        const char* what;
        ExistingOutputs policy;
        bool exists;
        bool hasRecord;
        QString source;
        qint64 size;
        qint64 mtime;
        QByteArray options, tagOptions, audio, tags;
        Decision expected;
        bool refresh;
        int audioReads, tagReads;  // hashes computed
    };
    const Case cases[] = {
        {"no output, any policy", ExistingOutputs::Update, false, true, src, 100, 5, "aa", "bb", "aud", "tag", Decision::Convert, false, 0, 0},
        {"no output, rename", ExistingOutputs::Rename, false, false, src, 100, 5, "aa", "bb", "aud", "tag", Decision::Convert, false, 0, 0},
        {"rename keeps what is there", ExistingOutputs::Rename, true, true, src, 100, 5, "aa", "bb", "aud", "tag", Decision::Rename, false, 0, 0},
        {"skip", ExistingOutputs::Skip, true, false, src, 1, 1, "x", "x", "x", "x", Decision::UpToDate, false, 0, 0},
        {"overwrite", ExistingOutputs::Overwrite, true, true, src, 100, 5, "aa", "bb", "aud", "tag", Decision::ConvertInPlace, false, 0, 0},
        {"update, unchanged: nothing hashed", ExistingOutputs::Update, true, true, src, 100, 5, "aa", "bb", "aud", "tag", Decision::UpToDate, false, 0, 0},
        {"update, not ours", ExistingOutputs::Update, true, false, src, 100, 5, "aa", "bb", "aud", "tag", Decision::Rename, false, 0, 0},
        {"update, another source's", ExistingOutputs::Update, true, true, "/music/b.flac", 100, 5, "aa", "bb", "aud", "tag", Decision::Rename, false, 0, 0},
        {"update, other options", ExistingOutputs::Update, true, true, src, 100, 5, "zz", "bb", "aud", "tag", Decision::ConvertInPlace, false, 0, 0},
        {"update, time drift, same content", ExistingOutputs::Update, true, true, src, 100, 9, "aa", "bb", "aud", "tag", Decision::UpToDate, true, 1, 1},
        {"update, audio changed", ExistingOutputs::Update, true, true, src, 120, 9, "aa", "bb", "new", "tag", Decision::ConvertInPlace, false, 1, 0},
        {"update, audio and tags changed", ExistingOutputs::Update, true, true, src, 120, 9, "aa", "bb", "new", "new", Decision::ConvertInPlace, false, 1, 0},
        {"update, tags changed", ExistingOutputs::Update, true, true, src, 120, 9, "aa", "bb", "aud", "new", Decision::Retag, true, 1, 1},
        {"update, tag options changed", ExistingOutputs::Update, true, true, src, 100, 5, "aa", "zz", "aud", "tag", Decision::Retag, false, 0, 0},
        {"update, source unreadable", ExistingOutputs::Update, true, true, src, 120, 9, "aa", "bb", "", "tag", Decision::ConvertInPlace, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        audioAsked = tagsAsked = 0;
        SourceNow now;
        now.path = c.source;
        now.facts = {true, c.size, c.mtime};
        now.optionsHash = c.options;
        now.tagOptionsHash = c.tagOptions;
        now.audioHash = [&]() { ++audioAsked; return c.audio; };
        now.tagsHash = [&]() { ++tagsAsked; return c.tags; };
        const Verdict v = decide(c.policy, c.exists, c.hasRecord ? std::optional(record) : std::nullopt, now);
        EXPECT_EQ(v.decision, c.expected);
        EXPECT_EQ(v.refreshFacts, c.refresh);
        EXPECT_EQ(audioAsked, c.audioReads);
        EXPECT_EQ(tagsAsked, c.tagReads);
    }
}

} // namespace

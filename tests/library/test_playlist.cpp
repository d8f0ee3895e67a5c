// The playlist of an output folder: track order (disc, track, then name), the text players
// read, and a rewrite only when that text changes.
#include "library/Playlist.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using sw::library::PlaylistEntry;
using sw::library::PlaylistWrite;

namespace {

QStringList namesOf(const std::vector<PlaylistEntry>& entries)
{
    QStringList names;
    for (const PlaylistEntry& e : entries)
        names << e.fileName;
    return names;
}

// The default content is enough for the outputs, since track numbers come from the callback and
// not from the file.
void writeFile(const QString& path, const QByteArray& bytes = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(PlaylistOrder, DiscThenTrackThenNaturalName)
{
    struct Case {
        const char* what;
        std::vector<PlaylistEntry> entries;
        QStringList expected;
    };
    // Entries are written as name, disc, track. In the first case c (1, 1) and b (1, 2) come
    // before a (2, 1) and d (2, 3). A missing disc sorts as 1, so "none" (track 5) falls after
    // "one" (disc 1, track 3) and before "two" (disc 2). Natural order compares 9 and 10 as
    // numbers; plain text order would put "Track 10" first.
    const std::vector<Case> cases = {
        {"disc before track",
         {{"a", 2, 1}, {"b", 1, 2}, {"c", 1, 1}, {"d", 2, 3}},
         {"c", "b", "a", "d"}},
        {"track numbers compare as numbers",
         {{"x", 1, 10}, {"y", 1, 2}, {"z", 1, 1}},
         {"z", "y", "x"}},
        {"no disc counts as disc 1",
         {{"two", 2, 1}, {"none", std::nullopt, 5}, {"one", 1, 3}},
         {"one", "none", "two"}},
        {"untracked files follow the numbered ones, by natural name",
         {{"Track 10", std::nullopt, std::nullopt}, {"Track 9", std::nullopt, std::nullopt}, {"b", 1, 4}},
         {"b", "Track 9", "Track 10"}},
        {"equal numbers fall back to the name, case aside",
         {{"beta", 1, 1}, {"Alpha", 1, 1}},
         {"Alpha", "beta"}},
    };
    for (const Case& c : cases) {
        // Sorting works in place and the cases are const, so each one is sorted as a copy.
        std::vector<PlaylistEntry> entries = c.entries;
        sw::library::sortTrackOrder(entries);
        EXPECT_EQ(namesOf(entries), c.expected) << c.what;
    }
}

TEST(PlaylistText, HeaderRelativeLinesUtf8AndNoCommentLookalikes)
{
    const std::vector<PlaylistEntry> entries = {
        {QString::fromUtf8("01 Ça – ün 日本.mp3"), 1, 1},
        {"#2 hash.mp3", 1, 2},
        {"bad\nname.mp3", 1, 3},
        {"sub/03 deeper.mp3", 1, 4},
    };
    const QByteArray text = sw::library::playlistText(entries);
    // A line starting with # would be read as a comment, so "#2 hash.mp3" gets "./" in front,
    // which still names the same file. A name with a line break can't fit on one line and is left
    // out.
    EXPECT_EQ(text, QByteArray("#EXTM3U\n") + QString::fromUtf8("01 Ça – ün 日本.mp3").toUtf8()
                        + "\n./#2 hash.mp3\nsub/03 deeper.mp3\n");
    EXPECT_FALSE(text.startsWith("\xEF\xBB\xBF")) << "no byte order mark";
}

TEST(PlaylistFile, ListsOutputsInOrderAndRewritesOnlyOnChange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QString::fromUtf8("Album ü"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"b.mp3", "a.MP3", "c.mp3", "cover.jpg", ".c.mp3.part", "kept.ogg", "other.ogg"})
        writeFile(folder + "/" + name);
    // Stands in for the tags of the files. A name not listed here keeps an empty track number and
    // sorts after the numbered ones.
    const std::map<QString, int> tracks = {{"a.MP3", 3}, {"b.mp3", 1}, {"c.mp3", 2}, {"kept.ogg", 4}};
    int reads = 0;
    // Counts its calls, so the test can tell which files had their numbers asked for.
    const auto numbers = [&](const QString& path, PlaylistEntry& entry) {
        ++reads;
        const auto it = tracks.find(QFileInfo(path).fileName());
        if (it != tracks.end())
            entry.track = it->second;
    };
    const QString playlist = sw::library::playlistPathOf(folder);
    EXPECT_EQ(playlist, folder + QString::fromUtf8("/Album ü.m3u8"));

    // Our extension plus the one copied file of another kind named by the run.
    ASSERT_EQ(sw::library::writeFolderPlaylist(folder, {"mp3"}, {"kept.ogg", "gone.ogg"}, numbers),
              PlaylistWrite::Written);
    // Tracks 1 to 4 give this order. gone.ogg was named but isn't on disk, other.ogg is on disk
    // but wasn't named, and neither is listed; a.MP3 shows that the extension matches in any case.
    EXPECT_EQ(readFile(playlist), QByteArray("#EXTM3U\nb.mp3\nc.mp3\na.MP3\nkept.ogg\n"));
    // The three mp3 files and kept.ogg: files that don't belong in the list are dropped before
    // their numbers are read.
    EXPECT_EQ(reads, 4);

    // The same folder again: the file is not touched.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(playlist).constData(), &before), 0);
    // gone.ogg is no longer passed, but it was never in the text, so the result is still
    // Unchanged: the text decides, not the arguments.
    EXPECT_EQ(sw::library::writeFolderPlaylist(folder, {"mp3"}, {"kept.ogg"}, numbers), PlaylistWrite::Unchanged);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(playlist).constData(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);

    // A new output changes it; no temporary file is left beside it.
    writeFile(folder + "/d.mp3");
    EXPECT_EQ(sw::library::writeFolderPlaylist(folder, {"mp3"}, {}, numbers), PlaylistWrite::Written);
    // kept.ogg is still in the folder but this call doesn't name it, so it drops out. d.mp3 has no
    // track number and goes last.
    EXPECT_EQ(readFile(playlist), QByteArray("#EXTM3U\nb.mp3\nc.mp3\na.MP3\nd.mp3\n"));
    const QStringList hidden = QDir(folder).entryList({".*"}, QDir::Files | QDir::Hidden);
    // The one hidden file left is the .part file the test itself put there.
    EXPECT_EQ(hidden, QStringList{".c.mp3.part"});
    // Readable like every other output, not the temporary file's private mode.
    EXPECT_TRUE(QFileInfo(playlist).permissions() & QFileDevice::ReadOther);

    // A folder without outputs gets none.
    const QString empty = dir.filePath("empty");
    ASSERT_TRUE(QDir().mkpath(empty));
    EXPECT_EQ(sw::library::writeFolderPlaylist(empty, {"mp3"}, {}, numbers), PlaylistWrite::Empty);
    EXPECT_FALSE(QFileInfo::exists(sw::library::playlistPathOf(empty)));
}

// Cover files beside the sources: which names count, and the copy that never replaces a file
// and happens once.
#include "library/CoverFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <utime.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that can't be opened reads as empty, so a missing copy fails the comparison with its
// expected bytes.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns a
// value; after a failed stat the caller gets a zeroed struct.
struct stat statOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

} // namespace

TEST(CoverPicker, KnownNamesInAnyCaseOnly)
{
    // The whole name has to match: a prefix (myfolder.jpg), a further suffix (folder.jpg.bak), no
    // extension (cover) or another type (cover.gif) rules a file out. All matches are returned, in
    // the order given.
    const QStringList names{"Folder.JPG", "cover.png", "FRONT.jpeg", "front.png", "cover.gif", "back.jpg",
                            "folder.jpg.bak", "myfolder.jpg", "Cover.Jpg", "01 track.flac", "cover"};
    EXPECT_EQ(sw::library::pickCoverFiles(names),
              (QStringList{"Folder.JPG", "cover.png", "FRONT.jpeg", "front.png", "Cover.Jpg"}));
}

TEST(CoverCopy, CopiedOnceWithItsTimeAndTheUsersFileKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString src = dir.filePath("src");
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(src));
    ASSERT_TRUE(QDir().mkpath(out));
    writeFile(src + "/folder.jpg", QByteArray(5000, 'J'));
    writeFile(src + "/Cover.PNG", "png bytes");
    writeFile(src + "/back.jpg", "not a cover name");
    writeFile(out + "/Cover.PNG", "the user's own picture");  // never replaced
    // A time far in the past, so that a copy stamped with the current time can't pass the check
    // below by chance.
    const utimbuf old{1000000000, 1000000000};
    ASSERT_EQ(::utime(QFile::encodeName(src + "/folder.jpg").constData(), &old), 0);

    auto first = sw::library::copyCoverFiles(src, out);
    EXPECT_EQ(first.copied, QStringList{"folder.jpg"});
    EXPECT_EQ(first.kept, QStringList{"Cover.PNG"});
    EXPECT_TRUE(first.failed.isEmpty());
    EXPECT_EQ(readFile(out + "/folder.jpg"), QByteArray(5000, 'J'));
    EXPECT_EQ(readFile(out + "/Cover.PNG"), QByteArray("the user's own picture"));
    EXPECT_FALSE(QFile::exists(out + "/back.jpg"));
    EXPECT_EQ(statOf(out + "/folder.jpg").st_mtim.tv_sec, 1000000000);

    // Again: nothing is copied, the copy made before is the same file (inode, time).
    const struct stat before = statOf(out + "/folder.jpg");
    auto second = sw::library::copyCoverFiles(src, out);
    EXPECT_TRUE(second.copied.isEmpty());
    // The copy from the first run now counts as a file already there, so folder.jpg moves from
    // copied to kept.
    EXPECT_EQ(second.kept, (QStringList{"Cover.PNG", "folder.jpg"}));
    const struct stat after = statOf(out + "/folder.jpg");
    // Replacing the file by renaming a new one over it would show here as another inode.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    // No temporary file is left.
    EXPECT_TRUE(QDir(out).entryList({".*"}, QDir::Files | QDir::Hidden).isEmpty());

    // The same folder as source and output: nothing to do.
    auto same = sw::library::copyCoverFiles(src, src + "/.");
    // The added "/." makes the two paths differ as text though they name one folder. Without
    // recognising that, the covers would be found at their own target and listed as kept.
    EXPECT_TRUE(same.copied.isEmpty() && same.kept.isEmpty() && same.failed.isEmpty());
}

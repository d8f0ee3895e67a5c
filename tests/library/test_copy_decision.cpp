// Which sources are copied instead of converted, and under which extension.
#include "library/CopyDecision.h"
#include "library/FileCopy.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

using Kind = sw::library::CopyDecision::Kind;

TEST(CopyDecision, ByCodecKindOfFileAndChoices)
{
    struct Case {
        const char* codec;
        const char* source;
        const char* format;  // registry id; its extension is the same word, except m4a
        bool lossless;
        bool same;
        bool lossy;
        Kind kind;
        const char* extension;
    };
    const Case cases[] = {
        // Already in the output format.
        {"flac", "a.flac", "flac", true, true, false, Kind::SameFormat, "flac"},
        {"mp3", "a.MP3", "mp3", false, true, false, Kind::SameFormat, "mp3"},
        {"vorbis", "a.ogg", "ogg", false, true, false, Kind::SameFormat, "ogg"},
        {"opus", "a.opus", "opus", false, true, false, Kind::SameFormat, "opus"},
        {"aac", "a.m4a", "m4a", false, true, false, Kind::SameFormat, "m4a"},
        {"aac", "a.aac", "m4a", false, true, false, Kind::SameFormat, "aac"},
        {"pcm_s16le", "a.wav", "wav", true, true, false, Kind::SameFormat, "wav"},
        {"wmav2", "a.wma", "wma", false, true, false, Kind::SameFormat, "wma"},
        // The extension alone does not make the format: the codec decides.
        {"opus", "a.ogg", "ogg", false, true, false, Kind::Convert, ""},
        {"alac", "a.m4a", "m4a", false, true, false, Kind::Convert, ""},
        {"mp3", "a.wav", "wav", true, true, false, Kind::Convert, ""},
        {"", "a.flac", "flac", true, true, false, Kind::Convert, ""},
        // A video holding the stream is never copied.
        {"aac", "a.mp4", "m4a", false, true, true, Kind::Convert, ""},
        // Off: converted.
        {"flac", "a.flac", "flac", true, false, false, Kind::Convert, ""},
        // Lossy to another lossy format: only with the second choice, keeping the source's kind.
        {"mp3", "a.mp3", "opus", false, true, false, Kind::Convert, ""},
        {"mp3", "a.mp3", "opus", false, false, true, Kind::KeptLossy, "mp3"},
        {"aac", "a.m4a", "mp3", false, false, true, Kind::KeptLossy, "m4a"},
        {"vorbis", "a.ogg", "ogg", false, false, true, Kind::SameFormat, "ogg"},
        // A lossless target still gets its conversion; a lossless source is no lossy one.
        {"mp3", "a.mp3", "flac", true, false, true, Kind::Convert, ""},
        {"flac", "a.flac", "mp3", false, false, true, Kind::Convert, ""},
        {"wmalossless", "a.wma", "mp3", false, false, true, Kind::Convert, ""},
    };
    for (const Case& c : cases) {
        const QString format = QString::fromLatin1(c.format);
        const auto d = sw::library::decideCopy(QString::fromLatin1(c.codec), QString::fromLatin1(c.source), format,
                                               format, c.lossless, {c.same, c.lossy});
        const std::string what = std::string(c.codec) + " " + c.source + " -> " + c.format;
        EXPECT_EQ(d.kind, c.kind) << what;
        EXPECT_EQ(d.extension, QString::fromLatin1(c.extension)) << what;
        EXPECT_EQ(d.copies(), c.kind != Kind::Convert) << what;
    }
}

TEST(FileCopy, BytesEqualAndTimeKeptToTheNanosecond)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString from = dir.filePath("from.bin");
    QByteArray bytes;
    for (int i = 0; i < 3 * 1024 * 1024 + 17; ++i)
        bytes.append(static_cast<char>((i * 131) ^ (i >> 9)));
    {
        QFile f(from);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const timespec times[2] = {{1500000000, 123456789}, {1500000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(from).constData(), times, 0), 0);

    const QString to = dir.filePath("to.bin");
    {
        QFile f(to);  // a longer file there is truncated, not partly overwritten
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes.size() + 100, 'z'));
    }
    QString error;
    ASSERT_TRUE(sw::library::copyBytes(from, to, &error)) << error.toStdString();
    QFile copy(to);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copy.readAll() == bytes);

    ASSERT_TRUE(sw::library::copyModificationTime(from, to));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(to).constData(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);

    // A stop asked for before the copy leaves it unfinished and says so.
    std::atomic<bool> stop{true};
    EXPECT_FALSE(sw::library::copyBytes(from, dir.filePath("stopped.bin"), nullptr, &stop));
    EXPECT_FALSE(sw::library::copyBytes(dir.filePath("missing"), dir.filePath("x"), &error));
    EXPECT_FALSE(error.isEmpty());
}

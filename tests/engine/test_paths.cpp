// Awkward file names open as plain local files.
#include "EngineTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace enginetest;

namespace {

// Writes the same WAV bytes under each name, so a failure can only come from the name.
TEST(Paths, AwkwardNamesOpen)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.wav");
    ASSERT_TRUE(testutil::makeAudio(source, "sine=duration=0.5"));
    QFile src(source);
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    const QByteArray data = src.readAll();
    // These hold characters that mean something in URLs, protocol prefixes, number patterns or
    // command options.
    const QStringList names{
        "with space.wav", "quote\"d 'name'.wav", "-leading-dash.wav", "new\nline.wav", "colon:name.wav",
        "file:prefixed.wav", "caf\u00e9 \u65e5\u672c.wav", "100%.wav", "hash#.wav", "question?.wav",
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = dir.filePath(name);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
        // Closing flushes the buffered bytes to disk before the engine opens the file.
        out.close();
        const HSTREAM h = openStream(path);
        EXPECT_NE(h, 0u) << BASS_ErrorGetCode();
        // A name that fails is recorded and skipped, so the remaining names still get their turn.
        if (h) {
            BASS_CHANNELINFO info;
            BASS_ChannelGetInfo(h, &info);
            EXPECT_EQ(info.freq, 44100u);
            BASS_StreamFree(h);
        }
        // The 8-bit (UTF-8) form opens too.
        const HSTREAM h8 = BASS_StreamCreateFile(FALSE, QFile::encodeName(path).constData(), 0, 0, BASS_STREAM_DECODE);
        EXPECT_NE(h8, 0u);
        BASS_StreamFree(h8);
    }
}

TEST(Paths, NameThatIsNotUtf8OpensThroughThe8BitForm)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("source.wav");
    ASSERT_TRUE(testutil::makeAudio(source, "sine=duration=0.5"));
    QFile src(source);
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    const QByteArray data = src.readAll();
    // The byte 0xFF never occurs in UTF-8, so a QString could not carry this name unchanged. It is
    // therefore built as raw bytes and the file created with the POSIX calls.
    const QByteArray raw = QFile::encodeName(dir.path()) + "/latin1-\xe9\xff.wav";
    const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, data.constData(), static_cast<size_t>(data.size())), data.size());
    ::close(fd);
    const HSTREAM h = BASS_StreamCreateFile(FALSE, raw.constData(), 0, 0, BASS_STREAM_DECODE);
    EXPECT_NE(h, 0u) << BASS_ErrorGetCode();
    BASS_StreamFree(h);
}

} // namespace

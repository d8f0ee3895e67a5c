// `sonwright --probe`: one line per path with the same rules as adding to the list.
#include "cli/ProbeCli.h"
#include "filelist/FilelistTestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// Runs runProbeCli with standard output captured in a file.
QString probeOutput(const QStringList& paths, int* status)
{
    // Text still buffered from earlier output must leave before descriptor 1 is redirected, or it
    // would end up in the captured file.
    std::fflush(stdout);
    QTemporaryDir dir;
    const QByteArray file = QFile::encodeName(dir.filePath("out.txt"));
    const int saved = ::dup(STDOUT_FILENO);
    FILE* capture = std::fopen(file.constData(), "w");
    ::dup2(::fileno(capture), STDOUT_FILENO);
    *status = sw::cli::runProbeCli(paths);
    // The lines may still sit in the stdio buffer, so they are pushed out while descriptor 1
    // points at the file; after the restore they would go to the real output and the capture would
    // be short.
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    std::fclose(capture);
    QFile f(dir.filePath("out.txt"));
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace

TEST(ProbeCli, OneLinePerPathWithTheAddingRules)
{
    QTemporaryDir dir;
    const QString wav = dir.filePath("tone.wav");
    ASSERT_TRUE(fltest::makeWav(wav, 4.0));
    const QString junk = dir.filePath("junk.mp3");
    // 1536 bytes is 1.5 × 1024, which gives the "1.5 KB" expected below.
    ASSERT_TRUE(fltest::writeBytes(junk, QByteArray(1536, 'z')));
    const QString pic = dir.filePath("cover.jpg");
    ASSERT_TRUE(fltest::writeBytes(pic, "jpg"));

    int status = -1;
    // The first and last arguments name the same file, once with a doubled slash. The first is
    // listed under its cleaned path, and the last must then be refused as a duplicate.
    const QString out = probeOutput({dir.path() + "//tone.wav", junk, pic, wav}, &status);
    EXPECT_EQ(status, 0);
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << out.toStdString();
    const QStringList first = lines[0].split('\t');
    ASSERT_EQ(first.size(), 4);
    EXPECT_EQ(first[0], QString("00:04"));
    EXPECT_TRUE(first[1].endsWith(" KB"));
    EXPECT_EQ(first[2], QString("Waiting Conversion"));
    EXPECT_EQ(first[3], wav);
    EXPECT_EQ(lines[1], "Error\t1.5 KB\tCodec Not Supported\t" + junk);
    EXPECT_EQ(lines[2], "\t\trefused\t" + pic);
    EXPECT_EQ(lines[3], "\t\trefused\t" + wav);   // already listed by the first path
}

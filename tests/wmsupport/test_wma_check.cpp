// The WMA capability check: the real encoder on the probe file, an unavailable encoder, and a
// program folder that cannot be written.
#include "engine/bass.h"
#include "common/ProgramPaths.h"
#include "wmsupport/WmaSupportCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sw::wmsupport;

namespace {

// Each test runs the check against two temporary folders. The environment variables set here point
// the program folder and the user data folder at them, so no real folder is touched. A test calls
// CheckWMASupport with the default encoder or with an opener of its own, then looks at the result,
// the recorded call or the probe file left on disk.
class WmaCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(programDir.isValid());
        ASSERT_TRUE(dataHome.isValid());
        qputenv("SW_PROGRAM_DIR", programDir.path().toUtf8());
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    }
    void TearDown() override
    {
        // One test takes the write permission away. QTemporaryDir can only delete the folder's
        // contents while its owner may write there, and its destructor runs after TearDown.
        QFile::setPermissions(programDir.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                     QFile::ExeOwner);
        qunsetenv("SW_PROGRAM_DIR");
        qunsetenv("XDG_DATA_HOME");
    }
    QString probeInProgramDir() const { return programDir.filePath("CheckWMASupport.wma"); }

    QTemporaryDir programDir;
    QTemporaryDir dataHome;
};

TEST_F(WmaCheckTest, RealEncoderWritesTheProbeFileInTheProgramFolder)
{
    EXPECT_EQ(wmaProbeFilePath(), probeInProgramDir());
    EXPECT_TRUE(CheckWMASupport());
    const QFileInfo probe(probeInProgramDir());
    ASSERT_TRUE(probe.isFile());
    // Closed at once: an ASF file with at least its header.
    EXPECT_GT(probe.size(), 0);
    QFile f(probe.filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray asfHeaderGuid = QByteArray::fromHex("3026b2758e66cf11a6d900aa0062ce6c");
    EXPECT_EQ(f.read(16), asfHeaderGuid);
}

TEST_F(WmaCheckTest, EachCheckOverwritesTheProbeFile)
{
    QFile junk(probeInProgramDir());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The old content begins with 'x', so the first byte read back tells whether the check left
    // the old file in place.
    junk.write(QByteArray(100000, 'x'));
    junk.close();
    EXPECT_TRUE(CheckWMASupport());
    QFile f(probeInProgramDir());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NE(f.read(1), QByteArray("x"));
}

TEST_F(WmaCheckTest, UnavailableEncoderFailsTheCheck)
{
    struct Call {
        DWORD freq, chans, flags, bitrate;
        QString file;
    };
    QList<Call> calls;
    const WmaEncoderOpener refusing = [&](DWORD freq, DWORD chans, DWORD flags, DWORD bitrate,
                                          const char* file) -> HWMENCODE {
        // QString::fromUtf8 copies the path, so the record stays valid after the call.
        calls.append({freq, chans, flags, bitrate, QString::fromUtf8(file)});
        // A zero handle is how BASSWMA reports that an encoder could not be opened.
        return 0;
    };
    EXPECT_FALSE(CheckWMASupport(refusing));
    // Exactly one attempt: a refusal is final, with no second try in another format.
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].freq, 44100u);
    EXPECT_EQ(calls[0].chans, 2u);
    EXPECT_EQ(calls[0].flags, BASS_WMA_ENCODE_STANDARD);
    EXPECT_EQ(calls[0].bitrate, 128000u);
    EXPECT_EQ(calls[0].file, probeInProgramDir());
}

TEST_F(WmaCheckTest, ThrowingEncoderCountsAsUnsupported)
{
    const WmaEncoderOpener throwing = [](DWORD, DWORD, DWORD, DWORD, const char*) -> HWMENCODE {
        throw std::runtime_error("no runtime");
    };
    // The exception has to end inside the check; if it came through, this test would fail.
    EXPECT_FALSE(CheckWMASupport(throwing));
}

TEST_F(WmaCheckTest, ReadOnlyProgramFolderStillPassesThroughTheUserDataFolder)
{
    QString readOnly = programDir.path();
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    if (sw::common::isWritableDir(readOnly))
        readOnly = QStringLiteral("/proc"); // running as root: a folder nobody can write
    // Without a folder that really refuses writing, the fallback below would not be exercised.
    ASSERT_FALSE(sw::common::isWritableDir(readOnly));
    // SetUp has already set this variable, so the path must be worked out from its current value
    // at the time of the call.
    qputenv("SW_PROGRAM_DIR", readOnly.toUtf8());

    const QString expected = QDir(sw::common::userDataDir()).filePath("CheckWMASupport.wma");
    EXPECT_TRUE(expected.startsWith(dataHome.path()));
    EXPECT_EQ(wmaProbeFilePath(), expected);
    EXPECT_TRUE(CheckWMASupport());
    EXPECT_TRUE(QFileInfo(expected).isFile());
}

} // namespace

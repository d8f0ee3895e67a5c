// "Add CD Tracks...": what a CD image (BIN/CUE, cdrdao TOC) or a drive holds, read through
// libcdio, and the "<image>/TrackNN.cda" rows its audio tracks become.
#include "FilelistTestSupport.h"
#include "engine/EngineWrappers.h"
#include "filelist/CdTracks.h"
#include "filelist/FileAdder.h"
#include "filelist/FileList.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace sw::filelist;

namespace {

// One sector of CD audio: 44100 samples x 2 channels x 2 bytes / 75 sectors a second = 2352.
constexpr int kSectorBytes = 2352;
constexpr int kTrackSectors = 150;  // two seconds

// SetUp fills a fresh folder for each test and the QTemporaryDir removes it afterwards, so tests
// share no files. A failed ASSERT in SetUp skips the test body, so bodies can rely on the images
// being there.
class CdImages : public ::testing::Test {
protected:
    void SetUp() override
    {
        sw::engine::InitEngineForProbing();
        ASSERT_TRUE(dir.isValid());
        // Two audio tracks of two seconds each, then a data track of raw sectors.
        QByteArray audio;
        // s16le output has no header, so the bytes on stdout can be used as sectors directly. -ac
        // 2 matters because the sine source is mono.
        ASSERT_EQ(testutil::run("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=4",
                                           "-ac", "2", "-ar", "44100", "-f", "s16le", "-"},
                                &audio),
                  0);
        // 4 s x 44100 x 4 bytes = 705600 = 2 x 150 x 2352. The index times below count sectors, so
        // any other size would shift the data track.
        ASSERT_EQ(audio.size(), 2 * kTrackSectors * kSectorBytes);
        const QByteArray data(kTrackSectors * kSectorBytes, '\x5a');
        ASSERT_TRUE(fltest::writeBytes(dir.filePath("disc.bin"), audio + data));
        // Index times are minutes:seconds:frames at 75 frames a second, so 00:02:00 is sector 150
        // and 00:04:00 is sector 300, where the data begins.
        ASSERT_TRUE(fltest::writeBytes(dir.filePath("disc.cue"), "FILE \"disc.bin\" BINARY\n"
                                                                  "  TRACK 01 AUDIO\n"
                                                                  "    INDEX 01 00:00:00\n"
                                                                  "  TRACK 02 AUDIO\n"
                                                                  "    INDEX 01 00:02:00\n"
                                                                  "  TRACK 03 MODE1/2352\n"
                                                                  "    INDEX 01 00:04:00\n"));
        ASSERT_TRUE(fltest::writeBytes(dir.filePath("audio.bin"), audio));
        // libcdio resolves a TOC's file names against the working folder, so this one is whole.
        const QByteArray bin = QFile::encodeName(dir.filePath("audio.bin"));
        // The two times after a file name are start and length: both tracks take two seconds of
        // the same file, the second from where the first ends.
        ASSERT_TRUE(fltest::writeBytes(dir.filePath("disc.toc"), "CD_DA\n"
                                                                  "TRACK AUDIO\n"
                                                                  "FILE \"" + bin + "\" 0 00:02:00\n"
                                                                  "TRACK AUDIO\n"
                                                                  "FILE \"" + bin + "\" 00:02:00 00:02:00\n"));
        // A single-file album's cue sheet lists its tracks the same way.
        ASSERT_TRUE(fltest::makeWav(dir.filePath("album.wav"), 3.0, 44100, 2));
        // The WAV lasts 3 seconds, so the tracks get one second each and the third still has
        // audio.
        ASSERT_TRUE(fltest::writeBytes(dir.filePath("album.cue"), "FILE \"album.wav\" WAVE\n"
                                                                   "  TRACK 01 AUDIO\n"
                                                                   "    INDEX 01 00:00:00\n"
                                                                   "  TRACK 02 AUDIO\n"
                                                                   "    INDEX 01 00:01:00\n"
                                                                   "  TRACK 03 AUDIO\n"
                                                                   "    INDEX 01 00:02:00\n"));
        // A folder with a cue sheet's name: it exists, unlike the missing file, yet it cannot be
        // read as an image.
        ASSERT_TRUE(QDir().mkpath(dir.filePath("folder.cue")));
    }

    QTemporaryDir dir;
};

TEST_F(CdImages, SourcesTellTheirAudioTracksOrWhyTheyHaveNone)
{
    struct Case {
        const char* name;
        CdSource::State state;
        QList<int> tracks;
        const char* line;
        const char* problem;  // "" when the source gives tracks
    };
    // disc.cue holds three tracks but expects {1, 2}, since its third is data. album.wav fails as
    // a source although album.cue, which names it, works.
    const Case cases[] = {
        {"disc.cue", CdSource::State::Ready, {1, 2}, "2 audio tracks", ""},
        {"disc.toc", CdSource::State::Ready, {1, 2}, "2 audio tracks", ""},
        {"album.cue", CdSource::State::Ready, {1, 2, 3}, "3 audio tracks", ""},
        {"missing.cue", CdSource::State::Unreadable, {}, "cannot be read", "cannot be read as a CD."},
        {"folder.cue", CdSource::State::Unreadable, {}, "cannot be read", "cannot be read as a CD."},
        {"album.wav", CdSource::State::Unreadable, {}, "cannot be read", "cannot be read as a CD."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        const CdSource source = readCdSource(path);
        EXPECT_EQ(source.path, path);
        EXPECT_EQ(source.state, c.state);
        EXPECT_EQ(source.audioTracks, c.tracks);
        EXPECT_EQ(describeCdSource(source, fltest::defaultsOnly), path + " - " + c.line);
        const QString problem = cdSourceProblem(source, fltest::defaultsOnly);
        if (*c.problem == 0)
            EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
        else
            EXPECT_EQ(problem, path + " " + c.problem);
        // Track numbers are padded to two digits, so track 1 of disc.cue is disc.cue/Track01.cda.
        // Sources without tracks leave this list empty, which also checks that cdTrackPaths gives
        // nothing for them.
        QStringList expected;
        for (int t : c.tracks)
            expected << path + QString("/Track%1.cda").arg(t, 2, 10, QLatin1Char('0'));
        EXPECT_EQ(cdTrackPaths(source), expected);
    }
}

TEST_F(CdImages, DriveWithoutDiscOrMissingDriveSaysSo)
{
    // No optical drive exists here: the list of drives is empty, and a device path that is not
    // a drive with a disc is reported rather than listed with tracks.
    for (const CdSource& drive : listCdSources())
        EXPECT_FALSE(drive.path.isEmpty());
    // This path exists but is no drive. The exact state is left open; it has to differ from Ready,
    // give no tracks and have a problem text.
    const CdSource none = readCdSource("/dev/null");
    EXPECT_NE(none.state, CdSource::State::Ready);
    EXPECT_TRUE(cdTrackPaths(none).isEmpty());
    EXPECT_FALSE(cdSourceProblem(none, fltest::defaultsOnly).isEmpty());

    // Built by hand, as the two texts can be checked from a path and a state without a real drive.
    CdSource empty;
    empty.path = "/dev/sr0";
    empty.state = CdSource::State::NoDisc;
    EXPECT_EQ(describeCdSource(empty, fltest::defaultsOnly), "/dev/sr0 - no disc");
    EXPECT_EQ(cdSourceProblem(empty, fltest::defaultsOnly), "There is no disc in /dev/sr0.");
}

TEST_F(CdImages, TracksOfAnImageAreListedAsCdTracksWithTheirLength)
{
    FileList list;
    fltest::CapturedMessages messages;
    FileAdder adder(list, messages, nullptr, fltest::defaultsOnly);
    const QStringList tracks = cdTrackPaths(readCdSource(dir.filePath("disc.toc")));
    ASSERT_EQ(tracks.size(), 2);
    adder.AddCdTracks(tracks);
    ASSERT_EQ(list.rowCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(list.row(i).filePath, tracks[i]);
        // 150 sectors / 75 a second = 2 seconds.
        EXPECT_EQ(list.row(i).durationText(), "00:02");
        EXPECT_EQ(list.row(i).sizeText(), "CD Track");
        EXPECT_EQ(list.row(i).state, FileList::RowState::Waiting);
    }
    // Has to hold before the second add, so that the single id below can be put down to the
    // repeat.
    EXPECT_TRUE(messages.messages.empty());
    // The same tracks again: nothing new, said once.
    adder.AddCdTracks(tracks);
    EXPECT_EQ(list.rowCount(), 2);
    // Both tracks are refused as already listed, yet they share one message.
    EXPECT_EQ(messages.ids(), QStringList{"30001"});
}

} // namespace

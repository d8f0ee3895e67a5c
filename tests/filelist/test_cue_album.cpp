// Single-file albums: a cue sheet naming a FLAC file is added as one row per track, each track
// decodes sample-exact between its INDEX 01 points, a folder walk adds the album once, and cue
// sheets naming a missing or undecodable file, or damaged ones, add nothing.
#include "common/TestUtil.h"
#include "engine/CueSheet.h"
#include "engine/EngineWrappers.h"
#include "filelist/FileAdder.h"
#include "filelist/FileList.h"
#include "FilelistTestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace sw::filelist;
using fltest::CapturedMessages;
using fltest::ScriptedDialogs;

namespace {

// Three tracks; track 2 has a pregap (INDEX 00) that belongs to track 1.
const char kCue[] =
    "\xEF\xBB\xBFREM GENRE Test\r\n"
    "PERFORMER \"Ünïcode Band\"\r\n"
    "FILE \"album é.flac\" WAVE\r\n"
    "  TRACK 01 AUDIO\r\n"
    "    TITLE \"One\"\r\n"
    "    INDEX 01 00:00:00\r\n"
    "  TRACK 02 AUDIO\r\n"
    "    INDEX 00 00:02:10\r\n"
    "    INDEX 01 00:02:40\r\n"
    "  TRACK 03 AUDIO\r\n"
    "    INDEX 01 00:05:01\r\n";
constexpr qint64 kBytesPerCdFrame = 588 * 4;  // 44.1 kHz stereo, 16-bit

QByteArray decodeAll(DWORD h)
{
    QByteArray out;
    QByteArray buf(65536, 0);
    for (;;) {
        const DWORD n = BASS_ChannelGetData(h, buf.data(), DWORD(buf.size()));
        if (n == DWORD(-1) || n == 0)
            break;
        out.append(buf.constData(), int(n));
    }
    return out;
}

} // namespace

TEST(CueSheetReader, ReadsAlbumsAndRefusesDamage)
{
    const auto sheet = sw::engine::parseCueSheet(kCue);
    ASSERT_TRUE(sheet.has_value());
    ASSERT_EQ(sheet->files.size(), 1u);
    EXPECT_EQ(sheet->files[0].name, "album é.flac");
    EXPECT_EQ(sheet->files[0].type, "WAVE");
    ASSERT_EQ(sheet->files[0].tracks.size(), 3u);
    EXPECT_EQ(sheet->files[0].tracks[1].index1, 2 * 75 + 40);
    EXPECT_EQ(*sheet->files[0].tracks[1].index0, 2 * 75 + 10);
    // The album's lines and the track's own, as written.
    EXPECT_EQ(sheet->genre, "Test");
    EXPECT_EQ(sheet->performer, "Ünïcode Band");
    EXPECT_EQ(sheet->files[0].tracks[0].title, "One");
    EXPECT_EQ(sheet->files[0].tracks[1].title, "");
    const auto span = sw::engine::cueTrackSpan(*sheet, "/m/a.cue", 1);
    ASSERT_TRUE(span.has_value());
    EXPECT_EQ(span->audioPath, "/m/album é.flac");
    EXPECT_EQ(span->begin, 0);
    EXPECT_EQ(span->end, 190);  // through the next track's pregap
    EXPECT_EQ(sw::engine::cueTrackSpan(*sheet, "/m/a.cue", 3)->end, -1);

    const char* damaged[] = {
        "",
        "TRACK 01 AUDIO\nINDEX 01 00:00:00\n",                          // no FILE
        "FILE \"a.flac\" WAVE\n",                                      // no track
        "FILE \"a.flac\" WAVE\nTRACK 01 AUDIO\n",                      // no INDEX 01
        "FILE \"a.flac WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",     // open quote
        "FILE \"a.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:75\n",   // frame 75
        "FILE \"a.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:60:00\n",   // second 60
        "FILE \"a.flac\" WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 01 AUDIO\nINDEX 01 00:01:00\n",
        "FILE \"a.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:05:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n",
        "FILE \"a.flac\" WAVE\nTRACK 100 AUDIO\nINDEX 01 00:00:00\n",
        "FILE \"a.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 -1:00:00\n",
    };
    for (const char* text : damaged)
        EXPECT_FALSE(sw::engine::parseCueSheet(text).has_value()) << text;
    EXPECT_FALSE(sw::engine::parseCueSheet(std::string("FILE \"a\0.flac\" WAVE\n", 20)).has_value());
}

class CueAlbum : public ::testing::Test {
protected:
    void SetUp() override
    {
        sw::engine::InitEngineForProbing();
        ASSERT_TRUE(dir.isValid());
        folder = dir.filePath("Ünïcode Band - Album");
        ASSERT_TRUE(QDir().mkpath(folder));
        flac = folder + "/album é.flac";
        cue = folder + "/album é.cue";
        // 7.5 s of noise (no track bound falls on a silent or repeating stretch).
        ASSERT_TRUE(testutil::makeAudio(flac, "anoisesrc=d=7.5:c=pink:r=44100:a=0.3:seed=3",
                                        {"-ac", "2", "-c:a", "flac", "-sample_fmt", "s16"}));
        ASSERT_TRUE(fltest::writeBytes(cue, kCue));
    }
    QStringList listPaths() const
    {
        QStringList out;
        for (const auto& r : list.rows())
            out << r.filePath;
        return out;
    }

    QTemporaryDir dir;
    QString folder, flac, cue;
    FileList list;
    CapturedMessages messages;
    ScriptedDialogs dialogs;
    FileAdder adder{list, messages, &dialogs, fltest::defaultsOnly};
};

TEST_F(CueAlbum, TracksAreRowsAndDecodeSampleExactBetweenTheirIndexPoints)
{
    QString p = cue;
    EXPECT_EQ(adder.AddFile2Grid(p), 1);
    const QStringList rows{cue + "/Track01.cda", cue + "/Track02.cda", cue + "/Track03.cda"};
    EXPECT_EQ(listPaths(), rows);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(list.row(0).durationText(), "00:03");  // 2.53 s
    EXPECT_EQ(list.row(2).durationText(), "00:02");  // 7.5 - 5.01 s
    for (const auto& r : list.rows()) {
        EXPECT_EQ(r.state, FileList::RowState::Waiting);
        EXPECT_EQ(r.sizeText(), "CD Track");
    }

    // Every sample of the file once: the tracks put together are the whole file.
    const QByteArray whole = testutil::decodeWithFfmpeg(flac);
    ASSERT_EQ(whole.size(), 7.5 * 44100 * 4);
    const qint64 spans[] = {190 * kBytesPerCdFrame, (376 - 190) * kBytesPerCdFrame, whole.size() - 376 * kBytesPerCdFrame};
    QByteArray joined;
    for (int i = 0; i < 3; ++i) {
        const HSTREAM h = sw::engine::CreateFileStream(rows[i], BASS_STREAM_DECODE);
        ASSERT_NE(h, 0u) << BASS_ErrorGetCode();
        EXPECT_EQ(qint64(BASS_ChannelGetLength(h, BASS_POS_BYTE)), spans[i]);
        const QByteArray pcm = decodeAll(h);
        EXPECT_EQ(pcm.size(), spans[i]) << "track " << i + 1;
        joined += pcm;
        BASS_StreamFree(h);
    }
    EXPECT_TRUE(joined == whole);
    // Adding the cue sheet again adds nothing.
    p = cue;
    EXPECT_EQ(adder.AddFile2Grid(p), 0);
}

TEST_F(CueAlbum, FolderWalkAddsTheAlbumOnceThroughItsCueSheet)
{
    adder.setIncludeSubfolders(true);
    dialogs.folderAnswer = dir.path();
    adder.AddFolder();
    EXPECT_EQ(listPaths(), (QStringList{cue + "/Track01.cda", cue + "/Track02.cda", cue + "/Track03.cda"}));
    EXPECT_TRUE(messages.messages.empty());
    for (const auto& r : list.rows())
        EXPECT_EQ(r.treeRoot, dir.path());
}

TEST_F(CueAlbum, MissingUndecodableOrDamagedAddNothing)
{
    // Missing audio file: the file-list error with the reason.
    ASSERT_TRUE(QFile::rename(flac, folder + "/elsewhere.flac"));
    QString p = cue;
    EXPECT_EQ(adder.AddFile2Grid(p), 0);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].icon, MessageIcon::Critical);
    EXPECT_EQ(messages.messages[0].text, QString("An error occured while Adding File\r%1:%2: album é.flac")
                                             .arg(ENOENT).arg(QString::fromLocal8Bit(strerror(ENOENT))));
    // Undecodable audio file.
    ASSERT_TRUE(fltest::writeBytes(flac, QByteArray(5000, 'x')));
    messages.messages.clear();
    p = cue;
    EXPECT_EQ(adder.AddFile2Grid(p), 0);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_TRUE(messages.messages[0].text.contains("The cue sheet's audio file cannot be decoded: " + cue + "/Track01.cda"))
        << messages.messages[0].text.toStdString();
    // A damaged cue sheet is refused like an unsupported file.
    ASSERT_TRUE(fltest::writeBytes(cue, "FILE \"album é.flac\" WAVE\nTRACK 01 AUDIO\nINDEX 01 99:99:99\n"));
    messages.messages.clear();
    dialogs.openAnswer = cue;
    adder.AddAudioFiles();
    EXPECT_EQ(messages.ids(), QStringList{"30001"});
    EXPECT_EQ(list.rowCount(), 0);
}

// Tags and covers survive every conversion: a table of tagged sources, each converted to WAV,
// WMA, MP3, Ogg, FLAC, Opus and M4A by the standard converters and their tag step, read back
// with TagLib and with ffprobe.
#include "tags/TagFixtures.h"

#include "convert/ConversionRun.h"
#include "engine/EngineWrappers.h"
#include "settings/OutputOptions.h"
#include "tags/CopyTags.h"

#include <QTemporaryDir>
#include <atomic>

#include <taglib/fileref.h>
#include <taglib/infotag.h>
#include <taglib/wavfile.h>

namespace {

using namespace tagtest;
using sw::convert::RowOutcome;

// Builds one set of tagged sources for the whole suite, converts them through the converter table
// and its tag step, and reads the results back with two independent readers. SetUpTestSuite fills
// the static directory, cover and source map before the first test, and the tests only read them.
// Control goes from a test through convert() to an output file in the shared directory, then to
// taglibRead or ffprobe. Since the tests share that directory, each one uses output names of its
// own, such as out-, album-, off. or panel.
class TagCopyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sw::engine::InitEngineForProbing();
        // Held by pointer so that it can be made and destroyed at fixed points of the suite. Its
        // destructor removes the directory with the sources and outputs in it, so no path from
        // s_sources is usable after teardown.
        s_dir = new QTemporaryDir;
        s_cover = new QByteArray(coverPng());
        const QDir dir(s_dir->path());
        s_sources = new QMap<QString, QString>;
        // Stores whatever path makeSource returns, without a check here. The first test asserts
        // that no path in the map is empty.
        for (const QString kind : {"flac", "mp3", "m4a", "ogg", "wma"})
            s_sources->insert(kind, makeSource(kind, dir, *s_cover));
        // The cue entry is one track of a sheet and not a tagged file, so it has its own expected
        // texts and no cover.
        s_sources->insert("cue", makeCueTrack(dir));
    }
    static void TearDownTestSuite()
    {
        delete s_sources;
        delete s_cover;
        delete s_dir;
    }

    // Converts through the standard table and its tag step, as a row of a run does.
    static RowOutcome convert(const QString& in, const QString& out, sw::settings::OutputOptions o,
                              sw::tags::TagNotes* notes = nullptr)
    {
        // The context keeps a pointer to this local, so it has to live until table.convert
        // returns. It stays false, so no stop is ever requested.
        std::atomic<bool> stop{false};
        sw::convert::JobContext ctx;
        ctx.stopRequested = &stop;
        const auto table = sw::convert::ConverterTable::standard();
        const RowOutcome outcome = table.convert(in, out, o, ctx).outcome;
        // Tagging is a second step after the audio is written, and it is skipped unless the
        // conversion completed. On any other outcome `notes` keeps its old content, so callers
        // assert the outcome before they look at the notes.
        if (outcome == RowOutcome::Complete) {
            const sw::tags::TagNotes n = table.tags(in, out, o);
            if (notes)
                *notes = n;
        }
        return outcome;
    }

    static sw::settings::OutputOptions options(int format)
    {
        sw::settings::OutputOptions o;
        // `format` is the registry's index. The tests below use 0 for WAV, 1 for WMA and 2 for
        // MP3; the loops take it from format.index.
        o.optFileFormat = format;
        return o;
    }

    static QTemporaryDir* s_dir;
    static QByteArray* s_cover;
    static QMap<QString, QString>* s_sources;
};

// Null until SetUpTestSuite runs, so nothing may use these from a static initialiser.
QTemporaryDir* TagCopyTest::s_dir = nullptr;
QByteArray* TagCopyTest::s_cover = nullptr;
QMap<QString, QString>* TagCopyTest::s_sources = nullptr;

TEST_F(TagCopyTest, EverySourceKeepsItsTagsAndCoverInEveryFormat)
{
    // QMap iterates in key order, so the sources come as cue, flac, m4a, mp3, ogg, wma, each going
    // through the whole format list before the next one starts.
    for (auto it = s_sources->cbegin(); it != s_sources->cend(); ++it) {
        const QString kind = it.key();
        ASSERT_FALSE(it.value().isEmpty()) << "fixture " << kind.toStdString();
        const bool cue = kind == "cue";
        // The Ogg and cue sources are expected to have no cover, and their outputs must then have
        // none either.
        const bool hasCover = kind != "ogg" && !cue;
        for (const sw::settings::OutputFormat& format : sw::settings::outputFormats()) {
            SCOPED_TRACE((kind + " -> " + format.id).toStdString());
            const QString out = s_dir->filePath(QStringLiteral("out-%1.%2").arg(kind, format.extension));
            sw::tags::TagNotes notes;
            // An ASSERT ends the whole test, so the first conversion that fails also stops the
            // remaining pairs. The EXPECTs below let the loop go on.
            ASSERT_EQ(convert(it.value(), out, options(format.index), &notes), RowOutcome::Complete);
            EXPECT_TRUE(notes.empty());

            // The result gives two views of the same file: prop() looks up a TagLib property name,
            // and r.record holds the fields of the program's own tag model.
            const Read r = taglibRead(out);
            EXPECT_EQ(prop(r, "TITLE"), cue ? kCueTitle : kTitle);
            EXPECT_EQ(r.record.value(sw::tags::Field::TrackNumber), cue ? "1" : "3");
            if (cue) {
                // REM DATE, which libcdio's CD-TEXT leaves out, comes from the cue sheet itself.
                EXPECT_EQ(prop(r, "DATE"), "1999");
                EXPECT_EQ(prop(r, "ARTIST"), "Track Artist");
                EXPECT_EQ(prop(r, "ALBUM"), "Disc Title");
                EXPECT_EQ(prop(r, "COMPOSER"), "Track Writer");
            } else {
                EXPECT_EQ(prop(r, "ARTIST"), "The Artist");
                EXPECT_EQ(prop(r, "ALBUM"), "The Album");
                EXPECT_EQ(prop(r, "ALBUMARTIST"), "Various");
                EXPECT_EQ(r.record.value(sw::tags::Field::TrackTotal), "12");
                EXPECT_EQ(r.record.value(sw::tags::Field::DiscNumber), "1");
                EXPECT_EQ(prop(r, "DATE"), "2021");
                EXPECT_EQ(prop(r, "GENRE"), "Jazz");
                EXPECT_EQ(prop(r, "COMPOSER"), "A Composer");
            }
            // These fields are checked for three source kinds only. The gain must come back as the
            // same text, unit and sign included, not merely as the same number.
            if (kind == "flac" || kind == "mp3" || kind == "ogg") {
                EXPECT_EQ(r.record.value(sw::tags::Field::ReplayGainTrackGain), "-6.50 dB");
                EXPECT_EQ(r.record.value(sw::tags::Field::MusicBrainzTrackId),
                          "0b9c1d8e-1d3f-4a8f-9d3c-2a1b0c9d8e7f");
            }
            // Compares presence both ways, so a cover that appears from nowhere fails too. It must
            // be an ASSERT because the next lines dereference the optional.
            ASSERT_EQ(r.record.cover.has_value(), hasCover);
            if (hasCover) {
                EXPECT_EQ(r.record.cover->data, *s_cover);  // the bytes as they were
                EXPECT_EQ(r.record.cover->mimeType, "image/png");
            }

            // A second reader that does not depend on TagLib, so a mistake shared by TagLib's
            // writing and reading would still show.
            const Probe p = ffprobe(out);
            EXPECT_EQ(p.tags.value("title"), cue ? kCueTitle : kTitle);
            EXPECT_EQ(p.tags.value("artist"), cue ? "Track Artist" : "The Artist");
            EXPECT_EQ(p.tags.value("album"), cue ? "Disc Title" : "The Album");
            // Only the start is compared, because a track may be shown with its total, as in
            // "3/12".
            EXPECT_TRUE(p.tags.value("track").startsWith(cue ? "1" : "3"));
            if (hasCover) {
                EXPECT_TRUE(p.attachedPicture);
            }
        }
    }
}

TEST_F(TagCopyTest, SingleFileAlbumTracksCarryTheCueSheetsTexts)
{
    const QDir dir(s_dir->path());
    QDir().mkpath(dir.filePath("album"));
    // The returned path is that of the cue sheet; the track paths below are built from it.
    const QString cue = makeFlacAlbum(QDir(dir.filePath("album")));
    ASSERT_FALSE(cue.isEmpty());
    struct Track {
        int number;
        QString title;
        QString artist;  // the track's PERFORMER, else the album's
    };
    // Track 1 has a performer of its own, while track 2 has none and falls back to the album's,
    // "Album Band".
    const Track tracks[] = {{1, "First", "Guest Singer"}, {2, kCueTitle, "Album Band"}};
    for (const Track& t : tracks) {
        for (const sw::settings::OutputFormat& format : sw::settings::outputFormats()) {
            SCOPED_TRACE(QStringLiteral("track %1 -> %2").arg(t.number).arg(format.id).toStdString());
            const QString out = s_dir->filePath(QStringLiteral("album-%1.%2").arg(t.number).arg(format.extension));
            sw::tags::TagNotes notes;
            // A track is addressed as if the sheet were a folder. The number is padded to two
            // digits, so track 1 becomes "/Track01.cda".
            ASSERT_EQ(convert(cue + QStringLiteral("/Track%1.cda").arg(t.number, 2, 10, QLatin1Char('0')), out,
                              options(format.index), &notes),
                      RowOutcome::Complete);
            EXPECT_TRUE(notes.empty());

            const Read r = taglibRead(out);
            EXPECT_EQ(prop(r, "TITLE"), t.title);
            EXPECT_EQ(prop(r, "ARTIST"), t.artist);
            EXPECT_EQ(prop(r, "ALBUM"), "Album Title");
            // The album artist stays the album's performer for track 1 as well, although that
            // track's artist is "Guest Singer".
            EXPECT_EQ(prop(r, "ALBUMARTIST"), "Album Band");
            EXPECT_EQ(prop(r, "DATE"), "1987");
            EXPECT_EQ(prop(r, "GENRE"), "Progressive Rock");
            EXPECT_EQ(r.record.value(sw::tags::Field::TrackNumber), QString::number(t.number));
            EXPECT_EQ(r.record.value(sw::tags::Field::TrackTotal), "2");

            const Probe p = ffprobe(out);
            EXPECT_EQ(p.tags.value("album"), "Album Title");
            EXPECT_EQ(p.tags.value("genre"), "Progressive Rock");
            // FFmpeg shows an ASF file's year under its own name.
            const QString date = p.tags.value(format.tags == sw::settings::TagContainer::Wma ? "wm/year" : "date");
            EXPECT_TRUE(date.startsWith("1987")) << date.toStdString();
        }
    }
}

TEST_F(TagCopyTest, Mp3GetsId3v24AndId3v1WhereTheTextFits)
{
    const QString out = s_dir->filePath("v1.mp3");
    ASSERT_EQ(convert(s_sources->value("flac"), out, options(2)), RowOutcome::Complete);
    // The false argument skips reading the audio properties, which this test does not need.
    TagLib::MPEG::File f(QFile::encodeName(out).constData(), false);
    ASSERT_TRUE(f.hasID3v2Tag());
    EXPECT_EQ(f.ID3v2Tag()->header()->majorVersion(), 4u);
    // Asserted before use because ID3v1Tag() returns null when the file has no such tag.
    ASSERT_TRUE(f.hasID3v1Tag());
    EXPECT_EQ(qs(f.ID3v1Tag()->artist()), "The Artist");
    EXPECT_EQ(qs(f.ID3v1Tag()->title()), "");  // not Latin-1: left to ID3v2 rather than garbled
    EXPECT_EQ(f.ID3v1Tag()->track(), 3u);
}

TEST_F(TagCopyTest, WavKeepsRiffInfoBesideTheId3Chunk)
{
    const QString out = s_dir->filePath("info.wav");
    ASSERT_EQ(convert(s_sources->value("mp3"), out, options(0)), RowOutcome::Complete);
    TagLib::RIFF::WAV::File f(QFile::encodeName(out).constData(), false);
    // TagLib hands out a tag object for a WAV even when the file has no such chunk, so presence
    // has to be asked for with the has... calls.
    ASSERT_TRUE(f.hasInfoTag());
    ASSERT_TRUE(f.hasID3v2Tag());
    // Unlike the ID3v1 title in the test above, the INFO title must come back whole, although it
    // does not fit Latin-1.
    EXPECT_EQ(qs(f.InfoTag()->title()), kTitle);
    EXPECT_EQ(qs(f.InfoTag()->artist()), "The Artist");
    // The audio is untouched: ffmpeg decodes the same samples as from an untagged conversion.
    sw::settings::OutputOptions plain = options(0);
    // The two conversions differ in this option alone, so a difference in the decoded sound could
    // only come from the tag step.
    plain.chkCopyTags = false;
    const QString bare = s_dir->filePath("bare.wav");
    ASSERT_EQ(convert(s_sources->value("mp3"), bare, plain), RowOutcome::Complete);
    // Compares decoded audio and not file bytes, which differ by the tag chunks.
    EXPECT_EQ(testutil::decodeWithFfmpeg(out), testutil::decodeWithFfmpeg(bare));
}

TEST_F(TagCopyTest, CopyingSwitchedOffLeavesTheOutputUntagged)
{
    for (const sw::settings::OutputFormat& format : sw::settings::outputFormats()) {
        SCOPED_TRACE(format.id);
        sw::settings::OutputOptions o = options(format.index);
        // convert() still calls the tag step here, so it is the option itself that has to keep the
        // tags out. The FLAC source has a title, an artist and a cover that could be copied.
        o.chkCopyTags = false;
        const QString out = s_dir->filePath(QStringLiteral("off.%1").arg(format.extension));
        ASSERT_EQ(convert(s_sources->value("flac"), out, o), RowOutcome::Complete);
        const Probe p = ffprobe(out);
        EXPECT_FALSE(p.tags.contains("title"));
        EXPECT_FALSE(p.tags.contains("artist"));
        EXPECT_FALSE(p.attachedPicture);
    }
}

TEST_F(TagCopyTest, WmaPanelTagsOverrideFieldByField)
{
    sw::settings::OutputOptions o = options(1);
    o.chkWMAFileTags = true;
    o.txtWMATags = {"Panel Title", "", "", "", "", "Panel Copyright", "Panel Genre", ""};
    const QString out = s_dir->filePath("panel.wma");
    ASSERT_EQ(convert(s_sources->value("flac"), out, o), RowOutcome::Complete);
    const Read r = taglibRead(out);
    EXPECT_EQ(prop(r, "TITLE"), "Panel Title");
    EXPECT_EQ(prop(r, "GENRE"), "Panel Genre");
    EXPECT_EQ(prop(r, "ARTIST"), "The Artist");   // the source fills the empty ones
    EXPECT_EQ(prop(r, "ALBUM"), "The Album");
    EXPECT_EQ(prop(r, "COPYRIGHT"), "Panel Copyright");
    EXPECT_TRUE(r.record.cover.has_value());
    // The panel's fields do not reach the other formats.
    o.optFileFormat = 2;
    const QString mp3 = s_dir->filePath("panel.mp3");
    ASSERT_EQ(convert(s_sources->value("flac"), mp3, o), RowOutcome::Complete);
    // The panel switch and texts are still set in `o`, yet the title must be the source's.
    EXPECT_EQ(prop(taglibRead(mp3), "TITLE"), kTitle);
}

TEST_F(TagCopyTest, FfmpegReadsWhatTagLibDoesNot)
{
    // Matroska: TagLib has no reader for it, FFmpeg does (cover attachment included).
    const QString png = s_dir->filePath("cover.png");
    QFile f(png);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(*s_cover);
    // Closed before ffmpeg runs, so that the buffered bytes are on disk when it opens the file.
    f.close();
    const QString wav = s_dir->filePath("mka-base.wav");
    ASSERT_TRUE(makeWav(wav));
    const QString mka = s_dir->filePath("src.mka");
    // The cover goes in as an attachment stream, and the -metadata:s:t options give that stream
    // the MIME type and file name that mark it as a PNG picture.
    ASSERT_EQ(testutil::run("ffmpeg", {"-v", "error", "-y", "-i", wav, "-c:a", "flac", "-metadata",
                                       "title=" + kTitle, "-metadata", "artist=Matroska Artist", "-attach", png,
                                       "-metadata:s:t", "mimetype=image/png", "-metadata:s:t", "filename=cover.png",
                                       mka}),
              0);
    const QString out = s_dir->filePath("from-mka.mp3");
    ASSERT_EQ(convert(mka, out, options(2)), RowOutcome::Complete);
    const Read r = taglibRead(out);
    EXPECT_EQ(prop(r, "TITLE"), kTitle);
    EXPECT_EQ(prop(r, "ARTIST"), "Matroska Artist");
    ASSERT_TRUE(r.record.cover.has_value());
    EXPECT_EQ(r.record.cover->data, *s_cover);
}

TEST_F(TagCopyTest, RealFilesFromOtherProgramsReadInPlace)
{
    const QDir real(testutil::realAudioDir());
    int withTitle = 0;
    // The pattern also matches a text file beside the audio, hence the skip for .md. These files
    // are only read, never converted or written.
    for (const QString& name : real.entryList({"strawberry.*"}, QDir::Files)) {
        if (name.endsWith(".md"))
            continue;
        sw::tags::TagNotes notes;
        const sw::tags::TagRecord record = sw::tags::readTags(real.filePath(name), notes);
        EXPECT_TRUE(notes.empty()) << name.toStdString();
        if (!record.value(sw::tags::Field::Title).isEmpty())
            ++withTitle;
    }
    // A single file may lack a title, but not all of them. The check also fails when the folder
    // has no matching file, which would otherwise pass unnoticed.
    EXPECT_GT(withTitle, 0);
}

} // namespace

// Hostile tags: huge, binary, non-UTF-8 and damaged ones never block the audio; what could not
// be kept is noted.
#include "tags/TagFixtures.h"

#include "convert/ConversionRun.h"
#include "engine/EngineWrappers.h"
#include "tags/CopyTags.h"
#include "tags/TagMapping.h"

#include <QTemporaryDir>
#include <atomic>

#include <taglib/commentsframe.h>

namespace {

using namespace tagtest;
using sw::convert::RowOutcome;
using sw::tags::Note;

// Each test writes its own source into a temporary directory, overloads or corrupts its tags
// through TagLib or by editing raw bytes, and then checks both the notes and the resulting file.
// convert() runs the audio step before the tag step, so the conversion outcome and the tag losses
// can be judged separately. The last test calls copyTags() directly, because it needs a target
// that does not match its container. External encoders and decoders do part of the work, so lame
// and ffmpeg must be runnable.
class TagHostileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sw::engine::InitEngineForProbing(); }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Fills notes only when the audio step ends in Complete; on any other outcome the caller's
    // notes stay as they were. Tests therefore assert the outcome first, or an empty list could
    // pass for a clean copy.
    RowOutcome convert(const QString& in, const QString& out, int format, sw::tags::TagNotes& notes)
    {
        sw::settings::OutputOptions o;
        o.optFileFormat = format;
        std::atomic<bool> stop{false};
        sw::convert::JobContext ctx;
        // The context holds only the address of stop, so the flag must live until the conversion
        // returns. It is never set here, so nothing asks the conversion to stop.
        ctx.stopRequested = &stop;
        const auto table = sw::convert::ConverterTable::standard();
        const RowOutcome r = table.convert(in, out, o, ctx).outcome;
        if (r == RowOutcome::Complete)
            notes = table.tags(in, out, o);
        return r;
    }

    static bool hasNote(const sw::tags::TagNotes& notes, Note kind)
    {
        for (const auto& i : notes.items)
            if (i.kind == kind)
                return true;
        return false;
    }

    QTemporaryDir dir;
};

TEST_F(TagHostileTest, HugeCommentAndPictureAreNotedAndTheRestIsCopied)
{
    const QString wav = dir.filePath("base.wav");
    ASSERT_TRUE(makeWav(wav, 1.0));
    const QString src = dir.filePath("huge.mp3");
    ASSERT_EQ(testutil::run("lame", {"--quiet", wav, src}), 0);
    {
        TagLib::MPEG::File f(QFile::encodeName(src).constData(), false);
        TagLib::ID3v2::Tag* tag = f.ID3v2Tag(true);
        tag->setTitle(ts(kTitle));
        tag->setArtist("Still Here");
        // The tag takes ownership of frames passed to addFrame(), which is why they are created
        // with new and never deleted here.
        auto* comm = new TagLib::ID3v2::CommentsFrame(TagLib::String::Latin1);
        comm->setText(TagLib::String(std::string(100 * 1000 * 1000, 'c')));  // 100 MB
        tag->addFrame(comm);
        auto* apic = new TagLib::ID3v2::AttachedPictureFrame;
        apic->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
        apic->setMimeType("image/jpeg");
        // 50 * 1024 * 1024 is 52,428,800 bytes, well over the 16 MB limit that the note text has
        // to mention beside the picture's own size.
        apic->setPicture(TagLib::ByteVector(50u * 1024 * 1024, '\x42'));  // 50 MB
        tag->addFrame(apic);
        // Writes the ID3v2 tag alone and strips other tag types, so the values checked later can
        // only have come from these frames.
        ASSERT_TRUE(f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers));
    }
    const QString out = dir.filePath("huge-out.ogg");
    sw::tags::TagNotes notes;
    ASSERT_EQ(convert(src, out, 3, notes), RowOutcome::Complete);
    EXPECT_TRUE(hasNote(notes, Note::PictureTooLarge));
    EXPECT_TRUE(hasNote(notes, Note::TextTooLong));
    EXPECT_FALSE(hasNote(notes, Note::WriteFailed));
    const QString text = sw::tags::noteText(notes);
    EXPECT_TRUE(text.contains("16 MB")) << text.toStdString();
    EXPECT_TRUE(text.contains("50 MB")) << text.toStdString();
    EXPECT_TRUE(text.contains("Comment")) << text.toStdString();
    // The command line prints the note as one field of a tab-separated line, so a tab inside the
    // text would shift the fields.
    EXPECT_FALSE(text.contains('\t'));

    const Read r = taglibRead(out);
    EXPECT_EQ(prop(r, "TITLE"), kTitle);
    EXPECT_EQ(prop(r, "ARTIST"), "Still Here");
    // The oversized comment is dropped whole, not cut down to a shorter one.
    EXPECT_TRUE(prop(r, "COMMENT").isEmpty());
    EXPECT_FALSE(r.record.cover.has_value());
    EXPECT_LT(QFileInfo(out).size(), 1024 * 1024);  // nothing of the huge parts came along
}

TEST_F(TagHostileTest, BinaryAndNonUtf8TextNeverStopsTheAudio)
{
    const QString wav = dir.filePath("base.wav");
    ASSERT_TRUE(makeWav(wav, 1.0));
    const QString src = dir.filePath("bad.flac");
    ASSERT_EQ(testutil::run("ffmpeg", {"-v", "error", "-y", "-i", wav, src}), 0);
    {
        TagLib::FLAC::File f(QFile::encodeName(src).constData(), false);
        // The placeholder is eight plain ASCII bytes, which makes it easy to find in the raw file
        // and to overwrite one for one.
        f.xiphComment(true)->addField("TITLE", "@@MARK@@");
        f.xiphComment()->addField("ARTIST", "Fine Artist");
        ASSERT_TRUE(f.save());
    }
    // Raw bytes TagLib would never write: a NUL, invalid UTF-8, control characters.
    QFile file(src);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf("@@MARK@@");
    ASSERT_GE(at, 0);
    // Eight bytes replace eight, so the length stored before the field and all later offsets stay
    // right. The explicit 8 is needed because the literal holds a NUL; without it the array would
    // end after \xff.
    bytes.replace(at, 8, QByteArray("\xff\x00\xc3\x28\x01\xfe\x80\x1b", 8));
    // readAll() left the position at the end, so without this seek the changed copy would be
    // appended instead of overwriting the file.
    file.seek(0);
    file.write(bytes);
    file.close();

    // The same damaged source goes to WAV (0), MP3 (2) and Ogg (3), since each output stores its
    // tags differently.
    for (int format : {0, 2, 3}) {
        const QString out = dir.filePath(QStringLiteral("bad-out-%1").arg(format) + (format == 0 ? ".wav" : format == 2 ? ".mp3" : ".ogg"));
        sw::tags::TagNotes notes;
        ASSERT_EQ(convert(src, out, format, notes), RowOutcome::Complete) << format;
        EXPECT_FALSE(hasNote(notes, Note::WriteFailed));
        EXPECT_EQ(prop(taglibRead(out), "ARTIST"), "Fine Artist");
        // Only the absence of a NUL is required; how the other bad bytes come out is left open.
        EXPECT_FALSE(prop(taglibRead(out), "TITLE").contains(QChar(0)));
        // Measures decoded audio and not the file size, so a file holding little more than tags
        // would fail.
        EXPECT_GT(testutil::decodeWithFfmpeg(out).size(), 100000);
    }
}

TEST_F(TagHostileTest, DamagedId3FramesAreSkipped)
{
    const QString wav = dir.filePath("base.wav");
    ASSERT_TRUE(makeWav(wav, 1.0));
    const QString mp3 = dir.filePath("plain.mp3");
    ASSERT_EQ(testutil::run("lame", {"--quiet", wav, mp3}), 0);
    // An ID3v2.4 header over frames whose sizes point past the tag and into nonsense.
    QByteArray tag("ID3\x04\x00\x00", 6);
    const int size = 600;
    // ID3v2 sizes carry seven bits per byte, highest first. 600 is 4 * 128 + 88, so the four bytes
    // are 00 00 04 58. The size leaves out the ten-byte header itself.
    tag += char((size >> 21) & 0x7f);
    tag += char((size >> 14) & 0x7f);
    tag += char((size >> 7) & 0x7f);
    tag += char(size & 0x7f);
    // Four 7f bytes give a frame size of 268,435,455, far beyond the 600-byte tag. The length 18
    // is spelled out because the literal contains zero bytes.
    QByteArray frames("TIT2\x7f\x7f\x7f\x7f\x00\x00\x03garbage", 18);
    // The size bytes 00 00 10 00 mean 16 * 128 = 2048, which also runs past the end of the tag.
    frames += QByteArray("APIC\x00\x00\x10\x00\x00\x00\x00image/png\x00\x03", 22);
    // The two frames take 18 + 22 = 40 bytes, so 560 filler bytes bring the body to exactly 600.
    // The header's total stays true and the audio starts where it says; only the contents are
    // damaged.
    frames += QByteArray(size - frames.size(), '\xee');
    QFile in(mp3);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray audio = in.readAll();
    const QString src = dir.filePath("damaged.mp3");
    QFile out(src);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(tag + frames + audio);
    // Closing flushes the buffered bytes, so the conversion sees the whole file.
    out.close();

    const QString target = dir.filePath("damaged-out.mp3");
    sw::tags::TagNotes notes;
    ASSERT_EQ(convert(src, target, 2, notes), RowOutcome::Complete);
    EXPECT_FALSE(hasNote(notes, Note::WriteFailed));
    EXPECT_GT(testutil::decodeWithFfmpeg(target).size(), 100000);
}

TEST_F(TagHostileTest, AFailedTagWriteLeavesTheAudioAndIsNoted)
{
    const QString wav = dir.filePath("base.wav");
    ASSERT_TRUE(makeWav(wav, 1.0));
    const QString src = makeSource("flac", QDir(dir.path()), coverPng());
    ASSERT_FALSE(src.isEmpty());
    // An output TagLib cannot take as the container asked for.
    const QString target = dir.filePath("not-ogg.ogg");
    // A WAV file under an .ogg name: the audio is fine, but the content is not the Ogg container
    // that copyTags() is told to expect.
    QFile::copy(wav, target);
    const QByteArray before = testutil::decodeWithFfmpeg(target);
    const sw::tags::TagNotes notes = sw::tags::copyTags({src, target, sw::tags::Container::Ogg, {}});
    ASSERT_TRUE(hasNote(notes, Note::WriteFailed));
    // Decoded audio is compared with the copy taken before the call, so a write that failed
    // halfway and harmed the stream would show up.
    EXPECT_EQ(testutil::decodeWithFfmpeg(target), before);
    EXPECT_FALSE(sw::tags::noteText(notes).isEmpty());
}

} // namespace

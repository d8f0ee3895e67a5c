// The tag step inside a run: the row's note as its status tooltip in the window's list, and the
// command line's fourth field, --no-tags and --wma-tag.
#include "tags/TagFixtures.h"

#include "convert/ConversionRun.h"
#include "engine/EngineWrappers.h"
#include "filelist/FileList.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

using namespace tagtest;

// An MP3 whose 17 MB cover is over the limit; its other tags are ordinary.
QString makeBigCoverMp3(const QDir& dir)
{
    const QString wav = dir.filePath("big-base.wav");
    const QString src = dir.filePath("big cover.mp3");
    // An empty string tells the caller that the source could not be made. lame is started only if
    // the WAV was written.
    if (!makeWav(wav, 1.0) || testutil::run("lame", {"--quiet", wav, src}) != 0)
        return {};
    TagLib::MPEG::File f(QFile::encodeName(src).constData(), false);
    f.ID3v2Tag(true)->setTitle("Big Cover");
    auto* apic = new TagLib::ID3v2::AttachedPictureFrame;
    apic->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    apic->setMimeType("image/jpeg");
    // 17 * 1024 * 1024 is 17,825,792 bytes, just above 16 MB, which keeps the file small while
    // still crossing the limit.
    apic->setPicture(TagLib::ByteVector(17u * 1024 * 1024, '\x11'));
    f.ID3v2Tag()->addFrame(apic);
    return f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers) ? src : QString();
}

// One run converts two rows, one that loses its cover and one that loses nothing, so the tooltip
// is checked with and without a note.
TEST(TagRun, TheRowNoteIsTheStatusTooltipAndTheRowIsComplete)
{
    sw::engine::InitEngineForProbing();
    QTemporaryDir dir;
    const QString src = makeBigCoverMp3(QDir(dir.path()));
    ASSERT_FALSE(src.isEmpty());
    const QString plain = makeSource("flac", QDir(dir.path()), coverPng());
    ASSERT_FALSE(plain.isEmpty());

    sw::filelist::FileList list;
    ASSERT_TRUE(list.appendRow(src, "0:01", "17 MB", "Waiting Conversion"));
    ASSERT_TRUE(list.appendRow(plain, "0:01", "1 KB", "Waiting Conversion"));
    sw::settings::OutputOptions o;
    o.optFileFormat = 3;
    // The output folder choices are separate flags, so one is set and the other cleared to keep
    // them from contradicting each other.
    o.optOtherFolder = true;
    o.optSameFolder = false;
    o.txtOutPath = dir.filePath("out");
    // The lambda captures o by value, so later changes to the local options would not reach the
    // run.
    sw::convert::ConversionRun run(list, [o]() { return o; });
    run.setConverters(sw::convert::ConverterTable::standard());
    // The spy has to exist before start(), or a finished signal sent early would be missed.
    QSignalSpy finished(&run, &sw::convert::ConversionRun::finished);
    ASSERT_TRUE(run.start(false));
    // wait() spins the event loop for up to 60 seconds, which lets queued signals arrive while the
    // conversion works.
    ASSERT_TRUE(finished.wait(60000));

    EXPECT_EQ(list.row(0).statusText(), "Complete");
    const QString tip = list.data(list.index(0, sw::filelist::FileList::ColStatus), Qt::ToolTipRole).toString();
    EXPECT_TRUE(tip.contains("16 MB")) << tip.toStdString();
    EXPECT_EQ(prop(taglibRead(run.outputPathOf(src)), "TITLE"), "Big Cover");
    // A row that lost nothing shows only where its output went.
    EXPECT_EQ(list.row(1).statusText(), "Complete");
    // Exact equality with the output path means that any note text added to this row's tooltip
    // fails the test.
    EXPECT_EQ(list.data(list.index(1, sw::filelist::FileList::ColStatus), Qt::ToolTipRole).toString(),
              QDir::toNativeSeparators(run.outputPathOf(list.row(1).filePath)));
}

// Runs the built program as a separate process, so arguments, settings and printed fields are
// tested together. SetUp() skips the tests when the binary is absent; otherwise it makes one
// tagged FLAC source with a cover for each test.
class TagCliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_binary = testutil::buildDir() + "/sonwright";
        if (!QFileInfo(m_binary).isExecutable())
            GTEST_SKIP() << "no " << m_binary.toStdString();
        m_source = makeSource("flac", QDir(m_dir.path()), coverPng());
        ASSERT_FALSE(m_source.isEmpty());
    }

    // Runs `sonwright --convert`; returns its standard output lines.
    QStringList convert(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Config and data go to the temporary directory, so the user's stored options neither
        // influence the result nor get overwritten.
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        // The offscreen platform lets the program start on a machine without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(m_binary, QStringList{"--convert", "--jobs", "1"} + args);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(p.waitForFinished(120000));
        // Dropping empty parts removes the piece after the final newline, so one converted file
        // gives exactly one line.
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    QString m_binary;
    QString m_source;
};

TEST_F(TagCliTest, FourthFieldAndNoTags)
{
    struct Case {
        const char* format;
        bool noTags;
    };
    for (const Case c : {Case{"mp3", false}, Case{"mp3", true}, Case{"ogg", false}, Case{"ogg", true}}) {
        SCOPED_TRACE(std::string(c.format) + (c.noTags ? " --no-tags" : ""));
        // Each case gets its own folder, for example out-mp3-0 and out-mp3-1, so no run meets the
        // output of another.
        const QString out = m_dir.filePath(QStringLiteral("out-%1-%2").arg(c.format).arg(c.noTags));
        QStringList args{"--format", c.format, "--out", out};
        if (c.noTags)
            args << "--no-tags";
        const QStringList lines = convert(args << m_source);
        ASSERT_EQ(lines.size(), 1);
        const QStringList fields = lines.at(0).split('\t');
        // This split keeps empty parts, so an empty note still counts as the fourth field.
        ASSERT_EQ(fields.size(), 4);
        EXPECT_EQ(fields.at(0), "Complete");
        EXPECT_EQ(fields.at(3), "");  // nothing was lost
        const Probe p = ffprobe(fields.at(1));
        EXPECT_EQ(p.tags.value("title"), c.noTags ? QString() : kTitle);
        // Without tags the cover has to stay away as well, not just the text fields.
        EXPECT_EQ(p.attachedPicture, !c.noTags);
    }
}

TEST_F(TagCliTest, Id3v23OnRequest)
{
    for (const bool v23 : {false, true}) {
        SCOPED_TRACE(v23 ? "--id3v2.3" : "default");
        QStringList args{"--format", "mp3", "--out", m_dir.filePath(v23 ? "v23" : "v24")};
        if (v23)
            args << "--id3v2.3";
        const QStringList lines = convert(args << m_source);
        ASSERT_EQ(lines.size(), 1);
        const QString file = lines.at(0).split('\t').value(1);
        TagLib::MPEG::File f(QFile::encodeName(file).constData(), false);
        ASSERT_TRUE(f.hasID3v2Tag());
        // The version is read from the header of the written file, so the option must have reached
        // the tag writer and not just the settings.
        EXPECT_EQ(f.ID3v2Tag()->header()->majorVersion(), v23 ? 3u : 4u);
        EXPECT_EQ(prop(taglibRead(file), "TITLE"), kTitle);
    }
}

TEST_F(TagCliTest, WmaTagReplacesOneFieldTheSourceFillsTheRest)
{
    const QString out = m_dir.filePath("wma");
    // Only the title is given, so artist and album can only come from the source; the given title
    // must win over the source's own.
    const QStringList lines = convert({"--format", "wma", "--out", out, "--wma-tag", "title=Given Title", m_source});
    ASSERT_EQ(lines.size(), 1);
    const QString file = lines.at(0).split('\t').value(1);
    const Read r = taglibRead(file);
    EXPECT_EQ(prop(r, "TITLE"), "Given Title");
    EXPECT_EQ(prop(r, "ARTIST"), "The Artist");
    EXPECT_EQ(prop(r, "ALBUM"), "The Album");
}

} // namespace

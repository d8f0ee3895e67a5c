// Every text field a source carries reaches every output format, under the name its container
// has for it, or the row's note names it: a source in each input container, converted by a real
// run to each format of the registry, read back from the container itself. Also: ID3v2.3 on
// request, a single comment in MP3, a cue album's own audio file tags and cover, and a WMA whose
// date FFmpeg wrote.
#include "tags/TagFixtures.h"

#include "convert/ConversionRun.h"
#include "engine/EngineWrappers.h"
#include "filelist/FileList.h"
#include "settings/FormatRegistry.h"
#include "settings/SettingsStore.h"
#include "tags/TagReader.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <taglib/commentsframe.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/wavfile.h>

namespace {

using namespace tagtest;

// The fields, their values and the name each container family keeps them under.
struct FieldCase {
    // Also serves as the TagLib property name when sources are built, and as the text a row's note
    // must contain if the field was dropped.
    const char* key;    // Vorbis comment name
    const char* value;
    // Code splits this at the five characters of "TXXX:"; anything else is taken as a
    // four-character frame id.
    const char* id3;    // frame id, or "TXXX:description"
    // Names that begin with "----:" are freeform items, which hold plain text. The short ones are
    // predefined atoms, some of them typed, such as cpil (a flag) and tmpo (a number).
    const char* mp4;    // item name
    const char* asf;    // attribute name
};

// One table drives both ends: makeFieldSource writes each row into each source, and the tests look
// each row up again in the outputs. A value must be spelled the way rawValue returns it, so a flag
// is "1" and a tempo is "120".
const FieldCase kFields[] = {
    {"COMPILATION", "1", "TCMP", "cpil", "WM/IsCompilation"},
    {"ARTISTSORT", "Artist, The", "TSOP", "soar", "WM/ArtistSortOrder"},
    {"ALBUMARTISTSORT", "Various, The", "TSO2", "soaa", "WM/AlbumArtistSortOrder"},
    {"TITLESORT", "Title Sort", "TSOT", "sonm", "WM/TitleSortOrder"},
    {"ORIGINALDATE", "1999-05-01", "TDOR", "----:com.apple.iTunes:originaldate", "WM/OriginalReleaseYear"},
    {"DISCSUBTITLE", "The Second Disc", "TSST", "----:com.apple.iTunes:DISCSUBTITLE", "WM/SetSubTitle"},
    {"LABEL", "A Label", "TPUB", "----:com.apple.iTunes:LABEL", "WM/Publisher"},
    {"ISRC", "GBAYE0000001", "TSRC", "----:com.apple.iTunes:ISRC", "WM/ISRC"},
    {"BPM", "120", "TBPM", "tmpo", "WM/BeatsPerMinute"},
    {"CONDUCTOR", "A Conductor", "TPE3", "----:com.apple.iTunes:CONDUCTOR", "WM/Conductor"},
    {"GROUPING", "A Group", "GRP1", "\251grp", "WM/ContentGroupDescription"},
    {"REPLAYGAIN_REFERENCE_LOUDNESS", "89.0 dB", "TXXX:REPLAYGAIN_REFERENCE_LOUDNESS",
     "----:com.apple.iTunes:replaygain_reference_loudness", "replaygain_reference_loudness"},
    // A field TagLib knows a place for in each container (ASF: the content description).
    {"COPYRIGHT", "2001 A Label", "TCOP", "cprt", "Copyright"},
    // A field of no table: each container keeps it under its own name.
    {"MYFIELD", "Custom value", "TXXX:MYFIELD", "----:com.apple.iTunes:MYFIELD", "MYFIELD"},
};

// A name a Vorbis comment cannot hold (not ASCII); the other containers can.
const QString kOddName = QString::fromUtf8("CAF\xc3\x89 NOTE");
// Plain ASCII, so it can go to TagLib as a bare C string, whereas kOddName must pass through ts()
// to keep its accent.
const char* const kOddValue = "Odd name";

// Groups the formats by tag system, not by audio codec; rawValue and the name functions choose by
// it.
enum class Family { Vorbis, Id3, Mp4, Asf };

// WAV counts as Id3 because its ID3v2 chunk is the one examined. Any id not listed falls through
// to Vorbis, which is right for flac, ogg and opus.
Family familyOf(const QString& formatId)
{
    if (formatId == "wav" || formatId == "mp3")
        return Family::Id3;
    if (formatId == "m4a")
        return Family::Mp4;
    if (formatId == "wma")
        return Family::Asf;
    return Family::Vorbis;
}

TagLib::PropertyMap fieldProperties()
{
    TagLib::PropertyMap p;
    p["TITLE"] = ts(QStringLiteral("Field Title"));
    p["ARTIST"] = ts(QStringLiteral("Field Artist"));
    // Adds each table row under its Vorbis name. TagLib may have no place for some of them in a
    // given container, so the ID3, MP4 and ASF sources are completed by hand afterwards.
    for (const FieldCase& f : kFields)
        p[f.key] = ts(QString::fromUtf8(f.value));
    return p;
}

// Frames as Picard writes them where TagLib's property names have none (TSST) or its own
// (TXXX:DISCSUBTITLE), and the odd name as a TXXX description.
void addId3Frames(TagLib::ID3v2::Tag& tag)
{
    tag.removeFrames("TXXX");  // the ones setProperties made; written again below
    for (const FieldCase& f : kFields) {
        const QByteArray id(f.id3);
        if (id.startsWith("TXXX:")) {
            auto* t = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
            // Drops the prefix, so "TXXX:MYFIELD" gives the description "MYFIELD".
            t->setDescription(ts(QString::fromUtf8(id.mid(5))));
            t->setText(ts(QString::fromUtf8(f.value)));
            // The tag takes ownership of the frame, so it is not deleted here.
            tag.addFrame(t);
        } else if (tag.frameList(TagLib::ByteVector(id.constData(), 4)).isEmpty()) {
            // Reached only where setProperties left no frame of this id, so no field gets a second
            // frame. TSST is one that has to be added this way.
            auto* t = new TagLib::ID3v2::TextIdentificationFrame(TagLib::ByteVector(id.constData(), 4),
                                                                 TagLib::String::UTF8);
            t->setText(ts(QString::fromUtf8(f.value)));
            tag.addFrame(t);
        }
    }
    auto* odd = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
    odd->setDescription(ts(kOddName));
    odd->setText(kOddValue);
    tag.addFrame(odd);
}

// A source of `kind` (its extension) holding every field; empty on failure.
QString makeFieldSource(const QString& kind, const QDir& dir)
{
    const QString wav = dir.filePath(kind + "-base.wav");
    if (!makeWav(wav, 1.0))
        return {};
    // Gives names like fields-mp3.mp3. The suffix matters later, since the first test uses it to
    // decide whether a source carries the odd name.
    const QString path = dir.filePath("fields-" + kind + "." + kind);
    const QByteArray name = QFile::encodeName(path);
    // The codec arguments go between input and output, where ffmpeg applies them to the output.
    // With an empty list it picks the encoder from the extension, as for FLAC.
    const auto ffmpeg = [&](const QStringList& codec) {
        return testutil::run("ffmpeg", QStringList{"-v", "error", "-y", "-i", wav} + codec + QStringList{path}) == 0;
    };
    if (kind == "flac" || kind == "opus") {
        if (!ffmpeg(kind == "opus" ? QStringList{"-c:a", "libopus"} : QStringList{}))
            return {};
        TagLib::FileRef f(name.constData(), false);
        f.file()->setProperties(fieldProperties());
        return f.save() ? path : QString();
    }
    if (kind == "ogg") {
        if (testutil::run("oggenc", {"-Q", wav, "-o", path}) != 0)
            return {};
        TagLib::Ogg::Vorbis::File f(name.constData(), false);
        // Set on the Vorbis comment itself. These names are native to it, so nothing has to be
        // added by hand.
        f.tag()->setProperties(fieldProperties());
        return f.save() ? path : QString();
    }
    if (kind == "mp3") {
        if (testutil::run("lame", {"--quiet", wav, path}) != 0)
            return {};
        TagLib::MPEG::File f(name.constData(), false);
        // Passing true creates the ID3v2 tag when the encoded file has none, so the call on the
        // next line can be dereferenced.
        f.ID3v2Tag(true)->setProperties(fieldProperties());
        addId3Frames(*f.ID3v2Tag());
        // Saves as v2.4 because TSST and TDOR are not frames of v2.3. StripOthers leaves ID3v2 as
        // the only tag, so no value can reach an output through ID3v1.
        return f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4) ? path : QString();
    }
    if (kind == "wav") {
        // QFile::copy does not overwrite, so an existing target would make this fail and return an
        // empty path.
        if (!QFile::copy(wav, path))
            return {};
        TagLib::RIFF::WAV::File f(name.constData(), false);
        f.ID3v2Tag()->setProperties(fieldProperties());
        addId3Frames(*f.ID3v2Tag());
        return f.save(TagLib::RIFF::WAV::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4) ? path : QString();
    }
    if (kind == "m4a") {
        if (!ffmpeg({"-c:a", "aac", "-b:a", "96k"}))
            return {};
        TagLib::MP4::File f(name.constData(), false);
        f.setProperties(fieldProperties());
        // What TagLib's names leave out, as freeform items.
        for (const FieldCase& c : kFields) {
            // Items that setProperties has already made are left alone, so cpil and tmpo keep
            // their flag and number types and are not replaced by text.
            if (!f.tag()->contains(c.mp4))
                f.tag()->setItem(c.mp4, TagLib::MP4::Item(TagLib::StringList(ts(QString::fromUtf8(c.value)))));
        }
        f.tag()->setItem(ts("----:com.apple.iTunes:" + kOddName), TagLib::MP4::Item(TagLib::StringList(kOddValue)));
        return f.save() ? path : QString();
    }
    if (kind == "wma") {
        if (!ffmpeg({"-c:a", "wmav2", "-b:a", "128k"}))
            return {};
        TagLib::ASF::File f(name.constData(), false);
        f.setProperties(fieldProperties());
        for (const FieldCase& c : kFields) {
            if (f.tag()->attributeListMap().contains(c.asf) || QByteArray(c.asf) == "Copyright")
                continue;
            // Written as a real boolean attribute where still absent; rawValue turns it back into
            // "1".
            if (QByteArray(c.key) == "COMPILATION")
                f.tag()->setAttribute(c.asf, TagLib::ASF::Attribute(true));
            else
                f.tag()->setAttribute(c.asf, TagLib::ASF::Attribute(ts(QString::fromUtf8(c.value))));
        }
        f.tag()->setAttribute(ts(kOddName), TagLib::ASF::Attribute(TagLib::String(kOddValue)));
        return f.save() ? path : QString();
    }
    // An unknown kind gives the same empty path as a failed encoder or save, so callers need only
    // one check.
    return {};
}

// The text `name` holds in the container itself; a flag as "1"/"0", a number in decimal.
QString rawValue(const QString& path, Family family, const QString& name)
{
    const QByteArray file = QFile::encodeName(path);
    const QByteArray n = name.toUtf8();
    switch (family) {
    case Family::Vorbis: {
        TagLib::FileRef ref(file.constData(), false);
        TagLib::Ogg::XiphComment* x = nullptr;
        // A FLAC file can hold several tags at once, so its Vorbis comment is asked for by name.
        // In an Ogg file the general tag is the Vorbis comment itself, and the cast gives null for
        // other types.
        if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(ref.file()))
            x = flac->xiphComment();
        else if (ref.file())
            x = dynamic_cast<TagLib::Ogg::XiphComment*>(ref.file()->tag());
        if (!x)
            return {};
        const TagLib::Ogg::FieldListMap& map = x->fieldListMap();
        // TagLib stores these field names in upper case, so the name has to be passed in upper
        // case to be found.
        const auto it = map.find(ts(name));
        // An absent field and one without values both give an empty string; the caller cannot tell
        // them apart.
        return it == map.end() || it->second.isEmpty() ? QString() : qs(it->second.front());
    }
    case Family::Id3: {
        TagLib::FileRef ref(file.constData(), false);
        TagLib::ID3v2::Tag* tag = nullptr;
        if (auto* mp3 = dynamic_cast<TagLib::MPEG::File*>(ref.file()))
            tag = mp3->ID3v2Tag();
        else if (auto* wav = dynamic_cast<TagLib::RIFF::WAV::File*>(ref.file()))
            tag = wav->ID3v2Tag();
        if (!tag)
            return {};
        if (n.startsWith("TXXX:")) {
            for (TagLib::ID3v2::Frame* f : tag->frameList("TXXX")) {
                // A TXXX field list starts with the description, and the values follow from index
                // 1, hence the size check. The description must match exactly, case included.
                auto* t = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(f);
                if (t && qs(t->description()) == name.mid(5) && t->fieldList().size() > 1)
                    return qs(t->fieldList()[1]);
            }
            return {};
        }
        // Only the first four bytes form the id, and if there are several such frames the first
        // one is returned.
        const TagLib::ID3v2::FrameList frames = tag->frameList(TagLib::ByteVector(n.constData(), 4));
        return frames.isEmpty() ? QString() : qs(frames.front()->toString());
    }
    case Family::Mp4: {
        TagLib::MP4::File f(file.constData(), false);
        if (!f.hasMP4Tag() || !f.tag()->contains(ts(name)))
            return {};
        const TagLib::MP4::Item item = f.tag()->item(ts(name));
        // The flag and the tempo are not stored as text, so each is read through its own accessor
        // before the general string path.
        if (n == "cpil")
            return item.toBool() ? "1" : "0";
        if (n == "tmpo")
            return QString::number(item.toInt());
        const TagLib::StringList list = item.toStringList();
        return list.isEmpty() ? QString() : qs(list.front());
    }
    case Family::Asf: {
        TagLib::ASF::File f(file.constData(), false);
        if (n == "Copyright")
            return qs(f.tag()->copyright());
        const auto& map = f.tag()->attributeListMap();
        const auto it = map.find(ts(name));
        if (it == map.end() || it->second.isEmpty())
            return {};
        const TagLib::ASF::Attribute& a = it->second.front();
        // The same field may be stored as text, flag or number. Converting by the stored type lets
        // one expected string, such as "1" or "120", match whichever was written.
        if (a.type() == TagLib::ASF::Attribute::BoolType)
            return a.toBool() ? "1" : "0";
        if (a.type() == TagLib::ASF::Attribute::DWordType)
            return QString::number(a.toUInt());
        return qs(a.toString());
    }
    }
    return {};
}

QString nativeName(const FieldCase& f, Family family)
{
    switch (family) {
    case Family::Vorbis: return QString::fromLatin1(f.key);
    case Family::Id3: return QString::fromLatin1(f.id3);
    case Family::Mp4: return QString::fromLatin1(f.mp4);
    case Family::Asf: return QString::fromLatin1(f.asf);
    }
    return {};
}

// Separate from nativeName because kOddName is a QString with an accent and not a table row. The
// ID3 and MP4 forms need a prefix, while ASF uses the bare name. For Vorbis it is the name looked
// for in vain, as the container cannot hold it.
QString oddNativeName(Family family)
{
    switch (family) {
    case Family::Vorbis: return kOddName;
    case Family::Id3: return "TXXX:" + kOddName;
    case Family::Mp4: return "----:com.apple.iTunes:" + kOddName;
    case Family::Asf: return kOddName;
    }
    return {};
}

// Runs conversions through a complete ConversionRun and not through the bare table, so that row
// status and notes can be checked. Each test has its own temporary directory. A test makes sources
// in m_dir, calls runAll once per format, then reads m_list for status and notes and m_run for
// output paths. Both are replaced by the next runAll, so results must be examined before then.
// m_run is built on *m_list and declared after it, so at the end of a test it is destroyed first.
class TagFieldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sw::engine::InitEngineForProbing();
        ASSERT_TRUE(m_dir.isValid());
    }

    // Converts `inputs` with `o` (its format and tag options) through a real run into
    // out-<name>; the rows stay in m_list for their notes.
    void runAll(const QStringList& inputs, sw::settings::OutputOptions o, const QString& name)
    {
        // A new list for each run keeps row numbers equal to positions in `inputs`, which the
        // tests rely on.
        m_list = std::make_unique<sw::filelist::FileList>();
        for (const QString& in : inputs)
            ASSERT_TRUE(m_list->appendRow(in, "0:01", "1 KB", "Waiting Conversion"));
        // These settings override whatever the caller passed, so the outputs go to a folder named
        // after the run and never beside the sources.
        o.optOtherFolder = true;
        o.optSameFolder = false;
        o.chkKeepFolderStructure = false;
        // Two rows may be in work at once and finish in either order, so results are looked up by
        // row or source path and not by order of completion.
        o.simultaneousConversions = 2;
        o.txtOutPath = m_dir.filePath("out-" + name);
        // The callable holds its own copy of the options, since m_run outlives this function and a
        // reference to `o` would dangle.
        m_run = std::make_unique<sw::convert::ConversionRun>(*m_list, [o]() { return o; });
        m_run->setConverters(sw::convert::ConverterTable::standard());
        // The spy is attached before start() so that it is listening from the beginning. wait()
        // runs the event loop for up to 240000 ms, which is four minutes. A failed ASSERT here
        // leaves runAll only, not the test that called it.
        QSignalSpy finished(m_run.get(), &sw::convert::ConversionRun::finished);
        ASSERT_TRUE(m_run->start(false));
        ASSERT_TRUE(finished.wait(240000));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<sw::filelist::FileList> m_list;
    std::unique_ptr<sw::convert::ConversionRun> m_run;
};

TEST_F(TagFieldTest, EveryFieldOfEverySourceIsKeptOrNamedInEveryFormat)
{
    const QDir dir(m_dir.path());
    QStringList sources;
    for (const QString kind : {"flac", "ogg", "opus", "mp3", "wav", "m4a", "wma"}) {
        const QString src = makeFieldSource(kind, dir);
        // Stops at the first source that could not be made, since the rows below are matched to
        // the sources by position.
        ASSERT_FALSE(src.isEmpty()) << "fixture " << kind.toStdString();
        sources << src;
    }
    // Seven is the number of formats familyOf is known to sort correctly. An eighth would be
    // treated as Vorbis unless this check stopped the test first.
    ASSERT_EQ(sw::settings::outputFormats().size(), 7u);
    for (const sw::settings::OutputFormat& format : sw::settings::outputFormats()) {
        const QString id = QString::fromLatin1(format.id);
        SCOPED_TRACE(format.id);
        sw::settings::OutputOptions o = sw::settings::defaultOutputOptions();
        o.optFileFormat = format.index;
        // One run takes all seven sources to one format, so the whole loop covers 49 conversions.
        runAll(sources, o, id);
        const Family family = familyOf(id);
        for (int row = 0; row < sources.size(); ++row) {
            const QString src = sources.at(row);
            SCOPED_TRACE(QFileInfo(src).suffix().toStdString() + " -> " + format.id);
            ASSERT_EQ(m_list->row(row).statusText(), "Complete");
            const QString out = m_run->outputPathOf(src);
            const QString note = m_list->row(row).note;
            for (const FieldCase& f : kFields) {
                const QString kept = rawValue(out, family, nativeName(f, family));
                // A field passes if its exact value is in the output, or if the note names its
                // key. A changed value with no mention in the note fails.
                EXPECT_TRUE(kept == QString::fromUtf8(f.value) || note.contains(QLatin1String(f.key)))
                    << f.key << " under " << nativeName(f, family).toStdString() << ": '"
                    << kept.toStdString() << "', note '" << note.toStdString() << "'";
            }
            // Read back as a whole, the record holds each field again (nothing lost on the way back).
            sw::tags::TagNotes readNotes;
            const sw::tags::TagRecord back = sw::tags::readTags(out, readNotes);
            EXPECT_EQ(back.value(sw::tags::Field::Isrc), "GBAYE0000001");
            EXPECT_EQ(back.value(sw::tags::Field::Grouping), "A Group");
            EXPECT_EQ(back.value(sw::tags::Field::Title), "Field Title");
            // The odd name: kept by every container that can name it, named in the note where not.
            const QString suffix = QFileInfo(src).suffix();
            // Only these four containers could be given the odd name when the sources were made;
            // flac, ogg and opus sources never had it.
            const bool hasOdd = suffix == "mp3" || suffix == "wav" || suffix == "m4a" || suffix == "wma";
            if (hasOdd) {
                if (family == Family::Vorbis) {
                    EXPECT_TRUE(note.contains(kOddName)) << note.toStdString();
                } else {
                    EXPECT_EQ(rawValue(out, family, oddNativeName(family)), kOddValue);
                    // An empty note also closes the way out in the field check above: in these
                    // rows no field can be excused, so each one must really have been kept.
                    EXPECT_TRUE(note.isEmpty()) << note.toStdString();
                }
            } else {
                EXPECT_TRUE(note.isEmpty()) << note.toStdString();
            }
        }
    }
}

TEST_F(TagFieldTest, Id3v23IsWrittenOnRequestAndKeepsEveryField)
{
    const QString src = makeFieldSource("flac", QDir(m_dir.path()));
    ASSERT_FALSE(src.isEmpty());
    // The same source is converted twice with only the version option changed, into separate
    // folders.
    for (const bool v23 : {false, true}) {
        SCOPED_TRACE(v23 ? "v2.3" : "v2.4");
        sw::settings::OutputOptions o = sw::settings::defaultOutputOptions();
        o.optFileFormat = sw::settings::formatById("mp3")->index;
        o.chkMP3Id3v23 = v23;
        runAll({src}, o, v23 ? "v23" : "v24");
        ASSERT_EQ(m_list->row(0).statusText(), "Complete");
        const QString out = m_run->outputPathOf(src);
        TagLib::MPEG::File f(QFile::encodeName(out).constData(), false);
        ASSERT_TRUE(f.hasID3v2Tag());
        EXPECT_EQ(f.ID3v2Tag()->header()->majorVersion(), v23 ? 3u : 4u);
        // The sort orders keep their frames in both; the disc subtitle has none in v2.3.
        EXPECT_FALSE(f.ID3v2Tag()->frameList("TSOP").isEmpty());
        EXPECT_FALSE(f.ID3v2Tag()->frameList("TSO2").isEmpty());
        // The comparison with v23 covers both cases: the frame must be present in v2.4 and absent
        // in v2.3.
        EXPECT_EQ(f.ID3v2Tag()->frameList("TSST").isEmpty(), v23);
        // Every field comes back by TagLib's own names (a v2.3 tag keeps what it has no frame
        // for in TXXX frames of the same names).
        const Read r = taglibRead(out);
        for (const FieldCase& c : kFields) {
            if (QByteArray(c.key) == "DISCSUBTITLE")
                continue;  // TagLib has no name for TSST; checked below
            // Uses the Vorbis name for both versions, so ORIGINALDATE must be found whichever
            // frame holds it.
            EXPECT_EQ(prop(r, c.key), QString::fromUtf8(c.value)) << c.key;
        }
        sw::tags::TagNotes notes;
        // The program's own reader must find the disc subtitle in both versions, from TSST in v2.4
        // and without that frame in v2.3.
        const sw::tags::TagRecord back = sw::tags::readTags(out, notes);
        EXPECT_EQ(back.value(sw::tags::Field::DiscSubtitle), "The Second Disc");
        // The original-year frame of v2.3 holds a year only, so getting the full date back shows
        // that month and day were not cut off.
        EXPECT_EQ(back.value(sw::tags::Field::OriginalDate), "1999-05-01");
        EXPECT_EQ(back.value(sw::tags::Field::ArtistSort), "Artist, The");
        EXPECT_EQ(prop(r, "TITLE"), "Field Title");
    }
}

TEST_F(TagFieldTest, Mp3HasOneCommentFrame)
{
    // The fixture's sources carry "A comment"; a reader that merges ID3v1 into ID3v2 shows an
    // ID3v1 comment as a second frame ("ID3v1 Comment"), so ID3v1 holds none.
    const QString src = makeSource("flac", QDir(m_dir.path()), coverPng());
    ASSERT_FALSE(src.isEmpty());
    sw::settings::OutputOptions o = sw::settings::defaultOutputOptions();
    o.optFileFormat = sw::settings::formatById("mp3")->index;
    runAll({src}, o, "comment");
    const QString out = m_run->outputPathOf(src);
    TagLib::MPEG::File f(QFile::encodeName(out).constData(), false);
    ASSERT_TRUE(f.hasID3v2Tag());
    const TagLib::ID3v2::FrameList comments = f.ID3v2Tag()->frameList("COMM");
    // Must be an ASSERT, since front() on an empty list is not allowed.
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(qs(comments.front()->toString()), "A comment");
    // The presence test comes first because ID3v1Tag() may be null.
    const bool v1Comment = f.hasID3v1Tag() && !f.ID3v1Tag()->comment().isEmpty();
    EXPECT_FALSE(v1Comment);
    // Without this, the comment check above would also pass on a file with no ID3v1 tag at all.
    ASSERT_TRUE(f.hasID3v1Tag());
    EXPECT_EQ(f.ID3v1Tag()->track(), 3u);  // ID3v1 still there for the fields it has
}

TEST_F(TagFieldTest, GroupingAndWorkStayApart)
{
    // TIT1 alone is a grouping (most taggers); beside GRP1 it is the work (iTunes).
    const QString wav = m_dir.filePath("work-base.wav");
    ASSERT_TRUE(makeWav(wav, 1.0));
    QStringList sources;
    // The order matters: row 0 is the file with TIT1 alone and row 1 the one with both frames, and
    // the result loop relies on it.
    for (const bool withWork : {false, true}) {
        const QString src = m_dir.filePath(withWork ? "work.mp3" : "grouping.mp3");
        ASSERT_EQ(testutil::run("lame", {"--quiet", wav, src}), 0);
        TagLib::MPEG::File f(QFile::encodeName(src).constData(), false);
        const auto add = [&f](const char* id, const char* text) {
            auto* t = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
            t->setText(text);
            // Passing true creates the tag on the first call and returns the same one afterwards.
            // The tag owns the added frame.
            f.ID3v2Tag(true)->addFrame(t);
        };
        add("TIT2", "Work Title");
        if (withWork) {
            add("GRP1", "A Group");
            add("TIT1", "A Work");
        } else {
            add("TIT1", "A Group");
        }
        // Saving with StripOthers leaves only the frames added above, so the expected grouping and
        // work can have no other source.
        ASSERT_TRUE(f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4));
        sources << src;
    }
    for (const char* id : {"mp3", "flac"}) {
        SCOPED_TRACE(id);
        sw::settings::OutputOptions o = sw::settings::defaultOutputOptions();
        o.optFileFormat = sw::settings::formatById(id)->index;
        runAll(sources, o, QStringLiteral("work-%1").arg(id));
        for (int row = 0; row < 2; ++row) {
            const bool withWork = row == 1;
            SCOPED_TRACE(withWork ? "GRP1 and TIT1" : "TIT1");
            const QString out = m_run->outputPathOf(sources.at(row));
            if (QByteArray(id) == "mp3") {
                TagLib::MPEG::File f(QFile::encodeName(out).constData(), false);
                ASSERT_TRUE(f.hasID3v2Tag());
                // In MP3 output both frames are expected in both cases. From TIT1 alone, "A Group"
                // appears in TIT1 and GRP1; with both in the source, TIT1 holds "A Work" and GRP1
                // "A Group".
                ASSERT_EQ(f.ID3v2Tag()->frameList("TIT1").size(), 1u);
                EXPECT_EQ(qs(f.ID3v2Tag()->frameList("TIT1").front()->toString()), withWork ? "A Work" : "A Group");
                ASSERT_EQ(f.ID3v2Tag()->frameList("GRP1").size(), 1u);
                EXPECT_EQ(qs(f.ID3v2Tag()->frameList("GRP1").front()->toString()), "A Group");
            } else {
                EXPECT_EQ(rawValue(out, Family::Vorbis, "GROUPING"), "A Group");
                // A lone grouping must not turn into a work, so the field is then absent, which
                // rawValue reports as an empty string.
                EXPECT_EQ(rawValue(out, Family::Vorbis, "WORK"), withWork ? "A Work" : "");
            }
        }
    }
}

TEST_F(TagFieldTest, CueAlbumTracksTakeTheAudioFilesTagsAndCover)
{
    // The sheet gives no PERFORMER and no album TITLE; track 2 has no TITLE either.
    const QDir dir(m_dir.path());
    const QString audio = dir.filePath("album.flac");
    // The tone lasts four seconds and the sheet starts track 2 at 00:02:00, minutes, seconds and
    // frames, so each track gets two seconds.
    ASSERT_TRUE(testutil::makeAudio(audio, "sine=frequency=330:duration=4", {"-ac", "2"}));
    {
        // The enclosing block closes this file before the conversions open it.
        TagLib::FLAC::File f(QFile::encodeName(audio).constData(), false);
        TagLib::PropertyMap p;
        p["ARTIST"] = TagLib::String("File Artist");
        p["ALBUM"] = TagLib::String("File Album");
        p["ALBUMARTIST"] = TagLib::String("File Album Artist");
        p["DATE"] = TagLib::String("2005");
        p["GENRE"] = TagLib::String("Folk");
        p["LABEL"] = TagLib::String("File Label");
        // A trap value: it belongs to the whole album file and must not appear on either track.
        p["TITLE"] = TagLib::String("Whole File Title");
        f.setProperties(p);
        auto* pic = new TagLib::FLAC::Picture;
        pic->setType(TagLib::FLAC::Picture::FrontCover);
        pic->setMimeType("image/png");
        pic->setData(bv(coverPng()));
        // The file takes ownership of the picture.
        f.addPicture(pic);
        ASSERT_TRUE(f.save());
    }
    QFile cue(dir.filePath("album.cue"));
    ASSERT_TRUE(cue.open(QIODevice::WriteOnly));
    // What the sheet leaves out is the point here: artist, album, date and genre can only come
    // from the audio file. Track 1 has a title and track 2 has none.
    cue.write("FILE \"album.flac\" WAVE\n"
              "  TRACK 01 AUDIO\n"
              "    TITLE \"Sheet Title\"\n"
              "    INDEX 01 00:00:00\n"
              "  TRACK 02 AUDIO\n"
              "    INDEX 01 00:02:00\n");
    cue.close();
    // No such file exists on disk; the path names a track inside the sheet, and the same string
    // later finds its output through outputPathOf.
    const QString track1 = dir.filePath("album.cue/Track01.cda");
    const QString track2 = dir.filePath("album.cue/Track02.cda");
    for (const char* id : {"mp3", "flac", "m4a"}) {
        SCOPED_TRACE(id);
        sw::settings::OutputOptions o = sw::settings::defaultOutputOptions();
        o.optFileFormat = sw::settings::formatById(id)->index;
        runAll({track1, track2}, o, QStringLiteral("cue-%1").arg(id));
        for (int row = 0; row < 2; ++row) {
            SCOPED_TRACE(row + 1);
            ASSERT_EQ(m_list->row(row).statusText(), "Complete");
            const Read r = taglibRead(m_run->outputPathOf(row == 0 ? track1 : track2));
            EXPECT_EQ(prop(r, "ARTIST"), "File Artist");
            EXPECT_EQ(prop(r, "ALBUM"), "File Album");
            EXPECT_EQ(prop(r, "ALBUMARTIST"), "File Album Artist");
            EXPECT_EQ(prop(r, "DATE"), "2005");
            EXPECT_EQ(prop(r, "GENRE"), "Folk");
            EXPECT_EQ(prop(r, "LABEL"), "File Label");
            // A title is a track's own: the sheet's, never the whole file's.
            EXPECT_EQ(prop(r, "TITLE"), row == 0 ? QStringLiteral("Sheet Title") : QString());
            // The number comes from the track's place in the sheet, as the audio file was given
            // none.
            EXPECT_EQ(r.record.value(sw::tags::Field::TrackNumber), QString::number(row + 1));
            ASSERT_TRUE(r.record.cover.has_value());
            // Compared byte for byte, so the picture must be passed on without being encoded
            // again.
            EXPECT_EQ(r.record.cover->data, coverPng());
        }
    }
}

TEST_F(TagFieldTest, WmaDateWrittenByFfmpegIsKept)
{
    const QString wav = m_dir.filePath("date-base.wav");
    ASSERT_TRUE(makeWav(wav, 1.0));
    const QString src = m_dir.filePath("ffmpeg-date.wma");
    ASSERT_EQ(testutil::run("ffmpeg", {"-v", "error", "-y", "-i", wav, "-c:a", "wmav2", "-metadata",
                                       "title=Dated", "-metadata", "date=2001-02-03", src}),
              0);
    {
        // As FFmpeg wrote it: an attribute named "date", no WM/Year.
        TagLib::ASF::File f(QFile::encodeName(src).constData(), false);
        // These two checks pin down the shape of the fixture. If ffmpeg wrote WM/Year instead, the
        // test would stop here and not pass without exercising the "date" attribute.
        ASSERT_TRUE(f.tag()->attributeListMap().contains("date"));
        ASSERT_FALSE(f.tag()->attributeListMap().contains("WM/Year"));
    }
    for (const char* id : {"flac", "mp3", "wma"}) {
        SCOPED_TRACE(id);
        sw::settings::OutputOptions o = sw::settings::defaultOutputOptions();
        o.optFileFormat = sw::settings::formatById(id)->index;
        runAll({src}, o, QStringLiteral("date-%1").arg(id));
        ASSERT_EQ(m_list->row(0).statusText(), "Complete");
        const Read r = taglibRead(m_run->outputPathOf(src));
        EXPECT_EQ(prop(r, "TITLE"), "Dated");
        // The whole date must survive in each format, month and day included, not only the year
        // 2001.
        EXPECT_EQ(prop(r, "DATE"), "2001-02-03");
    }
}

} // namespace

// Loudness tags measured while converting: the gains and peaks held against ffmpeg's ebur128
// filter on made files, read back per container with TagLib and with ffprobe; the album's values
// for the rows sharing an output folder; Opus's R128 gains with its header gain left at 0; a
// silent file and one shorter than a gating block; the source's loudness tags replaced by a scan
// and kept without one; the note in the window's list and in the command line's fourth field.
#include "tags/TagFixtures.h"

#include "convert/ConversionRun.h"
#include "engine/EngineWrappers.h"
#include "filelist/FileList.h"
#include "lang/MessageTable.h"
#include "tags/LoudnessTags.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/wavfile.h>

#include <cmath>
#include <map>
#include <memory>

namespace {

using namespace tagtest;

// What ffmpeg's ebur128 filter says of a file: integrated loudness (LUFS) and sample peak.
struct Measured {
    double lufs = NAN;
    double peak = NAN;
};

Measured ffmpegMeasure(const QString& path)
{
    QProcess p;
    p.start("ffmpeg", {"-hide_banner", "-nostats", "-i", path, "-af",
                       "ebur128=metadata=1:peak=sample,ametadata=print:file=/dev/stdout", "-f", "null", "-"});
    p.waitForFinished(120000);
    Measured m;
    // The last frame's values are those of the whole file.
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        if (line.startsWith("lavfi.r128.I="))
            m.lufs = line.section('=', 1).toDouble();
        else if (line.startsWith("lavfi.r128.sample_peak="))
            m.peak = line.section('=', 1).toDouble();
    }
    return m;
}

// Every loudness tag of a file as TagLib reads it from its container, by name as written.
std::map<QString, QStringList> taglibLoudness(const QString& path, const QString& format)
{
    std::map<QString, QStringList> tags;
    const QByteArray name = QFile::encodeName(path);
    const auto wanted = [](const QString& n) {
        return n.startsWith("REPLAYGAIN_", Qt::CaseInsensitive) || n.startsWith("R128_", Qt::CaseInsensitive);
    };
    const auto fromXiph = [&](const TagLib::Ogg::XiphComment* c) {
        if (!c)
            return;
        for (const auto& [key, values] : c->fieldListMap())
            for (const auto& v : values)
                if (wanted(qs(key)))
                    tags[qs(key)] << qs(v);
    };
    const auto fromId3 = [&](TagLib::ID3v2::Tag* t) {
        if (!t)
            return;
        for (TagLib::ID3v2::Frame* frame : t->frameList("TXXX")) {
            auto* txxx = dynamic_cast<TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
            if (txxx && wanted(qs(txxx->description())))
                tags[qs(txxx->description())] << qs(txxx->fieldList().back());
        }
    };
    if (format == "flac") {
        TagLib::FLAC::File f(name.constData(), false);
        fromXiph(f.xiphComment());
    } else if (format == "ogg") {
        TagLib::Ogg::Vorbis::File f(name.constData(), false);
        fromXiph(f.tag());
    } else if (format == "opus") {
        TagLib::Ogg::Opus::File f(name.constData(), false);
        fromXiph(f.tag());
    } else if (format == "mp3") {
        TagLib::MPEG::File f(name.constData(), false);
        fromId3(f.ID3v2Tag());
    } else if (format == "wav") {
        TagLib::RIFF::WAV::File f(name.constData(), false);
        fromId3(f.hasID3v2Tag() ? f.ID3v2Tag() : nullptr);
    } else if (format == "m4a") {
        TagLib::MP4::File f(name.constData(), false);
        const QString prefix = "----:com.apple.iTunes:";
        for (const auto& [key, item] : f.tag()->itemMap())
            if (qs(key).startsWith(prefix) && wanted(qs(key).mid(prefix.size())))
                for (const auto& v : item.toStringList())
                    tags[qs(key).mid(prefix.size())] << qs(v);
    } else if (format == "wma") {
        TagLib::ASF::File f(name.constData(), false);
        for (const auto& [key, list] : f.tag()->attributeListMap())
            for (const auto& a : list)
                if (wanted(qs(key)))
                    tags[qs(key)] << qs(a.toString());
    }
    return tags;
}

// The loudness tags ffprobe reads (format and stream tags), by upper-case name.
std::map<QString, QString> ffprobeLoudness(const QString& path)
{
    QByteArray json;
    testutil::run("ffprobe", {"-v", "error", "-show_entries", "format_tags:stream_tags", "-of", "json", path}, &json);
    std::map<QString, QString> tags;
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    QList<QJsonObject> holders{root.value("format").toObject().value("tags").toObject()};
    for (const QJsonValue& s : root.value("streams").toArray())
        holders << s.toObject().value("tags").toObject();
    for (const QJsonObject& t : holders)
        for (auto it = t.begin(); it != t.end(); ++it)
            if (it.key().startsWith("replaygain_", Qt::CaseInsensitive) || it.key().startsWith("r128_", Qt::CaseInsensitive))
                tags[it.key().toUpper()] = it.value().toString();
    return tags;
}

// The output gain of an Opus file's identification header (RFC 7845), in Q7.8.
int opusHeaderGain(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return INT_MIN;
    const QByteArray head = f.read(512);
    const qsizetype at = head.indexOf("OpusHead");
    if (at < 0 || at + 18 > head.size())
        return INT_MIN;
    return static_cast<int16_t>(static_cast<uint8_t>(head[at + 16]) | (static_cast<uint8_t>(head[at + 17]) << 8));
}

double gainOf(const QString& text)
{
    static const QRegularExpression shape(R"(^-?\d+\.\d\d dB$)");
    EXPECT_TRUE(shape.match(text).hasMatch()) << text.toStdString();
    return text.section(' ', 0, 0).toDouble();
}

double peakOf(const QString& text)
{
    static const QRegularExpression shape(R"(^\d\.\d{6}$)");
    EXPECT_TRUE(shape.match(text).hasMatch()) << text.toStdString();
    return text.toDouble();
}

double dB(double linear)
{
    return 20.0 * std::log10(linear);
}

// The made files, once for the whole suite: a 16-bit tone, a 24-bit FLAC of pink noise tagged
// with loudness values of its own (stale ones, as a source's are), a silent file and a tone
// shorter than one gating block (400 ms). The tone and the noise are equally long, so the
// album's loudness is the mean of their powers.
struct Sources {
    QTemporaryDir dir;
    QString tone, noise, silence, shortTone;
    Measured toneLevel, noiseLevel;
    double albumLufs = NAN;
    double albumPeak = NAN;
};

Sources& sources()
{
    static std::unique_ptr<Sources> s;
    if (s)
        return *s;
    s = std::make_unique<Sources>();
    const QDir d(s->dir.path());
    s->tone = d.filePath("tone.wav");
    s->noise = d.filePath("noise.flac");
    s->silence = d.filePath("silence.wav");
    s->shortTone = d.filePath("short.wav");
    const bool made =
        testutil::makeAudio(s->tone, "sine=frequency=997:duration=4:sample_rate=44100",
                            {"-af", "volume=6dB", "-ac", "2", "-sample_fmt", "s16"})
        && testutil::makeAudio(s->noise, "anoisesrc=d=4:c=pink:a=0.5:r=48000:seed=7",
                               {"-ac", "2", "-sample_fmt", "s32"})
        && testutil::makeAudio(s->silence, "anullsrc=r=44100:cl=stereo:d=2", {"-sample_fmt", "s16"})
        && testutil::makeAudio(s->shortTone, "sine=frequency=997:duration=0.3:sample_rate=44100",
                               {"-ac", "2", "-sample_fmt", "s16"});
    EXPECT_TRUE(made);
    {
        TagLib::FLAC::File f(QFile::encodeName(s->noise).constData(), false);
        TagLib::PropertyMap p = sourceProperties();  // REPLAYGAIN_TRACK_GAIN -6.50 dB among them
        p["REPLAYGAIN_ALBUM_GAIN"] = TagLib::String("-1.00 dB");
        p["R128_TRACK_GAIN"] = TagLib::String("-1234");
        f.setProperties(p);
        EXPECT_TRUE(f.save());
    }
    s->toneLevel = ffmpegMeasure(s->tone);
    s->noiseLevel = ffmpegMeasure(s->noise);
    s->albumLufs = 10.0 * std::log10((std::pow(10.0, s->toneLevel.lufs / 10.0) + std::pow(10.0, s->noiseLevel.lufs / 10.0)) / 2.0);
    s->albumPeak = std::max(s->toneLevel.peak, s->noiseLevel.peak);
    return *s;
}

struct RunOutcome {
    std::map<QString, QString> outputs;  // source -> output
    std::map<QString, QString> notes;    // source -> the row's note
    std::map<QString, QString> tips;     // source -> the status cell's tooltip
};

RunOutcome convertAll(const QStringList& inputs, int format, int replayGain, const QString& outDir,
                      int normalize = 0, int target = -18)
{
    sw::engine::InitEngineForProbing();
    sw::filelist::FileList list;
    for (const QString& in : inputs)
        EXPECT_TRUE(list.appendRow(in, "0:04", "1 KB", "Waiting Conversion"));
    sw::settings::OutputOptions o;
    o.optFileFormat = format;
    o.optOtherFolder = true;
    o.optSameFolder = false;
    o.txtOutPath = outDir;
    o.cmbReplayGain = replayGain;
    o.cmbNormalize = normalize;
    o.spnNormalizeLufs = target;
    sw::convert::ConversionRun run(list, [o]() { return o; });
    run.setMaxJobs(2);  // the album is whole only when the last of two parallel rows ends
    QSignalSpy finished(&run, &sw::convert::ConversionRun::finished);
    EXPECT_TRUE(run.start(false));
    EXPECT_TRUE(finished.wait(120000));
    RunOutcome r;
    for (int i = 0; i < list.rowCount(); ++i) {
        const QString in = list.row(i).filePath;
        EXPECT_EQ(list.row(i).statusText(), "Complete") << in.toStdString();
        r.outputs[in] = run.outputPathOf(in);
        r.notes[in] = list.row(i).note;
        r.tips[in] = list.data(list.index(i, sw::filelist::FileList::ColStatus), Qt::ToolTipRole).toString();
    }
    return r;
}

QString noteFor(double lufs, double gain, double peak)
{
    return QStringLiteral("%1 LUFS, gain %2 dB, peak %3").arg(lufs, 0, 'f', 1).arg(gain, 0, 'f', 2).arg(peak, 0, 'f', 2);
}

TEST(LoudnessTags, TrackAndAlbumValuesPerContainerMatchFfmpeg)
{
    Sources& src = sources();
    ASSERT_TRUE(std::isfinite(src.toneLevel.lufs) && std::isfinite(src.noiseLevel.lufs));
    // The two levels are a few LU apart, so no block of either falls under the album's gate.
    ASSERT_LT(std::abs(src.toneLevel.lufs - src.noiseLevel.lufs), 8.0);
    const QString notMeasured = sw::lang::caption(40801);

    struct Case {
        const char* format;
        int index;
    };
    for (const Case c : {Case{"flac", 4}, Case{"ogg", 3}, Case{"mp3", 2}, Case{"opus", 5}, Case{"m4a", 6},
                         Case{"wav", 0}, Case{"wma", 1}}) {
        SCOPED_TRACE(c.format);
        const RunOutcome run = convertAll({src.tone, src.noise, src.silence}, c.index, 2,
                                          src.dir.filePath(QStringLiteral("album-%1").arg(c.format)));
        const bool opus = QLatin1String(c.format) == "opus";
        for (const auto& [in, measured] : {std::pair{src.tone, src.toneLevel}, std::pair{src.noise, src.noiseLevel}}) {
            SCOPED_TRACE(in.toStdString());
            const QString out = run.outputs.at(in);
            const auto tags = taglibLoudness(out, c.format);
            const auto probed = ffprobeLoudness(out);
            // One value per name: the source's stale ones are gone, not kept beside.
            for (const auto& [name, values] : tags)
                EXPECT_EQ(values.size(), 1) << name.toStdString();
            const double trackGain = -18.0 - measured.lufs;
            const double albumGain = -18.0 - src.albumLufs;
            if (opus) {
                EXPECT_EQ(tags.size(), 2u);  // R128 only
                ASSERT_EQ(tags.count("R128_TRACK_GAIN"), 1u);
                ASSERT_EQ(tags.count("R128_ALBUM_GAIN"), 1u);
                EXPECT_NEAR(tags.at("R128_TRACK_GAIN")[0].toInt() / 256.0, -23.0 - measured.lufs, 0.1);
                EXPECT_NEAR(tags.at("R128_ALBUM_GAIN")[0].toInt() / 256.0, -23.0 - src.albumLufs, 0.1);
                EXPECT_EQ(probed.at("R128_TRACK_GAIN"), tags.at("R128_TRACK_GAIN")[0]);
                EXPECT_EQ(opusHeaderGain(out), 0);
            } else {
                // MP4 writes the names in lower case, as iTunes-minded taggers do; the rest in upper.
                const bool lower = QLatin1String(c.format) == "m4a";
                const auto name = [lower](const char* n) { return lower ? QString(n).toLower() : QString(n); };
                // ffprobe shows a WAV's RIFF INFO instead of its ID3 chunk when it has both (the
                // tagged source's output), so there only TagLib reads them back.
                const bool probeReads = QLatin1String(c.format) != "wav" || in == src.tone;
                for (const char* n : {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN",
                                      "REPLAYGAIN_ALBUM_PEAK", "REPLAYGAIN_REFERENCE_LOUDNESS"}) {
                    ASSERT_EQ(tags.count(name(n)), 1u) << n;
                    if (probeReads) {
                        EXPECT_EQ(probed.count(n) ? probed.at(n) : QString(), tags.at(name(n))[0]) << n;
                    }
                }
                EXPECT_EQ(tags.size(), 5u);
                EXPECT_NEAR(gainOf(tags.at(name("REPLAYGAIN_TRACK_GAIN"))[0]), trackGain, 0.1);
                EXPECT_NEAR(gainOf(tags.at(name("REPLAYGAIN_ALBUM_GAIN"))[0]), albumGain, 0.1);
                EXPECT_NEAR(dB(peakOf(tags.at(name("REPLAYGAIN_TRACK_PEAK"))[0])), dB(measured.peak), 0.1);
                EXPECT_NEAR(dB(peakOf(tags.at(name("REPLAYGAIN_ALBUM_PEAK"))[0])), dB(src.albumPeak), 0.1);
                EXPECT_EQ(tags.at(name("REPLAYGAIN_REFERENCE_LOUDNESS"))[0], "-18.00 LUFS");
                // The note says what the tags say.
                const double gain = gainOf(tags.at(name("REPLAYGAIN_TRACK_GAIN"))[0]);
                const double peak = peakOf(tags.at(name("REPLAYGAIN_TRACK_PEAK"))[0]);
                EXPECT_EQ(run.notes.at(in), noteFor(-18.0 - gain, gain, peak));
                EXPECT_TRUE(run.tips.at(in).contains(run.notes.at(in))) << run.tips.at(in).toStdString();
            }
        }
        // Silence: no track values and a note; it still belongs to its album.
        const auto silent = taglibLoudness(run.outputs.at(src.silence), c.format);
        EXPECT_EQ(silent.count("REPLAYGAIN_TRACK_GAIN") + silent.count("replaygain_track_gain")
                      + silent.count("R128_TRACK_GAIN"), 0u);
        EXPECT_EQ(silent.count("REPLAYGAIN_ALBUM_GAIN") + silent.count("replaygain_album_gain")
                      + silent.count("R128_ALBUM_GAIN"), 1u);
        EXPECT_EQ(run.notes.at(src.silence), notMeasured);
        // The album's re-tagging went through copies that took the outputs' names: none is left.
        const QDir outDir = QFileInfo(run.outputs.at(src.tone)).dir();
        EXPECT_EQ(outDir.entryList(QDir::Files | QDir::Hidden).size(), 3) << outDir.entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    }
}

// Albums told by tags: two tracks of one album artist and album form an album whatever else
// shares their output folder; a third of another album (an artist, no album artist) is its own.
// Told by folder, the three are one album.
TEST(LoudnessTags, AlbumsByTagsOrByFolder)
{
    Sources& src = sources();
    const QDir d(src.dir.path());
    const auto tagged = [&](const QString& from, const QString& name, const QStringList& metadata) {
        QStringList args{"-v", "error", "-y", "-i", from};
        for (const QString& m : metadata)
            args << "-metadata" << m;
        EXPECT_EQ(testutil::run("ffmpeg", args << d.filePath(name)), 0);
        return d.filePath(name);
    };
    const QString one = tagged(src.tone, "x1.flac", {"album=X", "album_artist=Y", "artist=Someone"});
    const QString two = tagged(src.noise, "x2.flac", {"album=X", "album_artist=Y"});
    const QString other = tagged(src.tone, "z1.flac", {"album=Z", "artist=Y"});
    const auto albumGain = [](const QString& output) {
        const auto tags = taglibLoudness(output, "flac");
        return tags.count("REPLAYGAIN_ALBUM_GAIN") ? gainOf(tags.at("REPLAYGAIN_ALBUM_GAIN").value(0)) : NAN;
    };
    const RunOutcome byTags = convertAll({one, other, two}, 4, 3, d.filePath("by-tags"));
    EXPECT_NEAR(albumGain(byTags.outputs.at(one)), -18.0 - src.albumLufs, 0.1);
    EXPECT_NEAR(albumGain(byTags.outputs.at(two)), -18.0 - src.albumLufs, 0.1);
    EXPECT_NEAR(albumGain(byTags.outputs.at(other)), -18.0 - src.toneLevel.lufs, 0.1);

    const RunOutcome byFolder = convertAll({one, other, two}, 4, 2, d.filePath("by-folder"));
    const double three = 10.0 * std::log10((2 * std::pow(10.0, src.toneLevel.lufs / 10.0)
                                            + std::pow(10.0, src.noiseLevel.lufs / 10.0)) / 3.0);
    for (const QString& in : {one, two, other})
        EXPECT_NEAR(albumGain(byFolder.outputs.at(in)), -18.0 - three, 0.1) << in.toStdString();
}

// An album's values go into its outputs as soon as its last track ends, while the run goes on
// with the next album (played from the output folder meanwhile, it is levelled already).
TEST(LoudnessTags, AnAlbumIsTaggedWhenItsLastTrackEnds)
{
    Sources& src = sources();
    const QDir d(src.dir.path());
    QStringList inputs;
    for (const char* album : {"first", "second"}) {
        ASSERT_TRUE(d.mkpath(album));
        for (const QString& from : {src.tone, src.noise}) {
            const QString to = d.filePath(QString("%1/%2").arg(album, QFileInfo(from).fileName()));
            QFile::remove(to);
            ASSERT_TRUE(QFile::copy(from, to));
            inputs << to;
        }
    }
    sw::engine::InitEngineForProbing();
    sw::filelist::FileList list;
    for (const QString& in : inputs)
        ASSERT_TRUE(list.appendRow(in, "0:04", "1 KB", "Waiting Conversion"));
    sw::settings::OutputOptions o;
    o.optFileFormat = 4;  // FLAC, beside each source: one album per folder
    o.optOtherFolder = false;
    o.optSameFolder = true;
    o.cmbReplayGain = 2;
    sw::convert::ConversionRun run(list, [o]() { return o; });
    run.setMaxJobs(1);
    const auto albumGain = [](const QString& output) {
        const auto tags = taglibLoudness(output, "flac");
        return tags.count("REPLAYGAIN_ALBUM_GAIN") ? gainOf(tags.at("REPLAYGAIN_ALBUM_GAIN").value(0)) : NAN;
    };
    std::map<QString, double> seenWhenStarting;  // the first album's gain as each row started
    QObject::connect(&run, &sw::convert::ConversionRun::rowStarted, [&](int, const QString& input, const QString&) {
        const QString firstOut = run.outputPathOf(inputs[0]);
        seenWhenStarting[input] = firstOut.isEmpty() ? NAN : albumGain(firstOut);
    });
    QSignalSpy finished(&run, &sw::convert::ConversionRun::finished);
    ASSERT_TRUE(run.start(false));
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_TRUE(std::isnan(seenWhenStarting[inputs[1]]));  // its album not whole yet
    EXPECT_NEAR(seenWhenStarting[inputs[2]], -18.0 - src.albumLufs, 0.1);
    for (const QString& in : inputs)
        EXPECT_NEAR(albumGain(run.outputPathOf(in)), -18.0 - src.albumLufs, 0.1) << in.toStdString();
}

// Album normalisation gives every track of an album one gain, from the album's loudness
// measured before its first track converts: the tracks keep their levels to each other.
TEST(LoudnessTags, AlbumNormalisationKeepsTheTracksLevelsToEachOther)
{
    Sources& src = sources();
    const QDir d(src.dir.path());
    // Lowered, so the limiter has nothing to do and the levels can be held to 0.3 LU.
    const int target = int(std::floor(src.albumLufs)) - 4;
    const RunOutcome album = convertAll({src.tone, src.noise}, 4, 0, d.filePath("album-level"), 2, target);
    const RunOutcome track = convertAll({src.tone, src.noise}, 4, 0, d.filePath("track-level"), 1, target);
    const double albumGain = target - src.albumLufs;
    EXPECT_NEAR(ffmpegMeasure(album.outputs.at(src.tone)).lufs, src.toneLevel.lufs + albumGain, 0.3);
    EXPECT_NEAR(ffmpegMeasure(album.outputs.at(src.noise)).lufs, src.noiseLevel.lufs + albumGain, 0.3);
    for (const QString& in : {src.tone, src.noise}) {
        EXPECT_NEAR(ffmpegMeasure(track.outputs.at(in)).lufs, target, 0.3) << in.toStdString();
        const QRegularExpressionMatch note =
            QRegularExpression(QString("^Normalised to %1 LUFS: gain ([-+0-9.]+) dB").arg(target)).match(album.notes.at(in));
        ASSERT_TRUE(note.hasMatch()) << album.notes.at(in).toStdString();
        EXPECT_NEAR(note.captured(1).toDouble(), albumGain, 0.1);
    }
}

TEST(LoudnessTags, WrittenTextsAndOpusGains)
{
    struct Case {
        double gain;
        const char* text;
        int r128;
    };
    // R128 gains count against -23 LUFS: 5 dB under the ReplayGain ones, in 1/256 dB.
    for (const Case c : {Case{-7.034, "-7.03 dB", -3081}, Case{0.004, "0.00 dB", -1279}, Case{-0.004, "0.00 dB", -1281},
                         Case{12.5, "12.50 dB", 1920}, Case{-200.0, "-200.00 dB", -32768}, Case{200.0, "200.00 dB", 32767}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sw::tags::gainText(c.gain), c.text);
        EXPECT_EQ(sw::tags::r128Gain(c.gain), c.r128);
    }
    EXPECT_EQ(sw::tags::peakText(0.9885534), "0.988553");
    EXPECT_EQ(sw::tags::peakText(1.25), "1.250000");
}

class LoudnessCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_binary = testutil::buildDir() + "/sonwright";
        if (!QFileInfo(m_binary).isExecutable())
            GTEST_SKIP() << "no " << m_binary.toStdString();
    }

    // Runs `sonwright --convert`; returns its standard output lines and sets the exit code.
    QStringList convert(const QStringList& args, int* exitCode = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
        env.insert("XDG_DATA_HOME", m_dir.filePath("data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(m_binary, QStringList{"--convert", "--jobs", "2"} + args);
        EXPECT_TRUE(p.waitForFinished(120000));
        if (exitCode)
            *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    QString m_binary;
};

TEST_F(LoudnessCli, ModesTheNoteFieldAndTheSourcesOwnTags)
{
    Sources& src = sources();
    struct Case {
        const char* mode;  // nullptr: not given (the stored default, off)
        bool track;
        bool album;
    };
    for (const Case c : {Case{nullptr, false, false}, Case{"off", false, false}, Case{"track", true, false},
                         Case{"ALBUM", true, true}}) {
        SCOPED_TRACE(c.mode ? c.mode : "(default)");
        QStringList args{"--format", "flac", "--out", m_dir.filePath(QStringLiteral("out-%1").arg(c.mode ? c.mode : "none"))};
        if (c.mode)
            args << "--replaygain" << c.mode;
        const QStringList lines = convert(args << src.noise << src.shortTone);
        ASSERT_EQ(lines.size(), 2);
        std::map<QString, QStringList> fields;
        for (const QString& line : lines)
            fields[line.section('\t', 2, 2)] = line.split('\t');
        ASSERT_EQ(fields.at(src.noise).size(), 4);
        const QString out = fields.at(src.noise).at(1);
        const auto tags = taglibLoudness(out, "flac");
        if (!c.track) {
            // No scan: the source's own loudness tags come through as they were.
            EXPECT_EQ(fields.at(src.noise).at(3), "");
            EXPECT_EQ(tags.at("REPLAYGAIN_TRACK_GAIN"), QStringList{"-6.50 dB"});
            EXPECT_EQ(tags.at("R128_TRACK_GAIN"), QStringList{"-1234"});
            EXPECT_EQ(fields.at(src.shortTone).at(3), "");
            continue;
        }
        const double gain = -18.0 - src.noiseLevel.lufs;
        EXPECT_NEAR(gainOf(tags.at("REPLAYGAIN_TRACK_GAIN").value(0)), gain, 0.1);
        EXPECT_EQ(tags.count("R128_TRACK_GAIN"), 0u);  // a FLAC output has no R128 tags
        EXPECT_EQ(tags.count("REPLAYGAIN_ALBUM_GAIN"), c.album ? 1u : 0u);
        static const QRegularExpression note(R"(^-\d+\.\d LUFS, gain -?\d+\.\d\d dB, peak \d\.\d\d$)");
        EXPECT_TRUE(note.match(fields.at(src.noise).at(3)).hasMatch()) << fields.at(src.noise).at(3).toStdString();
        // Shorter than one gating block: nothing measured, no gain tags, said in the note.
        EXPECT_EQ(fields.at(src.shortTone).at(3), sw::lang::caption(40801));
        const auto shortTags = taglibLoudness(fields.at(src.shortTone).at(1), "flac");
        EXPECT_EQ(shortTags.count("REPLAYGAIN_TRACK_GAIN"), 0u);
        EXPECT_EQ(shortTags.count("REPLAYGAIN_ALBUM_GAIN"), c.album ? 1u : 0u);
    }
    int code = 0;
    convert({"--format", "flac", "--out", m_dir.filePath("bad"), "--replaygain", "loud", src.tone}, &code);
    EXPECT_EQ(code, 2);
}

TEST_F(LoudnessCli, TruePeakOnRequest)
{
    // A quarter-rate sine sampled 45 degrees off its crests: every sample is at 0.70 of the
    // wave's height, whose true peak lies between them.
    const QString src = m_dir.filePath("between.wav");
    ASSERT_TRUE(testutil::makeAudio(src, "aevalsrc=0.9*sin(2*PI*11025*t+PI/4)|0.9*sin(2*PI*11025*t+PI/4):s=44100:d=2",
                                     {"-sample_fmt", "s16"}));
    for (const bool truePeak : {false, true}) {
        SCOPED_TRACE(truePeak ? "--true-peak" : "sample peak");
        QStringList args{"--format", "flac", "--out", m_dir.filePath(truePeak ? "true" : "sample"), "--replaygain", "track"};
        if (truePeak)
            args << "--true-peak";
        const QStringList lines = convert(args << src);
        ASSERT_EQ(lines.size(), 1);
        const auto tags = taglibLoudness(lines.at(0).section('\t', 1, 1), "flac");
        ASSERT_EQ(tags.count("REPLAYGAIN_TRACK_PEAK"), 1u);
        const double peak = peakOf(tags.at("REPLAYGAIN_TRACK_PEAK")[0]);
        EXPECT_NEAR(peak, truePeak ? 0.9 : 0.9 * std::sqrt(0.5), 0.02);
    }
}

} // namespace

namespace {

// Opus outputs carry R128 gains only, unless asked for the REPLAYGAIN_* tags too; either way the
// header's output gain stays 0.
TEST_F(LoudnessCli, OpusReplayGainTagsOnRequest)
{
    Sources& src = sources();
    for (const bool both : {false, true}) {
        SCOPED_TRACE(both ? "--opus-replaygain-tags" : "R128 only");
        QStringList args{"--format", "opus", "--out", m_dir.filePath(both ? "both" : "r128"), "--replaygain", "album"};
        if (both)
            args << "--opus-replaygain-tags";
        const QStringList lines = convert(args << src.tone);
        ASSERT_EQ(lines.size(), 1);
        const QString out = lines.at(0).section('\t', 1, 1);
        const auto tags = taglibLoudness(out, "opus");
        ASSERT_EQ(tags.count("R128_TRACK_GAIN"), 1u);
        EXPECT_EQ(tags.count("R128_ALBUM_GAIN"), 1u);
        EXPECT_EQ(tags.count("REPLAYGAIN_TRACK_GAIN"), both ? 1u : 0u);
        EXPECT_EQ(tags.count("REPLAYGAIN_ALBUM_PEAK"), both ? 1u : 0u);
        if (both) {
            // The same measure in both conventions: 5 dB apart in their references.
            EXPECT_NEAR(gainOf(tags.at("REPLAYGAIN_TRACK_GAIN")[0]) - 5.0,
                        tags.at("R128_TRACK_GAIN")[0].toInt() / 256.0, 0.01);
        }
        EXPECT_EQ(opusHeaderGain(out), 0);
    }
}

} // namespace

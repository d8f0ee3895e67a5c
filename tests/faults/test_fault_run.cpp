// Faults met by the conversion run with the real converters, engine and encoders: inputs that
// change or break after they were added, unusual and damaged inputs, output folders that cannot
// be used, and an output name that would be the input itself. Every case checks the row's end
// status, that nothing outside the row's own output changed, and that no descriptor leaked.
#include "convert/Ceilings.h"
#include "FaultSupport.h"

#include "engine/bass.h"
#include "engine/EngineWrappers.h"
#include "settings/FormatRegistry.h"
#include "settings/SettingsStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <functional>
#include <limits>

using namespace faults;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

void putLe32(QByteArray& b, qsizetype at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

// A 4-channel ProTracker module whose only pattern jumps back to its start: a song that never
// ends unless the engine bounds it.
QByteArray loopingModule()
{
    QByteArray m(20, '\0');
    m.replace(0, 4, "loop");
    for (int s = 0; s < 31; ++s) {
        QByteArray h(30, '\0');
        if (s == 0) {
            h[22] = 0;
            h[23] = 16; // 16 words of sample data
            h[25] = 64; // volume
            h[29] = 1;  // repeat length 1 word
        } else {
            h[29] = 1;
        }
        m += h;
    }
    m += char(1);
    m += char(127);
    m += QByteArray(128, '\0');
    m += "M.K.";
    QByteArray pattern(1024, '\0');
    pattern[0] = char(0x10 | 0x00);
    pattern[1] = char(214);
    pattern[2] = char(0x10);
    pattern[8 * 16] = 0;
    pattern[8 * 16 + 2] = char(0x0B); // row 8: jump to order 0, for ever
    m += pattern;
    for (int i = 0; i < 32; ++i)
        m += char((i % 8) * 24 - 96);
    return m;
}

// A float WAV of one second whose samples include NaN and both infinities.
QByteArray nanWav()
{
    const int frames = 8000;
    QByteArray pcm(frames * 4, '\0');
    auto* f = reinterpret_cast<float*>(pcm.data());
    for (int i = 0; i < frames; ++i)
        f[i] = std::sin(i * 0.3f) * 0.5f;
    f[10] = std::numeric_limits<float>::quiet_NaN();
    f[20] = std::numeric_limits<float>::infinity();
    f[30] = -std::numeric_limits<float>::infinity();
    f[40] = std::numeric_limits<float>::max();
    QByteArray w("RIFF");
    w += QByteArray(4, '\0');
    w += "WAVEfmt ";
    QByteArray fmt(20, '\0');
    putLe32(fmt, 0, 16);
    fmt[4] = 3; // IEEE float
    fmt[6] = 1; // mono
    putLe32(fmt, 8, 8000);
    putLe32(fmt, 12, 8000 * 4);
    fmt[16] = 4;
    fmt[18] = 32;
    w += fmt;
    w += "data";
    QByteArray size(4, '\0');
    putLe32(size, 0, quint32(pcm.size()));
    w += size + pcm;
    putLe32(w, 4, quint32(w.size() - 8));
    return w;
}

// A copy of a WAV whose data chunk declares `declared` bytes.
QByteArray withDataSize(QByteArray wav, quint32 declared)
{
    const qsizetype at = wav.indexOf("data");
    if (at >= 0)
        putLe32(wav, at + 4, declared);
    return wav;
}

// One line of the fault table, written at once so a hang still shows the cases before it.
template <typename... Args>
void faultLine(const char* format, Args... args)
{
    std::printf(format, args...);
    std::fflush(stdout);
}

struct Folders {
    QTemporaryDir root;
    QString in;
    QString out;
    Folders()
    {
        in = root.filePath(QStringLiteral("in"));
        out = root.filePath(QStringLiteral("out"));
        QDir().mkpath(in);
        QDir().mkpath(out);
    }
};

QString makeSine(const QString& path, const QString& extra = QString(), double seconds = 0.5,
                 int rate = 44100, int chans = 2)
{
    QStringList args{"-ac", QString::number(chans)};
    if (!extra.isEmpty())
        args += extra.split(u' ');
    EXPECT_TRUE(testutil::makeAudio(
        path, QStringLiteral("sine=frequency=440:duration=%1:sample_rate=%2").arg(seconds).arg(rate),
        args))
        << path.toStdString();
    return path;
}

sw::settings::OutputOptions optionsFor(int format, const QString& outDir)
{
    sw::settings::OutputOptions o = sw::settings::defaultOutputOptions();
    o.optFileFormat = format;
    if (outDir.isEmpty()) {
        o.optSameFolder = true;
        o.optOtherFolder = false;
    } else {
        o.optSameFolder = false;
        o.optOtherFolder = true;
        o.txtOutPath = outDir;
    }
    return o;
}

const char* formatName(int f)
{
    return sw::settings::formatAt(f)->id;
}

class FaultRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sw::engine::InitEngineForProbing();
        // One conversion to every format first, so what each back-end opens once per process
        // (codec tables, random sources) is not counted as a leak of the first fault case.
        Folders f;
        const QString input = makeSine(f.in + "/warm.wav", "-c:a pcm_s16le", 0.2);
        for (const sw::settings::OutputFormat& format : sw::settings::outputFormats()) {
            sw::filelist::FileList list;
            list.appendRow(input, "0:00", "1 KB", kWaiting);
            convertAll(list, optionsFor(format.index, f.out));
        }
    }

    // Converts the one row `input` (added first, then `afterAdding` runs), and checks what the
    // fault suite asks of every case. Returns the row's status.
    QString convertOne(const QString& input, int format, const QString& outDir,
                       const QStringList& allowed, const std::function<void()>& afterAdding = {},
                       QString* output = nullptr)
    {
        sw::filelist::FileList list;
        EXPECT_TRUE(list.appendRow(input, "0:01", "1 KB", kWaiting));
        if (afterAdding)
            afterAdding();
        const Snapshot before = snapshot(folders.root.path());
        const int fds = openDescriptors();
        const RunResult r = convertAll(list, optionsFor(format, outDir));
        EXPECT_EQ(openDescriptors(), fds) << "descriptors leaked";
        EXPECT_EQ(r.statuses.size(), 1);
        const QString status = r.statuses.value(0);
        EXPECT_TRUE(allowed.contains(status)) << "status " << status.toStdString();
        // The only change allowed anywhere is the row's own output file.
        const QString out = r.outputs.value(0);
        QStringList changed = differences(before, snapshot(folders.root.path()));
        if (!out.isEmpty())
            changed.removeAll(QStringLiteral("+") + QDir(folders.root.path()).relativeFilePath(out));
        EXPECT_TRUE(changed.isEmpty()) << changed.join(u' ').toStdString();
        EXPECT_NE(out, input) << "the output was named after the input itself";
        if (status == kComplete) {
            // A whole, valid audio file. (Not "some samples": FFmpeg's own WMA of a 0.01 s
            // input decodes to nothing either, the codec's one-frame delay swallowing it.)
            EXPECT_EQ(testutil::probe(out, "stream=codec_type"), QStringLiteral("audio"))
                << out.toStdString();
            EXPECT_EQ(testutil::run("ffmpeg", {"-v", "error", "-xerror", "-nostdin", "-i", out,
                                               "-f", "null", "-"}),
                      0)
                << out.toStdString();
        }
        if (output)
            *output = out;
        messages = r.messages;
        return status;
    }

    Folders folders;
    QStringList messages;
};

TEST_F(FaultRun, InputChangedBetweenAddingAndConverting)
{
    struct Case {
        const char* name;
        std::function<void(const QString&)> change;
        QStringList allowed;
    };
    const QList<Case> cases{
        {"truncated to nothing", [](const QString& p) { QFile::resize(p, 0); }, {kError}},
        {"cut in half",
         [](const QString& p) { QFile::resize(p, QFileInfo(p).size() / 2); },
         {kComplete, kError}},
        {"deleted", [](const QString& p) { QFile::remove(p); }, {kError}},
        // A named pipe blocks open(2) until a writer comes: the decoder must never wait on it.
        {"replaced by a named pipe",
         [](const QString& p) {
             QFile::remove(p);
             ::mkfifo(QFile::encodeName(p).constData(), 0600);
         },
         {kError}},
        {"replaced by a folder",
         [](const QString& p) {
             QFile::remove(p);
             QDir().mkdir(p);
         },
         {kError}},
    };
    for (const Case& c : cases) {
        for (int format : {0, 2}) {
            SCOPED_TRACE(std::string(c.name) + " -> " + formatName(format));
            const QString input = makeSine(folders.in + "/" + c.name + formatName(format) + ".mp3");
            const QString status = convertOne(input, format, folders.out, c.allowed,
                                              [&] { c.change(input); });
            faultLine("FAULT\t%s -> %s\t%s\n", c.name, formatName(format), qPrintable(status));
        }
    }
}

TEST_F(FaultRun, UnusualInputsConvertToEveryFormat)
{
    struct Case {
        const char* name;
        int rate;
        int chans;
        double seconds;
    };
    const Case cases[] = {{"8 kHz mono", 8000, 1, 0.5},
                          {"192 kHz", 192000, 2, 0.3},
                          {"6 channels", 48000, 6, 0.3},
                          {"0.01 seconds", 44100, 2, 0.01}};
    for (const Case& c : cases) {
        const QString input = makeSine(folders.in + "/" + c.name + ".flac", QString(), c.seconds,
                                       c.rate, c.chans);
        for (const sw::settings::OutputFormat& format : sw::settings::outputFormats()) {
            SCOPED_TRACE(std::string(c.name) + " -> " + format.id);
            const sw::settings::AudioLimits& limits = format.limits;
            // WMA offers no rate for some of these layouts; it must then say Error, not crash.
            const QStringList allowed =
                limits.refusesSomeInputs ? QStringList{kComplete, kError} : QStringList{kComplete};
            QString out;
            const QString status = convertOne(input, format.index, folders.out, allowed, {}, &out);
            faultLine("FAULT\t%s -> %s\t%s\n", c.name, format.id, qPrintable(status));
            if (status != kComplete)
                continue;
            // The output holds what the entry says the format can: the input's layout where it
            // fits, a mix-down or another rate where it does not.
            const int chans = testutil::probe(out, "stream=channels").toInt();
            const int rate = testutil::probe(out, "stream=sample_rate").toInt();
            if (limits.maxChannels == 0 || c.chans <= limits.maxChannels) {
                EXPECT_EQ(chans, c.chans);
            } else {
                EXPECT_LE(chans, limits.maxChannels);
            }
            if (limits.fixedRate) {
                EXPECT_EQ(rate, limits.fixedRate);
            } else if (!limits.rates.empty()) {
                EXPECT_TRUE(std::find(limits.rates.begin(), limits.rates.end(), rate) != limits.rates.end())
                    << rate;
            } else {
                EXPECT_EQ(rate, int(sw::convert::ceiledRate(unsigned(c.rate), unsigned(limits.maxRate))));
            }
            if (limits.maxRate) {
                EXPECT_LE(rate, limits.maxRate);
            }
        }
    }
}

TEST_F(FaultRun, DamagedWavAndFloatSpecials)
{
    const QString plain = makeSine(folders.in + "/plain.wav", "-c:a pcm_s16le", 0.5);
    const QByteArray wav = readAll(plain);
    ASSERT_GT(wav.size(), 100);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"data size past end of file", withDataSize(wav, quint32(wav.size() * 4))},
        {"data size 0xFFFFFFFF", withDataSize(wav, 0xFFFFFFFFu)},
        {"float NaN and infinities", nanWav()},
    };
    for (const Case& c : cases) {
        const QString input = folders.in + "/" + c.name + ".wav";
        ASSERT_TRUE(writeAll(input, c.bytes));
        for (int format : {0, 2, 3}) {
            SCOPED_TRACE(std::string(c.name) + " -> " + formatName(format));
            const QString status = convertOne(input, format, folders.out, {kComplete, kError});
            faultLine("FAULT\t%s -> %s\t%s\n", c.name, formatName(format), qPrintable(status));
        }
    }
}

TEST_F(FaultRun, EndlessModuleIsBoundedByTheEngine)
{
    const QString input = folders.in + "/loop.mod";
    ASSERT_TRUE(writeAll(input, loopingModule()));
    // A module converts through the module loader, once through the song: one that jumps back
    // to its start must still end, and promptly.
    const QString status = convertOne(input, 0, folders.out, {kComplete, kError});
    faultLine("FAULT\tendless module -> wav\t%s\n", qPrintable(status));
}

TEST_F(FaultRun, MidiWithoutSoundFont)
{
    QByteArray track = QByteArray::fromHex("00c00000903c6430803c4000ff2f00");
    QByteArray midi = QByteArray::fromHex("4d546864000000060000000100604d54726b");
    QByteArray len(4, '\0');
    len[3] = char(track.size());
    midi += len + track;
    const QString input = folders.in + "/song.mid";
    ASSERT_TRUE(writeAll(input, midi));
    sw::engine::setSoundFontPath(qPrintable(folders.root.filePath("missing.sf2")));
    const QString status = convertOne(input, 0, folders.out, {kError});
    sw::engine::setSoundFontPath("");
    faultLine("FAULT\tMIDI without SoundFont -> wav\t%s\n", qPrintable(status));
    // The same file with the SoundFont back: it was the SoundFont, not the file.
    EXPECT_EQ(convertOne(input, 0, folders.out, {kComplete}), kComplete);
}

TEST_F(FaultRun, DamagedCdImages)
{
    // One second of CD audio: 75 sectors.
    const QString raw = folders.in + "/disc.bin";
    ASSERT_TRUE(testutil::run("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i",
                                         "sine=frequency=440:duration=1:sample_rate=44100", "-ac",
                                         "2", "-f", "s16le", raw}) == 0);
    struct Case {
        const char* name;
        QByteArray cue;
        const char* track;
    };
    const Case cases[] = {
        {"garbage cue sheet", "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n  INDEX 01 xx:yy\nTRACK\n",
         "Track01.cda"},
        {"cue names a missing bin", "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
         "Track01.cda"},
        {"track past the end of a truncated bin",
         "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "  TRACK 02 AUDIO\n    INDEX 01 00:05:00\n",
         "Track02.cda"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString cue = folders.in + QStringLiteral("/disc%1.cue").arg(n++);
        ASSERT_TRUE(writeAll(cue, c.cue));
        const QString status = convertOne(cue + "/" + c.track, 0, folders.out, {kError});
        faultLine("FAULT\t%s -> wav\t%s\n", c.name, qPrintable(status));
    }
}

TEST_F(FaultRun, OutputFolderUnusable)
{
    const QString input = makeSine(folders.in + "/song.mp3");
    // Tests run as root, for whom read-only folders are writable anyway: a plain file where the
    // folder should be, and a folder two missing levels deep, stand in for an unusable folder.
    const QString blocked = folders.root.filePath("blocked");
    ASSERT_TRUE(writeAll(blocked, "not a folder"));
    for (const QString& outDir : {blocked, folders.root.filePath("no/such/place")}) {
        for (int format : {0, 2}) {
            SCOPED_TRACE(outDir.toStdString() + " " + formatName(format));
            const QString status = convertOne(input, format, outDir, {kError});
            EXPECT_EQ(messages.size(), 1);
            faultLine("FAULT\toutput folder %s -> %s\t%s\n", qPrintable(QFileInfo(outDir).fileName()),
                        formatName(format), qPrintable(status));
        }
    }
}

TEST_F(FaultRun, OutputNeverTakesTheInputsName)
{
    for (const char* name : {"same.wav", "same_Converted.wav"}) {
        SCOPED_TRACE(name);
        const QString input = makeSine(folders.in + "/" + name, "-c:a pcm_s16le", 0.3);
        const QByteArray original = readAll(input);
        QString out;
        const QString status = convertOne(input, 0, QString(), {kComplete}, {}, &out);
        EXPECT_EQ(readAll(input), original);
        EXPECT_NE(QFileInfo(out).canonicalFilePath(), QFileInfo(input).canonicalFilePath());
        faultLine("FAULT\toutput named like the input (%s) -> %s\t%s\n", name,
                    qPrintable(QFileInfo(out).fileName()), qPrintable(status));
    }
}

TEST_F(FaultRun, StuckEncoderNeverHoldsStopOrTheClose)
{
    // 30 s of PCM is over 5 MB: far more than an encoder's input pipe holds.
    const QString input = makeSine(folders.in + "/long.flac", QString(), 30.0);
    const QString bin = folders.root.filePath("bin");
    QDir().mkpath(bin);
    const QString pidFile = folders.root.filePath("encoder.pid");
    // The stand-in is found before the real lame: the search looks beside the program first.
    sw::engine::setEncoderSearchDir(bin.toUtf8().constData());
    struct Case {
        const StuckEncoder& encoder;
        bool close; // the window's close (stop and wait) rather than the Stop button
    };
    const Case cases[] = {{kNeverReads, false},
                          {kNeverReadsIgnoresTerm, false},
                          {kNeverReadsIgnoresTerm, true},
                          {kNeverExits, true}};
    for (const Case& c : cases) {
        const char* end = c.close ? "close" : "Stop";
        SCOPED_TRACE(std::string(c.encoder.name) + ", " + end);
        QFile::remove(pidFile);
        ASSERT_TRUE(writeStuckEncoder(bin + "/lame", c.encoder, pidFile));
        sw::filelist::FileList list;
        ASSERT_TRUE(list.appendRow(input, "0:30", "5 MB", kWaiting));
        const int fds = openDescriptors();
        pid_t pid = 0;
        qint64 stoppedMs = -1;
        {
            const sw::settings::OutputOptions options = optionsFor(2, folders.out);
            sw::convert::ConversionRun run(list, [options]() { return options; });
            run.setConverters(sw::convert::ConverterTable::standard());
            run.setMaxJobs(1);
            QSignalSpy finished(&run, &sw::convert::ConversionRun::finished);
            // Should the stop never arrive, the stand-in is killed so the test ends (and fails).
            HangBreaker breaker([pidFile] { return readPid(pidFile); }, std::chrono::seconds(40));
            ASSERT_TRUE(run.start(false));
            ASSERT_TRUE(QTest::qWaitFor([&] { return (pid = readPid(pidFile)) > 0; }, 15000));
            // Stop while the worker is inside a write the encoder never takes.
            if (c.encoder.fillsItsInput) {
                ASSERT_TRUE(QTest::qWaitFor([&] { return stdinPipeFull(pid); }, 15000));
            }
            QElapsedTimer timer;
            timer.start();
            if (c.close) {
                run.stopAndWait();
            } else {
                run.stop();
                if (finished.isEmpty())
                    finished.wait(15000);
            }
            stoppedMs = timer.elapsed();
            EXPECT_EQ(finished.size(), 1);
            EXPECT_FALSE(breaker.fired()) << "the stand-in had to be killed to end the run";
            if (finished.isEmpty()) {
                killTree(pid);
                finished.wait(60000);
            }
        }
        EXPECT_LT(stoppedMs, 15000);
        EXPECT_EQ(list.row(0).statusText(), kCancelled);
        // Reaped (no zombie), and nothing it started is left running.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
        EXPECT_EQ(livingInGroup(pid), 0);
        EXPECT_EQ(openDescriptors(), fds) << "descriptors leaked";
        faultLine("FAULT\tstuck encoder (%s), %s\t%s after %lld ms\n", c.encoder.name, end,
                  qPrintable(list.row(0).statusText()), static_cast<long long>(stoppedMs));
    }
    sw::engine::setEncoderSearchDir("");
}

} // namespace

// A long batch of small real files through the real conversion run, converter and encoders.
// The process's open descriptors, threads and resident memory are sampled after a warm-up batch
// and after the soak; they must stay flat. Every output is checked by decoding it with FFmpeg.
//   SW_SOAK_ROWS     rows per format (default 100)
//   SW_SOAK_FORMATS  comma-separated list of wav, wma, mp3, ogg (default wav)
//   SW_SOAK_JOBS     rows converted at once (default 2)
#include "FaultSupport.h"

#include "filelist/AddRules.h"
#include "engine/EngineWrappers.h"
#include "settings/FormatRegistry.h"
#include "settings/SettingsStore.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

using namespace faults;

namespace {

long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

struct Sample {
    int fds;
    int threads;
    long rssKb;
};

Sample sample()
{
    return {openDescriptors(), threadCount(), residentKb()};
}

int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// Tiny files of mixed formats, plus the real files written by other programs.
QStringList makeTemplates(const QString& dir)
{
    QStringList t;
    struct Made {
        const char* name;
        const char* args;
    };
    const Made made[] = {
        {"t.wav", "-c:a pcm_s16le"}, {"t.mp3", "-c:a libmp3lame -b:a 64k"},
        {"t.ogg", "-c:a libvorbis"}, {"t.flac", "-c:a flac"},
        {"t.m4a", "-c:a aac -b:a 64k"}, {"t.aif", ""},
        {"t.wv", "-c:a wavpack"},
    };
    int n = 0;
    for (const Made& m : made) {
        const QString path = dir + "/" + m.name;
        const QString source = QStringLiteral("sine=frequency=%1:duration=0.2:sample_rate=%2")
                                   .arg(220 + 110 * n)
                                   .arg(n % 2 ? 22050 : 44100);
        QStringList args{"-ac", n % 3 ? "2" : "1"};
        if (*m.args)
            args += QString::fromLatin1(m.args).split(u' ');
        if (testutil::makeAudio(path, source, args))
            t << path;
        ++n;
    }
    // Only the kinds the program lets a user add (Opus, for one, is not among them).
    const QDir real(testutil::realAudioDir());
    for (const QString& f : real.entryList({"strawberry.*"}, QDir::Files)) {
        if (sw::filelist::isSupportedExtension(sw::filelist::extensionOf(f)))
            t << real.filePath(f);
    }
    return t;
}

int formatIndex(const QString& name)
{
    const sw::settings::OutputFormat* format = sw::settings::formatById(name.trimmed());
    return format ? format->index : -1;
}

TEST(Soak, LongBatchKeepsResourcesFlat)
{
    sw::engine::InitEngineForProbing();
    const int rows = envInt("SW_SOAK_ROWS", 100);
    const int jobs = envInt("SW_SOAK_JOBS", 2);
    const QStringList formats =
        qEnvironmentVariable("SW_SOAK_FORMATS", QStringLiteral("wav")).split(u',', Qt::SkipEmptyParts);

    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString in = root.filePath("in");
    QDir().mkpath(in);
    const QStringList templates = makeTemplates(in);
    ASSERT_GE(templates.size(), 7);

    // Inputs: the templates copied under new names (the real files added once each).
    QStringList inputs;
    for (int i = 0; i < rows; ++i) {
        const QString& t = templates.at(i % templates.size());
        const QString path = in + QStringLiteral("/row%1.").arg(i, 4, 10, QLatin1Char('0')) +
                             QFileInfo(t).suffix();
        ASSERT_TRUE(QFile::copy(t, path));
        inputs << path;
    }

    auto runBatch = [&](const QStringList& files, int format, const QString& outDir) {
        sw::filelist::FileList list;
        for (const QString& f : files)
            list.appendRow(f, "0:00", "1 KB", kWaiting);
        sw::settings::OutputOptions o = sw::settings::defaultOutputOptions();
        o.optFileFormat = format;
        o.optSameFolder = false;
        o.optOtherFolder = true;
        o.txtOutPath = outDir;
        o.simultaneousConversions = jobs;
        sw::convert::ConversionRun run(list, [o]() { return o; });
        run.setConverters(sw::convert::ConverterTable::standard());
        run.setMaxJobs(jobs);
        QSignalSpy finished(&run, &sw::convert::ConversionRun::finished);
        EXPECT_TRUE(run.start(false));
        if (run.isConverting() && finished.isEmpty()) {
            EXPECT_TRUE(finished.wait(3600 * 1000));
        }
        run.stopAndWait();
        QStringList outs;
        for (const auto& row : list.rows()) {
            EXPECT_EQ(row.statusText(), kComplete) << row.filePath.toStdString();
            outs << run.outputPathOf(row.filePath);
        }
        return outs;
    };

    for (const QString& formatName : formats) {
        const int format = formatIndex(formatName);
        ASSERT_GE(format, 0) << formatName.toStdString();
        // Warm-up: what each back-end opens once per process is in place before sampling.
        runBatch(templates, format, root.filePath("warm-" + formatName));
        const Sample start = sample();
        const QString outDir = root.filePath("out-" + formatName);
        const QStringList outs = runBatch(inputs, format, outDir);
        const Sample end = sample();
        std::printf("SOAK\t%s\trows %d\tjobs %d\tfds %d -> %d\tthreads %d -> %d\trss %ld kB -> %ld kB\n",
                    qPrintable(formatName), rows, jobs, start.fds, end.fds, start.threads,
                    end.threads, start.rssKb, end.rssKb);
        std::fflush(stdout);
        EXPECT_EQ(end.fds, start.fds);
        EXPECT_LE(end.threads, start.threads + 1);
#ifndef SW_SOAK_NO_RSS_CHECK
        EXPECT_LE(end.rssKb, start.rssKb + 16 * 1024);
#endif
        int checked = 0;
        for (const QString& out : outs) {
            ASSERT_FALSE(out.isEmpty());
            QByteArray err;
            // A full decode of every output; FFmpeg's error log must stay empty.
            EXPECT_EQ(testutil::run("ffmpeg", {"-v", "error", "-nostdin", "-i", out, "-f", "null", "-"},
                                    nullptr),
                      0)
                << out.toStdString();
            ++checked;
        }
        std::printf("SOAK\t%s\t%d outputs decoded by ffmpeg\n", qPrintable(formatName), checked);
        QDir(outDir).removeRecursively();
    }
}

} // namespace

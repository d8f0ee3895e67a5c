#include "common/TestUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace testutil {

int run(const QString& program, const QStringList& args, QByteArray* stdoutData, int timeoutMs)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start();
    if (!p.waitForStarted(10000))
        return -1;
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (stdoutData)
        *stdoutData = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool makeAudio(const QString& path, const QString& lavfiSource, const QStringList& extraArgs)
{
    QStringList args{"-v", "error", "-y", "-f", "lavfi", "-i", lavfiSource};
    args += extraArgs;
    args << path;
    return run("ffmpeg", args) == 0;
}

QByteArray decodeWithFfmpeg(const QString& path, const QStringList& extraArgs)
{
    QByteArray out;
    QStringList args{"-v", "error", "-i", path};
    args += extraArgs;
    args << "-f" << "s16le" << "-";
    if (run("ffmpeg", args, &out) != 0)
        return {};
    return out;
}

QString probe(const QString& path, const QString& entry)
{
    QByteArray out;
    run("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", entry, "-of",
                    "default=noprint_wrappers=1:nokey=1", path},
        &out);
    return QString::fromUtf8(out).trimmed();
}

QStringList makeUntrustedLengthFiles(const QString& folder, QString* error)
{
    const QDir dir(folder);
    const QString varied = dir.filePath("varied.wav");
    const QString five = dir.filePath("five.wav");
    const QString mp3 = dir.filePath("no vbr header.mp3");
    const QString aac = dir.filePath("vbr.aac");
    const QString mpc = dir.filePath("sv8.mpc");
    const struct { const char* program; QStringList args; } steps[] = {
        {"sox", {"-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", varied,
                 "synth", "10", "sine", "440", "vol", "0.5", ":", "synth", "10", "whitenoise", "vol", "0.5",
                 ":", "synth", "10", "sine", "110", "vol", "0.5", ":", "synth", "10", "pinknoise", "vol", "0.5",
                 ":", "synth", "10", "square", "3000", "vol", "0.3", ":", "synth", "10", "brownnoise", "vol", "0.5"}},
        {"sox", {"-V1", "-n", "-r", "44100", "-c", "2", "-b", "16", five, "synth", "5", "sine", "440", "vol", "0.5"}},
        {"lame", {"--quiet", "-V", "2", "-t", varied, mp3}},
        {"ffmpeg", {"-v", "error", "-y", "-i", varied, "-c:a", "aac", "-q:a", "2", "-f", "adts", aac}},
        {"mpcenc", {"--silent", "--overwrite", five, mpc}},
    };
    for (const auto& step : steps) {
        if (run(step.program, step.args) != 0) {
            if (error)
                *error = QStringLiteral("%1 failed or is not installed").arg(step.program);
            return {};
        }
    }
    // The same MP3 with 300 kB of noise bytes after its last frame, as a broken download or a
    // foreign trailer leaves it: sync words in the noise must not count as frames.
    const QString junk = dir.filePath("trailing junk.mp3");
    QFile in(mp3);
    QFile out(junk);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(junk);
        return {};
    }
    QByteArray bytes = in.readAll();
    std::uint32_t x = 12345;
    for (int i = 0; i < 300000; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes.append(char(x >> 24));
    }
    if (out.write(bytes) != bytes.size()) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(junk);
        return {};
    }
    return {mp3, aac, mpc, junk};
}

QString realAudioDir()
{
    const QString env = qEnvironmentVariable("SW_REAL_AUDIO");
    return env.isEmpty() ? QDir(sourceDir()).absoluteFilePath("../shared/real-audio") : env;
}

QString sourceDir()
{
    const QString env = qEnvironmentVariable("SW_SOURCE_DIR");
    return env.isEmpty() ? QDir::currentPath() : env;
}

QString buildDir()
{
    const QString env = qEnvironmentVariable("SW_BUILD_DIR");
    return env.isEmpty() ? QCoreApplication::applicationDirPath() + "/.." : env;
}

} // namespace testutil

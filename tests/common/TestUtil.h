#pragma once
// Small helpers shared by the tests: running the standard tools to make fixtures, finding files.
#include <QString>
#include <QStringList>

namespace testutil {

// Runs a program (never through a shell) and returns its exit code; -1 when it could not start.
// stdoutData receives what it printed on standard output when not null.
int run(const QString& program, const QStringList& args, QByteArray* stdoutData = nullptr,
        int timeoutMs = 120000);

// Every file below `folder` (hidden ones too), by its path below it, sorted.
QStringList filesBelow(const QString& folder);

// Makes an audio file with ffmpeg from a lavfi source description, e.g.
// makeAudio(path, "sine=frequency=440:duration=2:sample_rate=44100", {"-ac", "2"}).
// Returns true when ffmpeg succeeded.
bool makeAudio(const QString& path, const QString& lavfiSource, const QStringList& extraArgs = {});

// Decodes a file with ffmpeg to interleaved signed 16-bit little-endian PCM.
QByteArray decodeWithFfmpeg(const QString& path, const QStringList& extraArgs = {});

// ffprobe a stream field, e.g. probe(path, "stream=sample_rate") -> "44100".
QString probe(const QString& path, const QString& entry);

// Files whose container tells no exact length, made in `folder` with the real encoders:
//  - a VBR MP3 of 60 s without a VBR header (lame -V 2 -t), so its length is estimated from
//    the bit rate of its first frames;
//  - a VBR AAC of 60 s in ADTS frames, which carry no length at all;
//  - a Musepack SV8 file of 5 s, whose header length is rounded down to whole packets;
//  - the MP3 again with noise bytes after its last frame.
// The sound changes between tone and noise every 10 s so the bit rate varies strongly.
// Returns the paths in that order; empty, with `error` set, when a tool failed or is missing.
QStringList makeUntrustedLengthFiles(const QString& folder, QString* error);

// A 4-channel ProTracker module of 1.28 s: one looped square-wave sample, one pattern of 64 rows
// at speed 1 (64 ticks of 20 ms).
QByteArray makeTestModule();

// Damaged inputs made with ffmpeg in `folder`: "damaged.flac" (two minutes of a tone under pink
// noise, 100 kB of garbage in the middle, cut at 80%) and "cut.mp3" (the first 100 kB of a
// five-minute MP3). Returns the two paths; empty, with `error` set, when ffmpeg failed.
QStringList makeDamagedInputs(const QString& folder, QString* error);

// Folder of the real audio files written by other programs.
QString realAudioDir();

// The source tree's root (for fixtures).
QString sourceDir();

// The build tree's root (the program folder: Lang/, Help.html, sonwright).
QString buildDir();

} // namespace testutil

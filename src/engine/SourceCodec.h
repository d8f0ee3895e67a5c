#pragma once
// What a source file holds, without decoding it: the codec of its main audio stream.
#include <QString>

namespace sw::engine {

// FFmpeg's name of the codec of the best audio stream of `path` ("flac", "mp3", "vorbis",
// "opus", "aac", "pcm_s16le", "wmav2", ...), read from the file's headers; empty when the file
// cannot be opened, is not recognised from its contents, or has no audio stream. What FFmpeg
// says while looking is kept out of the terminal and the error log.
QString sourceAudioCodec(const QString& path);

} // namespace sw::engine

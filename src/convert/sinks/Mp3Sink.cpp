// MP3 output through lame, fed with the input mixed down to stereo (lame takes at most two
// channels).
#include "convert/ProcessSink.h"

#include <QLocale>

namespace sw::convert {

namespace {

std::unique_ptr<Sink> makeMp3Sink(const settings::OutputOptions& options)
{
    return std::make_unique<ProcessSink>(BASS_SW_DOWNMIX_STEREO, [options](const QString& outFile) {
        return mp3EncoderCommand(options, outFile, QLocale());
    });
}

// ID3v2.3 instead of ID3v2.4 when the options ask for it.
void mp3TagOverrides(const settings::OutputOptions& options, tags::CopyRequest& request)
{
    request.id3v23 = options.chkMP3Id3v23;
}

const SinkMaker kMp3{"mp3", makeMp3Sink, tags::Container::Mp3, mp3TagOverrides};
const SinkRegistration kRegistered(kMp3);

} // namespace

} // namespace sw::convert

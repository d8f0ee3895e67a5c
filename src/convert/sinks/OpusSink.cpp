// Opus output (.opus), encoded in-process from the input at its full depth.
#include "convert/LibrarySink.h"

namespace sw::convert {

namespace {

std::unique_ptr<Sink> makeOpusSink(const settings::OutputOptions& options)
{
    engine::EncoderSetup setup;
    setup.format = engine::EncodedFormat::Opus;
    setup.bitrateKbps = options.sliderOpusBitrate;
    setup.opusSpeech = options.optOpusSpeech && !options.optOpusMusic;
    return std::make_unique<LibrarySink>(LibrarySink::Shape{BASS_SW_SAMPLE_32BIT}, setup);
}

const SinkMaker kOpus{"opus", makeOpusSink, tags::Container::Opus};
const SinkRegistration kRegistered(kOpus);

} // namespace

} // namespace sw::convert

// AAC output in an .m4a file, encoded in-process from the input at its full depth.
#include "convert/LibrarySink.h"

namespace sw::convert {

namespace {

std::unique_ptr<Sink> makeAacSink(const settings::OutputOptions& options)
{
    engine::EncoderSetup setup;
    setup.format = engine::EncodedFormat::Aac;
    setup.bitrateKbps = options.sliderAACBitrate;
    return std::make_unique<LibrarySink>(LibrarySink::Shape{BASS_SW_SAMPLE_32BIT}, setup);
}

const SinkMaker kAac{"m4a", makeAacSink, tags::Container::M4a};
const SinkRegistration kRegistered(kAac);

} // namespace

} // namespace sw::convert

// AAC output in an .m4a file, encoded in-process from the input at its full depth.
#include "convert/LibrarySink.h"

namespace sw::convert {

namespace {

// A higher rate is legal AAC, but many car units and phones do not play it.
constexpr unsigned kAacMaxRate = 48000;

std::unique_ptr<Sink> makeAacSink(const settings::OutputOptions& options)
{
    engine::EncoderSetup setup;
    setup.format = engine::EncodedFormat::Aac;
    setup.bitrateKbps = options.sliderAACBitrate;
    return std::make_unique<LibrarySink>(LibrarySink::Shape{BASS_SW_SAMPLE_32BIT, 64 * 1024, 8, kAacMaxRate}, setup);
}

const SinkMaker kAac{"m4a", makeAacSink, tags::Container::M4a};
const SinkRegistration kRegistered(kAac);

} // namespace

} // namespace sw::convert

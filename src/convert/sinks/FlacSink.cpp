// FLAC output, encoded in-process: the input decoded at its full depth (32-bit samples from a
// source deeper than 16 bits), so the file stays lossless.
#include "convert/LibrarySink.h"

namespace sw::convert {

namespace {

std::unique_ptr<Sink> makeFlacSink(const settings::OutputOptions& options)
{
    engine::EncoderSetup setup;
    setup.format = engine::EncodedFormat::Flac;
    setup.flacLevel = options.sliderFLACLevel;
    return std::make_unique<LibrarySink>(LibrarySink::Shape{BASS_SW_SAMPLE_32BIT}, setup);
}

const SinkMaker kFlac{"flac", makeFlacSink, tags::Container::Flac};
const SinkRegistration kRegistered(kFlac);

} // namespace

} // namespace sw::convert

// Ogg Vorbis output through oggenc, which keeps every channel of the input.
#include "convert/ProcessSink.h"

#include <QLocale>

namespace sw::convert {

namespace {

std::unique_ptr<Sink> makeOggSink(const settings::OutputOptions& options)
{
    return std::make_unique<ProcessSink>(0, [options](const QString& outFile) {
        return oggEncoderCommand(options, outFile, QLocale());
    });
}

const SinkMaker kOgg{"ogg", makeOggSink, tags::Container::Ogg};
const SinkRegistration kRegistered(kOgg);

} // namespace

} // namespace sw::convert

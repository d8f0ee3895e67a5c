#include "convert/LibrarySink.h"

#include "convert/ConvertSteps.h"

#include <QFileInfo>

namespace sw::convert {

namespace {

// The engine's in-process encoders have no words of their own for a failure: the file could not
// be made or written (a full disk, a folder gone: the run then tells which).
QString encoderFailed()
{
    return encoderFailureReason({}, BASS_ERROR_CREATE);
}

} // namespace

LibrarySink::LibrarySink(Shape shape, engine::EncoderSetup setup, Prepare prepare)
    : shape_(shape), setup_(std::move(setup)), prepare_(std::move(prepare))
{
}

LibrarySink::~LibrarySink() = default;

DWORD LibrarySink::reopenFlags(const BASS_CHANNELINFO& info) const
{
    return info.chans > shape_.maxChannels ? BASS_SW_DOWNMIX_STEREO : 0;
}

bool LibrarySink::open(const SinkInput& input, ConversionResult& result)
{
    setup_.rate = input.info.freq;
    setup_.chans = input.info.chans;
    setup_.sampleBytes = (input.info.flags & BASS_SW_SAMPLE_32BIT) ? 4 : 2;
    if (prepare_ && !prepare_(input, setup_, result))
        return false;
    encoder_ = engine::AudioFileEncoder::open(setup_, QFileInfo(input.outFile).absoluteFilePath().toUtf8().toStdString());
    if (!encoder_) {
        result.fail(encoderFailed());
        return false;
    }
    return true;
}

bool LibrarySink::write(const void* data, DWORD bytes, ConversionResult& result)
{
    if (encoder_->write(data, bytes))
        return true;
    result.fail(encoderFailed());
    return false;
}

void LibrarySink::describe(OutputShape& shape) const
{
    if (!encoder_)
        return;
    shape.rate = encoder_->outputRate();
    shape.chans = encoder_->outputChannels();
    shape.bits = encoder_->outputBits();
}

RowOutcome LibrarySink::close(RowOutcome outcome, const PumpEnd&, ConversionResult& result)
{
    // Finished on every way out, so a stopped file is complete and playable; a file that cannot
    // be finished (a full disk) is no success.
    if (!encoder_->close() && outcome == RowOutcome::Complete) {
        result.fail(encoderFailed());
        outcome = RowOutcome::Error;
    }
    encoder_.reset();
    return outcome;
}

} // namespace sw::convert

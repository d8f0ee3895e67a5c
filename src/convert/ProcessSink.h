#pragma once
// The sink of the formats an encoder program makes (engine/ProcessEncoder): the program is
// started from an argument vector, gets a WAV header and the decoded PCM on its standard input,
// and its exit status says whether the file is good. Every failure goes into the error log with
// the encoder's last words.
#include "convert/CommandLine.h"
#include "convert/Sink.h"

#include <functional>
#include <memory>

namespace sw::engine {
class ProcessEncoder;
}

namespace sw::convert {

class ProcessSink final : public Sink {
public:
    // The command for an output file (the encoder writes it itself).
    using Command = std::function<EncoderCommand(const QString& outFile)>;

    ProcessSink(DWORD streamFlags, Command command);
    ~ProcessSink() override;

    DWORD streamFlags() const override { return streamFlags_; }
    DWORD blockBytes() const override { return 262144; }
    bool open(const SinkInput& input, ConversionResult& result) override;
    bool write(const void* data, DWORD bytes, ConversionResult& result) override;
    RowOutcome close(RowOutcome outcome, const PumpEnd& end, ConversionResult& result) override;

private:
    void failWithLog(ConversionResult& result, int code, const QString& detail, const QString& reason = {});

    DWORD streamFlags_;
    Command command_;
    QString origfile_;
    std::shared_ptr<engine::ProcessEncoder> encoder_;
};

} // namespace sw::convert

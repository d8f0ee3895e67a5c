#pragma once
// Where a conversion's decoded blocks go: one sink per output file, whatever makes it (a file
// written here, an encoder process, an encoder of the engine). The pump (convert/Pump.h) feeds
// it; each output format names the sink that makes its files (SinkMaker, registered by the
// format's own file under convert/sinks/, found through the format's registry entry).
#include "convert/Ceilings.h"
#include "convert/ConverterApi.h"
#include "engine/bass.h"
#include "settings/FormatRegistry.h"
#include "settings/OutputOptions.h"
#include "tags/CopyTags.h"

#include <QString>
#include <memory>

namespace sw::convert {

// The decoding stream a sink is fed from, open and described.
struct SinkInput {
    QString origfile;
    QString outFile;  // never empty
    HSTREAM stream = 0;
    BASS_CHANNELINFO info;
    const JobContext* ctx = nullptr;
    // `info` describes the blocks after a ceiling changed them, no longer the stream's own.
    bool reshaped = false;
};

// Why the pump stopped feeding a sink.
struct PumpEnd {
    enum class Cause {
        Ended,       // the input was read to its end
        Stopped,     // Stop was pressed
        ReadFailed,  // decoding failed (code: the engine's error)
        WriteFailed, // the sink refused a block (it said why)
        NoLength,    // the stream's length could not be read for the progress (code: the engine's error)
    };
    Cause cause = Cause::Ended;
    int code = 0;
};

class Sink {
public:
    virtual ~Sink() = default;
    // The flags the decoding stream is opened with (BASS_SW_DOWNMIX_STEREO, BASS_SW_SAMPLE_32BIT).
    virtual DWORD streamFlags() const = 0;
    // More flags to open the stream again with, when what it decodes to does not suit the
    // output (too many channels, say); 0 when it suits.
    virtual DWORD reopenFlags(const BASS_CHANNELINFO& /*info*/) const { return 0; }
    // Bytes asked of the stream per block.
    virtual DWORD blockBytes() const = 0;
    // Whether a stream whose length cannot be read fails (no progress could be shown for it).
    virtual bool needsLength() const { return true; }
    // Opens the output; false when it cannot, with the reason in `result`.
    virtual bool open(const SinkInput& input, ConversionResult& result) = 0;
    // Takes one decoded block; false when the output can take no more, with the reason in `result`.
    virtual bool write(const void* data, DWORD bytes, ConversionResult& result) = 0;
    // Finishes the output on every way out (a stopped file is complete and playable) and returns
    // the row's outcome: `outcome` as the pump saw it, or worse when the output could not be
    // finished. A reason it knows better than the pump's goes into `result`.
    virtual RowOutcome close(RowOutcome outcome, const PumpEnd& end, ConversionResult& result) = 0;
    // The highest rate the format carries (a higher input is lowered within its family first);
    // 0 when the sink takes any.
    virtual unsigned rateCeiling() const { return 0; }
    // The most bits per sample the output keeps of the integer samples it gets (lossless: a
    // bit-depth ceiling applies to it); 0 for a lossy format.
    virtual unsigned keptBits() const { return 0; }
    // After open(): what the output holds, when it differs from what it is fed (`shape` comes
    // filled with that; bits 0 for a lossy format).
    virtual void describe(OutputShape& /*shape*/) const {}
};

// An output format's sink and what its files take after they are closed.
struct SinkMaker {
    const char* formatId;  // the registry entry's id
    std::unique_ptr<Sink> (*make)(const settings::OutputOptions& options);
    tags::Container tagContainer;  // how the source's tags are written into the output
    // Changes to the copied tags the format's options ask for; may be null.
    void (*tagOverrides)(const settings::OutputOptions& options, tags::CopyRequest& request) = nullptr;
};

// A format's file declares one of these at namespace scope; the sink is then found by id.
class SinkRegistration {
public:
    explicit SinkRegistration(const SinkMaker& maker);
};

// The sink of a registry entry; null when no file registered one for its id.
const SinkMaker* sinkMakerFor(const settings::OutputFormat& format);

} // namespace sw::convert

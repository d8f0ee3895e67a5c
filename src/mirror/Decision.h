#pragma once
// What a run does with a row whose output name is taken, by the policy chosen for existing
// outputs (settings::ExistingOutputs) and, in update mode, by the output's record.
#include "mirror/OutputRecord.h"
#include "settings/OutputOptions.h"

#include <functional>
#include <optional>

namespace sw::mirror {

enum class Decision {
    Convert,        // no output there: convert under the planned name
    Rename,         // keep what is there, convert under the naming rule's next free name
    UpToDate,       // keep the output as it is; the row is up to date
    Retag,          // only the tags (or the tag options) changed: write them into the output
    ConvertInPlace, // convert again and replace the output
};

struct Verdict {
    Decision decision = Decision::Convert;
    // Up to date although the source's size or time moved (a copy, a network file system's
    // drift): the record should take the source's facts of now.
    bool refreshFacts = false;
};

// What is known of the source now. The hashes are asked for only when the record's size and
// time differ from the source's, so an unchanged library reads nothing but records and stats.
struct SourceNow {
    QString path;                // absolute
    FileFacts facts;
    QByteArray optionsHash;      // optionsHashOf(the run's options)
    QByteArray tagOptionsHash;   // tagOptionsHashOf(the run's options)
    std::function<QByteArray()> audioHash;  // audioHashOf(path)
    std::function<QByteArray()> tagsHash;   // tagsHashOf(path)
};

// rename: an existing output is never touched (Rename). skip: it is kept (UpToDate).
// overwrite: it is replaced (ConvertInPlace). update: an output without a record of this source
// is not ours to replace (Rename); one made with other options, or from other audio, is made
// again (ConvertInPlace); one whose tags alone differ is re-tagged (Retag); else UpToDate.
Verdict decide(settings::ExistingOutputs policy, bool outputExists, const std::optional<OutputRecord>& record,
               const SourceNow& source);

} // namespace sw::mirror

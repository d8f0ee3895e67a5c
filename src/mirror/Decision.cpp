/*
 * Chooses what happens to an output by a chain of checks ordered from cheap to costly, where the
 * first that applies returns and the source's content is hashed only once its size or time has
 * moved.
 */
#include "mirror/Decision.h"

namespace sw::mirror {

Verdict decide(settings::ExistingOutputs policy, bool outputExists, const std::optional<OutputRecord>& record,
               const SourceNow& source)
{
    using settings::ExistingOutputs;
    if (!outputExists)
        return {Decision::Convert};
    switch (policy) {
    case ExistingOutputs::Ask:  // answered by the window before a run; a run that meets it renames
    case ExistingOutputs::Rename: return {Decision::Rename};
    case ExistingOutputs::Skip: return {Decision::UpToDate};
    case ExistingOutputs::Overwrite: return {Decision::ConvertInPlace};
    case ExistingOutputs::Update: break;
    }
    if (!record || record->source != source.path || !source.facts.exists)
        return {Decision::Rename};
    if (record->optionsHash != source.optionsHash)
        return {Decision::ConvertInPlace};
    const bool sameFacts = record->size == source.facts.size && record->mtimeNs == source.facts.mtimeNs;
    if (!sameFacts) {
        // An empty hash means the audio could not be read or no reader was given; that counts as
        // changed, even if the record's hash is empty too.
        const QByteArray audio = source.audioHash ? source.audioHash() : QByteArray();
        if (audio.isEmpty() || audio != record->audioHash)
            return {Decision::ConvertInPlace};
    }
    if (record->tagOptionsHash != source.tagOptionsHash)
        return {Decision::Retag, !sameFacts};
    if (!sameFacts) {
        const QByteArray tags = source.tagsHash ? source.tagsHash() : QByteArray();
        if (tags != record->tagsHash)
            return {Decision::Retag, true};
    }
    // A source copied with a new time but the same content ends here with refreshFacts set; once
    // the record holds the new facts, later runs skip the hashing.
    return {Decision::UpToDate, !sameFacts};
}

} // namespace sw::mirror

#pragma once
// Where an output's record is kept: on the output itself as the extended attribute
// `user.sonwright.record`, which travels with the file when it is renamed; where the file system
// has no extended attributes (vfat, some network shares), in a hidden index file of the output's
// folder, `.sonwright-index`: a first line "sonwright-index 1", then one line per output
// "<percent-encoded file name> <output size> <record>". The index is rewritten whole through a
// temporary file and a rename, under a lock on the folder, so two runs never interleave lines.
// An index that cannot be read as such is renamed aside to `.sonwright-index.damaged` (the
// damage handler is told) and its outputs count as having no record.
// Every method may be called from any thread.
#include "mirror/OutputRecord.h"

#include <QHash>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

namespace sw::mirror {

inline constexpr const char* kRecordAttribute = "user.sonwright.record";
inline constexpr const char* kIndexFileName = ".sonwright-index";
inline constexpr const char* kDamagedIndexFileName = ".sonwright-index.damaged";

class RecordStore {
public:
    enum class Placed { OnFile, NeedsIndex, Failed };

    // Behave as on a file system without extended attributes (tests of the index).
    void setXattrsUnavailable(bool unavailable) { m_noXattrs = unavailable; }
    // Told (once per index) when a damaged index was set aside: the index and where it went.
    void setDamageHandler(std::function<void(const QString& index, const QString& setAside)> handler);

    // Puts the record on `file` (the temporary file, before it takes the output's name).
    // NeedsIndex: the file system keeps no extended attributes; call storeInIndex() with the
    // output's final name once it has it.
    Placed putOnFile(const QString& file, const OutputRecord& record);
    // The index line of `output` (which must exist: its size is kept with the line).
    bool storeInIndex(const QString& output, const OutputRecord& record);
    // Both, for a file already under its final name.
    bool store(const QString& output, const OutputRecord& record);
    // The record of `output`: its attribute, else its line in the folder's index (when the
    // output still has the size the line was written with). The index of a folder is read once
    // and kept until this store writes it again.
    std::optional<OutputRecord> read(const QString& output);
    // Removes the record of `output` from its folder's index (its attribute goes with the file).
    void forgetInIndex(const QString& output);

private:
    struct IndexEntry {
        qint64 outputSize = -1;
        OutputRecord record;
    };
    using Index = QHash<QString, IndexEntry>;  // by file name
    // The index of `folder` as on disk; a damaged one is set aside first.
    Index loadIndex(const QString& folder);
    bool writeIndex(const QString& folder, const Index& index);
    bool updateIndex(const QString& output, const std::optional<OutputRecord>& record);

    bool m_noXattrs = false;
    std::mutex m_mutex;
    QHash<QString, Index> m_indexes;  // by folder
    std::function<void(const QString&, const QString&)> m_damaged;
};

} // namespace sw::mirror

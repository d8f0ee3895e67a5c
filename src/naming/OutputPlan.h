#pragma once
// The planner: every row's output path for a run, before anything starts and without creating
// anything. The run reserves exactly the names planned here, the command line's --dry-run prints
// them and the window's preview shows them, so none of them can differ from what a run writes.
// With chkNameFromTags off the names are the source-name rule's (convert/OutputNaming's
// GetOutputPath): "<name>.<ext>", in the kept tree when asked; on, they come from
// txtNamePattern. Two rows with one name, or a name that exists, follow the naming rule:
// "_Converted", then "_Converted_0" ... "_Converted_10000".
#include "naming/NamePattern.h"
#include "settings/OutputOptions.h"
#include "tags/TagRecord.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace sw::naming {

struct PlanRow {
    QString input;      // the row's file (a cue track: "<dir>/album.cue/Track03.cda")
    QString treeRoot;   // the folder a recursive add started from, or empty
    // The row's tags when already read (the window keeps them); the planner reads them when
    // a pattern needs them and this is empty.
    std::optional<tags::TagRecord> tags;
};

struct PlannedOutput {
    QString output;       // the planned path; empty when none can be given (see folderFailed)
    QString folder;       // the output folder the relative name is below (ends with '/')
    // The path below `folder` without suffix and extension ("Artist/Album/03 - Title"); the
    // run passes it on to GetOutputPath with `candidate`.
    QString relativeName;
    int candidate = 0;    // 0: as built; 1: "_Converted"; 2 + n: "_Converted_n"
    bool conflict = false;     // another row or an existing file had the name first
    bool safeNames = false;    // safe names applied (asked for, or the file system's)
    bool folderFailed = false; // no output folder (an empty folder text)
};

// What the planner asks of the world; each may be replaced (tests, the bench).
struct PlanEnvironment {
    // The tags of a row that brings none; default sw::tags::readTags.
    std::function<tags::TagRecord(const QString& input)> readTags;
    // The file system type of a folder; default fileSystemTypeOf.
    std::function<QString(const QString& folder)> fileSystemType;
    // Whether a directory entry of this name exists; default lstat.
    std::function<bool(const QString& path)> exists;
    int maxNumber = 10000;  // last numbered candidate
};

// The values a pattern can use for one row, cleaned.
FieldValues fieldValuesOf(const QString& input, const QString& treeRoot, const tags::TagRecord& tags,
                          const QString& formatId);

// Plans the rows in order: a row's name never repeats one planned for an earlier row.
std::vector<PlannedOutput> planOutputs(const std::vector<PlanRow>& rows,
                                       const settings::OutputOptions& options,
                                       const PlanEnvironment& environment = {});

// The same, one row at a time: for a run that meets a row it did not plan (ticked later), or a
// preview that plans a few rows. Names planned so far are remembered.
class OutputPlanner {
public:
    OutputPlanner(const settings::OutputOptions& options, PlanEnvironment environment = {});
    // False (and check() tells why) when options ask for a pattern that is not valid.
    bool valid() const { return m_check.ok(); }
    const PatternCheck& check() const { return m_check; }
    PlannedOutput plan(const PlanRow& row);
    // Whether a name is already planned (as the planner compares: without case on safe names).
    bool isPlanned(const QString& output) const;

private:
    QString key(const QString& path, bool safe) const;
    bool taken(const QString& path, bool safe) const;

    settings::OutputOptions m_options;
    PlanEnvironment m_env;
    PatternCheck m_check;
    NamePattern m_pattern;
    QString m_extension;
    QString m_formatId;
    std::vector<std::pair<QString, QString>> m_safeCache;  // folder -> file system type
    struct KeySet;
    std::shared_ptr<KeySet> m_planned;
};

} // namespace sw::naming

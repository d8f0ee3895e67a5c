#pragma once
// Output naming: where a row's converted file goes and what it is called. The name is chosen
// among files that do not exist yet ("song.wav", "song_Converted.wav", "song_Converted_0.wav", ...)
// and reserved at once by creating its temporary file (".song.wav.part") empty, so two rows
// converting side by side (or another program) can never be handed the same name, and nothing
// stands under the output name itself until the output is finished.
#include "naming/SourceNames.h"

#include "settings/OutputOptions.h"

#include <QSet>
#include <QString>

#include <functional>

namespace sw::convert {

struct OutputPathResult {
    QString path;               // empty when no name could be given
    bool folderFailed = false;  // the output folder is missing and could not be created
    // The name is free but its temporary file could not be created: the system's error (EACCES
    // for a folder that may not be written, EROFS, ENOSPC, EDQUOT, ...); 0 when it was created.
    int reserveError = 0;
    bool existed = false;       // takeExisting: a file stands under `path` (kept, or replaced)
    // takeExisting: another process is writing the first candidate's temporary file right now
    // (a second host converting the same file into a shared folder). No name is given; the row
    // waits for that one to end and decides again.
    bool busy = false;
};

struct NamingRequest {
    QString filePath;           // the input
    QString extension;          // the output format's, without the dot
    bool sameFolder = false;    // optSameFolder: beside the input, else in outPath
    QString outPath;            // txtOutPath
    // A file added from the tree of folder F (treeRoot = F), with keepTree and "Other folder",
    // goes to outPath/<name of F>/<its folder below F>/, the folders created as needed.
    QString treeRoot;
    bool keepTree = false;
    bool reserve = true;        // create the chosen name's temporary file empty (exclusively)
    // Called with a free candidate just before its temporary file is created, so whoever must
    // find that file again after a crash (the list journal) has it on record first. A candidate
    // can be announced and then lost to another program; the next one is announced in turn.
    std::function<void(const QString& output)> beforeReserve;
    int maxNumber = 10000;      // last numbered candidate "_<n>"; lowered only by tests
    // A name the planner gave (naming/OutputPlan.h): the path below the output folder (or the
    // input's folder), without extension, and the candidate of the naming rule to try first.
    // Set, it replaces the kept tree and the input's name; its folders are created as needed.
    QString relativeName;
    int firstCandidate = 0;
    // The first candidate is the answer even when a file stands under it (a run that skips,
    // overwrites or updates existing outputs): `existed` then says so, and its temporary file
    // (a stopped row's leftover, say) is claimed afresh. Not when that file is the input itself,
    // a link or no plain file: the naming rule goes on as usual. A temporary file that a living
    // process holds (see releaseReservation) is no leftover: the answer is then `busy`.
    bool takeExisting = false;
};

// GetOutputPath: folder (created, last level only, when missing), then the first free candidate.
OutputPathResult GetOutputPath(const NamingRequest& request);

// The source-name parts live with the planner (naming/SourceNames.h).
using naming::folderOf;
using naming::namingInputOf;
using naming::outputBaseName;
using naming::outputPathOfPart;
using naming::partPathOf;
using naming::treeFolderOf;

// The planner's view of a name that exists on disk, under a policy for existing outputs: with
// rename every entry is taken (the naming rule numbers the output); otherwise a plain file is
// the output the run keeps, replaces or updates, so its name is planned as is (the run falls
// back to the naming rule itself where it may not touch it). Names in `free` count as free.
std::function<bool(const QString& path)> existingNameRule(settings::ExistingOutputs policy,
                                                          const QSet<QString>& free = {});

// Removes a reserved output that nothing was ever written to (still 0 bytes), so a row that
// failed before producing output leaves no empty file behind.
void releaseEmptyReservation(const QString& path);

// A temporary file this process created stays locked (flock) while its row writes it, so that
// another process, on this host or another sharing the folder, can tell a file being written
// from a leftover of a process that died (whose lock the system dropped with it). The lock of
// the output `path` is let go once its row has ended.
void releaseReservation(const QString& path);

} // namespace sw::convert

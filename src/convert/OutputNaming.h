#pragma once
// Output naming: where a row's converted file goes and what it is called. The name is chosen
// among files that do not exist yet ("song.wav", "song_Converted.wav", "song_Converted_0.wav", ...)
// and reserved at once by creating its temporary file (".song.wav.part") empty, so two rows
// converting side by side (or another program) can never be handed the same name, and nothing
// stands under the output name itself until the output is finished.
#include "naming/SourceNames.h"

#include <QString>

#include <functional>

namespace sw::convert {

struct OutputPathResult {
    QString path;               // empty when no name could be given
    bool folderFailed = false;  // the output folder is missing and could not be created
    // The name is free but its temporary file could not be created: the system's error (EACCES
    // for a folder that may not be written, EROFS, ENOSPC, EDQUOT, ...); 0 when it was created.
    int reserveError = 0;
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

// Removes a reserved output that nothing was ever written to (still 0 bytes), so a row that
// failed before producing output leaves no empty file behind.
void releaseEmptyReservation(const QString& path);

} // namespace sw::convert

#pragma once
// The parts of an output name taken from the source's path: its name, its folder, the tree a
// recursive add keeps, and the hidden temporary file an output is written into.
#include <QString>

namespace sw::naming {

// The path naming goes by: the input itself, except for a track inside a cue sheet or disc
// image file ("<dir>/album.cue/Track03.cda"), which is named as "<dir>/album - Track03.cda".
QString namingInputOf(const QString& filePath);

// The file name without folder and without the text from its last dot on.
QString outputBaseName(const QString& filePath);

// The part of the output folder that keeps the tree: "<name of treeRoot>/<folders below it>/"
// for a file inside treeRoot; empty when there is no tree to keep.
QString treeFolderOf(const QString& filePath, const QString& treeRoot);

// The hidden temporary file an output is written into until it is finished: ".<name>.part" in
// the output's own folder ("/out/song.wav" -> "/out/.song.wav.part").
QString partPathOf(const QString& outputPath);
// The reverse: the output a temporary file stands for; any other path comes back unchanged.
QString outputPathOfPart(const QString& partPath);

// The folder outputs of filePath go to, ending with "/" (same-folder mode).
QString folderOf(const QString& filePath);

} // namespace sw::naming

namespace sw::naming {

// The naming rule's candidates for `base` (a path without extension): 0 is base itself, 1 is
// base + "_Converted" (none when base already ends so: empty), 2 + n is
// base["_Converted"] + "_n". Each with ".<extension>" appended.
QString candidateName(const QString& base, const QString& extension, int index);

} // namespace sw::naming

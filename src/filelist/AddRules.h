#pragma once
// The rules every added path passes: normalisation, the supported-extension test, the CD track
// test, the open-dialog filter lists and the selection string that carries chosen files.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace sw::filelist {

// The text of a message id; lang::caption by default (tests may hand in their own).
using CaptionLookup = std::function<QString(int id)>;
CaptionLookup defaultCaptionLookup();

// Every extension an added file may have, audio and video alike. A file is accepted when "."
// plus its extension occurs anywhere in this string, letter case ignored; so "mid" passes
// through ".midi" while "mod", "mo3" and "wv" do not.
inline constexpr char kSupportedExtensions[] =
    ".cda.wav.wma.mp1.mp2.mp3.mp4.ogg.aac.alac.flac.ac3.spx.mpc.tta.ape.ofr.midi.adx.wmv.asf.avi"
    ".mpg.mp2.mpeg.mp4.mov.dat";

// Joining a root folder ("/") with "/" and a name doubles the separator; every "//" becomes "/"
// unless the path starts with "//", which is then kept as it is.
QString normalisePath(const QString& path);

// The characters after the last "." of the path's last component; empty when it has none.
QString extensionOf(const QString& path);

// Types the engine decodes that the classic list leaves out. Each is a whole extension (no
// substring rule), compared without regard to letter case.
inline constexpr const char* kLaterAudioExtensions[] = {
    "m4a", "m4b", "opus", "oga", "wv", "aif", "aiff", "aifc", "mka", "w64", "caf", "au", "amr",
    "dts", "mid", "kar", "rmi", "cue"};
inline constexpr const char* kLaterVideoExtensions[] = {
    "mkv", "webm", "flv", "3gp", "ts", "m2ts", "mts", "vob"};

// Accepted: "." plus the extension occurs in kSupportedExtensions (the classic rule), or it is
// one of the later types above, or a module type the engine's tracker library reads.
bool isSupportedExtension(const QString& extension);

// A CD track: the path's last three characters are "cda" in any letter case.
bool isCdTrackPath(const QString& path);

struct FileFilter {
    QString description;
    QString pattern;   // "*.wav;*.wma"
};
QList<FileFilter> audioFilters(const CaptionLookup& caption);
QList<FileFilter> videoFilters(const CaptionLookup& caption);
// "Description (*.wav *.wma)" for QFileDialog.
QStringList qtNameFilters(const QList<FileFilter>& filters);

// What a dialog answers when nothing was chosen.
inline constexpr char kCancelAnswer[] = "Cancel";
// The most characters of chosen names the open-file dialog hands over.
inline constexpr int kMaxSelectionChars = 5000;

// The selection string for a set of chosen files: one full path alone, or the folder followed
// by the names inside it, NUL-separated. "Cancel" when nothing was chosen or the result would
// not fit into kMaxSelectionChars characters.
QString joinSelection(const QStringList& absolutePaths);

// The paths a selection string stands for: one piece is a path; with more, the first is the
// folder and every later piece is a name inside it.
QStringList splitSelection(const QString& selection);

// Joins a folder and a name as the adding loop does: folder + "/" + name. A folder already
// ending in "/" gets no second separator.
QString joinFolderAndName(const QString& folder, const QString& name);

} // namespace sw::filelist

#pragma once
// Adding input files to the FileList: the one gate every path passes (AddFile2Grid) and the
// four ways into it (audio dialog, video dialog, a folder, files dropped on the grid).
#include "filelist/AddInterfaces.h"
#include "filelist/AddRules.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

namespace sw::filelist {

class FileList;

// Why a file was not added.
enum class RefusalReason { NotSupported, AlreadyListed, Unreadable };
struct Refusal {
    QString path;
    RefusalReason reason;
};

// Message 30001 followed by the refused files, one a line with the reason ("cover.jpg: not a
// supported type"), at most `shown` of them, then "and N more".
QString refusedFilesText(const QList<Refusal>& refused, const CaptionLookup& caption, int shown = 10);

class FileAdder {
public:
    // `dialogs` may be null where no dialog can be shown (the headless probe); the dialog ways
    // then add nothing. `captions` defaults to SetCaptionfromINI.
    FileAdder(FileList& list, MessageSink& messages, AddDialogs* dialogs = nullptr,
              CaptionLookup captions = {});

    // Normalises `path` (written back), refuses duplicates and unsupported extensions, probes
    // the file and appends its row. 1 when a row was added, 0 when refused or when adding
    // failed (then message 30002 has been shown and the list is unchanged).
    int AddFile2Grid(QString& path);

    // Adds the files of a selection string (AddRules.h); an empty selection shows the audio
    // dialog first. Refused files are reported once, by message 30001, at the end.
    void AddAudioFiles(const QString& selection = {});
    void AddVideoFiles();
    // The "Add Folder..." button: every plain file directly inside the chosen folder, in
    // natural order; with "Include subfolders" the whole tree below it (FolderListing.h).
    void AddFolder();
    // Files and folders named on the command line, in order: a file as the dialogs add it, a
    // folder as Add Folder does (an empty one reported by message 30003). Refused files are
    // reported once, by message 30001, at the end.
    void AddPaths(const QStringList& paths);
    // Files dropped on the grid, in order; refused ones are not reported. A dropped folder is
    // refused like any file without a supported extension, unless "Include subfolders" is
    // ticked: then its tree is added as Add Folder would add it.
    void AddDroppedFiles(const QStringList& paths);

    // "Include subfolders": Add Folder, dropped and named folders take the whole tree.
    void setIncludeSubfolders(bool on) { m_includeSubfolders = on; }
    bool includeSubfolders() const { return m_includeSubfolders; }

    // Called after every added row (the window clears "Select/Unselect All").
    void setRowAddedHook(std::function<void()> hook) { m_rowAdded = std::move(hook); }
    // The locale whose decimal separator size texts use (the user's by default).
    void setLocale(const QLocale& locale) { m_locale = locale; }

private:
    struct Failure {
        int number;
        QString description;
    };
    struct FolderResult {
        bool empty = false;       // nothing to add (or the folder could not be listed)
        bool anyRefused = false;
        int unreadable = 0;       // folders of the tree that could not be listed
    };
    // The files of a folder, or of its tree with "Include subfolders".
    FolderResult addFolderFiles(const QString& folder);
    // Adds the paths in order; a tree root is recorded on each added row. True when one was
    // refused.
    bool addFiles(const QStringList& paths, const QString& treeRoot = {});
    // A cue sheet's audio tracks, one row "<cue>/TrackNN.cda" each.
    int addCueSheet(const QString& path);
    void reportEmptyFolder();
    void reportUnreadable(int folders);
    void addSelection(const QString& selection);
    // Adds every file of a selection string; true when one was refused.
    bool addPieces(const QString& selection);
    void reportRefused();
    void reportFailure(const Failure& failure);
    void refuse(const QString& path, RefusalReason reason) { m_refused.append({path, reason}); }

    FileList& m_list;
    MessageSink& m_messages;
    AddDialogs* m_dialogs;
    CaptionLookup m_caption;
    QLocale m_locale;
    std::function<void()> m_rowAdded;
    bool m_includeSubfolders = false;
    QList<Refusal> m_refused;  // since the current way of adding began
};

} // namespace sw::filelist

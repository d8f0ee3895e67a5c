#pragma once
// Adding input files to the FileList: the one gate every path passes (AddFile2Grid) and the
// four ways into it (audio dialog, video dialog, a folder, files dropped on the grid).
#include "filelist/AddInterfaces.h"
#include "filelist/AddJob.h"
#include "filelist/AddRules.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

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
    // then add nothing. `captions` defaults to lang::caption.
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
    // added as Add Folder adds it: its own files, or its tree with "Include subfolders"; an empty
    // one is reported as Add Folder reports it.
    void AddDroppedFiles(const QStringList& paths);

    // Every audio track of a CD, as "<drive or image>/TrackNN.cda" paths (CdTracks.h); tracks
    // already listed are reported once, by message 30001, at the end.
    void AddCdTracks(const QStringList& trackPaths);

    // Background adding (the window): from now on a batch (chosen, dropped or named files, a
    // folder, a CD) is gathered and probed on worker threads and listed in order from the event
    // loop (AddJob.h); `started` is handed each job first, to show its progress. A batch asked
    // for while one is being added follows it. Without this every batch is added before the
    // call returns.
    void setBackgroundAdding(std::function<void(AddJob&)> started);
    // A background batch is being added or waits its turn.
    bool isAdding() const { return m_job != nullptr || !m_queue.empty(); }
    // The background batch being added now; null when none.
    AddJob* currentJob() const { return m_job.get(); }
    // Cancels the batch being added and every one waiting; rows already listed stay.
    void cancelAdding();
    // The same, returning once no probe runs any more: before the engine shuts down.
    void stopAdding();

    ~FileAdder();

    // "Include subfolders": Add Folder, dropped and named folders take the whole tree.
    void setIncludeSubfolders(bool on) { m_includeSubfolders = on; }
    // How a folder whose audio files are all in sub-folders is told to take them: the window's
    // "Include subfolders" box, or the command line's -r.
    enum class SubfolderHint { Window, CommandLine };
    void setSubfolderHint(SubfolderHint hint) { m_subfolderHint = hint; }
    bool includeSubfolders() const { return m_includeSubfolders; }

    // Rows are listed without their playing time, which the run measures when it converts one
    // (a mirror run, whose sources mostly stay unopened). Off by default.
    void setLengthsLater(bool on) { m_lengthsLater = on; }

    // Called after every added row (the window clears "Select/Unselect All").
    void setRowAddedHook(std::function<void()> hook) { m_rowAdded = std::move(hook); }
    // The locale whose decimal separator size texts use (the user's by default).
    void setLocale(const QLocale& locale);

private:
    struct Failure {
        int number;
        QString description;
    };
    // The ways into the list differ only in what they gather and what they say at the end.
    enum class Way { Selection, Folder, Dropped, Paths, CdTracks };
    struct Batch {
        Way way;
        QStringList inputs;
        bool includeSubfolders;
    };
    // Runs on a worker thread for a background batch: touches nothing of the adder.
    static AddPlan gather(const Batch& batch, const std::atomic<bool>& cancel);
    void runBatch(Way way, const QStringList& inputs);
    void startNextJob();
    // Lists one probed file: the list is looked at again, messages are shown. 1 when a row was
    // added; the rows it added take the item's tree root.
    int commit(const AddItem& item, const ProbedFile& probed);
    int commitProbed(const ProbedFile& probed);
    // The messages a batch ends with, by its way.
    void finishBatch(Way way, const AddPlan& plan, bool anyRefused);
    // A cue sheet's audio tracks, one row "<cue>/TrackNN.cda" each.
    int addCueSheet(const QString& path);
    void reportEmptyFolder(bool audioOnlyBelow = false);
    void reportEmptyFolders(const AddPlan& plan);
    void reportUnreadable(int folders);
    void reportRefused();
    void refuse(const QString& path, RefusalReason reason) { m_refused.append({path, reason}); }
    void reportFailure(const Failure& failure);

    FileList& m_list;
    MessageSink& m_messages;
    AddDialogs* m_dialogs;
    CaptionLookup m_caption;
    std::function<void()> m_rowAdded;
    bool m_includeSubfolders = false;
    bool m_lengthsLater = false;
    SubfolderHint m_subfolderHint = SubfolderHint::Window;

    QList<Refusal> m_refused;  // since the current batch began
    std::function<void(AddJob&)> m_jobStarted;
    bool m_background = false;
    std::deque<Batch> m_queue;
    std::unique_ptr<AddJob> m_job;
};

} // namespace sw::filelist

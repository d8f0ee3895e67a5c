#pragma once
// The conversion run behind "Convert All" / "Convert Selected": picks the rows still to convert
// (by state: waiting or cancelled, in whatever language their text was written), names each output, hands each row to the conversion of the chosen format on a worker thread
// (JobRunner), writes the statuses back into the FileList, and tells the window which controls
// and button captions to show. It lives on the user-interface thread and never blocks it;
// the window (or the command line) only wires hooks and signals.
#include "convert/AlbumBook.h"
#include "convert/ConverterApi.h"
#include "convert/InputDamage.h"
#include "convert/JobRunner.h"
#include "convert/MirrorExtras.h"
#include "convert/PowerOff.h"
#include "convert/SleepInhibitor.h"
#include "convert/SourceDisposal.h"
#include "mirror/Prune.h"
#include "mirror/RecordStore.h"
#include "naming/OutputPlan.h"
#include "settings/FormatRegistry.h"
#include "settings/OutputOptions.h"
#include "tags/LoudnessTags.h"
#include "tags/TagNotes.h"

#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace sw::filelist {
class FileList;
}

namespace sw::convert {

// What the run calls on a worker thread for each row. The format is options.optFileFormat; its
// registry entry finds the sink that makes its files.
struct ConverterTable {
    using Fn = std::function<ConversionResult(const QString& origfile, const QString& outFile,
                                              const settings::OutputOptions& options, JobContext& ctx)>;
    // Converts one file (convertFile); a test or a front end may wrap it.
    Fn convert;
    // Runs on the worker after a conversion returned Complete: copies the source's tags into the
    // closed output (sw::tags::copyTags when chkCopyTags is on). May be empty.
    using TagFn = std::function<tags::TagNotes(const QString& origfile, const QString& outFile,
                                               const settings::OutputOptions& options)>;
    TagFn tags;
    // Runs on the worker after the tags: writes loudness tags into a closed output (or, for an
    // album, into a finished one); false when it could not. May be empty.
    std::function<bool(const QString& outFile, const settings::OutputOptions& options,
                       const tags::LoudnessValues& values)> loudnessTags;
    // Measures a row's loudness without converting it (measureFile), for album normalisation;
    // runs on a thread of the run's own before the album's rows start. May be empty.
    std::function<std::shared_ptr<LoudnessMeasure>(const QString& origfile, const settings::OutputOptions& options,
                                                   JobContext& ctx)> measure;
    // Converts one file into several outputs from one decode (convertFileToMany), for a row with
    // more than one format; a result per output.
    using ManyFn = std::function<std::vector<ConversionResult>(const QString& origfile,
                                                               const std::vector<FormatOutput>& outputs,
                                                               const settings::OutputOptions& options, JobContext& ctx)>;
    ManyFn convertMany;
    // convertFile and the format's tag step.
    static ConverterTable standard();
};

enum class MessageIcon { Information, Error };
// Shows a message box (the window) or prints it (the command line). Called on the run's thread.
using MessageFn = std::function<void(MessageIcon icon, const QString& text)>;

class ConversionRun : public QObject {
    Q_OBJECT
public:
    enum class Button { ConvertAll, ConvertSelected };
    struct ButtonState {
        QString caption;
        bool enabled = true;
    };

    ConversionRun(filelist::FileList& list, std::function<settings::OutputOptions()> options,
                  QObject* parent = nullptr);
    // Stops and joins a job still running, without touching the list (call stopAndWait() first
    // to have the rows' statuses written).
    ~ConversionRun() override;

    // Hooks; every one is optional.
    void setConverters(ConverterTable converters) { m_converters = std::move(converters); }
    void setPowerOff(PowerOff* powerOff) { m_powerOff = powerOff; }  // not owned; null: never
    // Held while the run converts; not owned; null: the machine may sleep as it likes.
    void setSleepInhibitor(SleepInhibitor* inhibitor) { m_inhibitor = inhibitor; }
    void setShutdownTicked(std::function<bool()> ticked) { m_shutdownTicked = std::move(ticked); }
    void setMessageHandler(MessageFn handler) { m_message = std::move(handler); }
    void setStopPreview(std::function<void()> stopPreview) { m_stopPreview = std::move(stopPreview); }
    // Rows converted at once; 0 (default) takes OutputOptions::simultaneousConversions.
    void setMaxJobs(int jobs) { m_maxJobs = jobs; }
    // Last numbered output name tried ("_<n>"); lowered only by tests.
    void setMaxOutputNumber(int n) { m_maxOutputNumber = n; }
    // Where outputs of removed sources go when a run with Update and chkPruneOutputs ends; not
    // owned; null: nothing is pruned (the command line prunes by itself).
    void setTrash(mirror::Trash* trash) { m_trash = trash; }
    // Where sources go when the options say "Move to the Trash" (sourcesToTrash) and every output
    // of theirs is complete; not owned; null: no Trash, such sources are kept with a note.
    void setSourceTrash(mirror::Trash* trash) { m_sourceTrash = trash; }
    // Where the outputs' records are kept (what each output was made from).
    mirror::RecordStore& records() { return *m_records; }

    // Click on cmdConvert / cmdConvertSelected: starts a run, or stops the one this button
    // started (its caption then reads "Stop"). Clicks while another run is in progress or
    // still stopping are ignored.
    void convertClicked(Button clicked);

    // ConvertList without the buttons' Stop logic. False when nothing started: empty list
    // (message 30005) or a run already in progress.
    bool start(bool selectedOnly);
    // A run over these rows only ("Convert again"), taken as Convert All takes rows: those
    // waiting or cancelled. False when nothing started (a run in progress, say).
    bool startRows(const QStringList& inputs);
    // Stop: the running rows end "Cancelled" after their block in progress; no row starts
    // after this. Buttons and controls come back at once.
    void stop();
    // The close path: stops, waits for every job to return and ends the run before returning,
    // so the engine can be freed right after. Never powers off. Blocks briefly.
    void stopAndWait();

    bool isConverting() const { return m_running; }       // bConverting
    bool isStopRequested() const { return m_stopAnnounced || m_runner.stopRequested(); }  // bStopRequested
    // What the button should show now (captions are looked up at call time, so a language
    // change during a run gets the new texts).
    ButtonState buttonState(Button button) const;
    // The output file chosen for an input by the latest run that took it; empty if none.
    QString outputPathOf(const QString& input) const { return m_outputs.value(input); }
    // Puts back the output a row was given in an earlier session (the list journal).
    void setOutputPath(const QString& input, const QString& output) { m_outputs.insert(input, output); }
    // How each output of a row ended, the first format's first (empty before the row ended).
    struct OutputEnd {
        QString output;
        int format = -1;  // an index of outputFormats()
        RowOutcome outcome = RowOutcome::Error;
        QString reason;   // why it ended "Error"
    };
    std::vector<OutputEnd> outputEndsOf(const QString& input) const { return m_outputEnds.value(input); }
    // Every output chosen for an input by the latest run that took it, the first format's first.
    QStringList outputPathsOf(const QString& input) const
    {
        QStringList paths;
        if (!m_outputs.value(input).isEmpty())
            paths << m_outputs.value(input);
        return paths + m_otherOutputs.value(input);
    }
    // Temporary files an earlier session left unfinished that could not be removed when this one
    // started (their folder was unreachable, say); the next run tries again before naming anything.
    void setLeftoverParts(QStringList parts) { m_leftoverParts = std::move(parts); }
    QStringList leftoverParts() const { return m_leftoverParts; }
    // True while the row of this input is being converted (from the moment its output is named).
    bool isRowActive(const QString& input) const
    {
        if (!m_reservingInput.isEmpty() && m_reservingInput == input)
            return true;
        for (const auto& [id, active] : m_active) {
            if (active.input == input)
                return true;
        }
        return false;
    }
    // sCurrentFile: the input of the row started last.
    QString currentFile() const { return m_currentFile; }
    // How the latest run's rows ended (the current run's so far).
    const RunSummary& lastSummary() const { return m_summary; }

signals:
    // EnableControls(bEnabled): the controls a run locks are the window's to name.
    void enableControls(bool enabled);
    // Re-read buttonState() of both convert buttons.
    void convertButtonsChanged();
    // A run starts; `inputs` are the rows it sets out to convert, in order (a "Convert Selected"
    // run reads each tick again when it reaches the row).
    void runStarted(const QStringList& inputs);
    void rowStarted(int row, const QString& input, const QString& output);
    // The output about to be reserved for a row, emitted before its temporary file is created
    // (outputPathOf() and isRowActive() already tell it). A handler that records it durably
    // (the list journal) lets the next start remove that file if the program dies meanwhile.
    void outputReserving(const QString& input, const QString& output);
    // A converting row's percentage, coalesced as the grid gets it.
    void rowProgress(const QString& input, float percent);
    void rowFinished(const QString& input, sw::convert::RowOutcome outcome);
    // Stop was pressed: emitted before the rows in flight are told, while isStopRequested() is
    // already true, so a handler that records it durably (the list journal) does so before any
    // stopped row's partial output can take its name.
    void stopping();
    // A row ended "Error", with the reason (the encoder's message, the system's error, the
    // engine's text, a full disk, the output folder gone, ...); emitted just before its
    // rowFinished. The reason also becomes the row's detail (its status tooltip).
    void rowFailed(const QString& input, const QString& reason);
    // A row ended "Complete" although decoding its input skipped data or came out short; `note`
    // says how (it is also the row's note). Emitted just before its rowFinished.
    void rowDamaged(const QString& input, const QString& note);
    // The run ended; anyConverted: at least one row was handed to a converter.
    void finished(bool anyConverted);
    // A row ending "Complete" whose loudness was measured (ReplayGain asked for): its integrated
    // loudness in LUFS and its peak (linear, 1.0 = full scale). Emitted before its rowFinished.
    void rowMeasured(const QString& input, double lufs, double peak);
    // A converted source is about to go to the Trash: the rows it was converted for, its files
    // (an album: its audio files and its sheet) and the outputs made from it. A handler that
    // records it durably (the list journal) lets the next start finish the move if the program
    // dies meanwhile.
    void sourceTrashing(const QStringList& rows, const QStringList& files, const QStringList& outputs);
    // The move is over: `moved` says whether the files are in the Trash now.
    void sourceTrashed(const QStringList& files, bool moved);

private:
    enum class Step { Started, Skipped, SlotsBusy, NothingLeft, Stopped, RowGone };
    struct Active {
        QString input;
        QString output;
        settings::OutputOptions options;  // the row's snapshot
        bool disposal = false;            // a task of its source's move to the Trash
        // The row's other outputs (one per format of options.alsoFormats given a name).
        QList<int> otherFormats;
        QStringList others;
    };
    // A finished output of an album (the rows of a run sharing an output folder) with its measure.
    struct AlbumTrack {
        QString input;
        QString output;
        settings::OutputOptions options;
        std::shared_ptr<LoudnessMeasure> loudness;
    };

    Step step();
    void schedule();
    void startRow(int index);
    void onProgress(int jobId, float percent);
    void onJobFinished(int jobId, const JobResult& raw);
    // How every output of a finished row ended (kept for outputEndsOf), and the row's result:
    // with several outputs "Complete" only when every one is, else the first failure's reason,
    // naming its format.
    JobResult combineOutputs(const Active& done, const JobResult& raw);
    QString reasonOf(const JobResult& result, const QString& output) const;
    void endRun();
    void restoreIdle();
    void removeLeftoverParts();
    void removeCancelledOutput(const QString& input, const QString& output);
    // Names from tags: makes the run's planner, and starts reading the tags of these rows on a
    // thread of its own (a long list must not hold the window); no row starts before they are
    // read and every row of the list is planned (onTagsRead).
    struct TagReading;
    void startNaming(const settings::OutputOptions& options, const QStringList& inputs);
    void onTagsRead(const std::shared_ptr<TagReading>& reading);
    // Stops the tag reading and waits for its thread.
    void cancelTagReading();
    void showMessage(MessageIcon icon, int id);
    void failRow(const QString& input, const QString& reason, const QString& logPath = {});
    // The disk (or the quota) under `output`'s folder has no room left: stops the run with one
    // message naming the folder.
    void stopForNoRoom(OutputFailure failure, const QString& output);
    void releaseInhibitor();
    int maxJobs() const;
    // After a finished run with Update and chkPruneOutputs: the outputs (with our record) whose
    // source below the list's folders is gone go to the Trash.
    void pruneOutputs();
    mirror::Trash* m_trash = nullptr;
    // The album values of every album this run finished and has not tagged yet, into each of
    // its outputs; writeAlbum for one album.
    void writeAlbumGains();
    void writeAlbum(const std::vector<AlbumTrack>& tracks);
    // A row ended: when it was its album's last, the album's values go in now.
    void albumRowEnded(const QString& input, RowOutcome outcome);

    filelist::FileList& m_list;
    std::function<settings::OutputOptions()> m_options;
    ConverterTable m_converters;
    PowerOff* m_powerOff = nullptr;
    SleepInhibitor* m_inhibitor = nullptr;
    bool m_inhibiting = false;
    std::function<bool()> m_shutdownTicked;
    MessageFn m_message;
    std::function<void()> m_stopPreview;
    int m_maxJobs = 0;
    int m_maxOutputNumber = 10000;

    JobRunner m_runner;
    bool m_running = false;
    bool m_stopAnnounced = false;  // stop() has begun (see stopping())
    bool m_selectedOnly = false;
    QSet<QString> m_only;        // a run of chosen rows (startRows); empty: every row may be taken
    int m_planned = 0;           // rows the latest run set out to convert
    bool m_idleShown = true;     // buttons/controls already back to idle (Stop pressed)
    bool m_any = false;
    RunSummary m_summary;  // outcomes of the rows this run took, for the power-off box
    bool m_closing = false;
    bool m_rowGone = false;
    bool m_folderUsed = false;   // a row of this run was named in the chosen output folder
    OutputFailure m_noRoom = OutputFailure::None;  // this run stopped for a full disk or quota
    QString m_noRoomFolder;                        // under this folder
    bool m_scheduling = false;
    bool m_scheduleAgain = false;
    int m_jobsForRun = 1;
    int m_cursor = 0;
    int m_rowLimit = 0;
    QString m_currentFile;
    QString m_reservingInput;
    QStringList m_leftoverParts;
    std::map<int, Active> m_active;
    QHash<QString, QString> m_outputs;
    // Names from tags: every row the run sets out to convert is named when it starts, so two
    // rows never meet on one name; a row ticked later is named when it is reached.
    std::unique_ptr<naming::OutputPlanner> m_planner;
    QHash<QString, naming::PlannedOutput> m_plans;
    std::shared_ptr<TagReading> m_tagReading;  // the reading in progress, if any
    AlbumBook m_albumBook;  // the albums of the run's rows, when album values or levels are asked for
    std::thread m_tagThread;
    // Cover files and playlists of this run's output folders.
    MirrorExtras m_mirror;
    // Outputs of this run waiting for their album's values, by album (albumKeyOf).
    std::map<QString, std::vector<AlbumTrack>> m_albums;
    // The outputs' records; shared with the jobs, which write them.
    std::shared_ptr<mirror::RecordStore> m_records = std::make_shared<mirror::RecordStore>();
    // A row whose output exists and is kept as it was: ends "Up to date" without a job.
    void keepUpToDate(int index, const QString& input, const QString& output);
    // Measures the playing time of a row listed without one; false (the row then reads "Codec
    // Not Supported") when it does not decode.
    bool measureLengthNow(int index);
    // Rows whose output another process is writing right now: each holds a slot and is started
    // again once a short wait is over (by then the other output is finished, or still busy).
    QSet<QString> m_waitingRows;
    void waitForOtherWriter(const QString& input);
    // Sources after conversion: a row's task ended; its source goes to the Trash when it was the
    // last of the source's tasks and all ended clean.
    void disposeSource(const Active& done, const JobResult& result, const JobResult& raw);
    // The run ended: sources still waiting for tasks (an album's other tracks) are kept.
    void keepWaitingSources();
    void noteSourceRows(const SourceUnit& unit, int messageId);
    SourceDisposal m_disposal;
    mirror::Trash* m_sourceTrash = nullptr;
    // Rows with several formats: the outputs besides the first format's, by input, and how every
    // output of a row ended.
    QHash<QString, QStringList> m_otherOutputs;
    QHash<QString, std::vector<OutputEnd>> m_outputEnds;
    // Other outputs of a row that could not be named (ended before its job started).
    QHash<QString, std::vector<OutputEnd>> m_refusedOutputs;
    // Names from tags for the other formats: a planner and the planned names per format.
    naming::PlanEnvironment m_planEnvironment;
    std::map<int, std::unique_ptr<naming::OutputPlanner>> m_otherPlanners;
    std::map<int, QHash<QString, naming::PlannedOutput>> m_otherPlans;
};

} // namespace sw::convert

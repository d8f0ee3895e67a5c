#include "convert/ConversionRun.h"

#include "convert/ConvertSteps.h"
#include "convert/EarlyWriteback.h"
#include "convert/Loudness.h"
#include "convert/OutputNaming.h"
#include "convert/PowerOff.h"
#include "convert/Sink.h"
#include "filelist/FileList.h"
#include "filelist/MediaProbe.h"
#include "lang/MessageTable.h"
#include "mirror/Decision.h"
#include "mirror/OutputRecord.h"
#include "tags/CopyTags.h"
#include "tags/TagReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace sw::convert {

namespace {


QString failureText(OutputFailure failure)
{
    switch (failure) {
    case OutputFailure::DiskFull:
        return lang::caption(40160);
    case OutputFailure::FolderGone:
        return lang::caption(40161);
    case OutputFailure::QuotaExceeded:
        return lang::caption(40300);
    case OutputFailure::None:
        break;
    }
    return {};
}

// What the system's error says about the room left, if anything.
OutputFailure failureOfErrno(int error)
{
    switch (error) {
    case ENOSPC:
    case EFBIG: return OutputFailure::DiskFull;
    case EDQUOT: return OutputFailure::QuotaExceeded;
    default: return OutputFailure::None;
    }
}

// Only the source's tags changed: the output's audio (without its tags) is copied into its
// temporary file as it is, the tags are written there with its record, and it takes the output's
// place in one rename. Only for MP3 outputs, whose tags sit apart from the audio at both ends.
JobResult retagOutput(const QString& input, const QString& source, const QString& output, const QString& part,
                      const settings::OutputOptions& options, const ConverterTable::TagFn& tagger,
                      mirror::RecordStore& records)
{
    const mirror::FileFacts before = mirror::factsOf(input);
    JobResult result(RowOutcome::Complete);
    result.retagged = true;
    const mirror::ByteRange audio = mirror::audioRangeOf(output);
    QFile from(output);
    QFile to(part);
    bool copied = audio.end > audio.begin && from.open(QIODevice::ReadOnly) && from.seek(audio.begin)
                  && to.open(QIODevice::WriteOnly | QIODevice::Truncate);
    for (qint64 left = audio.end - audio.begin; copied && left > 0;) {
        const QByteArray block = from.read(std::min<qint64>(left, 1 << 20));
        copied = !block.isEmpty() && to.write(block) == block.size();
        left -= block.size();
    }
    if (copied)
        copied = to.flush();
    if (!copied)
        result.systemError = to.error() != QFileDevice::NoError ? to.errorString() : from.errorString();
    to.close();
    if (!copied) {
        result.outcome = finishOutput(part, output, RowOutcome::Error, options, &result.outputFailure);
        return result;
    }
    if (tagger)
        result.tagNotes = tagger(input, part, options);
    const mirror::OutputRecord record = mirror::recordOf(source, before, options);
    const mirror::RecordStore::Placed placed = records.putOnFile(part, record);
    result.outcome = finishOutput(part, output, RowOutcome::Complete, options, &result.outputFailure,
                                  &result.systemError, true, false);
    if (result.outcome == RowOutcome::Complete && placed == mirror::RecordStore::Placed::NeedsIndex)
        records.storeInIndex(output, record);
    else if (result.outcome == RowOutcome::Complete)
        records.forgetInIndex(output);
    return result;
}

// One of a row's other formats: its output, the temporary file that becomes it, its options.
struct OtherOutput {
    int format = -1;
    QString output;
    QString part;
    settings::OutputOptions options;
    bool replace = false;  // an output that exists is made again
};

using LoudnessTagFn = std::function<bool(const QString& outFile, const settings::OutputOptions& options,
                                         const tags::LoudnessValues& values)>;

// What one output of a row needs after its converter returned: the damage check, its tags, its
// loudness tags, the source's time, its record, and the rename that makes it the output. With
// several formats every output goes through here; `damage` is the decode's (shared by them all),
// assessed by the first.
JobResult finishConverted(const ConversionResult& converted, const QString& input, const QString& source,
                          const mirror::FileFacts& before, const QString& part, const QString& output,
                          const settings::OutputOptions& options, bool copied, int copyNoteId, bool replace,
                          bool renamePolicy, const ConverterTable::TagFn& tagger, const LoudnessTagFn& loudnessTagger,
                          mirror::RecordStore& records, std::optional<InputDamage>& damage)
{
    JobResult result(converted.outcome);
    result.reason = converted.reason;
    result.logPath = converted.logPath;
    result.samplesDelivered = converted.samplesDelivered;
    result.shape = converted.shape;
    result.leveling = converted.leveling;
    // A row whose input lost audio in decoding is no silent success: it gets a note, or
    // with "damaged input is an error" it fails and its output goes.
    if (result.outcome == RowOutcome::Complete && converted.decode) {
        if (!damage) {
            damage = assessDecode(*converted.decode);
            if (damage->damaged) {
                QString logPath;
                logInputDamage(*damage, input, &logPath);
                if (options.chkDamagedInputError) {
                    damage->failsRow = true;
                    result.logPath = logPath;
                }
            }
        }
        result.damage = *damage;
        if (damage->failsRow) {
            result.outcome = RowOutcome::Error;
            if (result.logPath.isEmpty())
                result.logPath = converted.logPath;
        }
    }
    // The temporary file is closed by now; its tags go in before it takes the output's
    // name, so the row reads "Complete" only once its tags are in.
    if (result.outcome == RowOutcome::Complete && tagger && !copied)
        result.tagNotes = tagger(input, part, options);
    // The measured loudness replaces whatever loudness tags came from the source; a file
    // too quiet or too short to measure gets none.
    if (result.outcome == RowOutcome::Complete && converted.loudness) {
        result.loudness = converted.loudness;
        tags::LoudnessValues values;
        if (converted.loudness->measured()) {
            values.trackGain = converted.loudness->gain();
            values.trackPeak = converted.loudness->peak();
        }
        if (loudnessTagger)
            result.loudnessTagsFailed = !loudnessTagger(part, options, values);
    }
    // Once no more tags go in, the source's modification time.
    if (result.outcome == RowOutcome::Complete) {
        keepSourceTime(input, part, options);
        result.copyNoteId = copyNoteId;
    }
    // The record goes on the temporary file, so it takes the output's name together with
    // the audio it describes.
    std::optional<mirror::OutputRecord> record;
    mirror::RecordStore::Placed placed = mirror::RecordStore::Placed::Failed;
    if (result.outcome == RowOutcome::Complete) {
        record = mirror::recordOf(source, before, options);
        placed = records.putOnFile(part, *record);
    }
    result.outcome = finishOutput(part, output, result.outcome, options, &result.outputFailure, &result.systemError,
                                  replace, renamePolicy);
    if (result.outcome == RowOutcome::Complete && record) {
        if (placed == mirror::RecordStore::Placed::NeedsIndex)
            records.storeInIndex(output, *record);
        else if (placed == mirror::RecordStore::Placed::OnFile && replace)
            records.forgetInIndex(output);
    }
    return result;
}

// The options a row's output in `format` is made with: the row's, for that format alone.
settings::OutputOptions optionsForFormat(settings::OutputOptions options, int format)
{
    options.optFileFormat = format;
    options.alsoFormats.clear();
    return options;
}

// The album a finished track's album gain is measured with: its output folder, or with albums
// told by tags its album artist (else its artist) and album; a track without an album tag goes
// with its output folder.
QString albumKeyOf(const QString& input, const QString& output, int replayGainMode,
                   const std::optional<tags::TagRecord>& known = std::nullopt)
{
    const QString folder = QStringLiteral("folder\n") + QFileInfo(output).absolutePath();
    if (replayGainMode != 3)
        return folder;
    tags::TagNotes notes;
    const tags::TagRecord tags = known ? *known : tags::readTags(input, notes);
    const QString album = tags.value(tags::Field::Album).trimmed();
    if (album.isEmpty())
        return folder;
    QString artist = tags.value(tags::Field::AlbumArtist).trimmed();
    if (artist.isEmpty())
        artist = tags.value(tags::Field::Artist).trimmed();
    return QStringLiteral("tags\n") + artist + QLatin1Char('\n') + album;
}

} // namespace

// The tags of a run's rows, read on a thread of the run's own before any row starts.
struct ConversionRun::TagReading {
    std::vector<naming::PlanRow> rows;
    std::atomic<bool> cancel{false};
    bool names = false;   // the rows' tags for their names
    bool albums = false;  // each row's album (keys, in the order of rows)
    bool levels = false;  // each album's loudness, for album normalisation
    std::vector<QString> keys;
    std::vector<std::shared_ptr<LoudnessMeasure>> measures;
};

ConverterTable ConverterTable::standard()
{
    ConverterTable table;
    table.convert = convertFile;
    table.measure = measureFile;
    table.convertMany = convertFileToMany;
    table.tags = [](const QString& in, const QString& out, const settings::OutputOptions& o) {
        const settings::OutputFormat* format = settings::formatAt(o.optFileFormat);
        const SinkMaker* sink = format ? sinkMakerFor(*format) : nullptr;
        if (!o.chkCopyTags || !sink)
            return tags::TagNotes{};
        tags::CopyRequest request{in, out, sink->tagContainer, {}};
        if (sink->tagOverrides)
            sink->tagOverrides(o, request);
        return tags::copyTags(request);
    };
    table.loudnessTags = [](const QString& out, const settings::OutputOptions& o, const tags::LoudnessValues& values) {
        const settings::OutputFormat* format = settings::formatAt(o.optFileFormat);
        const SinkMaker* sink = format ? sinkMakerFor(*format) : nullptr;
        tags::LoudnessValues written = values;
        written.opusReplayGainToo = o.chkOpusReplayGainTags;
        return sink && tags::writeLoudnessTags(out, sink->tagContainer, written, o.chkMP3Id3v23);
    };
    return table;
}

ConversionRun::ConversionRun(filelist::FileList& list,
                             std::function<settings::OutputOptions()> options, QObject* parent)
    : QObject(parent), m_list(list), m_options(std::move(options)),
      m_converters(ConverterTable::standard())
{
    // What FFmpeg says outside any decoding stream goes to the error log, not the terminal.
    logUnownedEngineMessages();
    connect(&m_runner, &JobRunner::progress, this, &ConversionRun::onProgress);
    connect(&m_runner, &JobRunner::finished, this, &ConversionRun::onJobFinished);
    connect(this, &ConversionRun::rowFinished, this, [this](const QString&, RowOutcome outcome) {
        ++m_summary.taken;
        switch (outcome) {
        case RowOutcome::Complete: ++m_summary.complete; break;
        case RowOutcome::Cancelled: ++m_summary.cancelled; break;
        case RowOutcome::Error: ++m_summary.errors; break;
        case RowOutcome::UpToDate: ++m_summary.upToDate; break;
        }
    });
    // A damaged index of records is told once, on the run's thread (a job may have found it).
    m_records->setDamageHandler([this](const QString& index, const QString& aside) {
        QMetaObject::invokeMethod(
            this,
            [this, index, aside]() {
                const QString text = lang::caption(40703).arg(QDir::toNativeSeparators(index),
                                                             QDir::toNativeSeparators(aside));
                if (m_message)
                    m_message(MessageIcon::Information, text);
                else
                    QTextStream(stderr) << text << '\n';
            },
            Qt::QueuedConnection);
    });
}

ConversionRun::~ConversionRun()
{
    // The list may already be gone (it often belongs to a widget destroyed first), so no status
    // is written here: the runner's destructor only stops and joins whatever still runs.
    m_closing = true;
    m_runner.requestStop();
    cancelTagReading();
    releaseInhibitor();
}

ConversionRun::ButtonState ConversionRun::buttonState(Button button) const
{
    const bool isAll = button == Button::ConvertAll;
    ButtonState state;
    state.caption = isAll ? lang::caption(lang::msg::ConvertAll) : lang::caption(lang::msg::ConvertSelected);
    if (m_running && !m_idleShown) {
        const bool clicked = isAll != m_selectedOnly;
        if (clicked)
            state.caption = lang::caption(lang::msg::Stop);
        state.enabled = clicked;
    }
    return state;
}

void ConversionRun::convertClicked(Button clicked)
{
    const bool selectedOnly = clicked == Button::ConvertSelected;
    if (m_running) {
        // Only the button showing "Stop" acts; the run it started is asked to end.
        if (!m_idleShown && selectedOnly == m_selectedOnly)
            stop();
        return;
    }
    // A Convert All that found nothing to take says so, instead of flashing its button.
    if (start(selectedOnly) && !selectedOnly && m_planned == 0 && !m_running)
        showMessage(MessageIcon::Information, 40400);
}

bool ConversionRun::startRows(const QStringList& inputs)
{
    if (m_running || inputs.isEmpty())
        return false;
    m_only = QSet<QString>(inputs.begin(), inputs.end());
    const bool started = start(false);
    if (!m_running)
        m_only.clear();
    return started;
}

bool ConversionRun::start(bool selectedOnly)
{
    if (m_list.rowCount() == 0) {
        showMessage(MessageIcon::Information, lang::msg::ListEmpty);
        return false;
    }
    if (m_running)
        return false;  // one run at a time

    // A name pattern that cannot work is refused before anything starts.
    const settings::OutputOptions startOptions = m_options ? m_options() : settings::OutputOptions{};
    if (startOptions.chkNameFromTags) {
        const naming::PatternCheck check = naming::checkPattern(startOptions.txtNamePattern);
        if (!check.ok()) {
            if (m_message)
                m_message(MessageIcon::Error, check.message());
            else
                QTextStream(stderr) << check.message() << '\n';
            return false;
        }
    }

    removeLeftoverParts();
    m_runner.clearStop();
    m_stopAnnounced = false;
    m_running = true;
    m_selectedOnly = selectedOnly;
    m_idleShown = false;
    m_any = false;
    m_summary = RunSummary{};
    m_albums.clear();
    m_rowGone = false;
    m_folderUsed = false;
    m_noRoom = OutputFailure::None;
    m_noRoomFolder.clear();
    m_closing = false;
    m_mirror.begin(startOptions);
    m_cursor = 0;
    m_rowLimit = m_list.rowCount();  // rows dropped on the list during the run are not visited
    emit convertButtonsChanged();
    emit enableControls(false);

    QStringList planned;
    for (int i = 0; i < m_rowLimit; ++i) {
        const filelist::FileList::Row& row = m_list.row(i);
        using State = filelist::FileList::RowState;
        if ((row.state == State::Waiting || row.state == State::Cancelled) && (!selectedOnly || row.checkBox != 0)
            && (m_only.isEmpty() || m_only.contains(row.filePath)))
            planned << row.filePath;
    }
    m_planned = static_cast<int>(planned.size());
    startNaming(startOptions, planned);
    emit runStarted(planned);
    if (m_inhibitor && !planned.isEmpty()) {
        m_inhibitor->inhibit(lang::caption(40285).arg(planned.size()));
        m_inhibiting = true;
    }

    if (m_stopPreview)
        m_stopPreview();
    m_jobsForRun = maxJobs();
    schedule();
    return true;
}

int ConversionRun::maxJobs() const
{
    int jobs = m_maxJobs;
    if (jobs <= 0)
        jobs = m_options ? m_options().simultaneousConversions : 1;
    return jobs < 1 ? 1 : jobs;
}

void ConversionRun::stop()
{
    if (!m_running || isStopRequested())
        return;
    m_stopAnnounced = true;
    emit stopping();
    m_runner.requestStop();
    if (m_tagReading)
        m_tagReading->cancel.store(true);
    // Only the block in progress is left to finish; the machine may sleep again.
    releaseInhibitor();
    restoreIdle();
}

void ConversionRun::releaseInhibitor()
{
    if (!m_inhibiting)
        return;
    m_inhibiting = false;
    if (m_inhibitor)
        m_inhibitor->release();
}

void ConversionRun::failRow(const QString& input, const QString& reason, const QString& logPath)
{
    QString detail = reason;
    if (detail.isEmpty())
        detail = lang::caption(40298);
    if (!logPath.isEmpty())
        detail += QLatin1Char('\n')
                  + lang::caption(40291).arg(QDir::toNativeSeparators(logPath));
    m_list.setReasonByPath(input, detail);
    emit rowFailed(input, detail);
}

void ConversionRun::stopAndWait()
{
    if (!m_running)
        return;
    m_closing = true;
    m_runner.requestStop();
    cancelTagReading();
    // Delivers every outcome before returning; the last one ends the run.
    m_runner.waitAll();
    if (m_running && m_runner.runningCount() == 0)
        endRun();
}

void ConversionRun::restoreIdle()
{
    if (m_idleShown)
        return;
    m_idleShown = true;
    emit convertButtonsChanged();
    emit enableControls(true);
}

void ConversionRun::schedule()
{
    // A message box shown while naming an output may run the event loop, which can deliver a
    // finished job and ask for scheduling again; the outer loop picks that up instead.
    if (m_scheduling) {
        m_scheduleAgain = true;
        return;
    }
    m_scheduling = true;
    Step last;
    do {
        m_scheduleAgain = false;
        do {
            last = step();
        } while (last == Step::Started || last == Step::Skipped);
    } while (m_scheduleAgain && m_running);
    m_scheduling = false;

    if (m_running && last != Step::SlotsBusy && m_runner.runningCount() == 0 && m_waitingRows.isEmpty())
        endRun();
}

ConversionRun::Step ConversionRun::step()
{
    if (!m_running || m_runner.stopRequested())
        return Step::Stopped;
    if (m_rowGone)
        return Step::RowGone;
    if (m_tagReading)
        return Step::SlotsBusy;  // the names are not planned yet
    if (m_runner.runningCount() + int(m_waitingRows.size()) >= m_jobsForRun)
        return Step::SlotsBusy;
    if (m_cursor >= m_rowLimit)
        return Step::NothingLeft;
    if (m_cursor >= m_list.rowCount()) {
        m_rowGone = true;  // a row to be read no longer exists: the run ends
        return Step::RowGone;
    }

    const int index = m_cursor++;
    const filelist::FileList::Row& row = m_list.row(index);
    // Decided by the row's state, not its text, so a language switch never hides a row.
    using State = filelist::FileList::RowState;
    if (row.state != State::Waiting && row.state != State::Cancelled)
        return Step::Skipped;
    if (m_selectedOnly && row.checkBox == 0)
        return Step::Skipped;
    if (!m_only.isEmpty() && !m_only.contains(row.filePath))
        return Step::Skipped;
    startRow(index);
    return Step::Started;
}

void ConversionRun::startRow(int index)
{
    m_currentFile = m_list.row(index).filePath;
    const QString input = m_currentFile;
    m_any = true;

    const settings::OutputOptions options = m_options ? m_options() : settings::OutputOptions{};
    const settings::OutputFormat* format = settings::formatAt(options.optFileFormat);
    if (!format)
        return;  // no format selected: nothing to hand the row to
    const ConverterTable::Fn converter = m_converters.convert;

    // A row stopped earlier left its partial output under its name; converted again, it takes
    // that name back instead of leaving the partial file beside a "_Converted" twin.
    // Under the other policies a stopped row never gives its temporary file the output's name:
    // what stands there is a finished output.
    // Ask is answered by the window before a run; a run that meets it (the command line with
    // the window's stored choice) keeps the naming rule.
    const settings::ExistingOutputs policy = options.existingOutputs == settings::ExistingOutputs::Ask
                                                 ? settings::ExistingOutputs::Rename
                                                 : options.existingOutputs;
    const bool renamePolicy = policy == settings::ExistingOutputs::Rename;
    if (renamePolicy && m_list.row(index).state == filelist::FileList::RowState::Cancelled) {
        removeCancelledOutput(input, m_outputs.value(input));
        for (const QString& other : m_otherOutputs.value(input))
            removeCancelledOutput(input, other);
    }

    // A source that needs no conversion is copied, perhaps under its own format's extension.
    const CopyPlan copy = copyPlanFor(input, options);
    NamingRequest request;
    request.filePath = input;
    request.extension = copy.copy ? copy.extension : QString::fromLatin1(format->extension);
    request.sameFolder = options.optSameFolder;
    request.outPath = options.txtOutPath;
    request.treeRoot = m_list.row(index).treeRoot;
    request.keepTree = options.chkKeepFolderStructure;
    request.maxNumber = m_maxOutputNumber;
    if (m_planner) {
        auto plan = m_plans.find(input);
        if (plan == m_plans.end()) {
            const filelist::FileList::Row& row = m_list.row(index);
            plan = m_plans.insert(input, m_planner->plan({row.filePath, row.treeRoot, {}}));
        }
        request.relativeName = plan->relativeName;
        request.firstCandidate = plan->candidate;
    }
    request.beforeReserve = [this, &input](const QString& output) {
        m_reservingInput = input;
        m_outputs.insert(input, output);
        emit outputReserving(input, output);
    };
    // An output that exists is looked at before anything is created: a row kept as it is
    // reads its record and the source's size and time, and writes nothing.
    enum class Mode { Fresh, Replace, Retag };
    Mode mode = Mode::Fresh;
    const QString source = QFileInfo(input).absoluteFilePath();
    if (!renamePolicy) {
        request.takeExisting = true;
        mirror::SourceNow now;
        now.path = source;
        now.facts = mirror::factsOf(input);
        now.optionsHash = mirror::optionsHashOf(options);
        now.tagOptionsHash = mirror::tagOptionsHashOf(options);
        now.audioHash = [&input]() { return mirror::audioHashOf(input); };
        now.tagsHash = [&input]() { return mirror::tagsHashOf(input); };
        // Update goes past files it did not make ("_Converted", ...) to the one it made from
        // this source, if any; the first free name is where a new output goes.
        constexpr int kLookAhead = 100;
        for (int tries = 0;; ++tries) {
            if (tries == kLookAhead) {
                request.takeExisting = false;
                break;
            }
            NamingRequest look = request;
            look.reserve = false;
            const OutputPathResult planned = GetOutputPath(look);
            if (!planned.existed)
                break;
            std::optional<mirror::OutputRecord> record;
            if (policy == settings::ExistingOutputs::Update)
                record = m_records->read(planned.path);
            const mirror::Verdict verdict = mirror::decide(policy, true, record, now);
            if (verdict.decision == mirror::Decision::UpToDate) {
                if (verdict.refreshFacts && record) {
                    // Same audio and tags under another time (a copy, a network file system):
                    // the record takes the source's facts of now, the output stays as it is.
                    record->size = now.facts.size;
                    record->mtimeNs = now.facts.mtimeNs;
                    m_records->store(planned.path, *record);
                }
                keepUpToDate(index, input, planned.path);
                return;
            }
            if (verdict.decision == mirror::Decision::Rename) {
                request.firstCandidate = std::max(0, request.firstCandidate) + 1;
                continue;
            }
            if (verdict.decision == mirror::Decision::Retag)
                // Other containers keep their tags among the audio's own headers: made again.
                mode = format->tags == settings::TagContainer::Mp3 ? Mode::Retag : Mode::Replace;
            else if (verdict.decision == mirror::Decision::ConvertInPlace)
                mode = Mode::Replace;
            break;
        }
    }
    // A row listed without its playing time is measured now that it is converted; one that does
    // not decode ends as it would have when it was added.
    if (m_list.row(index).lengthLater && !measureLengthNow(index))
        return;
    const OutputPathResult named = GetOutputPath(request);
    // Another process (another host converting into a shared folder) is writing this output,
    // or finished it since it was looked at: the row decides again once that one is done.
    if (named.busy || (!renamePolicy && mode == Mode::Fresh && named.existed)) {
        m_reservingInput.clear();
        if (!named.busy) {
            ::unlink(QFile::encodeName(partPathOf(named.path)).constData());
            releaseReservation(named.path);
        }
        waitForOtherWriter(input);
        return;
    }
    if (mode != Mode::Fresh && !named.existed)
        mode = Mode::Fresh;  // gone meanwhile: made as a new output
    m_reservingInput.clear();
    // The one output folder of every row vanished during this run and cannot be made again:
    // every row left would fail the same way, so the run ends here with one message.
    const bool folderLost = named.folderFailed && !options.optSameFolder && m_folderUsed;
    if (folderLost)
        showMessage(MessageIcon::Error, 40162);
    else if (named.folderFailed)
        showMessage(MessageIcon::Error, lang::msg::OutputFolderNotCreated);
    if (!m_running)
        return;  // the close path ran while the message was up
    if (!named.path.isEmpty() && !options.optSameFolder)
        m_folderUsed = true;

    m_outputs.insert(input, named.path);
    const int currentRow = m_list.findRow(input);  // FindCurrentRow
    m_list.clearOutcomeByPath(input);

    if (!named.path.isEmpty() && named.reserveError != 0) {
        // The output cannot even be created (a folder that may not be written, a full disk):
        // every converter would fail on it in its own words, so the row ends here with the
        // system's.
        emit rowStarted(currentRow, input, named.path);
        m_list.setStateByPath(input, filelist::FileList::RowState::Error);
        const OutputFailure noRoom = failureOfErrno(named.reserveError);
        failRow(input, noRoom != OutputFailure::None
                           ? failureText(noRoom)
                           : outputFailureReason(QString::fromLocal8Bit(std::strerror(named.reserveError))));
        emit rowFinished(input, RowOutcome::Error);
        albumRowEnded(input, RowOutcome::Error);
        if (noRoom != OutputFailure::None)
            stopForNoRoom(noRoom, named.path);
        return;
    }
    if (named.path.isEmpty() || !converter) {
        emit rowStarted(currentRow, input, named.path);
        // No name could be given: the converter would only fail on it, so the row ends the way
        // the converter would end it, without starting an encoder on an empty path.
        if (!named.path.isEmpty())
            ::unlink(QFile::encodeName(partPathOf(named.path)).constData());
        m_list.setStateByPath(input, filelist::FileList::RowState::Error);
        if (folderLost) {
            failRow(input, failureText(OutputFailure::FolderGone));
            m_runner.requestStop();
            releaseInhibitor();
            restoreIdle();
        } else if (named.folderFailed) {
            const QString folder = options.optSameFolder ? QFileInfo(input).absolutePath() : options.txtOutPath;
            failRow(input, lang::caption(40292).arg(QDir::toNativeSeparators(folder)));
        } else if (named.path.isEmpty()) {
            failRow(input, lang::caption(40293));
        } else {
            failRow(input, {});
        }
        emit rowFinished(input, RowOutcome::Error);
        albumRowEnded(input, RowOutcome::Error);
        return;
    }

    // The row's other formats: each output named and reserved as the first one was (beside it,
    // under its own extension, or in its own tree with the pattern's {format}).
    std::vector<OtherOutput> others;
    QList<int> otherFormats;
    QStringList otherPaths;
    std::vector<OutputEnd> refused;  // other outputs that could not even be named
    m_otherOutputs.remove(input);
    m_outputEnds.remove(input);
    for (const int other : options.alsoFormats) {
        const settings::OutputFormat* otherFormat = settings::formatAt(other);
        if (!otherFormat || other == options.optFileFormat || otherFormats.contains(other))
            continue;
        otherFormats << other;
        const settings::OutputOptions own = optionsForFormat(options, other);
        NamingRequest look = request;
        look.extension = QString::fromLatin1(otherFormat->extension);
        look.takeExisting = !renamePolicy;
        look.firstCandidate = 0;
        look.relativeName.clear();
        look.beforeReserve = [this, &input](const QString& path) {
            m_reservingInput = input;
            m_otherOutputs[input] << path;
            emit outputReserving(input, path);
        };
        if (m_planner) {
            auto planner = m_otherPlanners.find(other);
            if (planner == m_otherPlanners.end())
                planner = m_otherPlanners.emplace(other, std::make_unique<naming::OutputPlanner>(own, m_planEnvironment)).first;
            QHash<QString, naming::PlannedOutput>& plans = m_otherPlans[other];
            auto plan = plans.find(input);
            if (plan == plans.end()) {
                const filelist::FileList::Row& row = m_list.row(index);
                plan = plans.insert(input, planner->second->plan({row.filePath, row.treeRoot, {}}));
            }
            look.relativeName = plan->relativeName;
            look.firstCandidate = plan->candidate;
        }
        const OutputPathResult otherNamed = GetOutputPath(look);
        m_reservingInput.clear();
        // Under skip an output that exists stays as it is; under overwrite and update it is made
        // again. One another process is writing is left to it.
        if (otherNamed.busy || (otherNamed.existed && policy == settings::ExistingOutputs::Skip)) {
            if (!otherNamed.busy) {
                ::unlink(QFile::encodeName(partPathOf(otherNamed.path)).constData());
                releaseReservation(otherNamed.path);
            }
            refused.push_back({otherNamed.path, other, RowOutcome::UpToDate, {}});
            continue;
        }
        if (otherNamed.path.isEmpty() || otherNamed.reserveError != 0) {
            QString why = lang::caption(40293);
            if (otherNamed.reserveError != 0) {
                const OutputFailure noRoom = failureOfErrno(otherNamed.reserveError);
                why = noRoom != OutputFailure::None ? failureText(noRoom)
                                                    : outputFailureReason(QString::fromLocal8Bit(std::strerror(otherNamed.reserveError)));
            }
            refused.push_back({otherNamed.path, other, RowOutcome::Error, why});
            continue;
        }
        otherPaths << otherNamed.path;
        others.push_back({other, otherNamed.path, partPathOf(otherNamed.path), own, otherNamed.existed});
    }
    if (!refused.empty())
        m_refusedOutputs.insert(input, refused);
    else
        m_refusedOutputs.remove(input);
    if (!others.empty() && mode == Mode::Retag)
        mode = Mode::Replace;  // the other formats are made again anyway

    // The converter writes the hidden temporary file; finishOutput gives it the output's name
    // (or removes it) on the worker thread, so a crash at any moment leaves only temporary files
    // incomplete.
    const QString output = named.path;
    const QString part = partPathOf(output);
    m_list.setNoteByPath(input, QString());
    const auto tagger = m_converters.tags;
    const auto loudnessTagger = m_converters.loudnessTags;
    const std::shared_ptr<mirror::RecordStore> records = m_records;
    const std::optional<double> levelFrom = m_albumBook.levelOf(input);
    // Registered before the job can end, so a source never goes before all of its tasks did:
    // one task for each output of the row.
    const bool disposal = options.sourcesToTrash && mode != Mode::Retag;
    if (disposal) {
        m_disposal.taskStarting(input, QString());
        for (const int format : otherFormats)
            m_disposal.taskStarting(input, QString::number(format));
    }
    const ConverterTable::ManyFn convertMany = m_converters.convertMany;
    const int jobId = m_runner.start([converter, convertMany, tagger, loudnessTagger, input, source, output, part,
                                      options, mode, renamePolicy, records, copy, others, levelFrom](JobContext& ctx) {
        if (mode == Mode::Retag)
            return retagOutput(input, source, output, part, options, tagger, *records);
        ConversionResult converted;
        std::vector<ConversionResult> othersConverted(others.size());
        mirror::FileFacts before;
        if (copy.copy) {
            // Byte for byte, tags as they are; nothing is decoded, so there is no damage to check.
            before = mirror::factsOf(input);
            const QString failure = copySource(input, part);
            converted.outcome = failure.isEmpty() ? RowOutcome::Complete : RowOutcome::Error;
            converted.fail(failure);
            if (ctx.progress && others.empty())
                ctx.progress(100.0f);
        }
        // The other formats of the row are made from the same decode as the first (or, when the
        // first is a copy, from one decode of their own).
        std::vector<FormatOutput> many;
        if (!others.empty()) {
            if (!copy.copy)
                many.push_back({options.optFileFormat, part});
            for (const OtherOutput& other : others)
                many.push_back({other.format, other.part});
        }
        // A source that changes while it converts (still being copied or tagged) is converted
        // once more; if it changes again the row fails, so no output claims a source it was not
        // made from.
        for (int attempt = 0; attempt < 2 && (!copy.copy || !many.empty()); ++attempt) {
            if (!copy.copy)
                before = mirror::factsOf(input);
            bool changed = false;
            if (many.empty()) {
                {
                    EarlyWriteback writeback(part);
                    JobContext job = ctx;
                    job.levelFrom = levelFrom;
                    job.progress = [report = ctx.progress, &writeback](float percent) {
                        writeback.poke();
                        if (report)
                            report(percent);
                    };
                    converted = converter(input, part, options, job);
                }
                if (converted.outcome != RowOutcome::Complete || !before.exists || mirror::factsOf(input) == before)
                    break;
                changed = true;
            } else {
                std::vector<ConversionResult> made;
                {
                    std::vector<std::unique_ptr<EarlyWriteback>> writebacks;
                    for (const FormatOutput& one : many)
                        writebacks.push_back(std::make_unique<EarlyWriteback>(one.outFile));
                    JobContext job = ctx;
                    job.levelFrom = levelFrom;
                    job.progress = [report = ctx.progress, &writebacks](float percent) {
                        for (const auto& writeback : writebacks)
                            writeback->poke();
                        if (report)
                            report(percent);
                    };
                    made = convertMany ? convertMany(input, many, options, job) : std::vector<ConversionResult>{};
                }
                made.resize(many.size());
                size_t at = 0;
                if (!copy.copy)
                    converted = std::move(made[at++]);
                for (ConversionResult& other : othersConverted)
                    other = std::move(made[at++]);
                const bool anyComplete = std::any_of(othersConverted.begin(), othersConverted.end(),
                                                     [](const ConversionResult& r) { return r.outcome == RowOutcome::Complete; })
                                         || (!copy.copy && converted.outcome == RowOutcome::Complete);
                if (!anyComplete || !before.exists || mirror::factsOf(input) == before)
                    break;
                changed = true;
            }
            if (!changed)
                break;
            if (attempt == 0) {
                for (const FormatOutput& one : many)
                    ::truncate(QFile::encodeName(one.outFile).constData(), 0);
                if (many.empty())
                    ::truncate(QFile::encodeName(part).constData(), 0);
                continue;
            }
            for (ConversionResult* r : [&]() {
                     std::vector<ConversionResult*> all;
                     if (!copy.copy)
                         all.push_back(&converted);
                     for (ConversionResult& other : othersConverted)
                         all.push_back(&other);
                     return all;
                 }()) {
                if (r->outcome == RowOutcome::Complete) {
                    r->outcome = RowOutcome::Error;
                    r->reason = lang::caption(40702);
                }
            }
        }
        std::optional<InputDamage> damage;
        JobResult result = finishConverted(converted, input, source, before, part, output, options, copy.copy,
                                           copy.noteId, mode == Mode::Replace, renamePolicy, tagger, loudnessTagger,
                                           *records, damage);
        for (size_t i = 0; i < others.size(); ++i) {
            const OtherOutput& other = others[i];
            result.others.push_back(finishConverted(othersConverted[i], input, source, before, other.part, other.output,
                                                    other.options, false, 0, other.replace, renamePolicy, tagger,
                                                    loudnessTagger, *records, damage));
        }
        return result;
    });
    m_active.emplace(jobId, Active{input, output, options, disposal, otherFormats, otherPaths});
    // Once the row counts as active, so a journal written now records it as converting.
    emit rowStarted(currentRow, input, output);
}

bool ConversionRun::measureLengthNow(int index)
{
    const QString input = m_list.row(index).filePath;
    const double seconds = filelist::probedSeconds(input, filelist::probeLength(input));
    m_list.setMeasuredLength(index, seconds < 0 ? filelist::FileList::kUnknownLength : seconds);
    if (seconds >= 0)
        return true;
    m_list.setState(index, filelist::FileList::RowState::CodecNotSupported);
    return false;
}

void ConversionRun::waitForOtherWriter(const QString& input)
{
    constexpr int kWaitMs = 250;
    m_waitingRows.insert(input);
    QTimer::singleShot(kWaitMs, this, [this, input]() {
        m_waitingRows.remove(input);
        const int index = m_list.findRow(input);
        if (m_running && !m_runner.stopRequested() && index >= 0)
            startRow(index);
        schedule();
    });
}

void ConversionRun::keepUpToDate(int index, const QString& input, const QString& output)
{
    Q_UNUSED(index);
    m_outputs.insert(input, output);
    const int currentRow = m_list.findRow(input);
    m_list.clearOutcomeByPath(input);
    m_list.setNoteByPath(input, QString());
    emit rowStarted(currentRow, input, output);
    m_list.setOutputByPath(input, output);
    m_list.setStateByPath(input, filelist::FileList::RowState::UpToDate);
    emit rowFinished(input, RowOutcome::UpToDate);
    albumRowEnded(input, RowOutcome::UpToDate);
}

void ConversionRun::removeCancelledOutput(const QString& input, const QString& output)
{
    if (output.isEmpty() || output == input || m_list.contains(output))
        return;
    // The output remembered for a row (from the list journal too) is removed only when it has
    // the shape of one of its outputs: the input's name (perhaps "_Converted", numbered) with an
    // output format's extension.
    const QFileInfo info(output);
    const auto plan = m_plans.constFind(input);
    const QString planned = plan != m_plans.cend() ? outputBaseName(plan->relativeName + QStringLiteral(".x")) : QString();
    if (!info.fileName().startsWith(outputBaseName(namingInputOf(input)))
        && (planned.isEmpty() || !info.fileName().startsWith(planned)))
        return;
    bool outputExtension = false;
    for (int i = 0; const settings::OutputFormat* format = settings::formatAt(i); ++i)
        outputExtension = outputExtension || info.suffix() == QLatin1String(format->extension);
    if (!outputExtension)
        return;
    // Only a plain file: a link or a folder under that name is not something this run wrote.
    struct stat st {};
    const QByteArray native = QFile::encodeName(output);
    if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(native.constData());
}

void ConversionRun::startNaming(const settings::OutputOptions& options, const QStringList& inputs)
{
    cancelTagReading();
    m_plans.clear();
    m_planner.reset();
    m_albumBook.clear();
    m_otherPlans.clear();
    m_otherPlanners.clear();
    // Album values written as each album ends, and album levels, need the albums first.
    const bool albums = options.cmbReplayGain >= 2 || options.cmbNormalize == 2;
    if (!options.chkNameFromTags && !albums)
        return;
    // A stopped row's partial output is removed when the row starts again and takes its name
    // back, so it does not count as a name that exists.
    QSet<QString> replaced;
    auto reading = std::make_shared<TagReading>();
    for (const QString& input : inputs) {
        const int index = m_list.findRow(input);
        if (index < 0)
            continue;
        const filelist::FileList::Row& row = m_list.row(index);
        if (row.state == filelist::FileList::RowState::Cancelled && !m_outputs.value(input).isEmpty())
            replaced.insert(m_outputs.value(input));
        reading->rows.push_back({row.filePath, row.treeRoot, std::nullopt});
    }
    naming::PlanEnvironment environment;
    environment.maxNumber = m_maxOutputNumber;
    environment.exists = existingNameRule(options.existingOutputs, replaced);
    if (options.chkNameFromTags) {
        m_planner = std::make_unique<naming::OutputPlanner>(options, environment);
        m_planEnvironment = environment;
        // Every other format has a planner of its own: its names differ by extension, or by the
        // pattern's {format}.
        for (const int other : options.alsoFormats) {
            if (other != options.optFileFormat && settings::formatAt(other) && m_otherPlanners.count(other) == 0)
                m_otherPlanners.emplace(other,
                                        std::make_unique<naming::OutputPlanner>(optionsForFormat(options, other), environment));
        }
    }
    if (reading->rows.empty())
        return;
    reading->names = options.chkNameFromTags;
    reading->albums = albums;
    reading->levels = options.cmbNormalize == 2 && m_converters.measure;
    m_tagReading = reading;
    m_tagThread = std::thread([this, reading, options, measure = m_converters.measure]() {
        const bool tagsNeeded = reading->names || (reading->albums && options.cmbReplayGain == 3);
        for (naming::PlanRow& row : reading->rows) {
            if (reading->cancel.load() || !tagsNeeded)
                break;
            tags::TagNotes notes;
            row.tags = tags::readTags(row.input, notes);
        }
        // An album is the rows of one output folder (the folder is what the planner gives
        // whatever the name), or of one album by tags.
        if (reading->albums) {
            naming::OutputPlanner folders(options);
            for (const naming::PlanRow& row : reading->rows) {
                if (reading->cancel.load())
                    break;
                const naming::PlannedOutput planned = folders.plan(row);
                const QString output = planned.output.isEmpty() ? planned.folder : planned.output;
                reading->keys.push_back(albumKeyOf(row.input, output, options.cmbReplayGain, row.tags));
            }
        }
        // Each album's loudness, its tracks read once without converting them.
        if (reading->levels) {
            JobContext ctx;
            ctx.stopRequested = &reading->cancel;
            for (const naming::PlanRow& row : reading->rows) {
                if (reading->cancel.load())
                    break;
                reading->measures.push_back(measure(row.input, options, ctx));
            }
        }
        // Delivered on the run's thread; dropped if the run is gone by then.
        QMetaObject::invokeMethod(this, [this, reading]() { onTagsRead(reading); }, Qt::QueuedConnection);
    });
}

void ConversionRun::onTagsRead(const std::shared_ptr<TagReading>& reading)
{
    if (reading != m_tagReading)
        return;  // a reading cancelled since
    m_tagReading.reset();
    if (m_tagThread.joinable())
        m_tagThread.join();
    if (m_planner && !reading->cancel.load()) {
        for (const naming::PlanRow& row : reading->rows) {
            m_plans.insert(row.input, m_planner->plan(row));
            for (const auto& [other, planner] : m_otherPlanners)
                m_otherPlans[other].insert(row.input, planner->plan(row));
        }
    }
    if (reading->albums && !reading->cancel.load() && reading->keys.size() == reading->rows.size()) {
        std::map<QString, std::vector<const LoudnessMeasure*>> measured;
        for (size_t i = 0; i < reading->rows.size(); ++i) {
            m_albumBook.expect(reading->rows[i].input, reading->keys[i]);
            if (i < reading->measures.size() && reading->measures[i])
                measured[reading->keys[i]].push_back(reading->measures[i].get());
        }
        // A silent album gets no level: each track measures (and keeps) its own.
        for (const auto& [key, measures] : measured) {
            const double lufs = LoudnessMeasure::albumLufs(measures);
            if (std::isfinite(lufs))
                m_albumBook.setLevel(key, lufs);
        }
    }
    if (m_running)
        schedule();
}

void ConversionRun::cancelTagReading()
{
    if (m_tagReading)
        m_tagReading->cancel.store(true);
    m_tagReading.reset();
    if (m_tagThread.joinable())
        m_tagThread.join();
}

void ConversionRun::removeLeftoverParts()
{
    QStringList still;
    for (const QString& part : std::as_const(m_leftoverParts)) {
        if (::unlink(QFile::encodeName(part).constData()) != 0 && errno != ENOENT)
            still << part;
    }
    m_leftoverParts = still;
}

void ConversionRun::onProgress(int jobId, float percent)
{
    const auto it = m_active.find(jobId);
    if (it == m_active.end() || !m_running)
        return;
    const int index = m_list.findRow(it->second.input);
    if (index < 0)
        return;
    m_list.setProgress(index, percent);
    emit rowProgress(it->second.input, percent);
}

JobResult ConversionRun::combineOutputs(const Active& done, const JobResult& raw)
{
    std::vector<OutputEnd> ends;
    ends.push_back({done.output, done.options.optFileFormat, raw.outcome, raw.outcome == RowOutcome::Error ? reasonOf(raw, done.output) : QString()});
    for (size_t i = 0; i < raw.others.size() && i < size_t(done.others.size()); ++i) {
        const JobResult& other = raw.others[i];
        ends.push_back({done.others[int(i)], done.otherFormats.value(int(i), -1), other.outcome,
                        other.outcome == RowOutcome::Error ? reasonOf(other, done.others[int(i)]) : QString()});
        if (other.outcome == RowOutcome::Error)
            releaseEmptyReservation(done.others[int(i)]);
    }
    for (const OutputEnd& refused : m_refusedOutputs.value(done.input))
        ends.push_back(refused);
    m_refusedOutputs.remove(done.input);
    const bool several = ends.size() > 1;
    m_outputEnds.insert(done.input, ends);
    if (!several)
        return raw;
    // "Complete" only when every output is; the first that failed names its format in the reason.
    JobResult result = raw;
    result.others.clear();
    const auto named = [](const OutputEnd& end) {
        const settings::OutputFormat* format = settings::formatAt(end.format);
        return format ? QStringLiteral("%1: %2").arg(QLatin1String(format->title), end.reason) : end.reason;
    };
    const auto failed = std::find_if(ends.begin(), ends.end(), [](const OutputEnd& e) { return e.outcome == RowOutcome::Error; });
    const bool cancelled = std::any_of(ends.begin(), ends.end(), [](const OutputEnd& e) { return e.outcome == RowOutcome::Cancelled; });
    if (failed != ends.end()) {
        result.outcome = RowOutcome::Error;
        result.reason = named(*failed);
        if (failed != ends.begin()) {
            result.outputFailure = OutputFailure::None;
            result.systemError.clear();
            result.damage = {};
        }
        for (const JobResult& other : raw.others) {
            if (result.outputFailure == OutputFailure::None && other.outputFailure != OutputFailure::None)
                result.outputFailure = other.outputFailure;
            if (result.logPath.isEmpty())
                result.logPath = other.logPath;
        }
    } else if (cancelled) {
        result.outcome = RowOutcome::Cancelled;
    }
    return result;
}

QString ConversionRun::reasonOf(const JobResult& result, const QString& output) const
{
    OutputFailure noRoom = result.outputFailure;
    if (noRoom == OutputFailure::None && m_noRoom != OutputFailure::None && !isInputFailureReason(result.reason)
        && QFileInfo(output).absolutePath() == m_noRoomFolder)
        noRoom = m_noRoom;
    if (noRoom != OutputFailure::None)
        return failureText(noRoom);
    if (result.damage.failsRow)
        return damageNoteText(result.damage);
    if (!result.reason.isEmpty())
        return result.reason;
    if (!result.systemError.isEmpty())
        return outputFailureReason(result.systemError);
    return lang::caption(40298);
}

void ConversionRun::onJobFinished(int jobId, const JobResult& raw)
{
    const auto it = m_active.find(jobId);
    if (it == m_active.end())
        return;
    const Active done = it->second;
    m_active.erase(it);
    releaseReservation(done.output);
    for (const QString& other : done.others)
        releaseReservation(other);
    // Every output of this row has ended here: the row's outcome is theirs together.
    const JobResult result = combineOutputs(done, raw);

    using State = filelist::FileList::RowState;
    const RowOutcome outcome = result.outcome;
    OutputFailure noRoom = OutputFailure::None;
    switch (outcome) {
    case RowOutcome::Complete: {
        const QString damageNote = damageNoteText(result.damage);
        QStringList notes;
        if (!damageNote.isEmpty())
            notes << damageNote;
        if (result.retagged)
            notes << lang::caption(40701);
        if (!result.tagNotes.empty())
            notes << tags::noteText(result.tagNotes);
        if (result.copyNoteId != 0)
            notes << lang::caption(result.copyNoteId);
        if (result.leveling)
            notes << levelingNote(*result.leveling);
        if (result.loudness)
            notes << loudnessNote(*result.loudness);
        if (result.loudness && result.loudness->measured())
            emit rowMeasured(done.input, result.loudness->lufs(), result.loudness->peak());
        if (result.loudnessTagsFailed)
            notes << lang::caption(40802);
        if (result.shape.shown)
            notes << outputShapeNote(result.shape);
        if (result.loudness && done.options.cmbReplayGain >= 2) {
            QString album = m_albumBook.keyOf(done.input);
            if (album.isEmpty())
                album = albumKeyOf(done.input, done.output, done.options.cmbReplayGain);
            m_albums[album].push_back({done.input, done.output, done.options, result.loudness});
        }
        m_list.setNoteByPath(done.input, notes.join(QLatin1Char(' ')));
        if (!damageNote.isEmpty()) {
            ++m_summary.damaged;
            emit rowDamaged(done.input, damageNote);
        }
        // Where the output went is the first thing the user asks of a finished row.
        m_list.setOutputByPath(done.input, done.output);
        m_list.setOtherOutputsByPath(done.input, done.others);
        m_list.setStateByPath(done.input, State::Complete);
        m_mirror.rowComplete(done.input, done.output);
        break;
    }
    case RowOutcome::Cancelled:
        m_list.setOutputByPath(done.input, done.output);
        m_list.setOtherOutputsByPath(done.input, done.others);
        m_list.setStateByPath(done.input, State::Cancelled);
        break;
    case RowOutcome::UpToDate:  // decided when the row started; no job ends so
        m_list.setOutputByPath(done.input, done.output);
        m_list.setStateByPath(done.input, State::UpToDate);
        break;
    case RowOutcome::Error: {
        m_list.setStateByPath(done.input, State::Error);
        releaseEmptyReservation(done.output);
        // The disk or the folder explains more than what the encoder made of it.
        QString reason;
        noRoom = result.outputFailure;
        // A row that failed while the disk under its folder was found full failed of that too,
        // even when the room freed since (another row's temporary file removed) hides it now;
        // a row that could not read its input did not.
        const bool inputFailed = isInputFailureReason(result.reason);
        if (noRoom == OutputFailure::None && m_noRoom != OutputFailure::None && !inputFailed
            && QFileInfo(done.output).absolutePath() == m_noRoomFolder)
            noRoom = m_noRoom;
        if (noRoom != OutputFailure::None)
            reason = failureText(noRoom);
        else if (result.damage.failsRow)
            reason = damageNoteText(result.damage);  // failed only for its damaged input
        else if (!result.reason.isEmpty())
            reason = result.reason;
        else if (!result.systemError.isEmpty())
            reason = outputFailureReason(result.systemError);
        // A row of several formats tells which of its outputs failed.
        if (m_outputEnds.value(done.input).size() > 1)
            reason = result.reason;
        failRow(done.input, reason, result.logPath);
        break;
    }
    }
    disposeSource(done, result, raw);
    emit rowFinished(done.input, outcome);
    albumRowEnded(done.input, outcome);
    if (noRoom == OutputFailure::DiskFull || noRoom == OutputFailure::QuotaExceeded)
        stopForNoRoom(noRoom, done.output);
    schedule();
}

void ConversionRun::stopForNoRoom(OutputFailure failure, const QString& output)
{
    const QString folder = QFileInfo(output).absolutePath();
    if (m_noRoom != OutputFailure::None || !m_running)
        return;  // told once per run
    m_noRoom = failure;
    m_noRoomFolder = folder;
    // Every row left would fail the same way: the run stops as Stop stops it (the rows in
    // progress end "Cancelled" with what they have written, no row starts), and says why once.
    stop();
    const QString text = lang::caption(failure == OutputFailure::QuotaExceeded ? 40442 : 40441);
    const QString shown = text.arg(QDir::toNativeSeparators(folder));
    if (m_message)
        m_message(MessageIcon::Error, shown);
    else
        QTextStream(stderr) << shown << '\n';
}

void ConversionRun::pruneOutputs()
{
    const settings::OutputOptions options = m_options ? m_options() : settings::OutputOptions{};
    if (options.existingOutputs != settings::ExistingOutputs::Update || !options.chkPruneOutputs ||
        options.optSameFolder || options.txtOutPath.isEmpty())
        return;
    // Only sources below the folders of the list count: a library on a drive that is not
    // mounted prunes nothing.
    QStringList roots;
    for (const filelist::FileList::Row& row : m_list.rows()) {
        const QString root = row.treeRoot.isEmpty() ? QFileInfo(row.filePath).absolutePath() : row.treeRoot;
        if (!roots.contains(root))
            roots << root;
    }
    for (const mirror::Orphan& orphan : mirror::orphanedOutputs(options.txtOutPath, *m_records, roots)) {
        if (!m_trash->moveToTrash(orphan.output))
            continue;
        m_records->forgetInIndex(orphan.output);
        ++m_summary.pruned;
    }
}

void ConversionRun::endRun()
{
    m_running = false;
    m_only.clear();
    releaseInhibitor();
    m_summary.stopped = m_runner.stopRequested();
    // A stopped run's albums are not whole: their tracks keep their own values only.
    if (!m_summary.stopped)
        writeAlbumGains();
    m_albums.clear();
    m_runner.clearStop();
    m_stopAnnounced = false;
    // The playlists of the folders this run wrote into; one that could not be written is told
    // (not while the program closes: no message box then).
    for (const QString& playlist : m_mirror.finish()) {
        if (m_closing)
            continue;
        const QString text = lang::caption(40752).arg(QDir::toNativeSeparators(playlist));
        if (m_message)
            m_message(MessageIcon::Error, text);
        else
            QTextStream(stderr) << text << '\n';
    }
    if (!m_summary.stopped && !m_closing && m_trash)
        pruneOutputs();
    keepWaitingSources();
    const bool any = m_any;
    // The close path never powers off: the program is going away anyway.
    if (any && !m_closing && m_powerOff && m_shutdownTicked && m_shutdownTicked())
        m_powerOff->powerOff(m_summary);
    restoreIdle();
    emit finished(any);
}

void ConversionRun::albumRowEnded(const QString& input, RowOutcome outcome)
{
    const std::optional<QString> album = m_albumBook.ended(input, outcome);
    if (!album)
        return;
    const auto tracks = m_albums.find(*album);
    if (tracks == m_albums.end())
        return;  // no track of it was measured (all failed, or no album values asked for)
    writeAlbum(tracks->second);
    m_albums.erase(tracks);
}

void ConversionRun::disposeSource(const Active& done, const JobResult& result, const JobResult& raw)
{
    if (!done.disposal)
        return;
    // Each other output ends its own task; the first format's task ends with the row as a whole
    // (complete only when every output, named or not, is).
    SourceDisposal::Decision decision;
    for (qsizetype i = 0; i < done.otherFormats.size(); ++i) {
        const bool made = size_t(i) < raw.others.size();
        SourceDisposal::TaskEnd other;
        other.complete = made && raw.others[size_t(i)].outcome == RowOutcome::Complete;
        other.damaged = made && raw.others[size_t(i)].damage.damaged;
        other.output = done.others.value(i);
        decision = m_disposal.taskEnded(done.input, QString::number(done.otherFormats[i]), other);
    }
    SourceDisposal::TaskEnd end;
    end.complete = result.outcome == RowOutcome::Complete;
    end.damaged = result.damage.damaged;
    end.output = done.output;
    decision = m_disposal.taskEnded(done.input, QString(), end);
    if (decision.verdict == SourceDisposal::Verdict::Pending)
        return;
    if (decision.verdict == SourceDisposal::Verdict::Keep) {
        noteSourceRows(decision.unit, decision.reasonId);
        return;
    }
    if (!m_sourceTrash) {
        noteSourceRows(decision.unit, 40931);
        return;
    }
    QStringList outputs;
    for (const QString& row : decision.unit.rows)
        if (const QString output = m_outputs.value(row); !output.isEmpty())
            outputs << output;
    emit sourceTrashing(decision.unit.rows, decision.unit.files, outputs);
    // The audio first: a sheet left behind still names it, an audio file never needs its sheet.
    bool moved = true;
    for (const QString& file : decision.unit.files)
        moved = moved && m_sourceTrash->moveToTrash(file);
    emit sourceTrashed(decision.unit.files, moved);
    if (moved)
        ++m_summary.trashed;
    noteSourceRows(decision.unit, moved ? 40930 : 40932);
}

void ConversionRun::keepWaitingSources()
{
    for (const SourceDisposal::Decision& decision : m_disposal.leftOver())
        noteSourceRows(decision.unit, decision.reasonId);
}

void ConversionRun::noteSourceRows(const SourceUnit& unit, int messageId)
{
    if (messageId == 0)
        return;
    // Only rows that ended complete: a failed or stopped one already says why.
    for (const QString& input : unit.rows) {
        const int index = m_list.findRow(input);
        if (index < 0 || m_list.row(index).state != filelist::FileList::RowState::Complete)
            continue;
        const QString note = m_list.row(index).note;
        m_list.setNoteByPath(input, (note.isEmpty() ? note : note + QLatin1Char(' ')) + lang::caption(messageId));
    }
}

void ConversionRun::writeAlbumGains()
{
    for (const auto& [album, tracks] : m_albums)
        writeAlbum(tracks);
}

void ConversionRun::writeAlbum(const std::vector<AlbumTrack>& tracks)
{
    if (!m_converters.loudnessTags)
        return;
    std::vector<const LoudnessMeasure*> measures;
    double albumPeak = 0;
    for (const AlbumTrack& track : tracks) {
        measures.push_back(track.loudness.get());
        if (track.loudness->measured())
            albumPeak = std::max(albumPeak, track.loudness->peak());
    }
    const double albumLufs = LoudnessMeasure::albumLufs(measures);
    if (!std::isfinite(albumLufs))
        return;  // a silent album: its tracks were told so
    for (const AlbumTrack& track : tracks) {
        tags::LoudnessValues values;
        if (track.loudness->measured()) {
            values.trackGain = track.loudness->gain();
            values.trackPeak = track.loudness->peak();
        }
        values.albumGain = kReplayGainReference - albumLufs;
        values.albumPeak = albumPeak;
        // The output already has its name and may be played meanwhile: it is changed as a
        // copy that then takes its place.
        const auto write = m_converters.loudnessTags;
        // The copy is a new file: the record of what the output was made from and the
        // source's time it may carry are given to it again.
        const std::optional<mirror::OutputRecord> record = m_records->read(track.output);
        if (rewriteThroughCopy(track.output, [&](const QString& copy) { return write(copy, track.options, values); })) {
            if (record)
                m_records->store(track.output, *record);
            keepSourceTime(track.input, track.output, track.options);
            continue;
        }
        const int index = m_list.findRow(track.input);
        if (index >= 0) {
            const QString note = m_list.row(index).note;
            m_list.setNoteByPath(track.input, (note.isEmpty() ? note : note + QLatin1Char(' ')) + lang::caption(40802));
        }
    }
}

void ConversionRun::showMessage(MessageIcon icon, int id)
{
    const QString text = lang::caption(id);
    if (m_message) {
        m_message(icon, text);
        return;
    }
    QTextStream(stderr) << text << '\n';
}

} // namespace sw::convert

#include "convert/ConversionRun.h"

#include "convert/OutputNaming.h"
#include "convert/PowerOff.h"
#include "filelist/FileList.h"
#include "lang/Captions.h"

#include <QTextStream>

namespace sw::convert {

namespace {

struct FormatChoice {
    const char* extension;
    ConverterTable::Fn ConverterTable::*converter;
};

// optFileFormat(0) to optFileFormat(3), in the order they are tested.
constexpr FormatChoice kFormats[] = {
    {"wav", &ConverterTable::wav},
    {"wma", &ConverterTable::wma},
    {"mp3", &ConverterTable::mp3ogg},
    {"ogg", &ConverterTable::mp3ogg},
};

} // namespace

ConverterTable ConverterTable::standard()
{
    ConverterTable table;
    table.wav = [](const QString& in, const QString& out, const settings::OutputOptions&,
                   JobContext& ctx) { return ConvertToWAV(in, out, ctx); };
    table.wma = [](const QString& in, const QString& out, const settings::OutputOptions& o,
                   JobContext& ctx) { return ConvertToWMA(in, out, o, ctx); };
    table.mp3ogg = [](const QString& in, const QString& out, const settings::OutputOptions& o,
                      JobContext& ctx) { return ConvertToMP3_OGG(in, out, o, ctx); };
    return table;
}

const QStringList& ConversionRun::controlNames()
{
    static const QStringList names{
        QStringLiteral("cmdChangeFormat"), QStringLiteral("cmdRemove"),
        QStringLiteral("cmdPlay"),         QStringLiteral("cmdPause"),
        QStringLiteral("cmdStop"),         QStringLiteral("cmdPlayPrev"),
        QStringLiteral("cmdPlayNext"),     QStringLiteral("cmdBrowse"),
        QStringLiteral("optSameFolder"),   QStringLiteral("optOtherFolder"),
        QStringLiteral("chkSelectAll"),    QStringLiteral("cmdAddFile"),
        QStringLiteral("cmdAddFolder"),    QStringLiteral("cmdAddVideoFile"),
    };
    return names;
}

ConversionRun::ConversionRun(filelist::FileList& list,
                             std::function<settings::OutputOptions()> options, QObject* parent)
    : QObject(parent), m_list(list), m_options(std::move(options)),
      m_converters(ConverterTable::standard())
{
    connect(&m_runner, &JobRunner::progress, this, &ConversionRun::onProgress);
    connect(&m_runner, &JobRunner::finished, this, &ConversionRun::onJobFinished);
    connect(this, &ConversionRun::rowFinished, this, [this](const QString&, RowOutcome outcome) {
        ++m_summary.taken;
        switch (outcome) {
        case RowOutcome::Complete: ++m_summary.complete; break;
        case RowOutcome::Cancelled: ++m_summary.cancelled; break;
        case RowOutcome::Error: ++m_summary.errors; break;
        }
    });
}

ConversionRun::~ConversionRun()
{
    // The list may already be gone (it often belongs to a widget destroyed first), so no status
    // is written here: the runner's destructor only stops and joins whatever still runs.
    m_closing = true;
    m_runner.requestStop();
}

ConversionRun::ButtonState ConversionRun::buttonState(Button button) const
{
    const bool isAll = button == Button::ConvertAll;
    ButtonState state;
    state.caption = isAll ? SetCaptionfromINI(QStringLiteral("10010"), QStringLiteral("Convert All"))
                          : SetCaptionfromINI(QStringLiteral("10011"), QStringLiteral("Convert Selected"));
    if (m_running && !m_idleShown) {
        const bool clicked = isAll != m_selectedOnly;
        if (clicked)
            state.caption = SetCaptionfromINI(QStringLiteral("10021"), QStringLiteral("Stop"));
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
    start(selectedOnly);
}

bool ConversionRun::start(bool selectedOnly)
{
    if (m_list.rowCount() == 0) {
        showMessage(MessageIcon::Information, QStringLiteral("30005"),
                    QStringLiteral("The list is empty, Please add Audio files from step 1"));
        return false;
    }
    if (m_running)
        return false;  // one run at a time

    m_runner.clearStop();
    m_running = true;
    m_selectedOnly = selectedOnly;
    m_idleShown = false;
    m_any = false;
    m_summary = RunSummary{};
    m_rowGone = false;
    m_closing = false;
    m_cursor = 0;
    m_rowLimit = m_list.rowCount();  // rows dropped on the list during the run are not visited
    emit convertButtonsChanged();
    emit enableControls(false);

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
    if (!m_running || m_runner.stopRequested())
        return;
    m_runner.requestStop();
    restoreIdle();
}

void ConversionRun::stopAndWait()
{
    if (!m_running)
        return;
    m_closing = true;
    m_runner.requestStop();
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

    if (m_running && last != Step::SlotsBusy && m_runner.runningCount() == 0)
        endRun();
}

ConversionRun::Step ConversionRun::step()
{
    if (!m_running || m_runner.stopRequested())
        return Step::Stopped;
    if (m_rowGone)
        return Step::RowGone;
    if (m_runner.runningCount() >= m_jobsForRun)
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
    startRow(index);
    return Step::Started;
}

void ConversionRun::startRow(int index)
{
    m_currentFile = m_list.row(index).filePath;
    const QString input = m_currentFile;
    m_any = true;

    const settings::OutputOptions options = m_options ? m_options() : settings::OutputOptions{};
    const int format = options.optFileFormat;
    if (format < 0 || format > 3)
        return;  // no format selected: nothing to hand the row to
    const FormatChoice& choice = kFormats[format];
    const ConverterTable::Fn converter = m_converters.*(choice.converter);

    NamingRequest request;
    request.filePath = input;
    request.extension = QString::fromLatin1(choice.extension);
    request.sameFolder = options.optSameFolder;
    request.outPath = options.txtOutPath;
    request.maxNumber = m_maxOutputNumber;
    const OutputPathResult named = GetOutputPath(request);
    if (named.folderFailed)
        showMessage(MessageIcon::Error, QStringLiteral("30012"),
                    QStringLiteral("Output Folder is not exist and can not be created."));
    if (!m_running)
        return;  // the close path ran while the message was up

    m_outputs.insert(input, named.path);
    const int currentRow = m_list.findRow(input);  // FindCurrentRow
    emit rowStarted(currentRow, input, named.path);

    if (named.path.isEmpty() || !converter) {
        // No name could be given: the converter would only fail on it, so the row ends the way
        // the converter would end it, without starting an encoder on an empty path.
        m_list.setStateByPath(input, filelist::FileList::RowState::Error);
        emit rowFinished(input, RowOutcome::Error);
        return;
    }

    const QString output = named.path;
    const int jobId = m_runner.start([converter, input, output, options](JobContext& ctx) {
        return converter(input, output, options, ctx);
    });
    m_active.emplace(jobId, Active{input, output});
}

void ConversionRun::onProgress(int jobId, float percent)
{
    const auto it = m_active.find(jobId);
    if (it == m_active.end() || !m_running)
        return;
    const int index = m_list.findRow(it->second.input);
    if (index < 0)
        return;
    // Progress changes the text only; the colour stays what it was.
    m_list.setProgress(index, formatPercent(percent));
}

void ConversionRun::onJobFinished(int jobId, RowOutcome outcome)
{
    const auto it = m_active.find(jobId);
    if (it == m_active.end())
        return;
    const Active done = it->second;
    m_active.erase(it);

    using State = filelist::FileList::RowState;
    switch (outcome) {
    case RowOutcome::Complete:
        m_list.setStateByPath(done.input, State::Complete);
        break;
    case RowOutcome::Cancelled:
        m_list.setStateByPath(done.input, State::Cancelled);
        break;
    case RowOutcome::Error:
        m_list.setStateByPath(done.input, State::Error);
        releaseEmptyReservation(done.output);
        break;
    }
    emit rowFinished(done.input, outcome);
    schedule();
}

void ConversionRun::endRun()
{
    m_running = false;
    m_summary.stopped = m_runner.stopRequested();
    m_runner.clearStop();
    const bool any = m_any;
    // The close path never powers off: the program is going away anyway.
    if (any && !m_closing && m_powerOff && m_shutdownTicked && m_shutdownTicked())
        m_powerOff->powerOff(m_summary);
    restoreIdle();
    emit finished(any);
}

void ConversionRun::showMessage(MessageIcon icon, const QString& id, const QString& defaultText)
{
    const QString text = SetCaptionfromINI(id, defaultText);
    if (m_message) {
        m_message(icon, text);
        return;
    }
    QTextStream(stderr) << text << '\n';
}

} // namespace sw::convert

// `sonwright --convert`: the conversion run without a window. Inputs are added by the window's
// adding rules, converted by the same run, naming and converters, with the stored output options
// for everything the command line does not say.
#include "cli/ConvertCli.h"

#include "cli/CliOptions.h"
#include "cli/CliProgress.h"
#include "convert/ConversionRun.h"
#include "convert/MirrorExtras.h"
#include "convert/OutputNaming.h"
#include "filelist/AddInterfaces.h"
#include "engine/EngineWrappers.h"
#include "filelist/FileAdder.h"
#include "filelist/FileList.h"
#include "common/PrintableText.h"
#include "lang/CaptionLookup.h"
#include "mirror/Prune.h"
#include "naming/OutputPlan.h"
#include "settings/LanguageChoice.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTextStream>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace sw::cli {

namespace {

constexpr int kExitComplete = 0;
constexpr int kExitNotComplete = 1;
constexpr int kExitBadArguments = 2;

// Every line for the terminal goes through here: control characters (of a file name, say) are
// escaped, so none can move the cursor, colour the terminal or start a line of its own.
void printErr(const QString& text)
{
    std::fputs(common::printableText(text).toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void badArguments(const QString& error)
{
    printErr(QStringLiteral("sonwright: ") + error);
}

// SIGINT and SIGTERM act as the Stop button. The handler only sets a flag and writes one byte to
// a pipe (both async-signal-safe); the event loop reads the pipe and stops the run.
std::atomic<bool> g_interrupted{false};
int g_signalPipe[2] = {-1, -1};

extern "C" void onStopSignal(int)
{
    g_interrupted.store(true);
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

class StopSignals {
public:
    StopSignals()
    {
        if (::pipe(g_signalPipe) != 0)
            return;
        for (int fd : g_signalPipe) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
        }
        struct sigaction sa {};
        sa.sa_handler = onStopSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(SIGINT, &sa, &m_oldInt);
        ::sigaction(SIGTERM, &sa, &m_oldTerm);
        m_installed = true;
        m_notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    }
    ~StopSignals()
    {
        m_notifier.reset();
        if (m_installed) {
            ::sigaction(SIGINT, &m_oldInt, nullptr);
            ::sigaction(SIGTERM, &m_oldTerm, nullptr);
            ::close(g_signalPipe[0]);
            ::close(g_signalPipe[1]);
            g_signalPipe[0] = g_signalPipe[1] = -1;
        }
        g_interrupted.store(false);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    QSocketNotifier* notifier() const { return m_notifier.get(); }
    static void drain()
    {
        char buf[16];
        while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {
        }
    }

private:
    bool m_installed = false;
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
    std::unique_ptr<QSocketNotifier> m_notifier;
};

// Message boxes may break their text with "\r\n" or "\r"; on a terminal it is one line.
QString messageLine(const QString& text)
{
    static const QRegularExpression lineBreaks(QStringLiteral("[\\r\\n]+"));
    return QString(text).replace(lineBreaks, QStringLiteral(" "));
}

class StderrMessages final : public filelist::MessageSink {
public:
    void showMessage(const QString& text, filelist::MessageIcon) override { printErr(messageLine(text)); }
};

// "Add Folder" without a dialog: the browse dialog answers with the folder given.
class FixedFolderDialogs final : public filelist::AddDialogs {
public:
    QString folder;
    QString showOpenFileDialog(const QList<filelist::FileFilter>&, const QString&, bool) override
    {
        return QString::fromLatin1(filelist::kCancelAnswer);
    }
    QString browseForFolder(const QString&, bool) override { return folder; }
};

// The engine for decoding only: no sound device is needed to convert.
class EngineSession {
public:
    EngineSession()
    {
        BASS_Init(0, 44100, 0, nullptr, nullptr);
        engine::LoadDecodingPlugins();
    }
    ~EngineSession() { BASS_Free(); }
    EngineSession(const EngineSession&) = delete;
    EngineSession& operator=(const EngineSession&) = delete;
};

// The language of the status texts is process-wide; a run called in-process (tests) must not
// leave its choice behind.
class LanguageScope {
public:
    LanguageScope() : m_dir(lang::languageDir()), m_file(lang::languageFile()) {}
    ~LanguageScope()
    {
        lang::setLanguageDir(m_dir);
        lang::setLanguageFile(m_file);
    }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    QString m_dir;
    QString m_file;
};

// --lang FILE: a path, or a file name in the program's Lang folder ("Deutsch" finds
// "Deutsch.ini"). Without it, the language the window last used (read, never written).
// Returns the one-line error for a language file that does not exist.
QString chooseLanguage(const QString& langFile, const settings::CRegister& reg)
{
    if (langFile.isEmpty()) {
        const QString stored =
            reg.REGGetSetting(settings::RegRoot::CurrentUser, QString::fromLatin1(settings::kLanguageSection),
                              QString::fromLatin1(settings::kLanguageKey), QString());
        if (!stored.isEmpty() && !lang::languageFilePath(stored).isEmpty())
            lang::setLanguageFile(stored);
        return {};
    }
    if (langFile.contains(QLatin1Char('/'))) {
        const QFileInfo file(langFile);
        if (!file.isFile())
            return QStringLiteral("language file '%1' not found").arg(langFile);
        lang::setLanguageDir(file.absolutePath());
        lang::setLanguageFile(file.fileName());
        return {};
    }
    for (const QString& name : {langFile, langFile + QStringLiteral(".ini")}) {
        const QString path = lang::languageFilePath(name);
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            lang::setLanguageFile(QFileInfo(path).fileName());
            return {};
        }
    }
    return QStringLiteral("language file '%1' not found in %2").arg(langFile, lang::languageDir());
}

// The standard converters, each also telling the progress bar how far its row is.
convert::ConverterTable reportingConverters(CliProgress& progress)
{
    convert::ConverterTable table = convert::ConverterTable::standard();
    table.convert = [fn = table.convert, &progress](const QString& in, const QString& out,
                                                    const settings::OutputOptions& o, convert::JobContext& ctx) {
        convert::JobContext reporting = ctx;
        reporting.progress = [&ctx, &progress, &in](float percent) {
            if (ctx.progress)
                ctx.progress(percent);
            progress.report(in, percent);
        };
        return fn(in, out, o, reporting);
    };
    return table;
}

struct Tally {
    int converted = 0;
    int failed = 0;
    int cancelled = 0;
    int notStarted = 0;
    int refused = 0;
    int damaged = 0;  // converted, but their input lost audio in decoding
    int upToDate = 0; // kept as they were (--existing)
    int pruned = -1;  // outputs of removed sources moved to the Trash (--prune); -1: not asked
};

QString summaryLine(const Tally& t)
{
    QString line = QStringLiteral("%1 converted, %2 failed, %3 cancelled, %4 not started, %5 refused")
                       .arg(t.converted).arg(t.failed).arg(t.cancelled).arg(t.notStarted).arg(t.refused);
    if (t.damaged > 0)
        line += QStringLiteral(", %1 with damaged input").arg(t.damaged);
    if (t.upToDate > 0)
        line += QStringLiteral(", %1 up to date").arg(t.upToDate);
    if (t.pruned >= 0)
        line += QStringLiteral(", %1 pruned").arg(t.pruned);
    return line;
}

} // namespace

int runConvertCli(const QStringList& args)
{
    const CliParseResult parsed = parseCliArguments(args);
    if (!parsed.ok()) {
        badArguments(parsed.error);
        return kExitBadArguments;
    }
    const CliRequest& cli = parsed.request;
    if (cli.help) {
        QTextStream(stdout) << cliUsage();
        return kExitComplete;
    }

    // The window's settings and language are read, never written: options given here are for
    // this run only.
    const settings::CRegister reg;
    LanguageScope languageScope;
    if (const QString error = chooseLanguage(cli.langFile, reg); !error.isEmpty()) {
        badArguments(error);
        return kExitBadArguments;
    }
    settings::OutputOptions options = settings::defaultOutputOptions();
    settings::LoadSettingsReadOnly(reg, options);
    if (const QString error = applyCliRequest(cli, options); !error.isEmpty()) {
        badArguments(error);
        return kExitBadArguments;
    }
    // A name pattern (given, or stored by the window) that cannot work stops everything here.
    if (options.chkNameFromTags) {
        if (const naming::PatternCheck check = naming::checkPattern(options.txtNamePattern); !check.ok()) {
            badArguments(check.message());
            return kExitBadArguments;
        }
    }

    StopSignals stopSignals;
    EngineSession engine;
    CliProgress progress(CliProgress::stderrIsTerminal());
    const auto message = [&progress](const QString& text) {
        progress.clearLine();
        printErr(messageLine(text));
    };
    filelist::FileList list;
    StderrMessages messages;
    FixedFolderDialogs dialogs;
    filelist::FileAdder adder(list, messages, &dialogs);
    adder.setIncludeSubfolders(cli.recursive);
    adder.setSubfolderHint(filelist::FileAdder::SubfolderHint::CommandLine);
    // A mirror run mostly finds its outputs up to date: their sources are not opened at all, and
    // the others are measured when they are converted.
    const bool keepsOutputs = options.existingOutputs == settings::ExistingOutputs::Update
                              || options.existingOutputs == settings::ExistingOutputs::Skip;
    adder.setLengthsLater(keepsOutputs && !cli.dryRun);

    Tally tally;
    for (const QString& input : cli.inputs) {
        if (g_interrupted.load())
            break;
        const QFileInfo info(input);
        if (info.isDir()) {
            dialogs.folder = info.absoluteFilePath();
            adder.AddFolder();
            continue;
        }
        QString path = info.absoluteFilePath();
        if (adder.AddFile2Grid(path) == 0) {
            ++tally.refused;
            printErr(QStringLiteral("not added (unsupported, duplicate or unreadable): ") + input);
        }
    }

    if (cli.dryRun) {
        // The names a run would give, from the same planner and in the run's order, with
        // nothing created. A row the run would not take (its input could not be read) gets none.
        using State = filelist::FileList::RowState;
        naming::PlanEnvironment environment;
        environment.exists = convert::existingNameRule(options.existingOutputs);
        naming::OutputPlanner planner(options, environment);
        QTextStream out(stdout);
        int unnamed = 0;
        for (const filelist::FileList::Row& row : list.rows()) {
            const bool taken = row.state == State::Waiting || row.state == State::Cancelled;
            QString output = taken ? planner.plan({row.filePath, row.treeRoot, {}}).output : QString();
            // A source the run copies keeps its own format's extension.
            if (const convert::CopyPlan copy = convert::copyPlanFor(row.filePath, options); copy.copy && !output.isEmpty())
                output = output.left(output.lastIndexOf(QLatin1Char('.')) + 1) + copy.extension;
            out << "Planned" << '\t' << common::printableText(output) << '\t'
                << common::printableText(row.filePath) << '\n';
            if (output.isEmpty())
                ++unnamed;
        }
        out.flush();
        return list.rowCount() > 0 && unnamed == 0 && tally.refused == 0 ? kExitComplete : kExitNotComplete;
    }

    convert::ConversionRun run(list, [options]() { return options; });
    run.setMaxJobs(options.simultaneousConversions);
    run.setConverters(reportingConverters(progress));
    run.setMessageHandler([&message](convert::MessageIcon, const QString& text) { message(text); });
    progress.setRowCount(list.rowCount());
    QObject::connect(&run, &convert::ConversionRun::runStarted, &progress,
                     [&progress, &list](const QStringList& inputs) {
                         std::vector<std::pair<QString, double>> rows;
                         for (const QString& input : inputs) {
                             const int index = list.findRow(input);
                             rows.emplace_back(input, index >= 0
                                                          ? convert::durationCellSeconds(list.row(index).durationText())
                                                          : -1.0);
                         }
                         progress.beginBatch(rows);
                     });
    QObject::connect(&run, &convert::ConversionRun::rowStarted, &progress,
                     [&progress](int row, const QString& input, const QString&) { progress.rowStarted(row, input); });
    QObject::connect(&run, &convert::ConversionRun::rowFailed, &progress,
                     [&message](const QString& input, const QString& reason) {
                         message(input + QStringLiteral(": ") + reason);
                     });
    QObject::connect(&run, &convert::ConversionRun::rowDamaged, &progress,
                     [&tally](const QString&, const QString&) { ++tally.damaged; });
    QObject::connect(&run, &convert::ConversionRun::rowFinished, &progress,
                     [&progress](const QString& input, convert::RowOutcome) { progress.rowFinished(input); });

    if (!g_interrupted.load() && list.rowCount() > 0) {
        QEventLoop loop;
        QObject::connect(&run, &convert::ConversionRun::finished, &loop, &QEventLoop::quit);
        if (QSocketNotifier* n = stopSignals.notifier()) {
            QObject::connect(n, &QSocketNotifier::activated, &run, [&run]() {
                StopSignals::drain();
                run.stop();
            });
        }
        // A run with nothing to convert ends inside start(); only a live one needs the loop.
        if (run.start(false) && run.isConverting())
            loop.exec();
    }
    progress.clearLine();

    QTextStream out(stdout);
    for (const filelist::FileList::Row& row : list.rows()) {
        out << common::printableText(row.statusText()) << '	'
            << common::printableText(run.outputPathOf(row.filePath)) << '	'
            << common::printableText(row.filePath) << '	' << common::printableText(row.note) << '\n';
        if (row.state == filelist::FileList::RowState::Complete)
            ++tally.converted;
        else if (row.state == filelist::FileList::RowState::UpToDate)
            ++tally.upToDate;
        else if (row.state == filelist::FileList::RowState::Cancelled)
            ++tally.cancelled;
        else if (row.state == filelist::FileList::RowState::Waiting)
            ++tally.notStarted;
        else
            ++tally.failed;  // "Error", "Codec Not Supported"
    }
    // --prune: after a run that was not stopped, the outputs whose source is gone (and only
    // those that carry our record) go to the Trash.
    if (cli.prune && !g_interrupted.load() && !run.lastSummary().stopped) {
        tally.pruned = 0;
        mirror::UserTrash trash;
        QStringList roots;
        for (const QString& input : cli.inputs)
            roots << QFileInfo(input).absoluteFilePath();
        for (const mirror::Orphan& orphan : mirror::orphanedOutputs(options.txtOutPath, run.records(), roots)) {
            if (!trash.moveToTrash(orphan.output)) {
                printErr(QStringLiteral("could not move to the Trash: ") + orphan.output);
                continue;
            }
            run.records().forgetInIndex(orphan.output);
            ++tally.pruned;
            out << "Pruned" << '\t' << common::printableText(orphan.output) << '\t'
                << common::printableText(orphan.source) << '\t' << '\n';
        }
    }
    out.flush();
    // The summary goes with the messages, so standard output stays one line per file.
    printErr(summaryLine(tally));

    // A file converted from damaged input is listed as converted, but the run did not go well.
    const bool allComplete = list.rowCount() > 0 && tally.converted + tally.upToDate == list.rowCount()
                             && tally.refused == 0
                             && tally.damaged == 0;
    return allComplete ? kExitComplete : kExitNotComplete;
}

} // namespace sw::cli

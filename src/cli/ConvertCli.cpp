// `sonwright --convert`: the conversion run without a window. Inputs are added by the window's
// adding rules, converted by the same run, naming and converters, with the stored output options
// for everything the command line does not say.
#include "cli/ConvertCli.h"

#include "cli/CliOptions.h"
#include "cli/CliProgress.h"
#include "cli/NameList.h"
#include "convert/ConversionRun.h"
#include "convert/Loudness.h"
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
#include "settings/FormatRegistry.h"
#include "settings/LanguageChoice.h"
#include "settings/Register.h"
#include "settings/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTextStream>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <unistd.h>

namespace sw::cli {

namespace {

constexpr int kExitComplete = 0;
constexpr int kExitNotComplete = 1;
constexpr int kExitBadArguments = 2;
constexpr int kExitInterrupted = 3;  // SIGINT or SIGTERM stopped the run

// Names of a list converted by one run (and one list of rows) at a time.
constexpr int kChunkInputs = 500;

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

// One input: a file or folder named on the command line or in the list of files.
struct Input {
    QString text;      // as given (a name of the list that is not valid UTF-8: escapedName)
    QByteArray bytes;  // its bytes
    bool validName = true;
};

// The path of `path` below `base` ("A/01.flac"), or nothing when it is not inside it.
std::optional<QString> pathBelow(const QString& path, const QString& base)
{
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (!path.startsWith(prefix) || path.size() == prefix.size())
        return std::nullopt;
    return path.mid(prefix.size());
}

bool isInShard(const CliRequest& cli, const QByteArray& key)
{
    return !cli.shard || shardOf(key, cli.shard->second) == cli.shard->first;
}

// The stable English name of a row's state (--json).
const char* stateName(filelist::FileList::RowState state)
{
    using State = filelist::FileList::RowState;
    switch (state) {
    case State::Waiting: return "not_started";
    case State::Converting: return "converting";
    case State::Cancelled: return "cancelled";
    case State::Complete: return "complete";
    case State::Error: return "error";
    case State::CodecNotSupported: return "codec_not_supported";
    case State::UpToDate: return "up_to_date";
    }
    return "error";
}

struct Tally;
QString summaryLine(const Tally& t);

// What standard output says of each file: a tab-separated line, or with --json one JSON object
// a line.
class Report {
public:
    Report(bool json, const settings::OutputOptions& options) : m_json(json)
    {
        if (const settings::OutputFormat* format = settings::formatAt(options.optFileFormat))
            m_format = QString::fromLatin1(format->id);
        m_clock.start();
    }

    void rowStarted(const QString& input) { m_started.insert(input, m_clock.nsecsElapsed()); }
    void rowMeasured(const QString& input, double lufs, double peak) { m_loudness.insert(input, {lufs, peak}); }
    void rowFinished(const QString& input)
    {
        const auto started = m_started.constFind(input);
        if (started != m_started.cend())
            m_taken.insert(input, double(m_clock.nsecsElapsed() - *started) / 1e9);
    }

    // One output of a row of several formats: the row as it would read with that output alone.
    void output(const filelist::FileList::Row& row, const convert::ConversionRun::OutputEnd& end)
    {
        using State = filelist::FileList::RowState;
        filelist::FileList::Row one = row;
        switch (end.outcome) {
        case convert::RowOutcome::Complete: one.state = State::Complete; break;
        case convert::RowOutcome::Cancelled: one.state = State::Cancelled; break;
        case convert::RowOutcome::UpToDate: one.state = State::UpToDate; break;
        case convert::RowOutcome::Error: one.state = State::Error; break;
        }
        one.reason = end.reason;
        if (end.outcome == convert::RowOutcome::Error)
            one.note.clear();
        // The row's timing and loudness belong to every one of its lines.
        const auto started = m_started.value(row.filePath);
        const auto taken = m_taken.value(row.filePath);
        const auto loudness = m_loudness.value(row.filePath);
        const bool wasTaken = m_taken.contains(row.filePath);
        const bool wasMeasured = m_loudness.contains(row.filePath);
        this->row(one, end.output);
        if (wasTaken) {
            m_started.insert(row.filePath, started);
            m_taken.insert(row.filePath, taken);
        }
        if (wasMeasured)
            m_loudness.insert(row.filePath, loudness);
    }

    void row(const filelist::FileList::Row& row, const QString& output)
    {
        if (!m_json) {
            write(common::printableText(row.statusText()) + QLatin1Char('\t') + common::printableText(output)
                  + QLatin1Char('\t') + common::printableText(row.filePath) + QLatin1Char('\t')
                  + common::printableText(row.note));
            return;
        }
        QJsonObject o;
        o.insert(QStringLiteral("status"), QLatin1String(stateName(row.state)));
        o.insert(QStringLiteral("status_text"), row.statusText());
        o.insert(QStringLiteral("input"), row.filePath);
        o.insert(QStringLiteral("output"), output.isEmpty() ? QJsonValue() : QJsonValue(output));
        o.insert(QStringLiteral("format"), formatOf(output));
        o.insert(QStringLiteral("note"), row.note);
        o.insert(QStringLiteral("reason"), row.reason.isEmpty() ? QJsonValue() : QJsonValue(row.reason));
        o.insert(QStringLiteral("audio_seconds"), row.seconds >= 0 ? QJsonValue(row.seconds) : QJsonValue());
        const auto taken = m_taken.constFind(row.filePath);
        o.insert(QStringLiteral("seconds_taken"), taken != m_taken.cend() ? QJsonValue(*taken) : QJsonValue());
        const auto measured = m_loudness.constFind(row.filePath);
        if (measured != m_loudness.cend()) {
            QJsonObject loudness;
            loudness.insert(QStringLiteral("lufs"), measured->first);
            loudness.insert(QStringLiteral("gain"), convert::kReplayGainReference - measured->first);
            loudness.insert(QStringLiteral("peak"), measured->second);
            o.insert(QStringLiteral("loudness"), loudness);
        } else {
            o.insert(QStringLiteral("loudness"), QJsonValue());
        }
        m_started.remove(row.filePath);
        m_taken.remove(row.filePath);
        m_loudness.remove(row.filePath);
        writeJson(o);
    }

    // A file or folder that is not converted at all: a message, and with --json an object.
    void refused(const QString& input, const QString& reason)
    {
        // A byte that is not UTF-8 shows as \xNN on the terminal.
        QString shown = common::printableText(reason + QStringLiteral(": "));
        for (const QChar c : input)
            shown += c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF
                         ? QStringLiteral("\\x%1").arg(c.unicode() - 0xDC00, 2, 16, QLatin1Char('0'))
                         : common::printableText(QString(c));
        std::fputs((shown + QLatin1Char('\n')).toUtf8().constData(), stderr);
        std::fflush(stderr);
        if (!m_json)
            return;
        QJsonObject o;
        o.insert(QStringLiteral("status"), QStringLiteral("refused"));
        o.insert(QStringLiteral("status_text"), reason);
        o.insert(QStringLiteral("input"), input);
        o.insert(QStringLiteral("output"), QJsonValue());
        o.insert(QStringLiteral("format"), QJsonValue());
        o.insert(QStringLiteral("note"), QString());
        o.insert(QStringLiteral("reason"), reason);
        o.insert(QStringLiteral("audio_seconds"), QJsonValue());
        o.insert(QStringLiteral("seconds_taken"), QJsonValue());
        o.insert(QStringLiteral("loudness"), QJsonValue());
        writeJson(o);
    }

    void pruned(const QString& output, const QString& source)
    {
        if (!m_json) {
            write(QStringLiteral("Pruned\t") + common::printableText(output) + QLatin1Char('\t')
                  + common::printableText(source) + QLatin1Char('\t'));
            return;
        }
        QJsonObject o;
        o.insert(QStringLiteral("status"), QStringLiteral("pruned"));
        o.insert(QStringLiteral("input"), source);
        o.insert(QStringLiteral("output"), output);
        writeJson(o);
    }

    void summary(const Tally& t);

    void flush() { std::fflush(stdout); }

private:
    // The format an output has: the run's, or the one of its extension (a copied file keeps its
    // own).
    QString formatOf(const QString& output) const
    {
        const QString suffix = QFileInfo(output).suffix().toLower();
        if (suffix.isEmpty())
            return m_format;
        for (const settings::OutputFormat& format : settings::outputFormats())
            if (suffix == QLatin1String(format.extension))
                return QString::fromLatin1(format.id);
        return suffix;
    }
    void write(const QString& line)
    {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    }
    void writeJson(const QJsonObject& o)
    {
        const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    }

    bool m_json;
    QString m_format;
    QElapsedTimer m_clock;
    QHash<QString, qint64> m_started;
    QHash<QString, double> m_taken;
    QHash<QString, std::pair<double, double>> m_loudness;
};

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
    table.convertMany = [fn = table.convertMany, &progress](const QString& in, const std::vector<convert::FormatOutput>& outs,
                                                            const settings::OutputOptions& o, convert::JobContext& ctx) {
        convert::JobContext reporting = ctx;
        reporting.progress = [&ctx, &progress, &in](float percent) {
            if (ctx.progress)
                ctx.progress(percent);
            progress.report(in, percent);
        };
        return fn(in, outs, o, reporting);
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
    int trashed = -1; // sources moved to the Trash (--sources trash); -1: not asked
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
    if (t.trashed >= 0)
        line += QStringLiteral(", %1 sources trashed").arg(t.trashed);
    return line;
}

void Report::summary(const Tally& t)
{
    if (!m_json)
        return;
    QJsonObject counts;
    counts.insert(QStringLiteral("converted"), t.converted);
    counts.insert(QStringLiteral("up_to_date"), t.upToDate);
    counts.insert(QStringLiteral("failed"), t.failed);
    counts.insert(QStringLiteral("cancelled"), t.cancelled);
    counts.insert(QStringLiteral("not_started"), t.notStarted);
    counts.insert(QStringLiteral("refused"), t.refused);
    counts.insert(QStringLiteral("damaged"), t.damaged);
    if (t.pruned >= 0)
        counts.insert(QStringLiteral("pruned"), t.pruned);
    if (t.trashed >= 0)
        counts.insert(QStringLiteral("trashed"), t.trashed);
    counts.insert(QStringLiteral("text"), summaryLine(t));
    QJsonObject o;
    o.insert(QStringLiteral("summary"), counts);
    writeJson(o);
    flush();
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

    // A list of files is opened (and a base folder looked at) before anything is converted:
    // either that cannot be used is a bad argument.
    NameList names;
    if (cli.filesFrom) {
        if (const QString error = names.open(*cli.filesFrom, cli.nullSeparated); !error.isEmpty()) {
            badArguments(error);
            return kExitBadArguments;
        }
    }
    if (cli.baseDir && !QFileInfo(*cli.baseDir).isDir()) {
        badArguments(QStringLiteral("--base: '%1' is not a folder").arg(*cli.baseDir));
        return kExitBadArguments;
    }

    StopSignals stopSignals;
    EngineSession engine;
    CliProgress progress(CliProgress::stderrIsTerminal());
    const auto message = [&progress](const QString& text) {
        progress.clearLine();
        printErr(messageLine(text));
    };
    Report report(cli.json, options);
    // A mirror run mostly finds its outputs up to date: their sources are not opened at all, and
    // the others are measured when they are converted.
    const bool lengthsLater = (options.existingOutputs == settings::ExistingOutputs::Update
                               || options.existingOutputs == settings::ExistingOutputs::Skip)
                              && !cli.dryRun;
    Tally tally;
    if (options.sourcesToTrash)
        tally.trashed = 0;
    mirror::UserTrash sourceTrash;

    // The inputs: the arguments, then the names of the list, read as they are needed.
    qsizetype nextArgument = 0;
    const auto nextInput = [&]() -> std::optional<Input> {
        if (nextArgument < cli.inputs.size()) {
            const QString& text = cli.inputs.at(nextArgument++);
            return Input{text, QFile::encodeName(text), true};
        }
        if (const std::optional<QByteArray> bytes = names.next()) {
            bool valid = true;
            QString text = escapedName(*bytes, &valid);
            return Input{std::move(text), *bytes, valid};
        }
        return std::nullopt;
    };
    // A list is converted in chunks of rows, each a run of its own whose list is dropped once its
    // lines are printed, so a list of any length keeps memory flat. What a run does when it ends
    // over all of its rows (an album's loudness, the playlists, pruning) needs them in one run.
    const bool oneRun = !cli.filesFrom || cli.prune || options.chkPlaylist || options.cmbReplayGain >= 2
                        || options.cmbNormalize == 2;
    const int chunkInputs = oneRun ? std::numeric_limits<int>::max() : kChunkInputs;
    QStringList pruneRoots;
    for (const QString& input : cli.inputs)
        pruneRoots << QFileInfo(input).absoluteFilePath();
    bool more = true;
    int rowsSeen = 0;
    int unnamed = 0;
    while (more && !g_interrupted.load()) {
        filelist::FileList list;
        StderrMessages messages;
        FixedFolderDialogs dialogs;
        filelist::FileAdder adder(list, messages, &dialogs);
        adder.setIncludeSubfolders(cli.recursive);
        adder.setSubfolderHint(filelist::FileAdder::SubfolderHint::CommandLine);
        adder.setLengthsLater(lengthsLater);

        for (int taken = 0; taken < chunkInputs;) {
            if (g_interrupted.load())
                break;
            const std::optional<Input> input = nextInput();
            if (!input) {
                more = false;
                break;
            }
            ++taken;
            if (!input->validName) {
                // The list's name cannot be held as a path by the conversion.
                if (isInShard(cli, input->bytes)) {
                    ++tally.refused;
                    report.refused(input->text, QStringLiteral("name is not valid UTF-8"));
                }
                continue;
            }
            const QFileInfo info(input->text);
            const QString absolute = QDir::cleanPath(info.absoluteFilePath());
            const std::optional<QString> below = cli.baseDir ? pathBelow(absolute, *cli.baseDir) : std::nullopt;
            if (info.isDir()) {
                if (cli.baseDir && !below) {
                    ++tally.refused;
                    report.refused(input->text, QStringLiteral("outside the base folder ") + *cli.baseDir);
                    continue;
                }
                const int before = list.rowCount();
                dialogs.folder = info.absoluteFilePath();
                adder.AddFolder();
                QList<int> others;
                for (int row = before; row < list.rowCount(); ++row) {
                    const QString path = list.row(row).filePath;
                    if (cli.baseDir)
                        list.setTreeRoot(row, *cli.baseDir);
                    if (!cli.shard)
                        continue;
                    // The key of a file found in a folder: its path below the base, or the
                    // folder as given with the file's path below it.
                    const std::optional<QString> key =
                        cli.baseDir ? pathBelow(path, *cli.baseDir)
                                    : std::optional<QString>(QDir::cleanPath(input->text + QLatin1Char('/')
                                                                             + QDir(absolute).relativeFilePath(path)));
                    if (!isInShard(cli, QFile::encodeName(key.value_or(path))))
                        others << row;
                }
                list.removeRowsAt(others);
                continue;
            }
            const QString key = below ? *below : QDir::cleanPath(input->text);
            if (!isInShard(cli, QFile::encodeName(key)))
                continue;
            if (cli.baseDir && !below) {
                ++tally.refused;
                report.refused(input->text, QStringLiteral("outside the base folder ") + *cli.baseDir);
                continue;
            }
            const int before = list.rowCount();
            QString path = info.absoluteFilePath();
            if (adder.AddFile2Grid(path) == 0) {
                ++tally.refused;
                report.refused(input->text, QStringLiteral("not added (unsupported, duplicate or unreadable)"));
                continue;
            }
            if (cli.baseDir)
                for (int row = before; row < list.rowCount(); ++row)
                    list.setTreeRoot(row, *cli.baseDir);
        }
        rowsSeen += list.rowCount();

        if (cli.dryRun) {
            // The names a run would give, from the same planner and in the run's order, with
            // nothing created. A row the run would not take (its input could not be read) gets none.
            using State = filelist::FileList::RowState;
            naming::PlanEnvironment environment;
            environment.exists = convert::existingNameRule(options.existingOutputs);
            naming::OutputPlanner planner(options, environment);
            // Every other format has its own planner, as in the run: a line per output.
            std::vector<std::unique_ptr<naming::OutputPlanner>> others;
            for (const int other : options.alsoFormats) {
                settings::OutputOptions own = options;
                own.optFileFormat = other;
                own.alsoFormats.clear();
                if (other != options.optFileFormat)
                    others.push_back(std::make_unique<naming::OutputPlanner>(own, environment));
            }
            QTextStream out(stdout);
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
                for (const auto& other : others) {
                    const QString more = taken ? other->plan({row.filePath, row.treeRoot, {}}).output : QString();
                    out << "Planned" << '\t' << common::printableText(more) << '\t'
                        << common::printableText(row.filePath) << '\n';
                    if (more.isEmpty())
                        ++unnamed;
                }
            }
            out.flush();
            continue;
        }

        convert::ConversionRun run(list, [options]() { return options; });
        run.setMaxJobs(options.simultaneousConversions);
        run.setConverters(reportingConverters(progress));
        run.setMessageHandler([&message](convert::MessageIcon, const QString& text) { message(text); });
        run.setSourceTrash(&sourceTrash);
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
                         [&progress, &report](int row, const QString& input, const QString&) {
                             report.rowStarted(input);
                             progress.rowStarted(row, input);
                         });
        QObject::connect(&run, &convert::ConversionRun::rowFailed, &progress,
                         [&message](const QString& input, const QString& reason) {
                             message(input + QStringLiteral(": ") + reason);
                         });
        QObject::connect(&run, &convert::ConversionRun::rowDamaged, &progress,
                         [&tally](const QString&, const QString&) { ++tally.damaged; });
        QObject::connect(&run, &convert::ConversionRun::rowMeasured, &progress,
                         [&report](const QString& input, double lufs, double peak) { report.rowMeasured(input, lufs, peak); });
        QObject::connect(&run, &convert::ConversionRun::rowFinished, &progress,
                         [&progress, &report](const QString& input, convert::RowOutcome) {
                             report.rowFinished(input);
                             progress.rowFinished(input);
                         });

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
        if (tally.trashed >= 0)
            tally.trashed += run.lastSummary().trashed;

        for (const filelist::FileList::Row& row : list.rows()) {
            // A row of several formats has a line per output, each with its own status.
            const std::vector<convert::ConversionRun::OutputEnd> ends = run.outputEndsOf(row.filePath);
            if (ends.size() > 1) {
                for (const convert::ConversionRun::OutputEnd& end : ends)
                    report.output(row, end);
            } else {
                report.row(row, run.outputPathOf(row.filePath));
            }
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
            for (const mirror::Orphan& orphan : mirror::orphanedOutputs(options.txtOutPath, run.records(), pruneRoots)) {
                if (!trash.moveToTrash(orphan.output)) {
                    printErr(QStringLiteral("could not move to the Trash: ") + orphan.output);
                    continue;
                }
                run.records().forgetInIndex(orphan.output);
                ++tally.pruned;
                report.pruned(orphan.output, orphan.source);
            }
        }
        report.flush();
    }

    if (cli.dryRun)
        return rowsSeen > 0 && unnamed == 0 && tally.refused == 0 ? kExitComplete : kExitNotComplete;

    // The summary goes with the messages, so standard output stays one line per file; with
    // --json it is the last object of standard output too.
    printErr(summaryLine(tally));
    report.summary(tally);

    if (g_interrupted.load())
        return kExitInterrupted;
    // A file converted from damaged input is listed as converted, but the run did not go well.
    const bool allComplete = rowsSeen > 0 && tally.converted + tally.upToDate == rowsSeen && tally.refused == 0
                             && tally.damaged == 0;
    return allComplete ? kExitComplete : kExitNotComplete;
}

} // namespace sw::cli

// How late does the user-interface thread's event loop run while the real conversion run converts
// a batch? The loop probe (bench/shared/LoopProbe.h) ticks every 10 ms on the window's thread;
// every tick records how far past its interval it landed. The file list is shown in a table view
// (offscreen), so the progress updates the run posts cost the repaints they would cost in the window.
//
//   bench_convert_loop_latency [--format wav|wma|mp3|ogg] [--jobs N] --out DIR FILE...
//   bench_convert_loop_latency --idle SECONDS
//
// --idle runs the timer alone for that long: the machine's own scheduling noise, to tell apart
// from what the run adds.
// Prints "max_late_ms", "p99_late_ms", tick count, wall seconds and the rows' statuses; exit 0
// when every row ended "Complete".
#include "convert/ConversionRun.h"
#include "engine/EngineWrappers.h"
#include "filelist/FileList.h"
#include "lang/MessageTable.h"
#include "settings/SettingsStore.h"
#include "shared/LoopProbe.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

int usage()
{
    std::fputs("usage: bench_convert_loop_latency [--format wav|wma|mp3|ogg] [--jobs N] --out DIR "
               "FILE...\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    static const QStringList kFormats{"wav", "wma", "mp3", "ogg"};
    int format = 2;
    int jobs = 1;
    int idleSeconds = 0;
    QString outDir;
    QStringList inputs;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == "--format" && hasValue) {
            format = kFormats.indexOf(args.at(++i).toLower());
            if (format < 0)
                return usage();
        } else if (a == "--jobs" && hasValue) {
            jobs = std::max(1, args.at(++i).toInt());
        } else if (a == "--idle" && hasValue) {
            idleSeconds = std::max(1, args.at(++i).toInt());
        } else if (a == "--out" && hasValue) {
            outDir = QFileInfo(args.at(++i)).absoluteFilePath();
        } else if (a.startsWith("--")) {
            return usage();
        } else {
            inputs << QFileInfo(a).absoluteFilePath();
        }
    }
    if (idleSeconds == 0 && (outDir.isEmpty() || inputs.isEmpty()))
        return usage();
    if (!outDir.isEmpty())
        QDir().mkpath(outDir);

    sw::engine::InitEngineForProbing();

    const QString waiting = sw::lang::caption(sw::lang::msg::StatusWaiting);
    sw::filelist::FileList list;
    for (const QString& input : inputs) {
        if (!list.appendRow(input, QString(), QString(), waiting)) {
            std::fprintf(stderr, "cannot list %s\n", qPrintable(input));
            return 2;
        }
    }

    QTableView view;
    view.setModel(&list);
    view.horizontalHeader()->setStretchLastSection(true);
    view.resize(900, 400);
    view.show();

    sw::settings::OutputOptions options = sw::settings::defaultOutputOptions();
    options.optFileFormat = format;
    options.optOtherFolder = true;
    options.optSameFolder = false;
    options.txtOutPath = outDir;
    options.simultaneousConversions = jobs;

    sw::convert::ConversionRun run(list, [options]() { return options; });
    run.setMaxJobs(jobs);
    run.setMessageHandler([](sw::convert::MessageIcon, const QString& text) {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    bench::LoopProbe probe;
    bench::LateSeries late;
    QObject::connect(&run, &sw::convert::ConversionRun::finished, &app, &QApplication::quit);

    // Start from inside the loop, as a click would, with the probe already ticking.
    QTimer::singleShot(0, [&]() {
        probe.start(late);
        if (idleSeconds > 0)
            QTimer::singleShot(idleSeconds * 1000, &app, &QApplication::quit);
        else if (!run.start(false) || !run.isConverting())
            QApplication::quit();
    });
    app.exec();
    probe.stop();

    bool allComplete = idleSeconds > 0 || !list.rows().empty();
    for (const auto& row : list.rows()) {
        std::printf("row\t%s\t%s\n", qPrintable(row.statusText()), qPrintable(row.filePath));
        allComplete = allComplete && row.state == sw::filelist::FileList::RowState::Complete;
    }
    std::printf("ticks\t%zu\n", late.lateMs.size());
    std::printf("wall_s\t%.3f\n", late.wallSeconds());
    std::printf("max_late_ms\t%.2f\n", late.maxLate());
    std::printf("p99_late_ms\t%.2f\n", late.p99Late());
    return allComplete ? 0 : 1;
}

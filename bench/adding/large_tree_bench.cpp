// Adds a large folder tree the way the window does: "Include subfolders" on, the batch probed
// in the background (filelist/AddJob.h) while the list is shown in the window's grid, and the loop
// probe (bench/shared/LoopProbe.h) on the user-interface thread recording how late each tick lands.
// Prints, one "name<TAB>value" a line:
//   rows, wall_s, ms_per_file, max_late_ms, p99_late_ms, ticks, rss_kb (after adding), and
//   idle_max_late_ms / idle_p99_late_ms: the same timer alone for 3 seconds before adding, the
//   machine's own scheduling noise, to tell apart from what adding adds.
// Usage: bench_large_tree_add FOLDER
#include "engine/EngineWrappers.h"
#include "filelist/AddInterfaces.h"
#include "filelist/AddJob.h"
#include "filelist/FileAdder.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "lang/MessageTable.h"
#include "shared/LoopProbe.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

class CountedMessages : public sw::filelist::MessageSink {
public:
    void showMessage(const QString& text, sw::filelist::MessageIcon) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
};

long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_large_tree_add FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    sw::engine::InitEngineForProbing();

    // The window's own grid, at the window's size.
    sw::filelist::FileList files;
    sw::filelist::FileGrid grid;
    grid.SetupGrid(files);
    grid.resize(708, 196);
    grid.show();
    sw::filelist::FileList& list = *grid.fileList();

    CountedMessages messages;
    sw::filelist::FileAdder adder(list, messages, nullptr,
                                  [](int id) { return sw::lang::defaultText(id); });
    adder.setIncludeSubfolders(true);
    adder.setRowAddedHook([] {});
    adder.setBackgroundAdding([&app](sw::filelist::AddJob& job) {
        QObject::connect(&job, &sw::filelist::AddJob::finished, &app, &QApplication::quit, Qt::QueuedConnection);
    });

    constexpr int kIdleMs = 3000;
    bench::LoopProbe probe;
    bench::LateSeries idle;
    bench::LateSeries adding;
    // Started from inside the event loop, as a click would be, with the probe already ticking.
    QTimer::singleShot(0, [&]() {
        probe.start(idle);
        QTimer::singleShot(kIdleMs, [&]() {
            probe.into(adding);
            adder.AddPaths({folder});
        });
    });
    app.exec();
    probe.stop();
    const double seconds = adding.wallSeconds();

    const int rows = list.rowCount();
    std::printf("rows\t%d\n", rows);
    std::printf("wall_s\t%.3f\n", seconds);
    std::printf("ms_per_file\t%.3f\n", rows > 0 ? seconds * 1000.0 / rows : 0.0);
    std::printf("max_late_ms\t%.2f\n", adding.maxLate());
    std::printf("p99_late_ms\t%.2f\n", adding.p99Late());
    std::printf("ticks\t%zu\n", adding.lateMs.size());
    std::printf("rss_kb\t%ld\n", residentKb());
    std::printf("idle_max_late_ms\t%.2f\n", idle.maxLate());
    std::printf("idle_p99_late_ms\t%.2f\n", idle.p99Late());
    return rows > 0 ? 0 : 1;
}

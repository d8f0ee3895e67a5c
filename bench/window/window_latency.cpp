// How late does the real window's event loop run while 1,000 rows are added and while a run
// converts them two at a time? The loop probe (bench/shared/LoopProbe.h) ticks every 10 ms on the
// window's thread; every tick records how far past its interval it landed. The
// window is the real one (offscreen), with its status line, batch progress and grid.
//
//   bench_window_latency --source FILE [--rows N] [--jobs N] [--format wav|mp3] --work DIR
//
// The source file is copied N times into DIR/in (copies, so each row is a file of its own).
// Prints, per phase (adding, converting): ticks, wall seconds, max_late_ms and p99_late_ms.
#include "app/MainWindow.h"
#include "app/WindowSeams.h"
#include "convert/ConversionRun.h"
#include "filelist/AddJob.h"
#include "filelist/FileAdder.h"
#include "filelist/FileGrid.h"
#include "filelist/FileList.h"
#include "lang/CaptionLookup.h"
#include "shared/LoopProbe.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void print(const char* phase, const bench::LateSeries& s)
{
    std::printf("%s\tticks\t%zu\n", phase, s.lateMs.size());
    std::printf("%s\twall_s\t%.3f\n", phase, s.wallSeconds());
    std::printf("%s\tmax_late_ms\t%.2f\n", phase, s.maxLate());
    std::printf("%s\tp99_late_ms\t%.2f\n", phase, s.p99Late());
}

int usage()
{
    std::fputs("usage: bench_window_latency --source FILE [--rows N] [--jobs N] [--format wav|mp3] --work DIR\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);

    QString source;
    QString work;
    int rows = 1000;
    int jobs = 2;
    QString format = QStringLiteral("wav");
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (a == "--source" && hasValue)
            source = QFileInfo(args.at(++i)).absoluteFilePath();
        else if (a == "--work" && hasValue)
            work = QFileInfo(args.at(++i)).absoluteFilePath();
        else if (a == "--rows" && hasValue)
            rows = std::max(1, args.at(++i).toInt());
        else if (a == "--jobs" && hasValue)
            jobs = std::max(1, args.at(++i).toInt());
        else if (a == "--format" && hasValue)
            format = args.at(++i);
        else
            return usage();
    }
    if (source.isEmpty() || work.isEmpty())
        return usage();

    // A fresh work folder: the copies, the outputs, and a store of its own.
    QDir(work).removeRecursively();
    QDir().mkpath(work + "/in");
    QDir().mkpath(work + "/out");
    const QString ext = QFileInfo(source).suffix();
    QStringList inputs;
    for (int i = 0; i < rows; ++i) {
        const QString copy = QStringLiteral("%1/in/row %2.%3").arg(work).arg(i, 4, 10, QLatin1Char('0')).arg(ext);
        if (!QFile::copy(source, copy))
            return usage();
        inputs << copy;
    }

    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work + "/config"));
    sw::app::WindowSeams seams = sw::app::WindowSeams::standard();
    seams.storePath = work + "/store.ini";
    seams.messageBox = [](QMessageBox::Icon, const QString&, const QString& text) {
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
    };
    seams.openUrl = [](const QUrl&) {};
    seams.checkWmaSupport = [] { return true; };
    sw::app::MainWindow window(seams);
    if (!window.Form_Load())
        return 1;
    window.show();
    window.findChild<QRadioButton*>(format == "mp3" ? "optFileFormat(2)" : "optFileFormat(0)")->click();
    window.findChild<QRadioButton*>("optOtherFolder")->click();
    window.findChild<QLineEdit*>("txtOutPath")->setText(work + "/out");
    if (auto* spin = window.findChild<QSpinBox*>("spnSimultaneous"))
        spin->setValue(jobs);
    window.conversionRun()->setMaxJobs(jobs);

    bench::LoopProbe probe;
    bench::LateSeries adding;
    bench::LateSeries converting;
    QObject::connect(window.conversionRun(), &sw::convert::ConversionRun::finished, &app, &QApplication::quit);

    QTimer::singleShot(0, [&] {
        probe.start(adding);
        // Added as launch files are: one call from inside the event loop.
        QTimer::singleShot(0, [&] {
            window.grid()->fileAdder()->AddPaths(inputs);
            // The converting phase starts once every row is listed (they are probed in the
            // background) and the loop has drawn the list.
            const auto convert = [&] {
                QTimer::singleShot(50, [&] {
                    probe.into(converting);
                    window.findChild<QPushButton*>("cmdConvert")->click();
                });
            };
            if (sw::filelist::AddJob* job = window.grid()->fileAdder()->currentJob())
                QObject::connect(job, &sw::filelist::AddJob::finished, &window, convert, Qt::QueuedConnection);
            else
                convert();
        });
    });
    app.exec();
    probe.stop();

    print("adding", adding);
    print("converting", converting);
    const sw::filelist::FileList& list = *window.grid()->fileList();
    int complete = 0;
    for (const auto& row : list.rows())
        complete += row.state == sw::filelist::FileList::RowState::Complete ? 1 : 0;
    std::printf("rows\t%d\ncomplete\t%d\n", list.rowCount(), complete);
    window.Form_QueryUnload();
    return complete == rows ? 0 : 1;
}

// The tag step alone, as a row ends: copies each source's tags and cover into a copy of its
// untagged output and reports the time it took per file (no encoder running beside it, so the
// figure holds on a busy machine too).
//
//   bench_tag_step SOURCE OUTPUT [SOURCE OUTPUT ...]
//
// Prints one line per pair, "<ms>\t<output>", then "mean_ms".
#include "tags/CopyTags.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() % 2 != 0) {
        std::fputs("usage: bench_tag_step SOURCE OUTPUT [SOURCE OUTPUT ...]\n", stderr);
        return 2;
    }
    QTemporaryDir dir;
    double total = 0;
    for (int i = 0; i < args.size(); i += 2) {
        const QString copy = dir.filePath(QFileInfo(args[i + 1]).fileName());
        QFile::remove(copy);
        if (!QFile::copy(args[i + 1], copy))
            return 1;
        const QString suffix = QFileInfo(copy).suffix().toLower();
        sw::tags::CopyRequest request{args[i], copy, sw::tags::Container::Mp3, {}};
        if (suffix == "ogg")
            request.container = sw::tags::Container::Ogg;
        else if (suffix == "wav")
            request.container = sw::tags::Container::Wav;
        else if (suffix == "wma")
            request.container = sw::tags::Container::Wma;
        QElapsedTimer timer;
        timer.start();
        const sw::tags::TagNotes notes = sw::tags::copyTags(request);
        const double ms = timer.nsecsElapsed() / 1e6;
        if (!notes.empty())
            return 1;
        total += ms;
        std::printf("%.2f\t%s\n", ms, qPrintable(args[i + 1]));
    }
    std::printf("mean_ms\t%.2f\n", total / (args.size() / 2));
    return 0;
}

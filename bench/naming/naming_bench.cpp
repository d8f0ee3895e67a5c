// Plans the output names of a list of tagged rows, as the window's preview and a run do: the
// tags already read (the list keeps them), the output folder real (every candidate is looked up
// on disk, the file system type read once), names that meet following the naming rule.
// Prints, per round and pattern, the milliseconds for the whole list and per row:
//   <pattern-label> rows <n> total-ms <t> ms-per-row <r>
// then the best per-row figure against the target (1 ms per row).
// Usage: bench_naming [ROWS] [ROUNDS] [OUTPUT-FOLDER]
#include "naming/OutputPlan.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

using sw::tags::Field;

// A library of albums of twelve tracks; every 50th row repeats the one before it (the same
// track added twice), so the naming rule's suffixes are planned too. Titles with characters
// that safe names replace, long titles now and then.
std::vector<sw::naming::PlanRow> library(int rows)
{
    std::vector<sw::naming::PlanRow> out;
    out.reserve(size_t(rows));
    for (int i = 0; i < rows; ++i) {
        const int album = i / 12;
        const int track = i % 12 + 1;
        sw::tags::TagRecord tags;
        tags.set(Field::Artist, QStringLiteral("Artist %1").arg(album / 4));
        if (album % 3 == 0)
            tags.set(Field::AlbumArtist, QStringLiteral("Various Artists %1").arg(album / 30));
        tags.set(Field::Album, QStringLiteral("Album: \"%1\" (Deluxe Édition)").arg(album));
        tags.set(Field::TrackNumber, QString::number(track));
        tags.set(Field::TrackTotal, QStringLiteral("12"));
        tags.set(Field::Date, QStringLiteral("19%1-01-01").arg(album % 100, 2, 10, QLatin1Char('0')));
        QString title = QStringLiteral("Song %1 / Part %2? Ça va *").arg(i).arg(track);
        if (i % 97 == 0)
            title += QString(300, QChar(0x00E9));
        if (i % 50 == 49)
            title = QStringLiteral("Song %1 / Part %2? Ça va *").arg(i - 1).arg(track - 1);
        tags.set(Field::Title, title);
        out.push_back({QStringLiteral("/music/lib/Artist %1/Album %2/%3.flac").arg(album / 4).arg(album).arg(track),
                       QStringLiteral("/music/lib"), tags});
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = args.size() > 1 ? args[1].toInt() : 10000;
    const int rounds = args.size() > 2 ? args[2].toInt() : 3;
    QTemporaryDir temp;
    const QString outFolder = args.size() > 3 ? args[3] : temp.path();

    const std::vector<sw::naming::PlanRow> list = library(rows);
    struct Case {
        const char* label;
        bool fromTags;
        bool safe;
        const char* pattern;
    };
    const Case cases[] = {
        {"source-names", false, false, ""},
        {"pattern", true, false, "{albumartist|artist}/{album}/[{disc}-][{track:02} - ]{title}"},
        {"pattern-safe", true, true, "{albumartist|artist}/{album}[ ({year})]/[{track:02} - ]{title}"},
    };
    double worst = 0;
    for (const Case& c : cases) {
        sw::settings::OutputOptions options;
        options.optFileFormat = 2;  // mp3
        options.txtOutPath = outFolder;
        options.chkKeepFolderStructure = true;
        options.chkNameFromTags = c.fromTags;
        options.txtNamePattern = QString::fromUtf8(c.pattern);
        options.chkSafeNames = c.safe;
        double best = 1e100;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer timer;
            timer.start();
            const auto plans = sw::naming::planOutputs(list, options);
            const double ms = double(timer.nsecsElapsed()) / 1e6;
            if (plans.size() != list.size() || plans.back().output.isEmpty()) {
                std::fprintf(stderr, "%s: planning failed\n", c.label);
                return 1;
            }
            std::printf("%s rows %d total-ms %.1f ms-per-row %.4f\n", c.label, rows, ms, ms / rows);
            best = std::min(best, ms / rows);
        }
        worst = std::max(worst, best);
    }
    std::printf("best ms-per-row (slowest pattern) %.4f; target <= 1.0 ms per row: %s\n", worst,
                worst <= 1.0 ? "met" : "MISSED");
    return worst <= 1.0 ? 0 : 2;
}

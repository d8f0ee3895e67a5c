#pragma once
// Helpers of the fault suite: what a folder holds (to prove nothing else was touched), the
// process's open descriptors and threads, and a conversion run of a prepared list.
#include "common/TestUtil.h"
#include "convert/ConversionRun.h"
#include "filelist/FileList.h"
#include "lang/Captions.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <dirent.h>

namespace faults {

inline const QString kWaiting = QStringLiteral("Waiting Conversion");
inline const QString kComplete = QStringLiteral("Complete");
inline const QString kError = QStringLiteral("Error");
inline const QString kCancelled = QStringLiteral("Cancelled");

// Every entry under `root`: relative path -> size, change time and kind, so any write, rename,
// deletion or new file shows up as a difference.
using Snapshot = QMap<QString, QString>;

inline Snapshot snapshot(const QString& root)
{
    Snapshot s;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // A folder's own time changes whenever an entry is added, which the entry itself shows.
        s.insert(QDir(root).relativeFilePath(info.filePath()),
                 info.isDir() ? QStringLiteral("dir")
                              : QStringLiteral("file %1 %2")
                                    .arg(info.size())
                                    .arg(info.lastModified().toMSecsSinceEpoch()));
    }
    return s;
}

// Entries added, removed or changed between two snapshots.
inline QStringList differences(const Snapshot& before, const Snapshot& after)
{
    QStringList out;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (!before.contains(it.key()))
            out << QStringLiteral("+") + it.key();
        else if (before.value(it.key()) != it.value())
            out << QStringLiteral("~") + it.key();
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            out << QStringLiteral("-") + it.key();
    }
    return out;
}

inline int countEntries(const char* dir)
{
    int n = 0;
    if (DIR* d = ::opendir(dir)) {
        while (const dirent* e = ::readdir(d)) {
            if (e->d_name[0] != '.')
                ++n;
        }
        ::closedir(d);
    }
    return n;
}
// Less the descriptor that opendir itself holds while listing.
inline int openDescriptors() { return countEntries("/proc/self/fd") - 1; }
inline int threadCount() { return countEntries("/proc/self/task"); }

struct RunResult {
    QStringList statuses;
    QStringList outputs;
    QStringList messages;
};

// Runs "Convert All" over `list` with the real converters and waits for the end of the run.
inline RunResult convertAll(sw::filelist::FileList& list, const sw::settings::OutputOptions& options,
                            int timeoutMs = 180000)
{
    RunResult r;
    {
        sw::convert::ConversionRun run(list, [options]() { return options; });
        run.setConverters(sw::convert::ConverterTable::standard());
        run.setMaxJobs(1);
        run.setMessageHandler([&r](sw::convert::MessageIcon, const QString& text) {
            r.messages << text;
        });
        QSignalSpy finished(&run, &sw::convert::ConversionRun::finished);
        if (run.start(false) && run.isConverting() && finished.isEmpty())
            finished.wait(timeoutMs);
        run.stopAndWait();
        for (const auto& row : list.rows())
            r.outputs << run.outputPathOf(row.filePath);
    }
    for (const auto& row : list.rows())
        r.statuses << row.status;
    return r;
}

} // namespace faults

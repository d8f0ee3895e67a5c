#pragma once
// Helpers of the fault suite: what a folder holds (to prove nothing else was touched), the
// process's open descriptors and threads, and a conversion run of a prepared list.
#include "common/TestUtil.h"
#include "convert/ConversionRun.h"
#include "filelist/FileList.h"
#include "lang/CaptionLookup.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QSignalSpy>
#include <QString>
#include <QStringList>

#include <QFile>
#include <QTest>

#include <condition_variable>
#include <csignal>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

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

// Stand-ins for lame/oggenc that get stuck. Each writes its process id to `pidFile` first.
struct StuckEncoder {
    const char* name;
    const char* body;       // shell text after the pid is written
    bool fillsItsInput;     // true: it never reads, so the writer ends up blocked on a full pipe
};
inline const StuckEncoder kNeverReads{"never reads", "exec sleep 600\n", true};
inline const StuckEncoder kNeverReadsIgnoresTerm{
    "never reads, ignores SIGTERM, has a child", "trap '' TERM\nsleep 600\n", true};
inline const StuckEncoder kNeverExits{
    "reads everything, never exits, ignores SIGTERM", "trap '' TERM\ncat >/dev/null\nsleep 600\n", false};

inline bool writeStuckEncoder(const QString& path, const StuckEncoder& e, const QString& pidFile)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write("#!/bin/sh\necho $$ > '" + QFile::encodeName(pidFile) + "'\n" + e.body);
    f.close();
    return f.setPermissions(f.permissions() | QFile::ExeOwner | QFile::ExeUser);
}

inline pid_t readPid(const QString& pidFile)
{
    QFile f(pidFile);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = f.readAll();
    return text.endsWith('\n') ? pid_t(text.trimmed().toInt()) : 0;
}

// True once process `pid`'s standard input is a pipe filled to within a page of its capacity: the
// writer is then inside a write the reader will never take.
inline bool stdinPipeFull(pid_t pid)
{
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/fd/0";
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int queued = 0;
    const int capacity = ::fcntl(fd, F_GETPIPE_SZ);
    const bool full = capacity > 0 && ::ioctl(fd, FIONREAD, &queued) == 0 && queued >= capacity - 4096;
    ::close(fd);
    return full;
}

// Processes of group `pgid` that still run (zombies excluded; an orphan's zombie is init's).
inline int livingInGroup(pid_t pgid)
{
    int n = 0;
    if (DIR* d = ::opendir("/proc")) {
        while (const dirent* e = ::readdir(d)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(e->d_name)));
            if (e->d_name[0] < '0' || e->d_name[0] > '9' || !stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            // "pid (comm) state ppid pgrp ...": the name may hold blanks, so read after the ')'.
            const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (f.size() > 2 && f[0] != "Z" && f[2].toInt() == pgid)
                ++n;
        }
        ::closedir(d);
    }
    return n;
}

// Kills process `pid`, its group when it leads one, and its children.
inline void killTree(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(-pid, SIGKILL);
    if (DIR* d = ::opendir("/proc")) {
        while (const dirent* e = ::readdir(d)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(e->d_name)));
            if (e->d_name[0] < '0' || e->d_name[0] > '9' || !stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
            if (f.size() > 1 && f[1].toInt() == pid)
                ::kill(pid_t(QByteArray(e->d_name).toInt()), SIGKILL);
        }
        ::closedir(d);
    }
    ::kill(pid, SIGKILL);
}

// Kills a stuck encoder (see killTree) unless cancelled within `limit`, so a test of code that hangs
// fails instead of hanging the suite.
class HangBreaker {
public:
    HangBreaker(std::function<pid_t()> pid, std::chrono::milliseconds limit)
        : m_thread([this, pid = std::move(pid), limit] {
              std::unique_lock lock(m_mutex);
              if (!m_cv.wait_for(lock, limit, [this] { return m_cancelled; })) {
                  m_fired = true;
                  killTree(pid());
              }
          })
    {
    }
    ~HangBreaker() { cancel(); }
    void cancel()
    {
        {
            std::lock_guard lock(m_mutex);
            m_cancelled = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    bool fired()
    {
        std::lock_guard lock(m_mutex);
        return m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_cancelled = false;
    bool m_fired = false;
    std::thread m_thread;
};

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
        r.statuses << row.statusText();
    return r;
}

} // namespace faults

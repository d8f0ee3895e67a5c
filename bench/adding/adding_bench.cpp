// Adds every file of a folder through "Add Folder..." as the window does (probing each file with
// the engine), clears the list, and repeats. Prints, per round, the wall time in seconds, the
// rows added and the resident memory in kB afterwards:
//   round <n> <seconds> <rows> <rss-kB>
// Usage: adding_bench FOLDER [ROUNDS]
#include "filelist/AddInterfaces.h"
#include "engine/EngineWrappers.h"
#include "filelist/FileAdder.h"
#include "filelist/FileList.h"
#include "lang/MessageTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

class QuietMessages : public sw::filelist::MessageSink {
public:
    void showMessage(const QString&, sw::filelist::MessageIcon) override { ++count; }
    int count = 0;
};

class FolderAnswer : public sw::filelist::AddDialogs {
public:
    explicit FolderAnswer(QString folder) : m_folder(std::move(folder)) {}
    QString showOpenFileDialog(const QList<sw::filelist::FileFilter>&, const QString&, bool) override
    {
        return QStringLiteral("Cancel");
    }
    QString browseForFolder(const QString&, bool) override { return m_folder; }

private:
    QString m_folder;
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
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: adding_bench FOLDER [ROUNDS]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    sw::engine::InitEngineForProbing();

    sw::filelist::FileList list;
    QuietMessages messages;
    FolderAnswer dialogs(QString::fromLocal8Bit(argv[1]));
    sw::filelist::FileAdder adder(list, messages, &dialogs,
                                  [](int id) { return sw::lang::defaultText(id); });
    for (int round = 1; round <= rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        adder.AddFolder();
        const double seconds = timer.nsecsElapsed() / 1e9;
        const int rows = list.rowCount();
        list.setAllChecked(true);
        list.removeChecked();
        std::printf("round %d %.3f %d %ld\n", round, seconds, rows, residentKb());
        std::fflush(stdout);
    }
    return 0;
}

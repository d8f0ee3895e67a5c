#pragma once
// Recovery at start: what the last session left behind of the list (its journal) and of its
// outputs (the temporary files of rows that were converting when it ended). An unreadable
// journal is set aside, the temporary files nothing will finish are removed, and the list comes
// back: at once after a crash or a kill, after a clean end when the user says so (or said so
// once and for all). The question itself is asked by whoever shows dialogs.
#include "filelist/ListJournal.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace sw::filelist {

class FileList;

class ListRecovery {
public:
    // The answers to the restore question, in the order it offers them.
    enum class Answer { Restore = 0, DoNotRestore = 1, Always = 2, Never = 3 };

    struct Hooks {
        // The temporary file an output is written to until it is complete. Required.
        std::function<QString(const QString& output)> partPathOf;
        // The answer remembered from an earlier start: "Always", "Never" or empty.
        std::function<QString()> remembered;
        std::function<void(const QString& answer)> remember;
        // Asks the user whether the list comes back; called only when the user decides.
        std::function<Answer()> ask;
        // Moves a file to the Trash (a source whose move the last session did not finish);
        // empty: such sources stay.
        std::function<bool(const QString& file)> trash;
    };

    struct Outcome {
        JournalRead found = JournalRead::Missing;
        QString why;                  // why an unreadable journal could not be read
        QString setAsidePath;         // where it was kept; empty when it could not be renamed
        QStringList leftoverParts;    // temporary files that could not be removed now
        bool restored = false;
        QHash<QString, QString> outputs;   // the outputs of the restored rows, by input
        QStringList trashedRows;      // rows whose source's unfinished move to the Trash was finished
    };

    explicit ListRecovery(Hooks hooks);

    // Reads the journal at `path` and does what its content calls for, appending restored rows
    // to `list`.
    Outcome recover(const QString& path, FileList& list) const;

    // Whether the list comes back: always after a crash or a kill (no clean end), without a
    // question; after a clean end as a remembered "Always" or "Never" says, else as the user
    // answers, remembering "Always" and "Never". Esc or closing the question is "Do Not
    // Restore": nothing is remembered.
    bool shouldRestore(bool cleanEnd) const;

private:
    // The moves to the Trash the last session began and did not finish.
    void finishSourceMoves(const JournalContent& content, Outcome& outcome) const;
    Hooks m_hooks;
};

} // namespace sw::filelist

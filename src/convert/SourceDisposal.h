#pragma once
// What happens to a source once it is converted: with "Move to the Trash" a source goes to the
// desktop's Trash when every task made from it (each output of each row reading it) has ended
// complete, none decoded it damaged, and no output took its place (the same path, or the same
// file through another name). Anything less keeps it, and says why.
//
// The unit that goes is what a row reads: a plain file, or for the tracks of a cue album the
// sheet's audio files together with the sheet itself (the sheet alone would name files that are
// gone, and restoring the album from the Trash brings both back). An album goes only once every
// one of its tracks has a complete task in this run. A disc in a drive (or a track file naming
// one) is never moved.
//
// A plain class, no Qt event loop: the run registers each task as it starts and reports its
// end; the verdict comes with the end of the last task of the unit.
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

#include <sys/types.h>

namespace sw::convert {

// The files that go together and the rows that must all be complete first.
struct SourceUnit {
    QString key;            // the source file, or the cue sheet of an album
    QStringList files;      // what is moved, in order (an album: its audio files, then its sheet)
    QStringList rows;       // every row that reads it (an album: each track's "<sheet>/TrackNN.cda")
    bool movable = false;   // false: nothing here is ever moved (a disc, an unreadable sheet)
};

// The unit the row `input` reads from.
SourceUnit sourceUnitOf(const QString& input);

class SourceDisposal {
public:
    struct TaskEnd {
        bool complete = false;          // the output took its name
        bool damaged = false;           // the decode lost audio (noted or failed)
        bool copiedOverSource = false;  // the output was written over the source itself
        QString output;                 // where the output went (checked against the source)
    };
    enum class Verdict { Pending, Move, Keep };
    struct Decision {
        Verdict verdict = Verdict::Pending;
        SourceUnit unit;
        int reasonId = 0;  // Keep: the message id of the row's note (0: nothing to say)
    };

    // A task of the row `input` starts (a row's output, one per format): call before it writes
    // anything, and for every task of a row before the first of them can end. `task` names it
    // among the row's tasks.
    void taskStarting(const QString& input, const QString& task);
    // The task ended. Pending while the unit still has tasks running or rows not yet started.
    Decision taskEnded(const QString& input, const QString& task, const TaskEnd& end);
    // The units still waiting when the run ends (rows of an album that were not in the run or
    // never ran): each kept, with its reason; forgotten afterwards.
    std::vector<Decision> leftOver();

private:
    struct FileId {
        dev_t dev = 0;
        ino_t ino = 0;
        bool exists = false;
        bool operator==(const FileId&) const = default;
    };
    static FileId idOf(const QString& path);
    struct Pending {
        SourceUnit unit;
        std::vector<FileId> ids;           // the unit's files as they were when the first task started
        QStringList started;               // rows with a task started
        std::map<QString, int> running;    // tasks not ended yet ("row\ntask")
        std::vector<TaskEnd> ended;
        int reasonId = 0;                  // the first reason found to keep it
    };
    Decision decide(Pending& pending);
    std::map<QString, Pending> m_units;    // by unit key
};

} // namespace sw::convert

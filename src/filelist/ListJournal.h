#pragma once
// The list journal: the file list (paths, ticks, states, chosen outputs, notes) kept on disk
// while the window runs, so a crash, a kill or a power cut does not take the list with it. Every
// write replaces the whole file atomically (a reader sees the old journal or the new one, never a
// mix), and writes are coalesced to at most two a second however fast the list changes.
#include "filelist/FileList.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

namespace sw::filelist {

struct JournalRow {
    QString filePath;
    int checkBox = 0;
    // "waiting", "converting", "stopping" (converting when Stop was pressed), "cancelled",
    // "complete", "error" or "unsupported".
    QString state;
    double seconds = FileList::kNoLength;   // as FileList::Row
    qint64 bytes = FileList::kNoSize;
    double progress = 0.0;  // percent done, of a converting row
    QString output;         // the output chosen for the row, empty if none yet
    QString note;           // what the conversion could not keep
    QString rowOutput;      // where the row's last output went, as the row shows it
    QString reason;         // why the row's last conversion failed
    QString treeRoot;       // the folder a recursive add started from (outputs may keep its tree)
    // A row of several formats: the outputs chosen besides `output`, and where they went.
    QStringList otherOutputs;
    QStringList rowOtherOutputs;
};

// A converted source on its way to the Trash: recorded before the move and dropped after it, so
// a session that dies in between has it finished at the next start (while its outputs are all
// there) or left as it is.
struct JournalMove {
    QStringList rows;     // the rows it was converted for
    QStringList files;    // what goes, in order (an album: its audio files, then its sheet)
    QStringList outputs;  // the complete outputs made from it
};

struct JournalContent {
    // True when the window closed normally and wrote this last; false while it runs, so a
    // journal found at start with false means the program did not end cleanly.
    bool cleanEnd = false;
    std::vector<JournalRow> rows;
    // Sources being moved to the Trash when this was written.
    std::vector<JournalMove> moves;
};

enum class JournalRead { Missing, Ok, Unreadable };

class ListJournal : public QObject {
    Q_OBJECT
public:
    // Version 2 keeps each row's state by name and its time and size as numbers; version 1
    // kept the texts the grid showed, and is still read.
    static constexpr int kFormatVersion = 2;
    static constexpr int kWriteIntervalMs = 500;

    ListJournal(FileList& list, QString path, QObject* parent = nullptr);

    // <per-user data folder>/FileList.journal.
    static QString defaultPath();
    const QString& path() const { return m_path; }

    // The output chosen for an input (the conversion run knows it). Optional.
    void setOutputLookup(std::function<QString(const QString& input)> lookup) { m_outputOf = std::move(lookup); }
    // The outputs chosen for an input besides the first (a row of several formats). Optional.
    void setOtherOutputsLookup(std::function<QStringList(const QString& input)> lookup)
    {
        m_otherOutputsOf = std::move(lookup);
    }
    // Whether an input's row is being converted, before its status shows a percentage. Optional.
    void setActiveLookup(std::function<bool(const QString& input)> lookup) { m_isActive = std::move(lookup); }
    // Whether the run was told to stop: its converting rows then end "Cancelled", their partial
    // outputs kept under their names. Optional.
    void setStoppingLookup(std::function<bool()> lookup) { m_isStopping = std::move(lookup); }

    // Starts following the list: each change schedules a write within kWriteIntervalMs.
    void watch();
    // Writes now (or removes the journal when the list is empty); false when it could not.
    bool writeNow();
    // The window closes normally: an empty list removes the journal, otherwise it is written
    // marked as a clean end. Nothing is written after this.
    void closeNormally();

    // A source is about to go to the Trash / its move is over: written at once.
    void sourceMoving(const JournalMove& move);
    void sourceMoved(const QStringList& files);

    // The list as the journal stores it.
    JournalContent capture() const;

    static QByteArray serialize(const JournalContent& content);
    static bool parse(const QByteArray& bytes, JournalContent& out, QString* why = nullptr);
    static JournalRead read(const QString& path, JournalContent& out, QString* why = nullptr);
    // Renames an unreadable journal out of the way; returns the new path (empty if it failed).
    static QString setAside(const QString& path);
    // Writes atomically through a temporary file in the same folder, flushed before the rename.
    static bool writeFile(const QString& path, const QByteArray& bytes);

    // The name a state is stored under, and the state of a stored name (nullopt for a name it
    // does not know).
    static QString stateName(FileList::RowState state);
    static std::optional<FileList::RowState> stateOfName(const QString& name);

    // Appends the journal's rows to the list (rows already in it are left alone). Rows that were
    // converting come back waiting, and `discardUnfinished` is called with their output so its
    // unfinished temporary file can go; one whose output exists under its name had finished
    // after the last write and comes back "Complete". Returns the outputs of the restored rows by input.
    static QHash<QString, QString> restore(const JournalContent& content, FileList& list,
                                           const std::function<void(const QString& output)>& discardUnfinished);

    // The outputs of the rows that were converting when the journal was last written and never got
    // their name: only their temporary files can exist, and nothing will finish them. Whether or
    // not the list is restored, those files are the caller's to remove.
    static QStringList unfinishedOutputs(const JournalContent& content);

signals:
    // After each write of the journal (or its removal for an empty list).
    void written();

private:
    void changed();

    FileList& m_list;
    QString m_path;
    std::function<QString(const QString&)> m_outputOf;
    std::function<QStringList(const QString&)> m_otherOutputsOf;
    std::function<bool(const QString&)> m_isActive;
    std::function<bool()> m_isStopping;
    QTimer m_timer;
    bool m_closed = false;
    std::vector<JournalMove> m_moves;
};

} // namespace sw::filelist

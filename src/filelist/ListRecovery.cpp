#include "filelist/ListRecovery.h"

#include "filelist/FileList.h"
#include "lang/MessageTable.h"

#include <QFile>
#include <QFileInfo>

namespace sw::filelist {

namespace {

const QString kAlways = QStringLiteral("Always");
const QString kNever = QStringLiteral("Never");
// "Source moved to the Trash."
constexpr int kTrashedNote = 40930;

} // namespace

ListRecovery::ListRecovery(Hooks hooks) : m_hooks(std::move(hooks)) {}

bool ListRecovery::shouldRestore(bool cleanEnd) const
{
    if (!cleanEnd)
        return true;  // a crash or a kill: the list comes back without a question
    const QString remembered = m_hooks.remembered ? m_hooks.remembered() : QString();
    if (remembered == kAlways)
        return true;
    if (remembered == kNever)
        return false;
    const Answer answer = m_hooks.ask ? m_hooks.ask() : Answer::DoNotRestore;
    if ((answer == Answer::Always || answer == Answer::Never) && m_hooks.remember)
        m_hooks.remember(answer == Answer::Always ? kAlways : kNever);
    return answer == Answer::Restore || answer == Answer::Always;
}

void ListRecovery::finishSourceMoves(const JournalContent& content, Outcome& outcome) const
{
    for (const JournalMove& move : content.moves) {
        QStringList present;
        for (const QString& file : move.files)
            if (QFileInfo::exists(file))
                present << file;
        // Every file gone: the move was done before the end (it is never done twice).
        if (present.isEmpty())
            continue;
        // Only while every output it was made into is still there; else the source stays.
        bool outputsThere = !move.outputs.isEmpty();
        for (const QString& output : move.outputs)
            outputsThere = outputsThere && QFileInfo(output).isFile() && QFileInfo(output).size() > 0;
        if (!outputsThere || !m_hooks.trash)
            continue;
        bool moved = true;
        for (const QString& file : std::as_const(present))
            moved = moved && m_hooks.trash(file);
        if (moved)
            outcome.trashedRows << move.rows;
    }
}

ListRecovery::Outcome ListRecovery::recover(const QString& path, FileList& list) const
{
    Outcome outcome;
    JournalContent content;
    outcome.found = ListJournal::read(path, content, &outcome.why);
    if (outcome.found == JournalRead::Unreadable) {
        outcome.setAsidePath = ListJournal::setAside(path);
        return outcome;
    }
    if (outcome.found != JournalRead::Ok)
        return outcome;
    // Restored or not, what the last session left half-written goes; what cannot go now (its
    // folder is unreachable) is the caller's to try again later.
    for (const QString& output : ListJournal::unfinishedOutputs(content)) {
        const QString part = m_hooks.partPathOf ? m_hooks.partPathOf(output) : QString();
        if (!part.isEmpty() && !QFile::remove(part) && QFileInfo::exists(part))
            outcome.leftoverParts << part;
    }
    finishSourceMoves(content, outcome);
    if (!content.rows.empty() && shouldRestore(content.cleanEnd)) {
        outcome.outputs = ListJournal::restore(content, list, {});
        outcome.restored = true;
        // A restored row whose source went now says so, as it would have.
        for (const QString& row : std::as_const(outcome.trashedRows)) {
            const int index = list.findRow(row);
            if (index < 0)
                continue;
            const QString note = list.row(index).note;
            if (!note.contains(lang::caption(kTrashedNote)))
                list.setNoteByPath(row, (note.isEmpty() ? note : note + QLatin1Char(' ')) + lang::caption(kTrashedNote));
        }
    }
    return outcome;
}

} // namespace sw::filelist

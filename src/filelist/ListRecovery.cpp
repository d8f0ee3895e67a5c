#include "filelist/ListRecovery.h"

#include "filelist/FileList.h"

#include <QFile>
#include <QFileInfo>

namespace sw::filelist {

namespace {

const QString kAlways = QStringLiteral("Always");
const QString kNever = QStringLiteral("Never");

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
    if (!content.rows.empty() && shouldRestore(content.cleanEnd)) {
        outcome.outputs = ListJournal::restore(content, list, {});
        outcome.restored = true;
    }
    return outcome;
}

} // namespace sw::filelist

#pragma once
// The question at start whether the list of files of the last session comes back (Restore, Do
// Not Restore, Always, Never), and where "Always" and "Never" are remembered (the per-user
// store). When it is asked at all is filelist/ListRecovery's decision: after a crash or a kill
// the list comes back without a question, an earlier "Always" or "Never" answers for the user,
// and Esc answers "Do Not Restore" for this start only.
#include "filelist/ListRecovery.h"

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace sw::settings {
class CRegister;
}

namespace sw::app {

class RestoreQuestion {
public:
    // Asks `text` with `buttons` and returns the index of the one pressed; empty: a message box
    // over `parent`.
    using Ask = std::function<int(const QString& text, const QStringList& buttons)>;

    RestoreQuestion(settings::CRegister& store, Ask ask, QWidget* parent);

    // The recovery's hooks for the remembered answer and the question (the store and the parent
    // must outlive them); the caller adds the temporary-file naming.
    filelist::ListRecovery::Hooks hooks() const;
    // Whether the list comes back; `cleanEnd` tells whether the last session ended normally.
    bool shouldRestore(bool cleanEnd) const;

private:
    settings::CRegister& m_store;
    Ask m_ask;
    QWidget* m_parent;
};

} // namespace sw::app

#pragma once
// The question at start whether the list of files of the last session comes back. After a crash
// or a kill it comes back without a question; after a clean end the user is asked (Restore, Do
// Not Restore, Always, Never), unless an earlier "Always" or "Never" answers for them. Those two
// are remembered in the per-user store; Esc answers "Do Not Restore" for this start only.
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

    // Whether the list comes back; `cleanEnd` tells whether the last session ended normally.
    bool shouldRestore(bool cleanEnd);

private:
    int askInBox(const QString& text, const QStringList& buttons) const;

    settings::CRegister& m_store;
    Ask m_ask;
    QWidget* m_parent;
};

} // namespace sw::app

/*
 * Supplies ListRecovery with hooks that read the stored answer, save a new one and ask the user,
 * and leaves the decision to it. The question goes through the Ask function given to the
 * constructor, or through a message box when that is empty.
 */
#include "app/RestoreQuestion.h"

#include "lang/MessageTable.h"
#include "settings/Register.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace sw::app {

namespace {

constexpr char kAppTitle[] = "Sonwright";

int askInBox(QWidget* parent, const QString& text, const QStringList& buttons)
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kAppTitle), text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> added;
    for (const QString& b : buttons)
        added << box.addButton(b, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    // Esc (or closing the box) answers for this start only, as "Do Not Restore" does: nothing
    // is remembered, so the question comes again next time.
    box.setEscapeButton(added[1]);
    box.exec();
    // The index follows the order of `buttons`, not the order in which the platform lays them out;
    // it is -1 when no added button was clicked.
    return static_cast<int>(added.indexOf(box.clickedButton()));
}

} // namespace

RestoreQuestion::RestoreQuestion(settings::CRegister& store, Ask ask, QWidget* parent)
    : m_store(store), m_ask(std::move(ask)), m_parent(parent)
{
}

filelist::ListRecovery::Hooks RestoreQuestion::hooks() const
{
    filelist::ListRecovery::Hooks hooks;
    const QString section = QStringLiteral("FileList");
    const QString key = QStringLiteral("Restore");
    // The hooks capture this pointer and copies of the strings, not the RestoreQuestion itself, so
    // they stay usable after it is gone.
    settings::CRegister* store = &m_store;
    hooks.remembered = [store, section, key] {
        return store->REGGetSetting(settings::RegRoot::CurrentUser, section, key, QString());
    };
    hooks.remember = [store, section, key](const QString& answer) {
        store->REGSaveSetting(settings::RegRoot::CurrentUser, section, key, answer);
    };
    hooks.ask = [ask = m_ask, parent = QPointer<QWidget>(m_parent)] {
        using Answer = filelist::ListRecovery::Answer;
        const QString text = lang::caption(40163);
        const QStringList buttons{lang::caption(40164), lang::caption(40165), lang::caption(40166),
                                  lang::caption(40167)};
        const int answer = ask ? ask(text, buttons) : askInBox(parent, text, buttons);
        // The index becomes the Answer value directly, so the captions above must stay in the
        // order of that enum. Anything outside 0 to 3, such as -1, counts as DoNotRestore.
        return answer >= 0 && answer <= 3 ? static_cast<Answer>(answer) : Answer::DoNotRestore;
    };
    return hooks;
}

bool RestoreQuestion::shouldRestore(bool cleanEnd) const
{
    filelist::ListRecovery::Hooks h = hooks();
    h.partPathOf = [](const QString& output) { return output; };  // not used by the decision
    return filelist::ListRecovery(std::move(h)).shouldRestore(cleanEnd);
}

} // namespace sw::app

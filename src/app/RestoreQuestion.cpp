#include "app/RestoreQuestion.h"

#include "lang/CaptionLookup.h"
#include "settings/Register.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace sw::app {

namespace {
constexpr char kAppTitle[] = "Sonwright";
}

RestoreQuestion::RestoreQuestion(settings::CRegister& store, Ask ask, QWidget* parent)
    : m_store(store), m_ask(std::move(ask)), m_parent(parent)
{
}

bool RestoreQuestion::shouldRestore(bool cleanEnd)
{
    if (!cleanEnd)
        return true;  // a crash or a kill: the list comes back without a question
    const QString section = QStringLiteral("FileList");
    const QString key = QStringLiteral("Restore");
    const QString remembered = m_store.REGGetSetting(settings::RegRoot::CurrentUser, section, key, QString());
    if (remembered == QLatin1String("Always"))
        return true;
    if (remembered == QLatin1String("Never"))
        return false;
    const QString text = SetCaptionfromINI(QStringLiteral("40163"),
                                           QStringLiteral("The list of files of your last session can be restored. Restore it?"));
    const QStringList buttons{SetCaptionfromINI(QStringLiteral("40164"), QStringLiteral("Restore")),
                              SetCaptionfromINI(QStringLiteral("40165"), QStringLiteral("Do Not Restore")),
                              SetCaptionfromINI(QStringLiteral("40166"), QStringLiteral("Always")),
                              SetCaptionfromINI(QStringLiteral("40167"), QStringLiteral("Never"))};
    const int answer = m_ask ? m_ask(text, buttons) : askInBox(text, buttons);
    if (answer == 2 || answer == 3)
        m_store.REGSaveSetting(settings::RegRoot::CurrentUser, section, key,
                               answer == 2 ? QStringLiteral("Always") : QStringLiteral("Never"));
    return answer == 0 || answer == 2;
}

int RestoreQuestion::askInBox(const QString& text, const QStringList& buttons) const
{
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kAppTitle), text, QMessageBox::NoButton, m_parent);
    QList<QAbstractButton*> added;
    for (const QString& b : buttons)
        added << box.addButton(b, added.isEmpty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    // Esc (or closing the box) answers for this start only, as "Do Not Restore" does: nothing
    // is remembered, so the question comes again next time.
    box.setEscapeButton(added[1]);
    box.exec();
    return static_cast<int>(added.indexOf(box.clickedButton()));
}

} // namespace sw::app

/*
 * Fills the language list and keeps the window's texts, direction and stored choice in step with
 * the entry picked. setUp has to run first, because choose and indexOf look entries up in the
 * languages it scans. On a change of language, choose swaps the language file, refreshes the
 * texts, calls the retranslate hook and stores the file name. Both setUp and choose end by
 * applying the layout direction.
 */
#include "app/LanguageSwitch.h"

#include "app/AccessibleNames.h"
#include "app/CaptionPass.h"
#include "app/Tooltips.h"
#include "lang/CaptionLookup.h"
#include "settings/LanguageChoice.h"
#include "settings/Register.h"

#include <QComboBox>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace sw::app {

LanguageSwitch::LanguageSwitch(QWidget* window, QComboBox* list, settings::CRegister& store, Hooks hooks)
    : QObject(window), m_window(window), m_list(list), m_store(store), m_hooks(std::move(hooks))
{
    // activated comes from a user's pick and not from setCurrentIndex, so the calls in setUp and
    // choose do not lead back here.
    connect(m_list, &QComboBox::activated, this, &LanguageSwitch::choose);
}

void LanguageSwitch::setUp()
{
    const QString stored = settings::loadLanguageChoice(m_store);
    lang::setLanguageFile(stored);
    m_languages = lang::scanLanguages();
    m_list->clear();
    for (const lang::LanguageEntry& e : m_languages) {
        const QPixmap flag(e.flagPath);
        m_list->addItem(flag.isNull() ? QIcon() : QIcon(flag), e.displayName);
    }
    const int current = lang::initialLanguageIndex(m_languages, stored);
    if (current >= 0) {
        m_list->setCurrentIndex(current);
        const QString file = m_languages[current].languageFileName();
        // The list may settle on another entry than the stored one; the file in use then has to
        // follow what the list shows.
        if (file != lang::languageFile())
            lang::setLanguageFile(file);
    }
    applyLayoutDirection(lang::layoutDirectionFor(lang::languageFile()));
}

int LanguageSwitch::indexOf(const QString& displayName) const
{
    for (int i = 0; i < m_languages.size(); ++i)
        if (m_languages[i].displayName == displayName)
            return i;
    return -1;
}

void LanguageSwitch::choose(int index)
{
    if (index < 0 || index >= m_languages.size())
        return;
    if (m_list->currentIndex() != index)
        m_list->setCurrentIndex(index);
    const QString file = m_languages[index].languageFileName();
    if (file != lang::languageFile()) {
        lang::setLanguageFile(file);
        // Captions, button texts and row statuses from one parse of the new file.
        const lang::CaptionPassScope pass;
        SetCaptions(m_window);
        applyTooltips(m_window);
        applyAccessibleNames(m_window);
        if (m_hooks.retranslate)
            m_hooks.retranslate();
        // Kept for the next start as well.
        settings::storeLanguageChoice(m_store, file);
    }
    applyLayoutDirection(lang::layoutDirectionFor(file));
}

void LanguageSwitch::applyLayoutDirection(Qt::LayoutDirection direction)
{
    // Switching between two languages that read the same way stops here, so the controls are not
    // placed again.
    if (m_window->layoutDirection() == direction)
        return;
    m_window->setLayoutDirection(direction);
    // The direction is set first, so the hook places the controls by the new one.
    if (m_hooks.relayout)
        m_hooks.relayout();
}

} // namespace sw::app

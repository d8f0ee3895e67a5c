#pragma once
// The window's language: the list of languages (ComboLang) filled from the language files with
// their flags, the stored choice put back at start, and a language picked in the list applied to
// every text of the window at once, with the layout direction it reads in. The choice is kept
// for the next start.
#include "lang/LanguageList.h"

#include <QList>
#include <QObject>
#include <functional>

class QComboBox;
class QWidget;

namespace sw::settings {
class CRegister;
}

namespace sw::app {

class LanguageSwitch : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Whatever of the window shows language texts besides the captions, tooltips and
        // accessible names (the rows' statuses, the column headers, ...); run inside the same
        // caption pass.
        std::function<void()> retranslate;
        // Places every control again; run after the layout direction changed.
        std::function<void()> relayout;
    };

    LanguageSwitch(QWidget* window, QComboBox* list, settings::CRegister& store, Hooks hooks);

    // Start-up: the stored language (or the first one found), the list filled and showing it,
    // and the window in its direction. The captions are set by the caller.
    void setUp();
    // A language picked in the list (index into its entries); out-of-range indexes do nothing.
    void choose(int index);
    // Index of the entry with this display name; -1 if none.
    int indexOf(const QString& displayName) const;

private:
    void applyLayoutDirection(Qt::LayoutDirection direction);

    QWidget* m_window;
    QComboBox* m_list;
    settings::CRegister& m_store;
    Hooks m_hooks;
    QList<lang::LanguageEntry> m_languages;
};

} // namespace sw::app

#pragma once
// The tooltips of the window's buttons and options, in the current language, with the keyboard
// shortcut of a control after its text ("Add audio files to the list (Ctrl+O)").
#include <QKeySequence>
#include <QString>
#include <span>

class QWidget;

namespace sw::app {

struct Tooltip {
    const char* name;       // objectName; "optFileFormat(" names every format option
    int id;                 // message id of the text, 0 for a fixed English text
    const char* fixedText;  // the title-bar buttons' fixed texts
    QKeyCombination key = Qt::Key_unknown;  // its shortcut, if it has one
};

std::span<const Tooltip> tooltipTable();

// The shortcut of a control (empty for none), as its tooltip shows it.
QKeySequence shortcutOf(const char* name);
// "text (shortcut)", or the text alone.
QString withShortcut(const QString& text, const QKeySequence& shortcut);

// Gives every control of the table below `root` its tooltip (again after a language change).
void applyTooltips(QWidget* root);
// The Convert buttons read "Stop" during a run; their tooltip follows.
void setConvertTooltip(QWidget* button, bool stops);

} // namespace sw::app

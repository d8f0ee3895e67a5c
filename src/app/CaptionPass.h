#pragma once
// The caption pass: the caption table applied to the window's controls, found by their
// objectName, each text taken from the current language file with the message table's default.
#include <QString>

class QWidget;

namespace sw::app {

// SetCaptions: every entry of the caption table, in table order, looked up in the current
// language file and put into the control of that name below `root` (buttons, check boxes,
// options, frames and labels). A control named twice keeps the later text.
// Ends by fitting every caption (fitCaptions).
void SetCaptions(QWidget* root);

// Fits the caption of every control that a placement table below `root` (or of `root` itself)
// places, against its rectangle at the base size: a smaller font, then two lines, never cut.
// Runs after the captions and after the style changed what room a control gives its text.
void fitCaptions(QWidget* root);

// Sets the visible caption of one control, whatever its kind; false for a kind without one.
bool setControlCaption(QWidget* control, const QString& text);

} // namespace sw::app

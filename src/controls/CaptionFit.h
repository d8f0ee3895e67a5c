#pragma once
// Captions that do not fit their control in the current language are fitted, never cut: the
// control's font is reduced step by step down to kMinCaptionScale of its own size, and when even
// that is too wide, the caption takes two lines where the control is tall enough for them. The
// control's rectangle never changes. Push buttons, check boxes, option buttons and labels take
// part; other kinds and empty texts are left alone.
#include <QSize>
#include <QString>

class QWidget;

namespace sw::controls {

inline constexpr double kMinCaptionScale = 0.85;

struct CaptionFitResult {
    bool fits = true;   // false: not even the smallest font on two lines fits (the text is cut)
    double scale = 1.0; // the control's font relative to its own
    int lines = 1;
};

// Whether the control's current text fits a control of `room` in the font it now uses (and on
// the lines it now breaks into): what a person sees uncut.
bool captionFits(const QWidget* control, QSize room);

// Fits the control's caption into `room` (its size at the container's base size) and returns how.
// Refitting after the text changed starts again from the control's own font.
CaptionFitResult fitCaption(QWidget* control, QSize room);

// The caption as it was given to the control, without the line break a fit may have put in.
QString givenCaption(const QWidget* control);

// A control whose text is not a caption (a line that elides on purpose) is never fitted.
void excludeFromFitting(QWidget* control);

} // namespace sw::controls

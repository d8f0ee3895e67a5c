#pragma once
// The window's one colour theme, applied once at start-up to every control by its kind.
#include <QColor>

class QWidget;

namespace sw::app {

struct Theme {
    QColor back{255, 192, 192};    // lThemeBack
    QColor shade{255, 128, 128};   // lThemeShade
    QColor border{192, 64, 0};     // lThemeBorder
    QColor ink{128, 64, 0};        // lThemeInk
};

inline const QColor kWindowBackColor{192, 64, 0};
inline const QColor kSliderForeColor{255, 128, 255};
inline const QColor kTitleHoverColor{255, 215, 103};
inline const QColor kCloseHoverColor{255, 0, 0};
inline const QColor kWebSiteColor{0, 0, 255};

// Visits every control below `window` once and sets its colours by kind: frames (except the
// banner MyFrame1), push buttons, text boxes and lists, the grid, sliders, labels and lines.
// Option buttons, check boxes, pictures and the language list keep their own colours.
void ApplyColorTheme(QWidget* window, const Theme& theme);

// The style sheet a themed push button gets (also used for the title-bar buttons' hover).
QString buttonStyleSheet(const Theme& theme, const QColor& hover);

} // namespace sw::app

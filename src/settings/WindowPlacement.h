#pragma once
// Where the main window was when it last closed: its normal (not maximised) rectangle and
// whether it was maximised, kept beside the output options so the next start opens it there.
#include <QRect>

namespace sw::settings {

class CRegister;

inline constexpr const char* kWindowLeftValueName = "WindowLeft";
inline constexpr const char* kWindowTopValueName = "WindowTop";
inline constexpr const char* kWindowWidthValueName = "WindowWidth";
inline constexpr const char* kWindowHeightValueName = "WindowHeight";
inline constexpr const char* kWindowMaximizedValueName = "WindowMaximized";

struct WindowPlacement {
    QRect normal;            // invalid when nothing usable is stored
    bool maximised = false;
};

// The stored placement; an invalid rectangle when any of its four numbers is missing or not a
// whole number, or its size is not positive.
WindowPlacement LoadWindowPlacement(const CRegister& reg);
void SaveWindowPlacement(const CRegister& reg, const WindowPlacement& placement);

} // namespace sw::settings

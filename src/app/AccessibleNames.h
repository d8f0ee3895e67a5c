#pragma once
// Names for assistive technology where a control shows no words of its own: the title-bar
// buttons (glyphs), the language list (a flag and a language name), the program picture, the
// grid, and the line under it while it is empty.
// Applied at start-up and again after every language change.
class QWidget;

namespace sw::app {

struct AccessibleName {
    const char* name;  // objectName
    int id;            // message id of the name
};

inline constexpr int kHelpName = 40520;
inline constexpr int kMinimiseName = 40521;
inline constexpr int kLanguageName = 40522;
inline constexpr int kPictureName = 40523;
inline constexpr int kGridName = 40526;
inline constexpr int kStatusLineName = 40527;

inline constexpr AccessibleName kAccessibleNames[] = {
    {"cmdAbout", 10022},        // "About"
    {"MyButton1", kHelpName},
    {"cmdMinimize", kMinimiseName},
    {"cmdClose", 10009},        // "Close"
    {"ComboLang", kLanguageName},
    {"Image1", kPictureName},
    {"Grid", kGridName},
    {"lblStatusLine", kStatusLineName},  // read while the line is empty
};

// Gives every control of the table below `root` its accessible name in the current language.
void applyAccessibleNames(QWidget* root);

} // namespace sw::app

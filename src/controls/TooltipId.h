#pragma once
// A control that names its own tooltip (a format's options do) carries the message id in this
// property; the window's tooltip pass shows the text in the current language.
namespace sw::controls {

inline constexpr char kTooltipIdProperty[] = "swTooltipId";

} // namespace sw::controls

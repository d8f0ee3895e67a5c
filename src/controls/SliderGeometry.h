#pragma once
// The slider's arithmetic, kept apart from any widget so it can be checked case by case.
// All lengths are in logical pixels. "nearest" rounds a half to the even neighbour, as the
// control has always done, so positions do not drift upwards on exact halves.
#include <QColor>
#include <QSize>

namespace sw::controls {

enum class SliderOrientation { Horizontal, Vertical };

namespace geom {

// Sizes of the ten pictures the control is drawn from.
inline constexpr int kCapMinLength = 11;   // PicLeft width / PicDown height (the Min end)
inline constexpr int kCapMaxLength = 14;   // PicRight width / PicUp height (the Max end)
inline constexpr int kHandleLength = 19;   // PicHandle width / PicHandle2 height
inline constexpr int kHandleThickness = 10;
inline constexpr int kThickness = 20;      // height (horizontal) / width (vertical)
inline constexpr int kHandleInset = 4;     // handle drawn this far from the top (or left) edge
inline constexpr int kChannelFirst = 6;    // first row/column of the coloured channel
inline constexpr int kChannelLast = 12;    // last row/column of the coloured channel
// Shortest length: both caps plus room for two handles (11 + 14 + 2 * 19).
inline constexpr int kMinLength = kCapMinLength + kCapMaxLength + 2 * kHandleLength;

// Round to the nearest whole number, a half going to the even neighbour. Kept in a double so
// that products with wide bounds (Max - Min can exceed the int range) do not overflow.
double nearest(double v);

// The size a request is corrected to: the thickness is fixed, the length at least kMinLength.
QSize constrainedSize(QSize requested, SliderOrientation o);

// Track length T: the length left when both caps and one handle are taken off.
int trackLength(int length);

// Distance of the handle's Min-side edge from the Min end, for a value (horizontal: the
// handle's left edge). Bounds must satisfy min < max.
int handlePosFromValue(int value, int min, int max, int length);

// Value for a horizontal mouse position m (pixels from the left edge), before clamping.
double valueFromMouseHorizontal(double m, int min, int max, int length);
// Value for a vertical mouse position m (pixels from the top edge), before clamping.
double valueFromMouseVertical(double m, int min, int max, int length);

// v clamped to min..max, as an int.
int clampToBounds(double v, int min, int max);

// The mouse position confined to the stretch a centred handle can reach, measured from the
// Min end; the handle position is that minus half a handle.
double confineFromMinEnd(double mFromMinEnd, int length);
double handlePosFromConfined(double confined);

// Fill blend: (1 - f) * from + f * to per channel, rounded, negatives taken as 0.
QColor blend(const QColor& from, const QColor& to, double f);

} // namespace geom
} // namespace sw::controls

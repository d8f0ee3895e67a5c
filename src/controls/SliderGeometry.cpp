/*
 * Turns slider values and mouse positions into each other and into handle positions, and blends
 * the fill colour. A mouse position takes two separate paths: one gives the value, the other
 * confines the point and then gives the handle's edge. The functions keep no state and do not
 * check their input: min must be below max, and the length above 44 so that the track length stays
 * positive.
 */
#include "controls/SliderGeometry.h"

#include <algorithm>
#include <cmath>

namespace sw::controls::geom {

namespace {
constexpr double kHalfHandle = kHandleLength / 2.0;   // 9.5: the handle is centred on the mouse

double span(int min, int max)
{
    // Both bounds are widened before the subtraction, because the distance between two ints may
    // not fit in an int.
    return static_cast<double>(max) - static_cast<double>(min);
}
} // namespace

double nearest(double v)
{
    // Explicit rather than std::nearbyint, which depends on the thread's rounding mode.
    const double f = std::floor(v);
    const double diff = v - f;
    if (diff < 0.5)
        return f;
    if (diff > 0.5)
        return f + 1.0;
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

QSize constrainedSize(QSize requested, SliderOrientation o)
{
    if (o == SliderOrientation::Horizontal)
        return {std::max(requested.width(), kMinLength), kThickness};
    return {kThickness, std::max(requested.height(), kMinLength)};
}

int trackLength(int length)
{
    return length - kCapMinLength - kCapMaxLength - kHandleLength;
}

int handlePosFromValue(int value, int min, int max, int length)
{
    // Computed in two roundings, as the control always did; the result is about
    // 10 + (value - min) / (max - min) * T.
    const double t = trackLength(length);
    const double a = nearest(value / span(min, max) * t);
    // The inner sum is a + 10.5, so it always lands on a half and goes to the even neighbour. For
    // value 50 in -100..100 at length 63, t is 19 and a is 5; 15.5 becomes 16, and 16 + 9.5
    // becomes 26.
    return static_cast<int>(nearest(nearest(kHalfHandle + a + 1.0) - min / span(min, max) * t));
}

double valueFromMouseHorizontal(double m, int min, int max, int length)
{
    const double t = trackLength(length);
    return min + nearest((m - kHandleLength) / t * span(min, max));
}

double valueFromMouseVertical(double m, int min, int max, int length)
{
    const double t = trackLength(length);
    return max - nearest((m - kHandleLength) / t * span(min, max));
}

int clampToBounds(double v, int min, int max)
{
    // Clamping comes before the cast, as converting a double beyond the int range is undefined.
    return static_cast<int>(std::clamp(v, static_cast<double>(min), static_cast<double>(max)));
}

double confineFromMinEnd(double mFromMinEnd, int length)
{
    const double lo = kHalfHandle + kCapMinLength - 1;
    const double hi = length - kHalfHandle - kCapMaxLength;
    // std::clamp needs ordered limits: at length 40 hi is 16.5 and lo is 19.5, so hi is raised to
    // lo.
    return std::clamp(mFromMinEnd, lo, std::max(lo, hi));
}

double handlePosFromConfined(double confined)
{
    return confined - kHalfHandle;
}

QColor blend(const QColor& from, const QColor& to, double f)
{
    const auto mix = [f](int a, int b) {
        const double v = nearest((1.0 - f) * a + f * b);
        return static_cast<int>(std::clamp(v, 0.0, 255.0));
    };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()),
                  mix(from.blue(), to.blue()));
}

} // namespace sw::controls::geom

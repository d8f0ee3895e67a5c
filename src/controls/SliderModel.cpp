/*
 * Holds the slider's state and works out the handle's place and the fill colour from it on
 * request. The handle follows either the value or the spot a drag stored in m_handlePos; the
 * stored spot counts only while m_mouseMode is on and m_snap is off. dragTo sets both from one
 * mouse position, while stepBy and the setters defined here end mouse mode, so the value takes
 * over again.
 */
#include "controls/SliderModel.h"

#include <algorithm>

namespace sw::controls {

void SliderModel::setStyle(int s)
{
    m_style = s;
    m_mouseMode = false;
}

void SliderModel::setBackColor(const QColor& c)
{
    m_back = c.toRgb();
    m_mouseMode = false;
}

void SliderModel::setForeColor(const QColor& c)
{
    m_fore = c.toRgb();
    m_mouseMode = false;
}

void SliderModel::setForeColor2(const QColor& c)
{
    m_fore2 = c.toRgb();
    m_mouseMode = false;
}

void SliderModel::setValue(int v)
{
    m_value = std::clamp(v, m_min, m_max);
    m_mouseMode = false;
}

void SliderModel::setMax(int v)
{
    // Bounds never meet or cross, so every division by Max - Min stays defined.
    m_max = v <= m_min ? m_min + 1 : v;
    // The value follows the bound down: with min -100 and value 50, setMax(-200) gives max -99 and
    // value -99.
    m_value = std::min(m_value, m_max);
    m_mouseMode = false;
}

void SliderModel::setMin(int v)
{
    m_min = v >= m_max ? m_max - 1 : v;
    m_value = std::max(m_value, m_min);
    m_mouseMode = false;
}

void SliderModel::setSize(QSize s)
{
    m_size = s;
    m_mouseMode = false;
}

void SliderModel::clampValue()
{
    m_value = std::clamp(m_value, m_min, m_max);
}

// At length 63 with bounds -100..100, x = 30 gives value 16 and stores handle position 20.5. The
// same y in a vertical slider gives -16 and 23.5, as the point is then 33 from the bottom.
QPointF SliderModel::dragTo(QPointF pos)
{
    const int len = length();
    if (horizontal()) {
        const double m = pos.x();
        m_value = geom::clampToBounds(geom::valueFromMouseHorizontal(m, m_min, m_max, len),
                                      m_min, m_max);
        const double confined = geom::confineFromMinEnd(m, len);
        m_handlePos = static_cast<float>(geom::handlePosFromConfined(confined));
        m_mouseMode = true;
        clampValue();
        return {confined, pos.y()};
    }
    // Vertical: the Min end is at the bottom, so the handle is measured from there.
    const double m = pos.y();
    m_value = geom::clampToBounds(geom::valueFromMouseVertical(m, m_min, m_max, len), m_min,
                                  m_max);
    const double confined = geom::confineFromMinEnd(len - m, len);
    m_handlePos = static_cast<float>(geom::handlePosFromConfined(confined));
    m_mouseMode = true;
    clampValue();
    return {pos.x(), len - confined};
}

void SliderModel::stepBy(int delta)
{
    // The sum is made in double so that a step at the edge of the int range cannot overflow before
    // it is clamped.
    m_value = geom::clampToBounds(static_cast<double>(m_value) + delta, m_min, m_max);
    m_mouseMode = false;
}

int SliderModel::handlePos() const
{
    // The stored position may lie between the places whole values map to, so the handle stays
    // under the mouse during a drag.
    if (!m_snap && m_mouseMode)
        return static_cast<int>(geom::nearest(m_handlePos));
    return geom::handlePosFromValue(m_value, m_min, m_max, length());
}

QRect SliderModel::handleRect() const
{
    const int p = handlePos();
    if (horizontal())
        return {p, geom::kHandleInset, geom::kHandleLength, geom::kHandleThickness};
    return {geom::kHandleInset, length() - p - geom::kHandleLength, geom::kHandleThickness,
            geom::kHandleLength};
}

double SliderModel::fillFraction() const
{
    if (!m_snap && m_mouseMode) {
        const int between = length() - geom::kCapMinLength - geom::kCapMaxLength;
        return between > 0 ? m_handlePos / between : 0.0;
    }
    // With the default value and bounds this is 150 / 200 = 0.75, which fillColor turns into (200,
    // 50, 0).
    return (static_cast<double>(m_value) - m_min) / (static_cast<double>(m_max) - m_min);
}

QColor SliderModel::fillColor() const
{
    return geom::blend(m_fore, m_fore2, fillFraction());
}

} // namespace sw::controls

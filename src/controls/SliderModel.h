#pragma once
// The slider's state and rules without any window: the nine properties with their bounds
// corrections, the mouse-placed handle, and where the handle and the fill colour end up.
// Slider (the widget) feeds it input and raises the events; tests drive it directly.
#include "controls/SliderGeometry.h"

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QSize>

namespace sw::controls {

class SliderModel {
public:
    static constexpr int kDefaultStyle = 0;
    static constexpr int kDefaultValue = 50;
    static constexpr int kDefaultMax = 100;
    static constexpr int kDefaultMin = -100;
    static QColor defaultBackColor() { return QColor(0, 0, 0); }
    static QColor defaultForeColor() { return QColor(200, 200, 0); }
    static QColor defaultForeColor2() { return QColor(200, 0, 0); }

    SliderModel() = default;

    // Properties. Every setter that changes the look also leaves mouse mode.
    int style() const { return m_style; }
    SliderOrientation orientation() const
    { return m_style == 0 ? SliderOrientation::Horizontal : SliderOrientation::Vertical; }
    void setStyle(int s);                 // caller applies the resize rule afterwards
    bool enabled() const { return m_enabled; }
    void setEnabled(bool b) { m_enabled = b; }   // stored only: the look does not change
    bool snap() const { return m_snap; }
    void setSnap(bool b) { m_snap = b; }          // stored only
    QColor backColor() const { return m_back; }
    void setBackColor(const QColor& c);
    QColor foreColor() const { return m_fore; }
    void setForeColor(const QColor& c);
    QColor foreColor2() const { return m_fore2; }
    void setForeColor2(const QColor& c);
    int value() const { return m_value; }
    void setValue(int v);                 // clamped to min..max
    int max() const { return m_max; }
    void setMax(int v);                   // min + 1 when v <= min; value lowered if above
    int min() const { return m_min; }
    void setMin(int v);                   // max - 1 when v >= max; value raised if below

    // The control's size in pixels; a resize also leaves mouse mode.
    QSize size() const { return m_size; }
    void setSize(QSize s);

    // One drag step at pos (pixels in the control): value from the position, handle centred on
    // the confined position, mouse mode on, value clamped. Returns the position to remember
    // (the confined one).
    QPointF dragTo(QPointF pos);
    // Arrow-key step (-1, 0 or +1), clamped; leaves mouse mode.
    void stepBy(int delta);
    // Remembered last mouse position, in pixels (one pixel is 15 twips).
    QPointF lastPos() const { return m_lastPos; }
    void setLastPos(QPointF p) { m_lastPos = p; }

    bool mouseMode() const { return m_mouseMode; }
    void leaveMouseMode() { m_mouseMode = false; }
    float mouseHandlePos() const { return m_handlePos; }

    // Where the handle is drawn: its Min-side edge measured from the Min end.
    int handlePos() const;
    // The handle's rectangle in control coordinates.
    QRect handleRect() const;
    // Fraction of the way from ForeColor to ForeColor2, and the resulting fill colour.
    double fillFraction() const;
    QColor fillColor() const;

private:
    bool horizontal() const { return m_style == 0; }
    int length() const { return horizontal() ? m_size.width() : m_size.height(); }
    void clampValue();

    int m_style = kDefaultStyle;
    bool m_enabled = true;
    bool m_snap = false;
    QColor m_back = defaultBackColor();
    QColor m_fore = defaultForeColor();
    QColor m_fore2 = defaultForeColor2();
    int m_value = kDefaultValue;
    int m_max = kDefaultMax;
    int m_min = kDefaultMin;

    QSize m_size{geom::kMinLength, geom::kThickness};
    bool m_mouseMode = false;
    float m_handlePos = 0.0f;   // single precision, like the position the mouse last set
    QPointF m_lastPos;
};

} // namespace sw::controls

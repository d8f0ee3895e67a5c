#pragma once
// Slider: the program's own control for choosing a whole number between Min and Max, drawn
// from ten small pictures, with a fill colour that blends from ForeColor (at Min) to
// ForeColor2 (at Max). Horizontal (Style 0) or vertical (any other Style).
//
// Events are Qt signals named after the control's events:
//   Change()    whenever Value, Max, Min, BackColor, ForeColor or ForeColor2 is set (by program
//               or user), also when the value does not actually change, and on every user move
//   Scroll()    when the user moves the value (mouse or keyboard)
//   Click()     a left click, before the click is handled
//   DblClick(v) at the end of every click and double-click handling, with the current value,
//               also when the control is disabled
//   MouseUp(..) when a mouse button is released over the control
// A click raises Click, Scroll, Change, DblClick when enabled; Click, DblClick when disabled.
// valueChanged(int) is an extra convenience signal, emitted after Change only when the value
// really moved.
//
// Enabled: use setSliderEnabled(). A disabled slider ignores drags and keys but still raises
// Click, DblClick and MouseUp and looks the same. QWidget::setEnabled(false) instead blocks all
// input (no events at all), which is what a window wants while it locks its controls.
//
// Keys as a standard slider: Left/Right and Up/Down step by one, PageUp/PageDown by pageStep(),
// Home/End go to Min/Max. Right-to-left (the inherited layout direction) turns it as QSlider
// turns: a horizontal slider has Max at its left end, and Left raises the value while Right
// lowers it.
//
// Assistive technology sees a slider (role Slider, with a value interface) named by its
// accessible name or else by the caption whose buddy it is, and a value-change event for every
// move of the value.
//
// Size: horizontal sliders are 20 pixels high and at least 63 wide (vertical: 20 wide, at
// least 63 high); resize() requests are corrected to that.
#include "controls/SliderImages.h"
#include "controls/SliderModel.h"

#include <QColor>
#include <QImage>
#include <QVariantMap>
#include <QWidget>

namespace sw::controls {

class Slider : public QWidget {
    Q_OBJECT
public:
    explicit Slider(QWidget* parent = nullptr);
    ~Slider() override;

    // Value, always within min()..max(); set values are clamped. Raises Change.
    int value() const { return m_model.value(); }
    void setValue(int v);
    // Upper bound, always above Min: a value not above Min becomes Min + 1. Raises Change.
    int max() const { return m_model.max(); }
    void setMax(int v);
    // Lower bound, always below Max: a value not below Max becomes Max - 1. Raises Change.
    int min() const { return m_model.min(); }
    void setMin(int v);
    // Qt-style spellings of the same properties.
    int minimum() const { return min(); }
    int maximum() const { return max(); }
    void setMinimum(int v) { setMin(v); }
    void setMaximum(int v) { setMax(v); }

    // Colour of the empty track. Raises Change.
    QColor backColor() const { return m_model.backColor(); }
    void setBackColor(const QColor& c);
    // Fill colour at Min and at Max. Raise Change.
    QColor foreColor() const { return m_model.foreColor(); }
    void setForeColor(const QColor& c);
    QColor foreColor2() const { return m_model.foreColor2(); }
    void setForeColor2(const QColor& c);

    // The control's own Enabled property (see above). Stored only.
    bool isSliderEnabled() const { return m_model.enabled(); }
    void setSliderEnabled(bool b) { m_model.setEnabled(b); }
    // Snap: the handle always sits at the value's position. Stored only.
    bool snap() const { return m_model.snap(); }
    void setSnap(bool b) { m_model.setSnap(b); }
    // Style: 0 horizontal, anything else vertical. Turns the control and resizes it.
    int sliderStyle() const { return m_model.style(); }
    void setSliderStyle(int s);

    // Property bag: keys "Value", "Max", "Min", "BackColor", "ForeColor", "ForeColor2",
    // "Enabled", "Snap", "Style". Colours are QColor or an integer with red in the lowest
    // byte. Reading applies each through its setter, in that order, with its default.
    void readProperties(const QVariantMap& bag);
    QVariantMap writeProperties() const;   // values equal to their defaults are left out

    // The state behind the drawing (for the window's tests and for diagnostics).
    const SliderModel& model() const { return m_model; }
    // What the control shows, as last drawn (mirrored when right-to-left).
    const QImage& surface() const { return m_surface; }

    // PageUp and PageDown move by a tenth of the range, at least one.
    int pageStep() const;
    // The text of the caption whose buddy `control` is, without its mnemonic marker; empty when
    // no caption beside it names it. Assistive technology reads it as the slider's name.
    static QString captionOf(const QWidget* control);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void DblClick(int value);
    void Scroll();
    void Change();
    void Click();
    // x, y in logical pixels within the control.
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, qreal x, qreal y);
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void applySizeConstraints();
    void drawSlider();
    // Right-to-left and horizontal: drawn and read end for end.
    bool mirrored() const;
    // A position on the control in the left-to-right terms the model works in.
    QPointF toModel(QPointF pos) const;
    QRect visualHandleRect() const;
    void raiseChange(int valueBefore);
    QPointF dragStep(QPointF pos);   // returns the confined position
    void handleDoubleClick();

    SliderModel m_model;
    SliderImages m_images;
    QImage m_surface;
    bool m_pressed = false;        // a left press on this control waits for its release
    bool m_doubleClicked = false;  // the pending release ends a double-click, not a click
};

} // namespace sw::controls

#include "controls/Slider.h"

#include "controls/AccessibleEvents.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>

namespace sw::controls {

namespace {

constexpr int kDefaultLength = 150;

// Colours travel in property bags as integers with red in the lowest byte.
int toColorRef(const QColor& c)
{
    const QColor rgb = c.toRgb();
    return rgb.red() | (rgb.green() << 8) | (rgb.blue() << 16);
}

QColor colorFromBag(const QVariant& v, const QColor& fallback)
{
    if (!v.isValid())
        return fallback;
    if (v.typeId() == QMetaType::QColor)
        return v.value<QColor>();
    bool ok = false;
    const qlonglong ref = v.toLongLong(&ok);
    if (ok)
        return QColor(static_cast<int>(ref & 0xFF), static_cast<int>((ref >> 8) & 0xFF),
                      static_cast<int>((ref >> 16) & 0xFF));
    const QColor named(v.toString());
    return named.isValid() ? named : fallback;
}

int intFromBag(const QVariant& v, int fallback)
{
    bool ok = false;
    const int i = v.toInt(&ok);
    return ok ? i : fallback;
}

bool boolFromBag(const QVariant& v, bool fallback)
{
    return v.isValid() ? v.toBool() : fallback;
}

// What assistive technology sees of a slider: a slider with a value, named by its own
// accessible name or else by the caption whose buddy it is.
class SliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(Slider* s) : QAccessibleWidget(s, QAccessible::Slider) {}

    Slider* slider() const { return static_cast<Slider*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(slider()->value());
        QString s = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && s.isEmpty())
            s = Slider::captionOf(slider());
        return s;
    }

    QVariant currentValue() const override { return slider()->value(); }
    void setCurrentValue(const QVariant& value) override { slider()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return slider()->max(); }
    QVariant minimumValue() const override { return slider()->min(); }
    QVariant minimumStepSize() const override { return 1; }
};

QAccessibleInterface* sliderAccessibleFactory(const QString&, QObject* object)
{
    if (auto* s = qobject_cast<Slider*>(object))
        return new SliderAccessible(s);
    return nullptr;
}

} // namespace

QString Slider::captionOf(const QWidget* control)
{
    const QWidget* parent = control->parentWidget();
    if (!parent)
        return {};
    for (const QLabel* l : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (l->buddy() == control) {
            QString text = l->text();
            // The mnemonic marker is not read out; a doubled one is a literal ampersand.
            text.replace(QLatin1String("&&"), QLatin1String("\x01"));
            text.remove(QLatin1Char('&'));
            text.replace(QLatin1String("\x01"), QLatin1String("&"));
            return text.simplified();
        }
    }
    return {};
}

int Slider::pageStep() const
{
    return std::max(1, (max() - min()) / 10);
}

Slider::Slider(QWidget* parent)
    : QWidget(parent), m_images(palette().color(QPalette::Window))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(sliderAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Keyboard focus is taken by click and Tab so the arrow keys can reach the control.
    setFocusPolicy(Qt::StrongFocus);
    // Every move is remembered, not only drags: a click acts at the last position seen.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_images.setEmptyChannel(m_model.backColor());
    applySizeConstraints();
    resize(kDefaultLength, geom::kThickness);
    m_model.setSize(size());
    drawSlider();
}

Slider::~Slider() = default;

void Slider::setValue(int v)
{
    const int before = m_model.value();
    m_model.setValue(v);
    drawSlider();
    raiseChange(before);
}

void Slider::setMax(int v)
{
    const int before = m_model.value();
    m_model.setMax(v);
    drawSlider();
    raiseChange(before);
}

void Slider::setMin(int v)
{
    const int before = m_model.value();
    m_model.setMin(v);
    drawSlider();
    raiseChange(before);
}

void Slider::setBackColor(const QColor& c)
{
    const int before = m_model.value();
    m_model.setBackColor(c);
    m_images.setEmptyChannel(m_model.backColor());
    drawSlider();
    raiseChange(before);
}

void Slider::setForeColor(const QColor& c)
{
    const int before = m_model.value();
    m_model.setForeColor(c);
    drawSlider();
    raiseChange(before);
}

void Slider::setForeColor2(const QColor& c)
{
    const int before = m_model.value();
    m_model.setForeColor2(c);
    drawSlider();
    raiseChange(before);
}

void Slider::setSliderStyle(int s)
{
    const bool wasHorizontal = m_model.style() == 0;
    m_model.setStyle(s);
    const bool nowHorizontal = m_model.style() == 0;
    // Turn the control only when its orientation really changes, so that restoring the same
    // style (as every load does) keeps the length the window gave it.
    QSize target = size();
    if (wasHorizontal != nowHorizontal)
        target = nowHorizontal ? QSize(height(), height()) : QSize(width(), width());
    applySizeConstraints();
    updateGeometry();
    resize(geom::constrainedSize(target, m_model.orientation()));
    m_model.setSize(size());
    drawSlider();
}

void Slider::readProperties(const QVariantMap& bag)
{
    // Value is read before the bounds, so it is clamped first to the default bounds and then
    // to the stored ones.
    setValue(intFromBag(bag.value(QStringLiteral("Value")), SliderModel::kDefaultValue));
    setMax(intFromBag(bag.value(QStringLiteral("Max")), SliderModel::kDefaultMax));
    setMin(intFromBag(bag.value(QStringLiteral("Min")), SliderModel::kDefaultMin));
    setBackColor(colorFromBag(bag.value(QStringLiteral("BackColor")),
                              SliderModel::defaultBackColor()));
    setForeColor(colorFromBag(bag.value(QStringLiteral("ForeColor")),
                              SliderModel::defaultForeColor()));
    setForeColor2(colorFromBag(bag.value(QStringLiteral("ForeColor2")),
                               SliderModel::defaultForeColor2()));
    setSliderEnabled(boolFromBag(bag.value(QStringLiteral("Enabled")), true));
    setSnap(boolFromBag(bag.value(QStringLiteral("Snap")), false));
    setSliderStyle(intFromBag(bag.value(QStringLiteral("Style")), SliderModel::kDefaultStyle));
    m_model.leaveMouseMode();
    drawSlider();
}

QVariantMap Slider::writeProperties() const
{
    QVariantMap bag;
    const auto putInt = [&bag](const char* key, int v, int def) {
        if (v != def)
            bag.insert(QString::fromLatin1(key), v);
    };
    const auto putColor = [&bag](const char* key, const QColor& c, const QColor& def) {
        if (toColorRef(c) != toColorRef(def))
            bag.insert(QString::fromLatin1(key), toColorRef(c));
    };
    putInt("Value", value(), SliderModel::kDefaultValue);
    putInt("Max", max(), SliderModel::kDefaultMax);
    putInt("Min", min(), SliderModel::kDefaultMin);
    putColor("BackColor", backColor(), SliderModel::defaultBackColor());
    putColor("ForeColor", foreColor(), SliderModel::defaultForeColor());
    putColor("ForeColor2", foreColor2(), SliderModel::defaultForeColor2());
    if (!isSliderEnabled())
        bag.insert(QStringLiteral("Enabled"), false);
    if (snap())
        bag.insert(QStringLiteral("Snap"), true);
    putInt("Style", sliderStyle(), SliderModel::kDefaultStyle);
    return bag;
}

QSize Slider::sizeHint() const
{
    return m_model.orientation() == SliderOrientation::Horizontal
               ? QSize(kDefaultLength, geom::kThickness)
               : QSize(geom::kThickness, kDefaultLength);
}

QSize Slider::minimumSizeHint() const
{
    return geom::constrainedSize(QSize(0, 0), m_model.orientation());
}

void Slider::applySizeConstraints()
{
    // The resize rule: fixed thickness, length at least both caps plus two handles. QWidget
    // applies these bounds to every resize and layouts respect them.
    const QSize least = geom::constrainedSize(QSize(0, 0), m_model.orientation());
    if (m_model.orientation() == SliderOrientation::Horizontal) {
        setMinimumSize(least);
        setMaximumSize(QWIDGETSIZE_MAX, geom::kThickness);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setMinimumSize(least);
        setMaximumSize(geom::kThickness, QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

void Slider::drawSlider()
{
    // A resize whose event has not arrived yet (hidden widget) still counts as a resize.
    if (m_model.size() != size())
        m_model.setSize(size());

    const QSize sz = m_model.size();
    if (m_surface.size() != sz)
        m_surface = QImage(sz, QImage::Format_RGB32);
    m_surface.fill(m_images.surround());
    m_images.setFullChannel(m_model.fillColor());

    QPainter p(&m_surface);
    const QRect handle = m_model.handleRect();
    if (m_model.orientation() == SliderOrientation::Horizontal) {
        const int x = handle.left();
        const int w = sz.width();
        if (x > 0)
            p.drawImage(QRect(0, 0, x, geom::kThickness), m_images.fullFill());
        if (w - x > 0)
            p.drawImage(QRect(x, 0, w - x, geom::kThickness), m_images.emptyFill());
        p.drawImage(0, 0, m_images.left());
        p.drawImage(w - geom::kCapMaxLength, 0, m_images.right());
        p.drawImage(handle.topLeft(), m_images.handle());
    } else {
        const int y = handle.top();
        const int h = sz.height();
        if (y > 0)
            p.drawImage(QRect(0, 0, geom::kThickness, y), m_images.emptyFill2());
        if (h - y > 0)
            p.drawImage(QRect(0, y, geom::kThickness, h - y), m_images.fullFill2());
        p.drawImage(0, 0, m_images.up());
        p.drawImage(0, h - geom::kCapMinLength, m_images.down());
        p.drawImage(handle.topLeft(), m_images.handle2());
    }
    p.end();
    // Right-to-left turns the horizontal control end for end, as QSlider does: Min on the
    // right, Max on the left. The arithmetic stays left-to-right; only the picture and the
    // mouse positions are mirrored.
    if (mirrored())
        m_surface = m_surface.mirrored(true, false);
    update();
}

bool Slider::mirrored() const
{
    return m_model.orientation() == SliderOrientation::Horizontal && layoutDirection() == Qt::RightToLeft;
}

QPointF Slider::toModel(QPointF pos) const
{
    return mirrored() ? QPointF(width() - pos.x(), pos.y()) : pos;
}

QRect Slider::visualHandleRect() const
{
    const QRect r = m_model.handleRect();
    return mirrored() ? QRect(width() - r.right() - 1, r.top(), r.width(), r.height()) : r;
}

void Slider::raiseChange(int valueBefore)
{
    emit Change();
    if (m_model.value() != valueBefore) {
        emit valueChanged(m_model.value());
        QAccessibleValueChangeEvent event(this, m_model.value());
        sendAccessibleEvent(&event);
    }
}

QPointF Slider::dragStep(QPointF pos)
{
    const int before = m_model.value();
    const QPointF confined = m_model.dragTo(pos);
    drawSlider();
    emit Scroll();
    raiseChange(before);
    return confined;
}

void Slider::handleDoubleClick()
{
    // The same step as a drag, from the last position seen; that position stays as it was.
    if (m_model.enabled())
        dragStep(m_model.lastPos());
    emit DblClick(m_model.value());
}

void Slider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_surface);
    if (hasFocus()) {
        // Focus shows as a dotted frame around the handle.
        QPen pen(Qt::black);
        pen.setStyle(Qt::DotLine);
        p.setPen(pen);
        p.drawRect(visualHandleRect().adjusted(-2, -2, 1, 1));
    }
}

void Slider::resizeEvent(QResizeEvent*)
{
    m_model.setSize(size());
    drawSlider();
}

void Slider::mousePressEvent(QMouseEvent* e)
{
    // A press does not move the handle. Its position is remembered as a move to it would be,
    // because not every pointer (touch, synthetic input) sends that move first.
    m_model.setLastPos(toModel(e->position()));
    if (e->button() == Qt::LeftButton) {
        m_pressed = true;
        m_doubleClicked = false;
    }
    e->accept();
}

void Slider::mouseMoveEvent(QMouseEvent* e)
{
    if (m_model.enabled() && e->buttons() == Qt::LeftButton) {
        m_model.setLastPos(dragStep(toModel(e->position())));
    } else {
        m_model.setLastPos(toModel(e->position()));
    }
    e->accept();
}

void Slider::mouseReleaseEvent(QMouseEvent* e)
{
    const QPointF pos = e->position();
    emit MouseUp(e->button(), e->modifiers(), pos.x(), pos.y());
    if (e->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    if (m_doubleClicked) {
        // The release that ends a double-click is not a click of its own.
        m_doubleClicked = false;
        return;
    }
    if (QRectF(rect()).contains(pos)) {
        emit Click();
        handleDoubleClick();
    }
}

void Slider::mouseDoubleClickEvent(QMouseEvent* e)
{
    m_model.setLastPos(toModel(e->position()));
    if (e->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_doubleClicked = true;
    handleDoubleClick();
}

void Slider::keyPressEvent(QKeyEvent* e)
{
    if (!m_model.enabled()) {
        e->ignore();
        return;
    }
    // The keys of a standard slider. As QSlider: right-to-left swaps Left and Right, whatever
    // the orientation; Up, PageUp and End always go toward Max.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int delta = 0;
    bool sliderKey = true;
    switch (e->key()) {
    case Qt::Key_Left: delta = rtl ? 1 : -1; break;
    case Qt::Key_Right: delta = rtl ? -1 : 1; break;
    case Qt::Key_Up: delta = 1; break;
    case Qt::Key_Down: delta = -1; break;
    case Qt::Key_PageUp: delta = pageStep(); break;
    case Qt::Key_PageDown: delta = -pageStep(); break;
    case Qt::Key_Home: delta = min() - value(); break;
    case Qt::Key_End: delta = max() - value(); break;
    default: sliderKey = false; break;
    }
    const int before = m_model.value();
    m_model.stepBy(delta);
    drawSlider();
    raiseChange(before);
    emit Scroll();
    // Other keys still reach the window (default buttons, shortcuts).
    if (!sliderKey)
        e->ignore();
    else
        e->accept();
}

void Slider::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::PaletteChange) {
        m_images.rebuild(palette().color(QPalette::Window));
        drawSlider();
    } else if (e->type() == QEvent::LayoutDirectionChange) {
        drawSlider();
    }
    QWidget::changeEvent(e);
}

void Slider::focusInEvent(QFocusEvent* e)
{
    update();
    QWidget::focusInEvent(e);
}

void Slider::focusOutEvent(QFocusEvent* e)
{
    update();
    QWidget::focusOutEvent(e);
}

} // namespace sw::controls

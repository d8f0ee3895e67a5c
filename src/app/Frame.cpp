/*
 * Paints a panel with a gradient body, a captioned header and a border, and describes it to
 * assistive technology. The setters store a value and ask for a repaint; paintEvent reads the
 * stored values and lays down body, header, caption and border in that order, so the border ends
 * up on top. With the banner flag set, the header takes the whole height and the accessible role
 * changes too. The accessible side is reached through a factory that the first Frame built
 * installs.
 */
#include "app/Frame.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace sw::app {

namespace {
constexpr qreal kCornerRadius = 7.0;

// The two top corner points serve as control points of the curves, so each curve meets the
// straight edges `radius` away from its corner; the bottom corners stay square.
QPainterPath roundedTopRect(const QRectF& r, qreal radius)
{
    QPainterPath path;
    path.moveTo(r.left(), r.bottom());
    path.lineTo(r.left(), r.top() + radius);
    path.quadTo(r.left(), r.top(), r.left() + radius, r.top());
    path.lineTo(r.right() - radius, r.top());
    path.quadTo(r.right(), r.top(), r.right(), r.top() + radius);
    path.lineTo(r.right(), r.bottom());
    path.closeSubpath();
    return path;
}

// A frame is a group named by its painted caption; the banner, all caption, is a heading.
class FrameAccessible : public QAccessibleWidget {
public:
    explicit FrameAccessible(Frame* f) : QAccessibleWidget(f, QAccessible::Grouping) {}
    QAccessible::Role role() const override
    {
        // Read from the frame on each call, so a later setBanner changes the role. The cast holds
        // because the factory makes this object only for a Frame.
        return static_cast<Frame*>(widget())->isBanner() ? QAccessible::Heading : QAccessible::Grouping;
    }
};

QAccessibleInterface* frameAccessibleFactory(const QString&, QObject* object)
{
    if (auto* f = qobject_cast<Frame*>(object))
        return new FrameAccessible(f);
    // Null lets Qt try its other factories for objects that are not Frames.
    return nullptr;
}
} // namespace

Frame::Frame(const QString& objectName, QWidget* parent) : QFrame(parent)
{
    // The static is initialised once, so later frames do not install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(frameAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(objectName);
    setAttribute(Qt::WA_StyledBackground, false);
}

void Frame::setCaption(const QString& caption)
{
    m_caption = caption;
    // The caption is painted, not a child: assistive technology reads it as the frame's name.
    setAccessibleName(QString(caption).remove(QLatin1Char('&')).simplified());
    update();
}

void Frame::setHeaderHeight(int pixels)
{
    m_headerHeight = pixels;
    update();
}

void Frame::setColors(const Colors& colors)
{
    m_colors = colors;
    update();
}

void Frame::setBanner(bool banner)
{
    m_banner = banner;
    update();
}

void Frame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in from each side puts the one-pixel border on pixel centres: a width of 100
    // gives edges at 0.5 and 99.5.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = roundedTopRect(outer, kCornerRadius);

    // Body: the left edge runs top-left to bottom-left; the bottom-right corner is shaded.
    QLinearGradient body(outer.topLeft(), outer.bottomRight());
    body.setColorAt(0.0, m_colors.bodyTopLeft);
    body.setColorAt(0.5, m_colors.bodyBottomLeft);
    body.setColorAt(1.0, m_colors.bodyBottomRight);
    p.fillPath(shape, m_banner ? QBrush(m_colors.headerTopLeft) : QBrush(body));

    // A banner ignores the stored header height, which is kept for when the flag is cleared.
    const int header = m_banner ? height() : m_headerHeight;
    if (header > 0) {
        const QRectF headerRect(outer.left(), outer.top(), outer.width(), header);
        QLinearGradient grad(headerRect.topLeft(), headerRect.bottomLeft());
        grad.setColorAt(0.0, m_colors.headerTopLeft);
        grad.setColorAt(1.0, m_colors.headerBottomLeft);
        p.fillPath(roundedTopRect(headerRect, kCornerRadius), grad);

        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        // The caption is drawn in the theme's ink alone, so the header shows the colour the
        // theme chose for it and nothing lighter.
        p.setPen(m_colors.captionInk);
        const QRectF textRect = headerRect.adjusted(10, 0, -10, 0);
        const Qt::Alignment align = m_banner ? Qt::AlignCenter
                                             : (Qt::AlignVCenter | (layoutDirection() == Qt::RightToLeft
                                                                        ? Qt::AlignRight : Qt::AlignLeft));
        p.drawText(textRect, align, m_caption);
    }

    p.setPen(QPen(m_colors.border, 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

void Frame::mousePressEvent(QMouseEvent* event)
{
    emit pressed();
    QFrame::mousePressEvent(event);
}

} // namespace sw::app

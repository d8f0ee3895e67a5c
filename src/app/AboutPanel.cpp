/*
 * Builds the About panel inside a frame it is given: a drawn picture, labels, a link and a close
 * button, positioned by one placement table whose entries carry the widgets' object names. The
 * link reports mouse, keyboard and assistive presses through the same clicked() signal and opens
 * nothing itself. What should happen on a click is left to the caller, who gets the version label,
 * link and button back.
 */
#include "app/AboutPanel.h"

#include "app/Theme.h"
#include "controls/PlacementLayout.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace sw::app {

QString versionText()
{
    return QStringLiteral("%1.%2.0.%3").arg(SW_VERSION_MAJOR).arg(SW_VERSION_MINOR).arg(SW_VERSION_REVISION);
}

QPixmap programPicture()
{
    QPixmap pm(64, 64);
    // A new pixmap's pixels are undefined, so the corners outside the disc must be cleared first.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 64, 64);
    g.setColorAt(0, QColor(255, 128, 128));
    g.setColorAt(1, QColor(192, 64, 0));
    p.setBrush(g);
    p.setPen(QPen(QColor(128, 64, 0), 2));
    // The disc spans 3 to 61 and its 2-pixel outline reaches 2 to 62, so nothing is clipped at 64.
    p.drawEllipse(QRectF(3, 3, 58, 58));
    // Two beamed notes: the program turns one sound into another.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(15, 38, 12, 9));
    p.drawEllipse(QRectF(35, 34, 12, 9));
    // Each stem ends flush with its note head's right edge: 24 + 3 = 15 + 12 = 27, and 44 + 3 = 35
    // + 12 = 47. The beam runs from 24 to 47 to cover both.
    p.drawRect(QRectF(24, 18, 3, 25));
    p.drawRect(QRectF(44, 14, 3, 25));
    QPolygonF beam;
    beam << QPointF(24, 18) << QPointF(47, 14) << QPointF(47, 20) << QPointF(24, 24);
    p.drawPolygon(beam);
    return pm;
}

namespace {

// A link to assistive technology: named by its text, with a press action that follows it.
class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(LinkLabel* l) : QAccessibleWidget(l, QAccessible::Link) {}
    QString text(QAccessible::Text t) const override
    {
        // An accessible name set on the widget wins over the label's text.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<LinkLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            emit static_cast<LinkLabel*>(widget())->clicked();
        else
            QAccessibleWidget::doAction(action);
    }
};

// Qt asks this for other objects too; null lets it go on to its other factories.
QAccessibleInterface* linkAccessibleFactory(const QString&, QObject* object)
{
    if (auto* l = qobject_cast<LinkLabel*>(object))
        return new LinkAccessible(l);
    return nullptr;
}

} // namespace

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent)
{
    // The static's initializer runs once, with the first link created, however many follow.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(linkAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the link but a mouse click does not focus it, so clicking leaves no dotted frame
    // behind.
    setFocusPolicy(Qt::TabFocus);
}

void LinkLabel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit clicked();
        event->accept();
        return;
    default:
        QLabel::keyPressEvent(event);
    }
}

void LinkLabel::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter p(this);
    QPen pen(palette().color(QPalette::WindowText));
    pen.setStyle(Qt::DotLine);
    p.setPen(pen);
    // Only the size of the measured text is used; alignedRect places it as the label does, so the
    // frame hugs the text, not the whole label.
    const QRect text = fontMetrics().boundingRect(this->text());
    QRect r = QStyle::alignedRect(layoutDirection(), alignment(), text.size(), contentsRect());
    // drawRect paints one pixel past the width and height. In a 200 x 22 label the limit is
    // therefore 199 x 21, which keeps the right and bottom lines visible.
    p.drawRect(r.adjusted(-1, 0, 1, -1).intersected(rect().adjusted(0, 0, -1, -1)));
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the link before releasing cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

AboutControls buildAboutPanel(QWidget* frame, int headerHeight)
{
    using namespace controls;
    // Drawn for the frame's base size (483 x 246) with a 24-pixel header, in Tab order.
    static constexpr int kTop = 34;
    // The second value is nonzero just for the two widgets that get no text or picture below.
    static constexpr Place kAbout[] = {
        {"Image1", 0, {14, kTop, 64, 64}, KeepLeft | KeepTop},
        {"Label37", 0, {92, kTop, 56, 22}, KeepLeft | KeepTop},
        {"Label38", 0, {150, kTop, 100, 22}, KeepLeft | KeepTop},
        {"lblVer", 0, {250, kTop, 120, 22}, KeepLeft | KeepTop},
        {"Label39", 10049, {92, kTop + 28, 378, 86}, KeepAll},
        {"Label40", 0, {92, kTop + 122, 140, 22}, KeepLeft | KeepBottom},
        {"lblWebSite", 0, {232, kTop + 122, 200, 22}, KeepLeft | KeepBottom},
        {"cmdCloseHelp", 10009, {369, 206, 100, 28}, KeepRight | KeepBottom},
    };
    // The table is a compile-time constant and cannot follow the header, so only 24 fits (24 + 10
    // = 34).
    Q_ASSERT(headerHeight + 10 == kTop);
    Q_UNUSED(headerHeight);

    // The frame is parent to every widget here and deletes them, so the returned pointers last no
    // longer than it does.
    auto* image = new QLabel(frame);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(programPicture());

    // The maker's and product's names, the version and the notice are not translated.
    auto* maker = new QLabel(QString::fromLatin1(kMakerName), frame);
    maker->setObjectName(QStringLiteral("Label37"));
    auto* product = new QLabel(QStringLiteral("Sonwright"), frame);
    product->setObjectName(QStringLiteral("Label38"));
    QFont bold = product->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    product->setFont(bold);
    auto* ver = new QLabel(versionText(), frame);
    ver->setObjectName(QStringLiteral("lblVer"));

    auto* desc = new QLabel(frame);
    desc->setObjectName(QStringLiteral("Label39"));
    desc->setWordWrap(true);
    desc->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* notice = new QLabel(QStringLiteral("Made by Orvane. Visit"), frame);
    notice->setObjectName(QStringLiteral("Label40"));
    auto* site = new LinkLabel(frame);
    site->setObjectName(QStringLiteral("lblWebSite"));
    site->setText(QString::fromLatin1(kWebSiteName));
    QFont underline = site->font();
    underline.setUnderline(true);
    site->setFont(underline);
    site->setStyleSheet(QStringLiteral("color: rgb(0,0,255);"));

    auto* close = new QPushButton(frame);
    close->setObjectName(QStringLiteral("cmdCloseHelp"));
    auto* layout = new PlacementLayout(frame, {483, 246});
    layout->addTable(kAbout);
    layout->applyTabOrder();
    return {ver, site, close};
}

} // namespace sw::app

#include "app/AboutPanel.h"

#include "app/Theme.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace sw::app {

QString versionText()
{
    return QStringLiteral("%1.%2.0.%3").arg(SW_VERSION_MAJOR).arg(SW_VERSION_MINOR).arg(SW_VERSION_REVISION);
}

QPixmap programPicture()
{
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 64, 64);
    g.setColorAt(0, QColor(255, 128, 128));
    g.setColorAt(1, QColor(192, 64, 0));
    p.setBrush(g);
    p.setPen(QPen(QColor(128, 64, 0), 2));
    p.drawEllipse(QRectF(3, 3, 58, 58));
    // Two beamed notes: the program turns one sound into another.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(15, 38, 12, 9));
    p.drawEllipse(QRectF(35, 34, 12, 9));
    p.drawRect(QRectF(24, 18, 3, 25));
    p.drawRect(QRectF(44, 14, 3, 25));
    QPolygonF beam;
    beam << QPointF(24, 18) << QPointF(47, 14) << QPointF(47, 20) << QPointF(24, 24);
    p.drawPolygon(beam);
    return pm;
}

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void buildAboutPanel(QWidget* frame, int headerHeight)
{
    const int top = headerHeight + 10;
    auto* image = new QLabel(frame);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(14, top, 64, 64);
    image->setPixmap(programPicture());

    auto* maker = new QLabel(QString::fromLatin1(kMakerName), frame);
    maker->setObjectName(QStringLiteral("Label37"));
    maker->setGeometry(92, top, 60, 22);
    auto* product = new QLabel(QStringLiteral("Sonwright"), frame);
    product->setObjectName(QStringLiteral("Label38"));
    QFont bold = product->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    product->setFont(bold);
    product->setGeometry(150, top, 100, 22);
    auto* ver = new QLabel(versionText(), frame);
    ver->setObjectName(QStringLiteral("lblVer"));
    ver->setGeometry(250, top, 120, 22);

    auto* desc = new QLabel(frame);
    desc->setObjectName(QStringLiteral("Label39"));
    desc->setWordWrap(true);
    desc->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    desc->setGeometry(92, top + 28, 378, 86);
    desc->setText(QStringLiteral(
        "Sonwright is an easy to use tool to convert audio files to various audio formats and "
        "extract audio from video files to various audio formats. The program can also rip audio "
        "CD tracks to the supported formats."));

    auto* notice = new QLabel(QStringLiteral("Made by Orvane. Visit"), frame);
    notice->setObjectName(QStringLiteral("Label40"));
    notice->setGeometry(92, top + 122, 140, 22);
    auto* site = new LinkLabel(frame);
    site->setObjectName(QStringLiteral("lblWebSite"));
    site->setText(QString::fromLatin1(kWebSiteName));
    site->setGeometry(232, top + 122, 200, 22);
    QFont underline = site->font();
    underline.setUnderline(true);
    site->setFont(underline);
    site->setStyleSheet(QStringLiteral("color: rgb(0,0,255);"));

    auto* close = new QPushButton(QStringLiteral("Close"), frame);
    close->setObjectName(QStringLiteral("cmdCloseHelp"));
    close->setGeometry(frame->width() - 114, frame->height() - 40, 100, 28);
}

} // namespace sw::app

/*
 * Moves a panel's top edge step by step from a repeating timer. openPanel shows the panel,
 * disables the main frame and starts the upward slide; closePanel starts the downward one, whose
 * last tick hides the panel and enables the frame again. Each timeout runs tick, which picks the
 * direction from m_moveObject and moves the panel through setTop. The tops are kept in twips in
 * m_top, so pixel rounding does not add up over a slide.
 */
#include "app/PanelSlide.h"

#include <QEvent>
#include <QWidget>
#include <cmath>

namespace sw::app {

namespace {
const QString kUp = QStringLiteral("Edit Frame 2 Up");
const QString kDown = QStringLiteral("Edit Frame 2 Down");
} // namespace

PanelSlide::PanelSlide(QWidget* mainFrame, QObject* parent) : PanelSlide(mainFrame, 0, parent) {}

PanelSlide::PanelSlide(QWidget* mainFrame, int windowHeightTwips, QObject* parent)
    : QObject(parent), m_mainFrame(mainFrame), m_windowHeight(windowHeightTwips)
{
    m_timer.setObjectName(QStringLiteral("tmrAnimate"));
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &PanelSlide::tick);
    // The window can be resized: panels follow its bottom edge and the main frame's centre.
    if (m_mainFrame)
        m_mainFrame->installEventFilter(this);
}

bool PanelSlide::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_mainFrame && event->type() == QEvent::Resize)
        followResize();
    return QObject::eventFilter(watched, event);
}

void PanelSlide::followResize()
{
    for (const QPointer<QWidget>& panel : std::as_const(m_panels)) {
        if (!panel)
            continue;
        // isHidden() is true only after an explicit hide, so a panel shown in a window that is
        // itself not visible yet does not count as parked.
        const bool parked = panel->isHidden() && !(m_timer.isActive() && panel == m_moveFrame);
        setTop(panel, parked ? windowHeightTwips() : topTwips(panel));
    }
}

void PanelSlide::park(QWidget* panel, int mainWidthTwips, int panelWidthTwips, int panelHeightTwips)
{
    if (!m_panels.contains(panel))
        m_panels.append(panel);
    // A frame of 9000 twips and a panel of 6000 give a left of 1500, which is pixel 100.
    const double left = (mainWidthTwips - panelWidthTwips) / 2.0;
    m_left.insert(panel, left);
    panel->resize(twipsToPixels(panelWidthTwips), twipsToPixels(panelHeightTwips));
    setTop(panel, windowHeightTwips());
    // Out of view is not enough: a parked panel's controls would still take Tab focus and keys.
    panel->hide();
}

void PanelSlide::park(QWidget* panel)
{
    if (!m_panels.contains(panel))
        m_panels.append(panel);
    // Without a stored left, setTop centres the panel by the current widths each time it is
    // placed.
    m_left.remove(panel);
    setTop(panel, windowHeightTwips());
    panel->hide();
}

int PanelSlide::windowHeightTwips() const
{
    // A fixed height wins. Otherwise a container 600 pixels high gives 9000 twips.
    if (m_windowHeight > 0 || !m_mainFrame)
        return m_windowHeight;
    const QWidget* container = m_mainFrame->parentWidget();
    return (container ? container->height() : m_mainFrame->height()) * kTwipsPerPixel;
}

int PanelSlide::topTwips(const QWidget* panel) const
{
    // A panel that was never placed counts as resting at the bottom.
    return m_top.value(panel, windowHeightTwips());
}

void PanelSlide::setTop(QWidget* panel, int topTwips)
{
    m_top.insert(panel, topTwips);
    const auto left = m_left.constFind(panel);
    const int x = left != m_left.cend() ? twipsToPixels(*left)
                  : m_mainFrame         ? qRound((m_mainFrame->width() - panel->width()) / 2.0)
                                        : 0;
    panel->move(x, twipsToPixels(topTwips));
    if (topTwips < windowHeightTwips())
        panel->raise();
}

bool PanelSlide::openPanel(QWidget* panel, QWidget* focus, QWidget* opener)
{
    // There is only one m_moveFrame: taking it over in mid-slide would leave the first panel
    // standing where it was.
    if (m_timer.isActive())
        return false;
    m_moveFrame = panel;
    m_opener = opener;
    // Shown before the main frame is locked, so the focus leaving the main frame lands on it.
    panel->show();
    panel->raise();
    if (m_mainFrame)
        m_mainFrame->setEnabled(false);
    if (focus && panel->isAncestorOf(focus))
        focus->setFocus(Qt::OtherFocusReason);
    StartPanelSlide(QStringLiteral("EDIT_FRAME_UP"));
    return true;
}

void PanelSlide::closePanel()
{
    StartPanelSlide(QStringLiteral("EDIT_FRAME_DOWN"));
}

void PanelSlide::StartPanelSlide(const QString& sMode)
{
    if (sMode == QLatin1String("EDIT_FRAME_UP")) {
        m_moveStep = 300;
        m_moveInterval = 10;
        m_moveObject = kUp;
    } else if (sMode == QLatin1String("EDIT_FRAME_DOWN")) {
        m_moveStep = 500;
        m_moveInterval = 5;
        m_moveObject = kDown;
    }
    // This still runs with the interval the timer had before; the first tick sets the new one.
    m_timer.start();
}

void PanelSlide::tick()
{
    if (m_moveObject == kUp)
        SlidePanelUp();
    else if (m_moveObject == kDown)
        SlidePanelDown();
}

void PanelSlide::SlidePanelUp()
{
    m_timer.setInterval(m_moveInterval);
    if (!m_moveFrame) {
        m_timer.stop();
        return;
    }
    int top = topTwips(m_moveFrame);
    // From 9000 the top falls by 300 a tick to 3000. There the step halves to 150 (top 2850), then
    // to 75 (2775), and the interval doubles each time; two more steps reach 2625. That is under
    // kUpStopBelow, so the next tick stops and sets the top to 2715.
    if (top >= kUpStopBelow) {
        if (top < kUpSlowFrom && m_moveStep > kUpMinStep) {
            // Round half to even, as the original integer division did.
            m_moveStep = static_cast<int>(std::nearbyint(m_moveStep / 2.0));
            m_moveInterval *= 2;
        }
        top -= m_moveStep;
        setTop(m_moveFrame, top);
    } else {
        m_timer.stop();
        setTop(m_moveFrame, kShownTop);
    }
    emit moved(m_moveFrame, topTwips(m_moveFrame));
}

void PanelSlide::SlidePanelDown()
{
    m_timer.setInterval(m_moveInterval);
    // The panel was destroyed during the slide. The main frame must still be enabled here, or it
    // would stay locked.
    if (!m_moveFrame) {
        m_timer.stop();
        if (m_mainFrame)
            m_mainFrame->setEnabled(true);
        return;
    }
    const int top = topTwips(m_moveFrame);
    const int bottom = windowHeightTwips();
    // With a bottom of 9000, thirteen steps of 500 take the top from 2715 to 9215, and the next
    // tick sets it back to exactly 9000.
    if (top >= bottom) {
        m_timer.stop();
        setTop(m_moveFrame, bottom);
        // The main frame first, so a focus inside the panel moves back to it as the panel hides.
        if (m_mainFrame)
            m_mainFrame->setEnabled(true);
        m_moveFrame->hide();
        // Tested only after the main frame is enabled, because a widget inside a disabled parent
        // reports itself as disabled.
        if (m_opener && m_opener->isVisible() && m_opener->isEnabled())
            m_opener->setFocus(Qt::OtherFocusReason);
        m_opener = nullptr;
        emit moved(m_moveFrame, bottom);
        emit closed(m_moveFrame);
    } else {
        setTop(m_moveFrame, top + m_moveStep);
        emit moved(m_moveFrame, top + m_moveStep);
    }
}

} // namespace sw::app

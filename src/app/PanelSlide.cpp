#include "app/PanelSlide.h"

#include <QWidget>
#include <cmath>

namespace sw::app {

namespace {
const QString kUp = QStringLiteral("Edit Frame 2 Up");
const QString kDown = QStringLiteral("Edit Frame 2 Down");
} // namespace

PanelSlide::PanelSlide(QWidget* mainFrame, int windowHeightTwips, QObject* parent)
    : QObject(parent), m_mainFrame(mainFrame), m_windowHeight(windowHeightTwips)
{
    m_timer.setObjectName(QStringLiteral("tmrAnimate"));
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &PanelSlide::tick);
}

void PanelSlide::park(QWidget* panel, int mainWidthTwips, int panelWidthTwips, int panelHeightTwips)
{
    const double left = (mainWidthTwips - panelWidthTwips) / 2.0;
    m_left.insert(panel, left);
    panel->resize(twipsToPixels(panelWidthTwips), twipsToPixels(panelHeightTwips));
    setTop(panel, m_windowHeight);
    // Out of view is not enough: a parked panel's controls would still take Tab focus and keys.
    panel->hide();
}

int PanelSlide::topTwips(const QWidget* panel) const
{
    return m_top.value(panel, m_windowHeight);
}

void PanelSlide::setTop(QWidget* panel, int topTwips)
{
    m_top.insert(panel, topTwips);
    panel->move(twipsToPixels(m_left.value(panel, 0.0)), twipsToPixels(topTwips));
    if (topTwips < m_windowHeight)
        panel->raise();
}

bool PanelSlide::openPanel(QWidget* panel)
{
    if (m_timer.isActive())
        return false;
    m_moveFrame = panel;
    // Shown before the main frame is locked, so the focus leaving the main frame lands on it.
    panel->show();
    panel->raise();
    if (m_mainFrame)
        m_mainFrame->setEnabled(false);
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
    if (!m_moveFrame) {
        m_timer.stop();
        if (m_mainFrame)
            m_mainFrame->setEnabled(true);
        return;
    }
    const int top = topTwips(m_moveFrame);
    if (top >= m_windowHeight) {
        m_timer.stop();
        setTop(m_moveFrame, m_windowHeight);
        // The main frame first, so a focus inside the panel moves back to it as the panel hides.
        if (m_mainFrame)
            m_mainFrame->setEnabled(true);
        m_moveFrame->hide();
        emit moved(m_moveFrame, m_windowHeight);
        emit closed(m_moveFrame);
    } else {
        setTop(m_moveFrame, top + m_moveStep);
        emit moved(m_moveFrame, top + m_moveStep);
    }
}

} // namespace sw::app

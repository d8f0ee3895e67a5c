/*
 * Turns mouse events of the main frame into resizing, moving and maximising of its window. The
 * caller passes events to handle, which uses resizeEdges to tell an edge press from one that may
 * begin a move. Away from the edges a press only notes its position; the move starts once the
 * pointer has gone far enough, so plain clicks still reach the frame. The resize and the move
 * themselves are left to the window system.
 */
#include "app/FramelessFrame.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace sw::app {

FramelessFrame::FramelessFrame(QWidget* window, QWidget* frame, int headerHeight)
    : m_window(window), m_frame(frame), m_headerHeight(headerHeight)
{
}

Qt::Edges FramelessFrame::resizeEdges(const QPoint& pos) const
{
    if (m_window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return {};
    const QRect r = m_frame->rect();
    Qt::Edges edges;
    // With a frame 800 wide, x from 0 to 3 is the left edge and 796 to 799 the right; near a
    // corner two edges are set together.
    if (pos.x() < kResizeBorder)
        edges |= Qt::LeftEdge;
    if (pos.x() >= r.width() - kResizeBorder)
        edges |= Qt::RightEdge;
    if (pos.y() < kResizeBorder)
        edges |= Qt::TopEdge;
    if (pos.y() >= r.height() - kResizeBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

void FramelessFrame::showEdgeCursor(const QPoint& pos)
{
    const Qt::Edges edges = resizeEdges(pos);
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top-left and bottom-right share the falling diagonal; the other two corners take the
        // rising one.
        const bool falling = (edges & Qt::LeftEdge) ? bool(edges & Qt::TopEdge) : bool(edges & Qt::BottomEdge);
        m_frame->setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    } else if (horizontal || vertical) {
        m_frame->setCursor(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    } else {
        m_frame->unsetCursor();
    }
}

bool FramelessFrame::handle(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pos = mouse->position().toPoint();
        const Qt::Edges edges = resizeEdges(pos);
        m_dragFrom.reset();
        QWindow* window = m_window->windowHandle();
        // The handle is null until the native window has been created.
        if (!window)
            return false;
        if (edges && mouse->button() == Qt::LeftButton) {
            window->startSystemResize(edges);
            return true;
        }
        m_dragFrom = pos;
        return false;
    }
    case QEvent::MouseButtonRelease:
        m_dragFrom.reset();
        return false;
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || mouse->position().y() >= m_headerHeight)
            return false;
        toggleMaximized();
        return true;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_dragFrom && mouse->buttons() != Qt::NoButton) {
            if ((mouse->position().toPoint() - *m_dragFrom).manhattanLength() < QApplication::startDragDistance())
                return false;
            // Cleared before the move so that it starts once per press; the window system then has
            // the pointer, and the release may not arrive here.
            m_dragFrom.reset();
            if (QWindow* window = m_window->windowHandle())
                window->startSystemMove();
            return true;
        }
        // Moves with no button held come only when the frame has mouse tracking on.
        showEdgeCursor(mouse->position().toPoint());
        return false;
    }
    default:
        return false;
    }
}

void FramelessFrame::toggleMaximized()
{
    if (m_window->isMaximized())
        m_window->showNormal();
    else
        m_window->showMaximized();
}

} // namespace sw::app

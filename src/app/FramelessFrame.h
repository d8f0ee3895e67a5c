#pragma once
// Moving, resizing and maximising the frameless main window through its main frame: a press at
// the frame's edge resizes the window, a drag from anywhere else on it moves the window, a
// double-click on its header maximises the window or brings it back, and the cursor shows the
// edge under it.
#include <QPoint>
#include <optional>

class QEvent;
class QWidget;

namespace sw::app {

class FramelessFrame {
public:
    // How close to the window's edge a press resizes the window instead of moving it.
    static constexpr int kResizeBorder = 4;

    FramelessFrame(QWidget* window, QWidget* frame, int headerHeight);

    // One event of the frame; true when it was used up here.
    bool handle(QEvent* event);
    // Maximises the window, or brings a maximised one back to its normal size.
    void toggleMaximized();

private:
    Qt::Edges resizeEdges(const QPoint& pos) const;
    void showEdgeCursor(const QPoint& pos);

    QWidget* m_window;
    QWidget* m_frame;
    int m_headerHeight;
    std::optional<QPoint> m_dragFrom;  // where a press on the frame may start a move
};

} // namespace sw::app

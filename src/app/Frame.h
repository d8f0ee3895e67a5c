#pragma once
// A framed panel with a caption header: a gradient header with rounded top corners, a gradient
// body and a border. frMain, frFormats and frAbout are Frames; MyFrame1 is one without a body.
#include <QColor>
#include <QFrame>
#include <QString>

namespace sw::app {

class Frame : public QFrame {
    Q_OBJECT
public:
    struct Colors {
        QColor bodyTopLeft{255, 255, 255};
        QColor bodyBottomLeft{255, 255, 255};
        QColor bodyBottomRight{230, 230, 230};
        QColor border{128, 128, 128};
        QColor captionInk{0, 0, 0};
        QColor headerTopLeft{200, 200, 200};
        QColor headerBottomLeft{128, 128, 128};
    };

    explicit Frame(const QString& objectName, QWidget* parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString& caption);
    // Height of the caption header in pixels; 0 draws a frame without header.
    int headerHeight() const { return m_headerHeight; }
    void setHeaderHeight(int pixels);
    const Colors& colors() const { return m_colors; }
    void setColors(const Colors& colors);
    // A banner is all header: its whole face is the gradient with the caption centred.
    void setBanner(bool banner);
    bool isBanner() const { return m_banner; }

signals:
    // A mouse button went down on the frame itself (its header or uncovered body).
    void pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_caption;
    int m_headerHeight = 22;
    bool m_banner = false;
    Colors m_colors;
};

} // namespace sw::app

#pragma once
// The ten pictures the slider is drawn from, built at run time: end caps, handle and one-pixel
// track strips, for both orientations. Only the channel pixels of the strips change colour;
// the rest is fixed artwork whose surroundings take the colour of the panel behind the control.
#include <QColor>
#include <QImage>

namespace sw::controls {

class SliderImages {
public:
    // surround: the colour around the groove (the panel behind the control).
    explicit SliderImages(const QColor& surround = QColor(240, 240, 240));

    // Rebuilds the fixed artwork around a new surround colour (channel colours are kept).
    void rebuild(const QColor& surround);
    QColor surround() const { return m_surround; }

    // Colour the channel pixels (rows/columns 6 to 12) of the empty and the filled strips.
    void setEmptyChannel(const QColor& c);
    void setFullChannel(const QColor& c);

    const QImage& left() const { return m_left; }          // 11 x 20
    const QImage& right() const { return m_right; }        // 14 x 20
    const QImage& handle() const { return m_handle; }      // 19 x 10
    const QImage& fullFill() const { return m_fullFill; }  // 1 x 20
    const QImage& emptyFill() const { return m_emptyFill; }// 1 x 20
    const QImage& up() const { return m_up; }              // 20 x 14
    const QImage& down() const { return m_down; }          // 20 x 11
    const QImage& handle2() const { return m_handle2; }    // 10 x 19
    const QImage& fullFill2() const { return m_fullFill2; }  // 20 x 1
    const QImage& emptyFill2() const { return m_emptyFill2; }// 20 x 1

private:
    QColor m_surround;
    QColor m_emptyChannel{0, 0, 0};
    QColor m_fullChannel{200, 200, 0};
    QImage m_left, m_right, m_handle, m_fullFill, m_emptyFill;
    QImage m_up, m_down, m_handle2, m_fullFill2, m_emptyFill2;
};

} // namespace sw::controls

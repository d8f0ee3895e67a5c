#include "controls/SliderImages.h"

#include "controls/SliderGeometry.h"

namespace sw::controls {

namespace {

using namespace geom;

// Fixed artwork colours: an inset groove lit from the top left and a raised grey handle.
const QColor kShadow(96, 96, 96);
const QColor kLight(255, 255, 255);
const QColor kCapInside(176, 176, 176);
const QColor kHandleEdge(64, 64, 64);
const QColor kGrip(128, 128, 128);

// One cross-section of the groove: row 5 shadow, rows 6..12 channel, row 13 highlight.
QColor trackPixel(int row, const QColor& channel, const QColor& surround)
{
    if (row == kChannelFirst - 1)
        return kShadow;
    if (row >= kChannelFirst && row <= kChannelLast)
        return channel;
    if (row == kChannelLast + 1)
        return kLight;
    return surround;
}

// A rounded end of the groove; `fromEnd` counts columns inward from the outer edge.
QColor capPixel(int fromEnd, int row, bool minEnd, const QColor& surround)
{
    constexpr int kMargin = 3;
    if (fromEnd < kMargin)
        return surround;
    if (fromEnd == kMargin) {   // end wall: in shadow at the Min end, lit at the Max end
        if (row > kChannelFirst && row < kChannelLast)
            return minEnd ? kShadow : kLight;
        return surround;
    }
    if (fromEnd == kMargin + 1) {   // rounded corner
        if (row == kChannelFirst)
            return kShadow;
        if (row == kChannelLast)
            return kLight;
        if (row > kChannelFirst && row < kChannelLast)
            return kCapInside;
        return surround;
    }
    return trackPixel(row, kCapInside, surround);
}

QColor handlePixel(int col, int row, const QColor& surround)
{
    const int lastCol = kHandleLength - 1;
    const int lastRow = kHandleThickness - 1;
    const bool edgeCol = col == 0 || col == lastCol;
    const bool edgeRow = row == 0 || row == lastRow;
    if (edgeCol && edgeRow)
        return surround;   // rounded corners
    if (edgeCol || edgeRow)
        return kHandleEdge;
    if (row == 1 || col == 1)
        return kLight;
    if (row == lastRow - 1 || col == lastCol - 1)
        return QColor(150, 150, 150);
    // Three grip lines in the middle.
    if ((col == 6 || col == 9 || col == 12) && row >= 3 && row <= lastRow - 3)
        return kGrip;
    if ((col == 7 || col == 10 || col == 13) && row >= 3 && row <= lastRow - 3)
        return kLight;
    const int shade = 236 - (row - 2) * 6;   // gentle top-to-bottom gradient
    return QColor(shade, shade, shade);
}

QImage makeImage(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    return img;
}

// The vertical pictures are the horizontal ones turned a quarter: rows become columns.
QImage transposed(const QImage& src, bool flip)
{
    QImage out = makeImage(src.height(), src.width());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, src.pixel(flip ? src.width() - 1 - y : y, x));
    return out;
}

void paintChannelColumn(QImage& img, const QColor& c)
{
    for (int row = kChannelFirst; row <= kChannelLast; ++row)
        img.setPixelColor(0, row, c);
}

void paintChannelRow(QImage& img, const QColor& c)
{
    for (int col = kChannelFirst; col <= kChannelLast; ++col)
        img.setPixelColor(col, 0, c);
}

} // namespace

SliderImages::SliderImages(const QColor& surround)
{
    rebuild(surround);
}

void SliderImages::rebuild(const QColor& surround)
{
    m_surround = surround.toRgb();

    m_left = makeImage(kCapMinLength, kThickness);
    for (int x = 0; x < kCapMinLength; ++x)
        for (int y = 0; y < kThickness; ++y)
            m_left.setPixelColor(x, y, capPixel(x, y, true, m_surround));

    m_right = makeImage(kCapMaxLength, kThickness);
    for (int x = 0; x < kCapMaxLength; ++x)
        for (int y = 0; y < kThickness; ++y)
            m_right.setPixelColor(x, y, capPixel(kCapMaxLength - 1 - x, y, false, m_surround));

    m_handle = makeImage(kHandleLength, kHandleThickness);
    for (int x = 0; x < kHandleLength; ++x)
        for (int y = 0; y < kHandleThickness; ++y)
            m_handle.setPixelColor(x, y, handlePixel(x, y, m_surround));

    m_fullFill = makeImage(1, kThickness);
    m_emptyFill = makeImage(1, kThickness);
    for (int y = 0; y < kThickness; ++y) {
        m_fullFill.setPixelColor(0, y, trackPixel(y, m_fullChannel, m_surround));
        m_emptyFill.setPixelColor(0, y, trackPixel(y, m_emptyChannel, m_surround));
    }

    // Vertical: the Max end (right) goes to the top, the Min end (left) to the bottom.
    m_up = transposed(m_right, true);
    m_down = transposed(m_left, true);
    m_handle2 = transposed(m_handle, false);
    m_fullFill2 = transposed(m_fullFill, false);
    m_emptyFill2 = transposed(m_emptyFill, false);
}

void SliderImages::setEmptyChannel(const QColor& c)
{
    m_emptyChannel = c.toRgb();
    paintChannelColumn(m_emptyFill, m_emptyChannel);
    paintChannelRow(m_emptyFill2, m_emptyChannel);
}

void SliderImages::setFullChannel(const QColor& c)
{
    m_fullChannel = c.toRgb();
    paintChannelColumn(m_fullFill, m_fullChannel);
    paintChannelRow(m_fullFill2, m_fullChannel);
}

} // namespace sw::controls

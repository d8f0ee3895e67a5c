// The frames' captions as they are painted: the real window's three frames are rendered to an
// image and the pixels of each caption are read back.
#include "app/Frame.h"
#include "WindowRig.h"
#include "app/MainWindow.h"
#include "app/Theme.h"
#include "lang/CaptionLookup.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

namespace {

struct CaptionPixels {
    int count = 0;          // pixels that differ from the header behind them
    int offLine = 0;        // of those, pixels that are no blend of the header and the ink
    int darkestDistance = 1000;  // how far the inkiest caption pixel is from the ink
    QString firstOffLine;
};

int distance(QRgb a, QColor b)
{
    return std::max({std::abs(qRed(a) - b.red()), std::abs(qGreen(a) - b.green()),
                     std::abs(qBlue(a) - b.blue())});
}

// A text pixel drawn in `ink` over `back` with partial coverage is back + t (ink - back) for
// one t in [0, 1] in every channel.
bool isBlend(QRgb pixel, QRgb back, QColor ink)
{
    const int p[3] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
    const int b[3] = {qRed(back), qGreen(back), qBlue(back)};
    const int k[3] = {ink.red(), ink.green(), ink.blue()};
    double t = -1;
    for (int c = 0; c < 3; ++c) {
        if (std::abs(k[c] - b[c]) > 24) {
            t = double(p[c] - b[c]) / double(k[c] - b[c]);
            break;
        }
    }
    if (t < -0.05 || t > 1.05)
        return false;
    for (int c = 0; c < 3; ++c)
        if (std::abs(b[c] + t * (k[c] - b[c]) - p[c]) > 12)
            return false;
    return true;
}

CaptionPixels readCaption(sw::app::Frame* frame, QColor ink)
{
    // The frame alone: the title-bar buttons and other children are not part of its caption.
    QImage image(frame->size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    frame->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    CaptionPixels out;
    const int header = frame->headerHeight();
    for (int y = 2; y < header - 2; ++y) {
        // The header's gradient runs top to bottom, so each line has one background colour:
        // the one most of the line shows.
        std::map<QRgb, int> seen;
        for (int x = 10; x < image.width() - 10; ++x)
            ++seen[image.pixel(x, y)];
        const QRgb back = std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) {
                              return a.second < b.second;
                          })->first;
        for (int x = 10; x < image.width() - 10; ++x) {
            const QRgb px = image.pixel(x, y);
            if (distance(px, QColor(back)) <= 3)
                continue;
            ++out.count;
            out.darkestDistance = std::min(out.darkestDistance, distance(px, ink));
            if (!isBlend(px, back, ink)) {
                if (out.offLine++ == 0)
                    out.firstOffLine = QStringLiteral("(%1,%2) = %3 over %4")
                                           .arg(x).arg(y)
                                           .arg(QColor(px).name(), QColor(back).name());
            }
        }
    }
    return out;
}

} // namespace

TEST(FrameCaption, IsDrawnInTheThemeInk)
{
    apptest::WindowRig rig;
    rig.stubEngine();
    const auto w = rig.makeWindow();
    ASSERT_TRUE(w);

    const QColor ink = sw::app::Theme{}.ink;
    ASSERT_EQ(ink, QColor(128, 64, 0));
    for (sw::app::Frame* frame : {w->mainFrame(), w->formatsFrame(), w->aboutFrame()}) {
        SCOPED_TRACE(frame->objectName().toStdString());
        EXPECT_EQ(frame->colors().captionInk, ink);
        ASSERT_FALSE(frame->caption().isEmpty());
        const CaptionPixels caption = readCaption(frame, ink);
        EXPECT_GT(caption.count, 20) << "no caption drawn";
        EXPECT_EQ(caption.offLine, 0) << "pixels in another colour than the ink, first at "
                                      << caption.firstOffLine.toStdString();
        EXPECT_LE(caption.darkestDistance, 16) << "the caption never reaches the ink";
    }
}

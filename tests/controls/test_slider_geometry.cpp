// The slider's arithmetic: rounding, handle and value positions, confinement, size rule, blend.
#include "controls/SliderGeometry.h"

#include <gtest/gtest.h>

using namespace sw::controls;
using namespace sw::controls::geom;

TEST(SliderGeometry, NearestSendsHalvesToTheEvenNeighbour)
{
    struct Case { double in; double out; };
    const Case cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {2.4999, 2}, {2.5001, 3}, {-2.5001, -3}, {10.5, 10}, {11.5, 12}, {0, 0}, {-7, -7},
        {5e9 + 0.5, 5e9},   // beyond the int range (wide bounds) still rounds correctly
    };
    for (const auto& c : cases)
        EXPECT_EQ(nearest(c.in), c.out) << "nearest(" << c.in << ")";
}

TEST(SliderGeometry, HandlePositionFromValue)
{
    struct Case { int value, min, max, length, x; };
    const Case cases[] = {
        // Default bounds on a 200-pixel slider (track 156): 10 at Min, W - 34 at Max.
        {-100, -100, 100, 200, 10}, {100, -100, 100, 200, 166}, {50, -100, 100, 200, 128},
        {0, -100, 100, 200, 88},
        // 1 and 2 land on the same pixel: 11.5 rounds up to 12, 12.5 down to 12.
        {1, -100, 100, 200, 90}, {2, -100, 100, 200, 90},
        // The narrowest slider (track 19) with the MP3 quality bounds.
        {0, 0, 9, 63, 10}, {9, 0, 9, 63, 30}, {5, 0, 9, 63, 22}, {4, 0, 9, 63, 18},
        // The OGG bounds, with a fractional Min term.
        {-2, -2, 10, 100, 11}, {3, -2, 10, 100, 33}, {10, -2, 10, 100, 67},
        // Whole values 0..4 on a 200-pixel track: 39 pixels apart before rounding.
        {1, 0, 4, 200, 50}, {2, 0, 4, 200, 88}, {3, 0, 4, 200, 128}, {4, 0, 4, 200, 166},
    };
    for (const auto& c : cases)
        EXPECT_EQ(handlePosFromValue(c.value, c.min, c.max, c.length), c.x)
            << "value " << c.value << " in " << c.min << ".." << c.max << " width " << c.length;
}

TEST(SliderGeometry, ValueFromMousePosition)
{
    struct Case { bool vertical; double m; int min, max, length; double value; };
    const Case cases[] = {
        {false, 19, -100, 100, 200, -100}, {false, 97, -100, 100, 200, 0},
        {false, 175, -100, 100, 200, 100},
        {false, 0, -100, 100, 200, -124},     // beyond the end: clamped by the caller
        {false, 500, -100, 100, 200, 517},
        // Exact halves on a track of 19 with a span of 19.
        {false, 21.5, 0, 19, 63, 2}, {false, 22.5, 0, 19, 63, 4},
        // Vertical grows upwards, measured from the top.
        {true, 19, 0, 19, 63, 19}, {true, 21.5, 0, 19, 63, 17}, {true, 38, 0, 19, 63, 0},
    };
    for (const auto& c : cases) {
        const double v = c.vertical ? valueFromMouseVertical(c.m, c.min, c.max, c.length)
                                    : valueFromMouseHorizontal(c.m, c.min, c.max, c.length);
        EXPECT_EQ(v, c.value) << (c.vertical ? "vertical" : "horizontal") << " m=" << c.m;
    }
    EXPECT_EQ(clampToBounds(-124, -100, 100), -100);
    EXPECT_EQ(clampToBounds(517, -100, 100), 100);
    EXPECT_EQ(clampToBounds(1e12, -100, 100), 100);
}

TEST(SliderGeometry, MousePositionIsConfinedToTheHandlesReach)
{
    // 63 pixels: a centred handle reaches from 19.5 to 39.5, so its left edge 10 .. 30.
    EXPECT_EQ(confineFromMinEnd(0, 63), 19.5);
    EXPECT_EQ(confineFromMinEnd(30, 63), 30);
    EXPECT_EQ(confineFromMinEnd(50, 63), 39.5);
    EXPECT_EQ(handlePosFromConfined(19.5), 10);
    EXPECT_EQ(handlePosFromConfined(39.5), 30);
    EXPECT_EQ(confineFromMinEnd(1000, 200), 176.5);
    EXPECT_EQ(handlePosFromConfined(176.5), 167);
}

TEST(SliderGeometry, ResizeRuleKeepsThicknessAndMinimumLength)
{
    struct Case { QSize in; SliderOrientation o; QSize out; };
    const Case cases[] = {
        {{40, 50}, SliderOrientation::Horizontal, {63, 20}},
        {{62, 20}, SliderOrientation::Horizontal, {63, 20}},
        {{63, 5}, SliderOrientation::Horizontal, {63, 20}},
        {{300, 20}, SliderOrientation::Horizontal, {300, 20}},
        {{50, 40}, SliderOrientation::Vertical, {20, 63}},
        {{5, 120}, SliderOrientation::Vertical, {20, 120}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(constrainedSize(c.in, c.o), c.out);
    EXPECT_EQ(kMinLength, 63);
    EXPECT_EQ(trackLength(63), 19);
}

TEST(SliderGeometry, FillBlendRoundsEachChannel)
{
    struct Case { QColor from, to; double f; QColor out; };
    const Case cases[] = {
        {QColor(255, 128, 255), QColor(255, 192, 192), 0.0, QColor(255, 128, 255)},
        {QColor(255, 128, 255), QColor(255, 192, 192), 1.0, QColor(255, 192, 192)},
        // 223.5 goes to the even 224.
        {QColor(255, 128, 255), QColor(255, 192, 192), 0.5, QColor(255, 160, 224)},
        {QColor(200, 200, 0), QColor(200, 0, 0), 0.75, QColor(200, 50, 0)},
        // Halves: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2.
        {QColor(0, 0, 0), QColor(2, 6, 10), 0.25, QColor(0, 2, 2)},
        // A negative mix is taken as 0.
        {QColor(10, 10, 10), QColor(0, 0, 0), 2.0, QColor(0, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(blend(c.from, c.to, c.f).rgb(), c.out.rgb())
            << "f=" << c.f << " got " << blend(c.from, c.to, c.f).name().toStdString();
}

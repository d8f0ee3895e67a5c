// The slider's property rules and the mouse-placed handle, without a window.
#include "controls/SliderModel.h"

#include <gtest/gtest.h>

#include <climits>

using namespace sw::controls;

TEST(SliderModel, DefaultsAreThoseOfAFreshControl)
{
    const SliderModel m;
    EXPECT_EQ(m.style(), 0);
    EXPECT_TRUE(m.enabled());
    EXPECT_FALSE(m.snap());
    EXPECT_EQ(m.backColor(), QColor(0, 0, 0));
    EXPECT_EQ(m.foreColor(), QColor(200, 200, 0));
    EXPECT_EQ(m.foreColor2(), QColor(200, 0, 0));
    EXPECT_EQ(m.value(), 50);
    EXPECT_EQ(m.max(), 100);
    EXPECT_EQ(m.min(), -100);
    EXPECT_FALSE(m.mouseMode());
}

// The order of the three calls matters, as each setter corrects against the state it finds.
// Setting Max to -100 while Min is -100 gives Max -99 and pulls the value 50 down to -99; setting
// Min to 100 while Max is 100 gives Min 99 and lifts the value to 99.
TEST(SliderModel, BoundsAreCorrectedAndValueFollows)
{
    struct Case { const char* what; int setMax; int setMin; int value; int expMin, expMax, expValue; };
    // Each case starts from the defaults (-100 .. 100, value 50), sets Value, then Max, then Min.
    const Case cases[] = {
        {"max not above min becomes min + 1", -100, -100, 50, -100, -99, -99},
        {"max far below min", -500, -100, 50, -100, -99, -99},
        {"max lowered under value", 20, -100, 50, -100, 20, 20},
        {"min not below max becomes max - 1", 100, 100, 50, 99, 100, 99},
        {"min raised over value", 100, 70, 50, 70, 100, 70},
        {"value above max", 100, -100, 120, -100, 100, 100},
        {"value below min", 100, -100, -120, -100, 100, -100},
        {"extreme bounds", INT_MAX, INT_MIN, 0, INT_MIN, INT_MAX, 0},
    };
    for (const auto& c : cases) {
        SliderModel m;
        m.setValue(c.value);
        m.setMax(c.setMax);
        m.setMin(c.setMin);
        EXPECT_EQ(m.min(), c.expMin) << c.what;
        EXPECT_EQ(m.max(), c.expMax) << c.what;
        EXPECT_EQ(m.value(), c.expValue) << c.what;
        EXPECT_LT(m.min(), m.max()) << c.what;
    }
}

TEST(SliderModel, MinAtIntMinAndMaxAtIntMaxNeverOverflow)
{
    SliderModel m;
    m.setMin(INT_MIN);
    m.setMax(INT_MIN);          // becomes INT_MIN + 1
    EXPECT_EQ(m.max(), INT_MIN + 1);
    m.setMax(INT_MAX);
    m.setMin(INT_MAX);          // becomes INT_MAX - 1
    EXPECT_EQ(m.min(), INT_MAX - 1);
    // Raising Min has carried the value up to INT_MAX - 1, so one step reaches the top and the
    // next must stop there instead of wrapping round.
    m.stepBy(1);
    EXPECT_EQ(m.value(), INT_MAX);
    m.stepBy(1);
    EXPECT_EQ(m.value(), INT_MAX);
    // The span is now wider than an int can hold, so the fraction has to be worked out in a wider
    // type to stay within 0 and 1.
    m.setMin(INT_MIN);
    m.setSize({200, 20});
    EXPECT_GE(m.fillFraction(), 0.0);
    EXPECT_LE(m.fillFraction(), 1.0);
}

TEST(SliderModel, DragPlacesHandleSmoothlyUnlessSnapped)
{
    // Bounds 0 .. 4 on a 200-pixel slider: whole values sit 39 pixels apart (10, 50, 88...).
    SliderModel m;
    m.setSize({200, 20});
    m.setMin(0);
    m.setMax(4);
    // The handle is centred on the mouse: 70 less half its 19 pixels is 60.5. The value is rounded
    // from the same point, 51 / 156 * 4 = 1.31, which gives 1.
    const QPointF remembered = m.dragTo({70, 7});
    EXPECT_TRUE(m.mouseMode());
    EXPECT_EQ(m.value(), 1);                 // 0 + nearest(51 / 156 * 4)
    EXPECT_EQ(remembered, QPointF(70, 7));   // inside the reach: unchanged
    EXPECT_FLOAT_EQ(m.mouseHandlePos(), 60.5f);
    EXPECT_EQ(m.handlePos(), 60);            // 60.5 rounds to even
    EXPECT_EQ(m.handleRect(), QRect(60, 4, 19, 10));
    // In mouse mode the fill follows the handle, not the value, so it is 0.346 here and falls to
    // 0.25 once snap ties it to value 1.
    EXPECT_NEAR(m.fillFraction(), 60.5 / 175.0, 1e-6);   // single-precision handle

    m.setSnap(true);
    EXPECT_EQ(m.handlePos(), 50);            // the position of value 1
    EXPECT_DOUBLE_EQ(m.fillFraction(), 0.25);

    m.setSnap(false);
    m.setValue(1);                           // any property set leaves mouse mode
    EXPECT_FALSE(m.mouseMode());
    EXPECT_EQ(m.handlePos(), 50);
}

TEST(SliderModel, DragBeyondTheEndsClampsValueAndConfinesHandle)
{
    SliderModel m;
    m.setSize({200, 20});
    // The value comes from the raw position, the handle from the confined one. Taken from 19.5,
    // the value would be -100 + nearest(0.5 / 156 * 200) = -99, and the mouse could not reach Min.
    QPointF remembered = m.dragTo({-40, 3});
    EXPECT_EQ(m.value(), -100);
    EXPECT_EQ(remembered, QPointF(19.5, 3));
    EXPECT_EQ(m.handlePos(), 10);
    remembered = m.dragTo({900, 3});
    EXPECT_EQ(m.value(), 100);
    EXPECT_EQ(remembered, QPointF(176.5, 3));
    EXPECT_EQ(m.handlePos(), 167);
}

TEST(SliderModel, ResizeAndKeysLeaveMouseMode)
{
    SliderModel m;
    m.setSize({200, 20});
    m.dragTo({100, 5});
    ASSERT_TRUE(m.mouseMode());
    m.setSize({300, 20});
    EXPECT_FALSE(m.mouseMode());
    m.dragTo({100, 5});
    // A step of zero changes no value but still hands the handle back to the value's own position.
    m.stepBy(0);
    EXPECT_FALSE(m.mouseMode());
}

TEST(SliderModel, VerticalGrowsUpwardsWithTheHandleMeasuredFromTheBottom)
{
    SliderModel m;
    m.setStyle(1);
    m.setSize({20, 200});
    m.setMin(0);
    m.setMax(4);
    m.setValue(0);
    // At Min the handle sits just above the bottom cap: bottom edge 10 pixels up.
    EXPECT_EQ(m.handleRect(), QRect(4, 200 - 10 - 19, 10, 19));
    m.setValue(4);
    EXPECT_EQ(m.handleRect(), QRect(4, 200 - 166 - 19, 10, 19));

    // The reach is measured from the bottom: 200 - 176.5 = 23.5 from the top. The handle is then
    // 167 pixels up, so a drag to the very end fills 167 / 175 and not the whole.
    const QPointF remembered = m.dragTo({5, 19});   // top of the reach
    EXPECT_EQ(m.value(), 4);
    EXPECT_EQ(remembered, QPointF(5, 23.5));
    EXPECT_NEAR(m.fillFraction(), 167.0 / 175.0, 1e-6);
    m.dragTo({5, 190});
    EXPECT_EQ(m.value(), 0);
}

TEST(SliderModel, FillColourFollowsValue)
{
    SliderModel m;
    m.setForeColor(QColor(255, 128, 255));
    m.setForeColor2(QColor(255, 192, 192));
    m.setValue(-100);
    EXPECT_EQ(m.fillColor(), QColor(255, 128, 255));
    m.setValue(100);
    EXPECT_EQ(m.fillColor(), QColor(255, 192, 192));
    // Halfway between the colours, 128 and 192 give 160, while 255 and 192 give 223.5, which goes
    // to the even 224.
    m.setValue(0);
    EXPECT_EQ(m.fillColor(), QColor(255, 160, 224));
}

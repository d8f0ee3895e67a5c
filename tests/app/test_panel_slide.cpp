// The panel slide, tick by tick: positions, steps, intervals and the main frame's lock.
#include "app/PanelSlide.h"

#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

using sw::app::PanelSlide;

// In twips, at 15 to the pixel: 8655 / 15 = 577. A panel with this top lies just below the window.
constexpr int kWindowHeight = 8655;

// Bare widgets under one window, and the slide that moves them. The member order counts: window
// must exist before its children and mainFrame before slide. On the way out slide goes first, and
// window then deletes the children.
struct Rig {
    QWidget window;
    QWidget* mainFrame = new QWidget(&window);
    QWidget* panel = new QWidget(&window);
    QWidget* other = new QWidget(&window);
    PanelSlide slide{mainFrame, kWindowHeight};
    Rig()
    {
        window.resize(728, 577);
        // Takes the main frame's width (728 * 15 = 10920), then the panel's width and height. The
        // left edge is (10920 - 7935) / 2 = 1492.5 twips, or 99.5 pixels, which ends up as 100.
        slide.park(panel, 10920, 7935, 4350);
        slide.park(other, 10920, 7245, 3690);
    }
    // Ticks until the timer stops; returns each top seen.
    std::vector<int> run()
    {
        std::vector<int> tops;
        // tick() is called by hand, so no real time passes. The guard gives up after 100 ticks if
        // a slide does not stop.
        for (int guard = 0; slide.running() && guard < 100; ++guard) {
            slide.tick();
            tops.push_back(slide.topTwips(slide.moveFrame()));
        }
        return tops;
    }
};

std::vector<int> expectedRise()
{
    std::vector<int> tops;
    // From 8355 down to 2955 by 300 makes 19 tops. Five more follow: one step of 150, three of 75
    // down to 2580, which is past the resting place, and a last tick that sets the panel back to
    // 2715.
    for (int top = kWindowHeight - 300; top >= 2955; top -= 300)
        tops.push_back(top);
    for (int top : {2805, 2730, 2655, 2580, 2715})
        tops.push_back(top);
    return tops;
}

TEST(PanelSlide, ParkedPanelsRestBelowTheWindowCentredOnTheMainFrame)
{
    Rig rig;
    EXPECT_EQ(rig.slide.topTwips(rig.panel), kWindowHeight);
    EXPECT_EQ(rig.panel->geometry(), QRect(100, 577, 529, 290));  // left 1492.5 twips
    EXPECT_EQ(rig.other->geometry(), QRect(123, 577, 483, 246));  // left 1837.5 twips
    EXPECT_FALSE(rig.slide.running());
    EXPECT_EQ(rig.slide.timer().objectName(), QStringLiteral("tmrAnimate"));
}

TEST(PanelSlide, RisesFromTheBottomToItsRestingTopWithTheDocumentedSteps)
{
    Rig rig;
    ASSERT_TRUE(rig.slide.openPanel(rig.panel));
    EXPECT_FALSE(rig.mainFrame->isEnabled());
    EXPECT_EQ(rig.slide.moveObject(), QStringLiteral("Edit Frame 2 Up"));

    std::vector<int> intervals;
    std::vector<int> tops;
    // Written out instead of calling run(), because the timer's interval has to be read after each
    // tick along with the top.
    while (rig.slide.running() && tops.size() < 100) {
        rig.slide.tick();
        tops.push_back(rig.slide.topTwips(rig.panel));
        intervals.push_back(rig.slide.timer().interval());
    }
    EXPECT_EQ(tops, expectedRise());
    ASSERT_EQ(tops.size(), 24u);
    EXPECT_EQ(tops[18], 2955);
    // 300 per tick at 10 ms, then 150 at 20 ms, then 75 at 40 ms (never below 75).
    EXPECT_EQ(intervals[18], 10);
    EXPECT_EQ(intervals[19], 10);   // the new interval takes effect from the following tick
    EXPECT_EQ(intervals[20], 20);
    EXPECT_EQ(intervals[21], 40);
    EXPECT_EQ(intervals[23], 40);
    EXPECT_EQ(rig.slide.moveStep(), 75);
    // Arriving unlocks nothing; the main frame stays disabled until the panel has been closed and
    // has come down.
    EXPECT_FALSE(rig.mainFrame->isEnabled());
    EXPECT_EQ(rig.panel->y(), 181);  // 2715 twips
}

TEST(PanelSlide, FallsBackToTheWindowHeightAndUnlocksTheMainFrame)
{
    Rig rig;
    rig.slide.openPanel(rig.panel);
    rig.run();
    rig.slide.closePanel();
    EXPECT_EQ(rig.slide.moveObject(), QStringLiteral("Edit Frame 2 Down"));
    const std::vector<int> tops = rig.run();
    std::vector<int> expected;
    // The fall takes 500 per tick, from 2715 + 500 = 3215 up to 8715. That is 60 beyond the parked
    // place, so one more tick puts the panel at exactly 8655.
    for (int top = 3215; top <= 8715; top += 500)
        expected.push_back(top);
    expected.push_back(kWindowHeight);
    EXPECT_EQ(tops, expected);
    EXPECT_EQ(rig.slide.timer().interval(), 5);
    EXPECT_TRUE(rig.mainFrame->isEnabled());
    EXPECT_EQ(rig.panel->y(), 577);
    // The panel that fell stays the one to move.
    EXPECT_EQ(rig.slide.moveFrame(), rig.panel);
}

TEST(PanelSlide, OpenIsIgnoredWhileASlideRunsAndCloseTurnsARisingPanel)
{
    Rig rig;
    ASSERT_TRUE(rig.slide.openPanel(rig.panel));
    rig.slide.tick();
    rig.slide.tick();
    EXPECT_FALSE(rig.slide.openPanel(rig.other));
    EXPECT_FALSE(rig.slide.openPanel(rig.panel));
    EXPECT_EQ(rig.slide.moveFrame(), rig.panel);
    EXPECT_EQ(rig.slide.topTwips(rig.other), kWindowHeight);

    rig.slide.closePanel();  // still rising at 8055
    const std::vector<int> tops = rig.run();
    ASSERT_FALSE(tops.empty());
    // 8055 + 500: the fall begins where the panel was, not at its resting top.
    EXPECT_EQ(tops.front(), 8555);
    EXPECT_EQ(tops.back(), kWindowHeight);
    EXPECT_TRUE(rig.mainFrame->isEnabled());
    // Once it has come down, another panel may open.
    EXPECT_TRUE(rig.slide.openPanel(rig.other));
}

TEST(PanelSlide, UnknownModeOnlyRestartsTheTimer)
{
    Rig rig;
    rig.slide.openPanel(rig.panel);
    rig.slide.StartPanelSlide(QStringLiteral("SIDEWAYS"));
    EXPECT_EQ(rig.slide.moveObject(), QStringLiteral("Edit Frame 2 Up"));
    // The text names no known mode, so the rise set up by openPanel keeps its direction and its
    // step of 300.
    EXPECT_EQ(rig.slide.moveStep(), 300);
    EXPECT_TRUE(rig.slide.running());
}

TEST(PanelSlide, APanelIsHiddenWhileParkedAndShownFromTheStartOfItsRiseToTheEndOfItsFall)
{
    Rig rig;
    // isVisible also needs the parent to be on show; without this line the checks for a visible
    // panel could not pass.
    rig.window.show();
    EXPECT_FALSE(rig.panel->isVisible());
    EXPECT_FALSE(rig.other->isVisible());
    ASSERT_TRUE(rig.slide.openPanel(rig.panel));
    EXPECT_TRUE(rig.panel->isVisible());  // before the first tick has moved it
    rig.run();
    EXPECT_TRUE(rig.panel->isVisible());
    EXPECT_FALSE(rig.other->isVisible());
    rig.slide.closePanel();
    rig.slide.tick();
    EXPECT_TRUE(rig.panel->isVisible());  // still falling
    rig.run();
    EXPECT_FALSE(rig.panel->isVisible());
    EXPECT_EQ(rig.panel->geometry(), QRect(100, 577, 529, 290));
}

} // namespace

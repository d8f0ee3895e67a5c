// The slider widget on a real (offscreen) window: events and their order, mouse and keys,
// the size rule, persistence and what it draws.
#include "controls/Slider.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>
#include <string>
#include <vector>

using namespace sw::controls;

namespace {

// RGB values the drawing tests compare exactly; the property bag test also expects them from
// packed integers, so a change here must be carried over to the numbers there.
const QColor kThemeBack(255, 192, 192);
const QColor kThemeFore(255, 128, 255);

// Writes every event the slider raises, in order, as short strings.
class Recorder {
public:
    // The connections name no context object, so they last as long as the slider and not the
    // recorder. The recorder must therefore stay alive while the slider can still raise events.
    explicit Recorder(Slider& s)
    {
        QObject::connect(&s, &Slider::Click, [this] { log.push_back("Click"); });
        QObject::connect(&s, &Slider::DblClick,
                         [this](int v) { log.push_back("DblClick " + std::to_string(v)); });
        QObject::connect(&s, &Slider::Scroll, [this] { log.push_back("Scroll"); });
        QObject::connect(&s, &Slider::Change, [this] { log.push_back("Change"); });
        // Logged apart from Change because the two differ: Change also comes when a set or a click
        // leaves the value as it was, valueChanged only comes with a new value.
        QObject::connect(&s, &Slider::valueChanged,
                         [this](int v) { log.push_back("valueChanged " + std::to_string(v)); });
        // The button is written as Qt's number, 1 for left and 2 for right. The x position is cut
        // to a whole number and y is left out, so tests can vary the height freely.
        QObject::connect(&s, &Slider::MouseUp,
                         [this](Qt::MouseButton b, Qt::KeyboardModifiers, qreal x, qreal) {
                             log.push_back("MouseUp " + std::to_string(int(b)) + " "
                                           + std::to_string(int(x)));
                         });
    }
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

class SliderWidget : public ::testing::Test {
protected:
    // The recorder is attached last, so what resizing and showing raise stays out of the log and a
    // test starts with an empty one. The wait lets the window be exposed before input is sent or a
    // picture taken; if it fails, the test body does not run.
    void SetUp() override
    {
        slider = std::make_unique<Slider>();
        slider->resize(200, 20);
        slider->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(slider.get()));
        rec = std::make_unique<Recorder>(*slider);
    }
    std::unique_ptr<Slider> slider;
    std::unique_ptr<Recorder> rec;
};

} // namespace

TEST_F(SliderWidget, ClickOnEnabledSliderRaisesClickScrollChangeDblClick)
{
    // 97 pixels from the left on a 200-pixel slider is the middle value 0.
    QTest::mouseClick(slider.get(), Qt::LeftButton, {}, QPoint(97, 10));
    // The track starts at 19 and is 156 long, so 97 gives -100 + (97 - 19) / 156 * 200 = 0. The
    // work is done on the release: MouseUp comes first, and DblClick closes even a single click,
    // carrying the value already updated.
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(rec->log, (Log{"MouseUp 1 97", "Click", "Scroll", "Change", "valueChanged 0",
                             "DblClick 0"}));
}

TEST_F(SliderWidget, ClickOnDisabledSliderRaisesOnlyClickAndDblClick)
{
    // This is the slider's own switch and not QWidget's enabled state, under which Qt would
    // withhold the mouse events. The log below also shows that turning it off raises no event
    // itself.
    slider->setSliderEnabled(false);
    QTest::mouseClick(slider.get(), Qt::LeftButton, {}, QPoint(97, 10));
    EXPECT_EQ(slider->value(), 50);
    EXPECT_EQ(rec->log, (Log{"MouseUp 1 97", "Click", "DblClick 50"}));
}

TEST_F(SliderWidget, ClickActsAtTheLastPositionSeen)
{
    // A click at an unchanged value still raises Scroll and Change (but no valueChanged).
    slider->setValue(0);
    rec->log.clear();
    // A move without a pressed button is no drag: it raises nothing, and the log still begins with
    // the release.
    QTest::mouseMove(slider.get(), QPoint(97, 10));
    QTest::mouseClick(slider.get(), Qt::LeftButton, {}, QPoint(97, 10));
    EXPECT_EQ(rec->log, (Log{"MouseUp 1 97", "Click", "Scroll", "Change", "DblClick 0"}));
}

TEST_F(SliderWidget, RightButtonReleaseIsOnlyMouseUp)
{
    QTest::mouseClick(slider.get(), Qt::RightButton, {}, QPoint(40, 10));
    EXPECT_EQ(slider->value(), 50);
    // No Click follows, and the value stays at 50 although 40 would mean another one.
    EXPECT_EQ(rec->log, (Log{"MouseUp 2 40"}));
}

TEST_F(SliderWidget, DoubleClickHandlesTheClickThenTheDoubleClick)
{
    // What a window system delivers: press, release, press, double-click, release.
    const QPoint at(175, 10);
    QTest::mousePress(slider.get(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, at);
    QTest::mousePress(slider.get(), Qt::LeftButton, {}, at);
    // The double-click is built by hand so that it arrives exactly between the second press and
    // the last release, with nothing else sent along.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), slider->mapToGlobal(QPointF(at)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(slider.get(), &dbl);
    QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, at);
    EXPECT_EQ(slider->value(), 100);
    // The first release gives the six entries up to the first DblClick. The double-click event
    // then sets the value again, which adds Scroll, Change and DblClick but no valueChanged, as it
    // is 100 already. The release after it gives MouseUp alone, so the pair does not count as a
    // second click.
    const Log expected{"MouseUp 1 175", "Click", "Scroll", "Change", "valueChanged 100",
                       "DblClick 100", "Scroll", "Change", "DblClick 100", "MouseUp 1 175"};
    EXPECT_EQ(rec->log, expected);
}

TEST_F(SliderWidget, DragFollowsTheMouseAndClampsBeyondTheEnds)
{
    QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(97, 10));
    EXPECT_TRUE(rec->log.empty());   // a press as such does nothing
    // The press has set no value, so the first move is what takes the slider to 0, even though it
    // goes to the same point.
    QTest::mouseMove(slider.get(), QPoint(97, 10));
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(rec->log, (Log{"Scroll", "Change", "valueChanged 0"}));
    // Positions outside the widget are still used: the value clamps to the bound while the handle
    // stops at the end of its reach, 10 on the left and 167 on the right.
    QTest::mouseMove(slider.get(), QPoint(-60, 10));
    EXPECT_EQ(slider->value(), -100);
    EXPECT_EQ(slider->model().handleRect().left(), 10);
    QTest::mouseMove(slider.get(), QPoint(400, 10));
    EXPECT_EQ(slider->value(), 100);
    EXPECT_EQ(slider->model().handleRect().left(), 167);
    // The release is outside: MouseUp only, no click.
    rec->log.clear();
    // Value and handle were settled by the last move, so a release outside has nothing left to
    // apply. Compare a release inside, which adds Click and what follows it.
    QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(400, 10));
    EXPECT_EQ(rec->log, (Log{"MouseUp 1 400"}));
    // The remembered position is the confined one, so the handle stays inside.
    EXPECT_EQ(slider->model().lastPos(), QPointF(176.5, 10));
}

TEST_F(SliderWidget, SnapDecidesWhetherTheHandleSitsBetweenValues)
{
    slider->setMin(0);
    slider->setMax(4);
    // On 0 .. 4 the point 70 lies between two whole values: it means 1.31, rounded to 1. That
    // makes it a good probe, because the free handle sits at 60 and the snapped one at 50.
    QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(70, 10));
    QTest::mouseMove(slider.get(), QPoint(70, 10));
    QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(70, 10));
    EXPECT_EQ(slider->value(), 1);
    // Without snap the handle stays where the mouse left it, after the release too.
    EXPECT_EQ(slider->model().handleRect().left(), 60);

    slider->setSnap(true);
    QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(70, 10));
    QTest::mouseMove(slider.get(), QPoint(70, 10));
    EXPECT_EQ(slider->model().handleRect().left(), 50);   // value 1's position
    // Snap moves the handle in jumps: between 70 and 100 it goes from 50 straight to 88, the place
    // of value 2, although the mouse moved only 30 pixels.
    QTest::mouseMove(slider.get(), QPoint(100, 10));      // 0 + nearest(81/156*4) = 2
    EXPECT_EQ(slider->value(), 2);
    EXPECT_EQ(slider->model().handleRect().left(), 88);
    QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(100, 10));
}

TEST_F(SliderWidget, DisabledSliderIgnoresDragsAndKeys)
{
    slider->setSliderEnabled(false);
    QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(30, 10));
    QTest::mouseMove(slider.get(), QPoint(150, 10));
    QTest::keyClick(slider.get(), Qt::Key_Right);
    QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(150, 10));
    EXPECT_EQ(slider->value(), 50);
    // The release at 150 is inside the widget, so it still counts as a click. DblClick reports the
    // untouched 50, and neither the drag nor the key has left a trace.
    EXPECT_EQ(rec->log, (Log{"MouseUp 1 150", "Click", "DblClick 50"}));
}

TEST_F(SliderWidget, ArrowKeysStepAndStopAtTheBounds)
{
    // Keys raise their events in another order than the mouse: Change, then valueChanged if the
    // value moved, then Scroll at the end. Code listening to Scroll after a key thus finds the
    // value already announced.
    struct Case { int start; Qt::Key key; int after; Log log; };
    const Case cases[] = {
        {50, Qt::Key_Right, 51, {"Change", "valueChanged 51", "Scroll"}},
        {50, Qt::Key_Left, 49, {"Change", "valueChanged 49", "Scroll"}},
        {100, Qt::Key_Right, 100, {"Change", "Scroll"}},     // at Max: stays, still raises
        {-100, Qt::Key_Left, -100, {"Change", "Scroll"}},
        {10, Qt::Key_Up, 11, {"Change", "valueChanged 11", "Scroll"}},
        {10, Qt::Key_Down, 9, {"Change", "valueChanged 9", "Scroll"}},
        {10, Qt::Key_PageUp, 30, {"Change", "valueChanged 30", "Scroll"}},   // a tenth of 200
        {10, Qt::Key_PageDown, -10, {"Change", "valueChanged -10", "Scroll"}},
        {90, Qt::Key_PageUp, 100, {"Change", "valueChanged 100", "Scroll"}},
        {10, Qt::Key_Home, -100, {"Change", "valueChanged -100", "Scroll"}},
        {10, Qt::Key_End, 100, {"Change", "valueChanged 100", "Scroll"}},
        {100, Qt::Key_End, 100, {"Change", "Scroll"}},
        {10, Qt::Key_A, 10, {"Change", "Scroll"}},          // other keys leave the value
    };
    for (const auto& c : cases) {
        slider->setValue(c.start);
        // Setting the start value raises Change itself, so the log is emptied before the key is
        // sent.
        rec->log.clear();
        QTest::keyClick(slider.get(), c.key);
        EXPECT_EQ(slider->value(), c.after) << "start " << c.start;
        EXPECT_EQ(rec->log, c.log) << "start " << c.start;
    }
}

TEST_F(SliderWidget, KeyAfterDragPutsHandleBackOnItsValue)
{
    slider->setMin(0);
    slider->setMax(4);
    QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(70, 10));
    QTest::mouseMove(slider.get(), QPoint(70, 10));
    QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(70, 10));
    ASSERT_EQ(slider->model().handleRect().left(), 60);
    // The step counts from the value 1, not from where the handle was left, so the result is 2.
    // The key also ends mouse mode, which moves the handle from 60 to 88 instead of one step on
    // from 60.
    QTest::keyClick(slider.get(), Qt::Key_Right);
    EXPECT_EQ(slider->value(), 2);
    EXPECT_EQ(slider->model().handleRect().left(), 88);
}

TEST_F(SliderWidget, EveryPropertySetRaisesChange)
{
    slider->setValue(120);      // clamped to 100, still a Change
    EXPECT_EQ(slider->value(), 100);
    slider->setValue(100);      // no change in value, still a Change
    // Lowering Max below the value raises one Change for both effects, followed by valueChanged 50
    // for the value pulled down with it.
    slider->setMax(50);         // lowers the value
    slider->setMin(-200);
    slider->setBackColor(kThemeBack);
    slider->setForeColor(kThemeFore);
    slider->setForeColor2(kThemeBack);
    // Snap and the enabled switch raise nothing: the four Change entries at the end of the log
    // belong to Min and the three colours.
    slider->setSnap(true);      // stored only
    slider->setSliderEnabled(false);
    EXPECT_EQ(rec->log, (Log{"Change", "valueChanged 100", "Change", "Change", "valueChanged 50",
                             "Change", "Change", "Change", "Change"}));
}

TEST_F(SliderWidget, ResizeRuleWidensToSixtyThreeAndFixesHeight)
{
    // The long side is raised to at least 63 and the short side is forced to 20, whatever was
    // asked for.
    slider->resize(40, 50);
    EXPECT_EQ(slider->size(), QSize(63, 20));
    slider->resize(250, 5);
    EXPECT_EQ(slider->size(), QSize(250, 20));

    // Turning takes the old length along: 250 x 20 becomes 20 x 250. A later resize to 100 x 30 is
    // then judged as upright, so the 30 is the length and is raised to 63.
    slider->setSliderStyle(1);              // vertical: height takes the width
    EXPECT_EQ(slider->size(), QSize(20, 250));
    slider->resize(100, 30);
    EXPECT_EQ(slider->size(), QSize(20, 63));
    slider->setSliderStyle(0);              // back: width takes the height
    EXPECT_EQ(slider->size(), QSize(63, 20));
    slider->resize(180, 20);
    // Setting the orientation it already has must not swap the sides: that would take the 20 as
    // the length and shrink the slider to 63.
    slider->setSliderStyle(0);              // same orientation again keeps the length
    EXPECT_EQ(slider->size(), QSize(180, 20));
}

TEST_F(SliderWidget, LayoutsRespectTheResizeRule)
{
    QWidget panel;
    auto* layout = new QVBoxLayout(&panel);
    auto* s = new Slider;
    layout->addWidget(s);
    // The panel is made narrower than the slider's minimum and much taller than it needs, so the
    // layout is pushed to break the rule on both sides.
    panel.resize(30, 200);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    EXPECT_EQ(s->height(), 20);
    EXPECT_GE(s->width(), 63);
}

TEST_F(SliderWidget, ResizeLeavesMouseMode)
{
    // A child widget: its resize arrives at once (a top-level one waits for the platform).
    QWidget panel;
    auto* s = new Slider(&panel);
    s->resize(200, 20);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QTest::mousePress(s, Qt::LeftButton, {}, QPoint(70, 10));
    QTest::mouseMove(s, QPoint(70, 10));
    QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(70, 10));
    ASSERT_TRUE(s->model().mouseMode());
    ASSERT_EQ(s->model().handleRect().left(), 60);
    // The drag left the value at -100 + nearest(51 / 156 * 200) = -35 with the handle at 60. The
    // new width makes that mouse position meaningless, so the handle is placed from the value
    // again.
    s->resize(220, 20);
    EXPECT_FALSE(s->model().mouseMode());
    EXPECT_EQ(s->value(), -35);
    EXPECT_EQ(s->model().handleRect().left(), 68);   // value -35 on 220 pixels
}

TEST_F(SliderWidget, PropertyBagLoadsInOrderAndRoundTrips)
{
    // Value comes first: 150 is clamped to the default Max 100 before the stored Max applies.
    QVariantMap bag{{"Value", 150}, {"Max", 200}, {"Min", 0},
                    {"BackColor", 0xC0C0FF},   // red in the lowest byte: RGB(255,192,192)
                    {"ForeColor", QColor(255, 128, 255)}, {"Snap", true}, {"Enabled", false}};
    // A QVariantMap keeps its keys sorted, not in the order written here, so the reader has to ask
    // for Value, Max and Min in its own fixed order. With Max read first, the value would come out
    // as 150.
    slider->readProperties(bag);
    EXPECT_EQ(slider->value(), 100);
    EXPECT_EQ(slider->max(), 200);
    EXPECT_EQ(slider->min(), 0);
    EXPECT_EQ(slider->backColor(), kThemeBack);
    EXPECT_EQ(slider->foreColor(), kThemeFore);
    EXPECT_EQ(slider->foreColor2(), QColor(200, 0, 0));
    EXPECT_TRUE(slider->snap());
    EXPECT_FALSE(slider->isSliderEnabled());
    EXPECT_EQ(slider->sliderStyle(), 0);
    EXPECT_EQ(slider->size(), QSize(200, 20));   // restoring the style keeps the length

    // Colours are written as packed integers with red lowest, also where a QColor was read: 255,
    // 128, 255 becomes 0xFF80FF. Properties equal to their default are left out, so a reader must
    // fill in the defaults for absent keys.
    const QVariantMap out = slider->writeProperties();
    EXPECT_EQ(out.value("Value").toInt(), 100);
    EXPECT_EQ(out.value("Max").toInt(), 200);
    EXPECT_EQ(out.value("Min").toInt(), 0);
    EXPECT_EQ(out.value("BackColor").toInt(), 0xC0C0FF);
    EXPECT_EQ(out.value("ForeColor").toInt(), 0xFF80FF);
    EXPECT_FALSE(out.contains("ForeColor2"));    // equal to its default
    EXPECT_FALSE(out.contains("Style"));

    Slider copy;
    copy.readProperties(out);
    // Comparing the whole maps also catches a key that is written needlessly or lost on the way.
    EXPECT_EQ(copy.writeProperties(), out);

    Slider fresh;                                // an empty bag gives the defaults
    fresh.readProperties({});
    EXPECT_TRUE(fresh.writeProperties().isEmpty());
}

TEST_F(SliderWidget, DrawsFillEmptyTrackAndHandle)
{
    slider->setBackColor(kThemeBack);
    slider->setForeColor(kThemeFore);
    slider->setForeColor2(kThemeBack);
    slider->setValue(0);                          // halfway: fill RGB(255,160,224)
    // A fixed pixel format makes the colour and picture comparisons independent of what the
    // platform's pixmaps use.
    const QImage img = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(img.size(), QSize(200, 20));
    const int x = slider->model().handleRect().left();
    ASSERT_EQ(x, 88);
    // The handle covers 88 to 106, so column 40 is well inside the filled part and column 150 well
    // inside the empty one. Rows 6 to 12 are the channel that takes the colours.
    for (int row = 6; row <= 12; ++row) {
        EXPECT_EQ(img.pixelColor(40, row), QColor(255, 160, 224)) << "fill row " << row;
        EXPECT_EQ(img.pixelColor(150, row), kThemeBack) << "empty row " << row;
    }
    // Outside the channel rows the strips keep their own artwork.
    EXPECT_NE(img.pixelColor(40, 2), QColor(255, 160, 224));
    // The handle covers the channel where it sits.
    EXPECT_EQ(img.pixelColor(x + 4, 8), slider->surface().pixelColor(x + 4, 8));
    EXPECT_NE(img.pixelColor(x + 4, 8), QColor(255, 160, 224));
    EXPECT_NE(img.pixelColor(x + 4, 8), kThemeBack);
    EXPECT_EQ(img.pixelColor(x, 8), QColor(64, 64, 64));      // its outline
    // The handle is 19 pixels wide, so its last column is x + 18.
    EXPECT_EQ(img.pixelColor(x + 18, 8), QColor(64, 64, 64));

    // At Max the fill takes ForeColor2 and reaches the handle.
    slider->setForeColor2(QColor(0, 0, 255));
    slider->setValue(100);
    const QImage atMax = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // At Max the handle starts at 166, so column 165 is the last one before it: a gap between fill
    // and handle would show there.
    EXPECT_EQ(atMax.pixelColor(100, 9), QColor(0, 0, 255));
    EXPECT_EQ(atMax.pixelColor(165, 9), QColor(0, 0, 255));
}

TEST_F(SliderWidget, DraggingMovesTheFillColourSmoothly)
{
    slider->setForeColor(QColor(0, 0, 0));
    // From black to 175 the grey level equals the handle's position in pixels, as the fill
    // fraction is that position over 175. A handle at 60.5 gives 60.5, rounded to the even 60, so
    // the colour can be read as a position.
    slider->setForeColor2(QColor(175, 175, 175));
    slider->setMin(0);
    slider->setMax(4);
    QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(70, 10));
    QTest::mouseMove(slider.get(), QPoint(70, 10));
    // Handle at 60.5 of 175 pixels: the fill is 60.5 (not value 1's 43.75).
    const QImage img = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(img.pixelColor(30, 9), QColor(60, 60, 60));
    slider->setSnap(true);
    // At 71 the value is still 1, 52 / 156 * 4 = 1.33, so the fill drops to a quarter of 175
    // because of snap and not because of a new value.
    QTest::mouseMove(slider.get(), QPoint(71, 10));
    const QImage snapped = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(snapped.pixelColor(30, 9), QColor(44, 44, 44));   // nearest(43.75)
    QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(71, 10));
}

TEST_F(SliderWidget, VerticalFillLiesBelowTheHandle)
{
    slider->setSliderStyle(1);
    slider->setBackColor(QColor(0, 255, 0));
    slider->setForeColor(QColor(255, 0, 0));
    // With the same colour at both ends the fill is plain red at any value, so the test depends on
    // where it lies and not on the blend.
    slider->setForeColor2(QColor(255, 0, 0));
    slider->setValue(0);
    const QImage img = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(img.size(), QSize(20, 200));
    // At value 0 the handle covers rows 93 to 111, which puts the two probes at row 131, below it,
    // and row 73, above it.
    const QRect h = slider->model().handleRect();
    EXPECT_EQ(h.left(), 4);
    EXPECT_EQ(img.pixelColor(9, h.bottom() + 20), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(9, h.top() - 20), QColor(0, 255, 0));
}

TEST_F(SliderWidget, ScreenshotOfThemedSliders)
{
    // Saves a picture for a person to look at when SW_SLIDER_PNG names a file.
    const QString out = qEnvironmentVariable("SW_SLIDER_PNG");
    QWidget panel;
    QPalette pal = panel.palette();
    pal.setColor(QPalette::Window, kThemeBack);
    panel.setPalette(pal);
    panel.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&panel);
    struct Setup { int min, max, value; bool enabled; };
    const Setup setups[] = {{0, 100, 0, true}, {0, 100, 50, true}, {0, 100, 100, true},
                            {0, 9, 5, true}, {-2, 10, 3, false}};
    for (const auto& st : setups) {
        auto* s = new Slider;
        s->setMin(st.min);
        // The bounds are set before the value, so the value is clamped against the final ones. Max
        // 9 first pulls the default 50 down to 9, and the 5 then replaces it.
        s->setMax(st.max);
        s->setValue(st.value);
        s->setBackColor(kThemeBack);
        s->setForeColor(kThemeFore);
        s->setForeColor2(kThemeBack);
        s->setSliderEnabled(st.enabled);
        layout->addWidget(s);
    }
    auto* row = new QHBoxLayout;
    auto* dark = new Slider;   // the control's own colours
    row->addWidget(dark);
    auto* upright = new Slider;
    upright->setSliderStyle(1);
    upright->setValue(-20);
    upright->setMinimumHeight(90);
    row->addWidget(upright);
    layout->addLayout(row);
    panel.resize(260, 280);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const QImage shot = panel.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // Without the variable the test still lays out and draws all the sliders and checks that a
    // picture came out; no file is written.
    if (!out.isEmpty()) {
        EXPECT_TRUE(shot.scaled(shot.size() * 3).save(out));
    }
}

// Right-to-left: the control turns as QSlider does, so the Max end is on the left, where a
// mirrored window draws "High".
TEST_F(SliderWidget, RightToLeftDragTowardTheLeftRaisesTheValue)
{
    slider->setLayoutDirection(Qt::RightToLeft);
    slider->setValue(-100);
    QTest::mousePress(slider.get(), Qt::LeftButton, {}, QPoint(190, 10));
    int last = slider->value();
    // Each move goes 20 pixels to the left, and the value may stand still at the ends but must not
    // fall. At x = 0 the mirrored position is 200, past the end of the track, so the last value is
    // Max.
    for (int x = 180; x >= 0; x -= 20) {
        QTest::mouseMove(slider.get(), QPoint(x, 10));
        EXPECT_GE(slider->value(), last) << "x " << x;
        last = slider->value();
    }
    QTest::mouseRelease(slider.get(), Qt::LeftButton, {}, QPoint(0, 10));
    EXPECT_EQ(slider->value(), 100);
    // A position gives the value its mirror image gives left-to-right.
    for (const int x : {20, 70, 103, 150, 185}) {
        slider->setLayoutDirection(Qt::LeftToRight);
        // Mouse positions mirror as 200 - x: 103 matches 97 and gives 0 either way. The points 20
        // and 185 lie beyond the track's ends and so compare the clamped values, 100 and -100.
        QTest::mouseClick(slider.get(), Qt::LeftButton, {}, QPoint(200 - x, 10));
        const int ltr = slider->value();
        slider->setLayoutDirection(Qt::RightToLeft);
        QTest::mouseClick(slider.get(), Qt::LeftButton, {}, QPoint(x, 10));
        EXPECT_EQ(slider->value(), ltr) << "x " << x;
    }
}

TEST_F(SliderWidget, RightToLeftDrawsTheLeftToRightPictureMirrored)
{
    slider->setBackColor(kThemeBack);
    slider->setForeColor(kThemeFore);
    slider->setValue(60);
    slider->clearFocus();   // the focus frame's dots need not mirror
    const QImage ltr = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
    slider->setLayoutDirection(Qt::RightToLeft);
    const QImage rtl = slider->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Pictures mirror by pixel, column 20 matching column 179. The whole image is compared, so the
    // handle, the track's artwork and the fill have to turn together.
    EXPECT_EQ(rtl, ltr.mirrored(true, false));
    // A high value: the handle toward the left, the fill on its right, the empty track left.
    EXPECT_EQ(rtl.pixelColor(20, 8), kThemeBack);
    EXPECT_NE(rtl.pixelColor(150, 8), kThemeBack);
}

// The slider keys go the way QSlider's do, in either direction and orientation.
TEST_F(SliderWidget, ArrowKeysFollowQSliderInBothDirections)
{
    for (const Qt::LayoutDirection dir : {Qt::LeftToRight, Qt::RightToLeft}) {
        for (const int style : {0, 1}) {
            for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down,
                                      Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home,
                                      Qt::Key_End}) {
                // A real QSlider serves as the answer book, made anew for each key so that nothing
                // carries over. Its default page step differs from this slider's, so it is given
                // the same one; otherwise the page keys would not compare.
                QSlider reference(style == 0 ? Qt::Horizontal : Qt::Vertical);
                reference.setRange(-100, 100);
                reference.setPageStep(slider->pageStep());
                // Starting at 50 leaves room for a step or a page of 20 in both directions, so no
                // clamping hides a wrong sign; Home and End give -150 and 50.
                reference.setValue(50);
                reference.setLayoutDirection(dir);
                QTest::keyClick(&reference, key);
                const int expected = reference.value() - 50;
                // If the reference had ignored the key, both differences could be 0 and the
                // comparison would prove nothing.
                ASSERT_NE(expected, 0);

                slider->setSliderStyle(style);
                slider->setLayoutDirection(dir);
                // The slider is shared by all rounds, so its value is put back after the
                // orientation and direction are set.
                slider->setValue(50);
                QTest::keyClick(slider.get(), key);
                EXPECT_EQ(slider->value() - 50, expected)
                    << "direction " << int(dir) << " style " << style << " key " << key;
            }
        }
    }
}

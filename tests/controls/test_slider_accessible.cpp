// What assistive technology reads of the slider through Qt's accessibility API: a named
// slider with a value, and a value-change event for every move.
#include "controls/AccessibleEvents.h"
#include "controls/Slider.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <vector>

using namespace sw::controls;

namespace {

std::vector<std::pair<QObject*, int>> g_valueEvents;

void recordEvent(QAccessibleEvent* e)
{
    if (e->type() == QAccessible::ValueChanged)
        g_valueEvents.emplace_back(e->object(),
                                   static_cast<QAccessibleValueChangeEvent*>(e)->value().toInt());
}

class SliderAccessible : public ::testing::Test {
protected:
    void SetUp() override
    {
        observer = addAccessibleEventObserver(recordEvent);
        g_valueEvents.clear();
        caption = new QLabel(QStringLiteral("Encoder &Quality:"), &window);
        slider = new Slider(&window);
        slider->setGeometry(0, 30, 200, 20);
        caption->setBuddy(slider);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        slider->setFocus();
    }
    void TearDown() override
    {
        removeAccessibleEventObserver(observer);
    }
    QWidget window;
    QLabel* caption = nullptr;
    Slider* slider = nullptr;
    int observer = 0;
};

} // namespace

TEST_F(SliderAccessible, IsANamedSliderWithItsValueAndBounds)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Slider);
    // Named by its caption, without the mnemonic marker.
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Encoder Quality:"));
    QAccessibleValueInterface* value = iface->valueInterface();
    ASSERT_NE(value, nullptr);
    slider->setMin(0);
    slider->setMax(9);
    slider->setValue(5);
    EXPECT_EQ(value->currentValue().toInt(), 5);
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 9);
    EXPECT_EQ(iface->text(QAccessible::Value), QStringLiteral("5"));
    // Assistive technology may set the value too.
    value->setCurrentValue(7);
    EXPECT_EQ(slider->value(), 7);
    // An accessible name given by the program wins over the caption.
    slider->setAccessibleName(QStringLiteral("Quality"));
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Quality"));
}

TEST_F(SliderAccessible, KeysMoveTheValueAndRaiseValueChangeEvents)
{
    slider->setMin(0);
    slider->setMax(100);
    slider->setValue(50);
    g_valueEvents.clear();
    struct Case { Qt::Key key; int after; };
    const Case cases[] = {{Qt::Key_Up, 51},   {Qt::Key_Down, 50},   {Qt::Key_PageUp, 60},
                          {Qt::Key_PageDown, 50}, {Qt::Key_End, 100}, {Qt::Key_Home, 0},
                          {Qt::Key_Right, 1}};
    for (const Case& c : cases) {
        g_valueEvents.clear();
        QTest::keyClick(slider, c.key);
        EXPECT_EQ(slider->value(), c.after) << "key " << c.key;
        ASSERT_EQ(g_valueEvents.size(), 1u) << "key " << c.key;
        EXPECT_EQ(g_valueEvents[0].first, slider);
        EXPECT_EQ(g_valueEvents[0].second, c.after);
    }
    // A key at the bound leaves the value and raises no value event.
    g_valueEvents.clear();
    slider->setValue(0);
    g_valueEvents.clear();
    QTest::keyClick(slider, Qt::Key_Home);
    EXPECT_TRUE(g_valueEvents.empty());
}

/*
 * Checks where a placement layout puts its widgets as the container grows, shrinks back or turns
 * right-to-left, and in which order Tab visits them. The tests feed a four-entry table to the
 * layout, which ties each widget to its entry by object name and works out its rectangle from the
 * base one, the edges to keep and the direction. The containers are not shown, so the tests call
 * the layout themselves instead of waiting for events.
 */
#include "controls/PlacementLayout.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

using namespace sw::controls;

namespace {

constexpr QSize kBase{400, 300};

// The index in this table is the link between the tests: the expected rectangles, the tab chain
// and the caption lookup all count on this order, so a new or moved entry has to be followed
// there.
const Place kTable[] = {
    {"topLeft", 0, {10, 10, 100, 34}, KeepTopLeft},
    {"stretch", 0, {10, 50, 380, 200}, KeepAll},
    {"bottomRight", 10010, {300, 260, 90, 30}, KeepRight | KeepBottom},
    {"wide", 0, {10, 260, 200, 30}, KeepLeft | KeepRight | KeepBottom},
};

struct Sized {
    QSize size;
    Qt::LayoutDirection direction;
    QRect expected[4];
};

} // namespace

TEST(PlacementLayout, PlacesEveryEntryForSizeAndDirection)
{
    // Growing by 100 x 100 stretches or shifts an entry by what it keeps: "wide" holds left and
    // right, so 200 becomes 300 wide, and its top goes from 260 to 360. Right-to-left then mirrors
    // x as width - x - own width: "topLeft" at 400 lands on 400 - 10 - 100 = 290.
    const Sized cases[] = {
        {kBase, Qt::LeftToRight, {{10, 10, 100, 34}, {10, 50, 380, 200}, {300, 260, 90, 30}, {10, 260, 200, 30}}},
        {{500, 400}, Qt::LeftToRight, {{10, 10, 100, 34}, {10, 50, 480, 300}, {400, 360, 90, 30}, {10, 360, 300, 30}}},
        {kBase, Qt::RightToLeft, {{290, 10, 100, 34}, {10, 50, 380, 200}, {10, 260, 90, 30}, {190, 260, 200, 30}}},
        {{500, 400}, Qt::RightToLeft, {{390, 10, 100, 34}, {10, 50, 480, 300}, {10, 360, 90, 30}, {190, 360, 300, 30}}},
    };
    for (const Sized& c : cases) {
        QWidget container;
        container.setLayoutDirection(c.direction);
        auto* layout = new PlacementLayout(&container, kBase);
        for (const Place& p : kTable)
            layout->addPlaced(new QPushButton(QStringLiteral("x")), p);
        container.resize(c.size);
        layout->setGeometry(QRect(QPoint(0, 0), c.size));
        for (int i = 0; i < 4; ++i) {
            auto* w = container.findChild<QWidget*>(QString::fromLatin1(kTable[i].name));
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->geometry(), c.expected[i]) << kTable[i].name << " at " << c.size.width() << "x"
                                                    << c.size.height() << " rtl=" << (c.direction == Qt::RightToLeft);
        }
    }
}

TEST(PlacementLayout, MirroringTwiceReturnsToTheSamePlace)
{
    QWidget container;
    auto* layout = new PlacementLayout(&container, kBase);
    for (const Place& p : kTable)
        layout->addPlaced(new QPushButton, p);
    container.resize(kBase);
    const QRect r(QPoint(0, 0), kBase);
    // Several rounds make a drift visible: a placement that mirrored the current geometry instead
    // of the base rectangle could add an error on each turn.
    for (int round = 0; round < 3; ++round) {
        container.setLayoutDirection(Qt::RightToLeft);
        layout->setGeometry(r);
        container.setLayoutDirection(Qt::LeftToRight);
        layout->setGeometry(r);
    }
    EXPECT_EQ(container.findChild<QWidget*>(QStringLiteral("topLeft"))->geometry(), QRect(10, 10, 100, 34));
}

TEST(PlacementLayout, TabOrderFollowsTheTable)
{
    QWidget container;
    auto* layout = new PlacementLayout(&container, kBase);
    // Created in the reverse order of the table, so creation order would give the opposite chain.
    QList<QWidget*> made;
    for (int i = 3; i >= 0; --i) {
        auto* e = new QLineEdit(&container);
        e->setObjectName(QString::fromLatin1(kTable[i].name));
        made.append(e);
    }
    layout->addTable(kTable);
    layout->applyTabOrder();
    // The container itself sits in the chain too; it takes no focus, so Tab skips it.
    auto nextFocusable = [&](QWidget* w) {
        do
            w = w->nextInFocusChain();
        while (w == &container);
        return w;
    };
    // The modulo closes the ring, so the last entry must lead back to the first.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(nextFocusable(layout->widgetAt(i)), layout->widgetAt((i + 1) % 4)) << i;
    EXPECT_EQ(layout->places()[2].captionId, 10010);
}

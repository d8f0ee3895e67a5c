// Fitting a caption into its control: a smaller font down to 85 % first, then two lines where the
// control is tall enough, never a cut text; a refit starts again from the control's own font.
#include "controls/CaptionFit.h"
#include "controls/PlacementLayout.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace sw::controls;

namespace {

// The width a text takes in `widget`'s own font.
int widthOf(const QWidget& widget, const QString& text)
{
    return QFontMetrics(widget.font()).size(Qt::TextShowMnemonic, text).width();
}

} // namespace

TEST(CaptionFit, AShortCaptionKeepsTheControlsOwnFont)
{
    QPushButton b(QStringLiteral("Play"));
    const QFont own = b.font();
    const CaptionFitResult r = fitCaption(&b, {76, 26});
    EXPECT_TRUE(r.fits);
    EXPECT_EQ(r.scale, 1.0);
    EXPECT_EQ(r.lines, 1);
    EXPECT_EQ(b.font(), own);
    EXPECT_FALSE(b.testAttribute(Qt::WA_SetFont));
}

TEST(CaptionFit, ASlightlyTooLongCaptionGetsASmallerFontAndStaysOnOneLine)
{
    struct Case {
        const char* kind;
        QWidget* control;
    };
    QPushButton push;
    QCheckBox check;
    QRadioButton radio;
    QLabel label;
    const QString text = QStringLiteral("Speichern & Schließen");
    for (const Case& c : {Case{"button", &push}, Case{"check box", &check}, Case{"option", &radio}, Case{"label", &label}}) {
        if (auto* b = qobject_cast<QAbstractButton*>(c.control))
            b->setText(text);
        else
            label.setText(text);
        // A room 8 % narrower than the control's own font needs.
        const int natural = widthOf(*c.control, text);
        QSize room(natural + 60, 22);
        while (captionFits(c.control, room) && room.width() > 10)
            room.setWidth(room.width() - 1);
        room.setWidth(room.width() + 1 - natural * 8 / 100);
        ASSERT_FALSE(captionFits(c.control, room)) << c.kind;
        const CaptionFitResult r = fitCaption(c.control, room);
        EXPECT_TRUE(r.fits) << c.kind;
        EXPECT_EQ(r.lines, 1) << c.kind;
        EXPECT_LT(r.scale, 1.0) << c.kind;
        EXPECT_GE(r.scale, kMinCaptionScale) << c.kind;
        EXPECT_TRUE(captionFits(c.control, room)) << c.kind;
        EXPECT_EQ(givenCaption(c.control), text) << c.kind;
    }
}

TEST(CaptionFit, TooLongForOneLineTakesTwoWhereTheControlIsTallEnough)
{
    const QString text = QStringLiteral("Alle ausgewählten Dateien umwandeln");
    QPushButton tall(text);
    const int half = widthOf(tall, text) * 6 / 10;
    CaptionFitResult r = fitCaption(&tall, {half, 40});
    EXPECT_TRUE(r.fits);
    EXPECT_EQ(r.lines, 2);
    EXPECT_TRUE(tall.text().contains(QLatin1Char('\n')));
    EXPECT_EQ(givenCaption(&tall), text);
    EXPECT_TRUE(captionFits(&tall, {half, 40}));

    // Too low for two lines: the text stays whole (and does not fit; the layout test says so).
    QPushButton low(text);
    r = fitCaption(&low, {half, 16});
    EXPECT_FALSE(r.fits);
    EXPECT_EQ(low.text(), text);
    EXPECT_FALSE(low.testAttribute(Qt::WA_SetFont));

    // A label wraps instead of breaking its text.
    QLabel label(text);
    r = fitCaption(&label, {half, 40});
    EXPECT_TRUE(r.fits);
    EXPECT_EQ(r.lines, 2);
    EXPECT_TRUE(label.wordWrap());
    EXPECT_EQ(label.text(), text);
}

TEST(CaptionFit, ARefitAfterANewTextStartsFromTheOwnFont)
{
    QPushButton b(QStringLiteral("Alle ausgewählten Dateien umwandeln"));
    const QFont own = b.font();
    const int half = widthOf(b, b.text()) * 6 / 10;
    ASSERT_EQ(fitCaption(&b, {half, 40}).lines, 2);
    b.setText(QStringLiteral("Stop"));
    const CaptionFitResult r = fitCaption(&b, {half, 40});
    EXPECT_EQ(r.lines, 1);
    EXPECT_EQ(r.scale, 1.0);
    EXPECT_EQ(b.text(), QStringLiteral("Stop"));
    EXPECT_EQ(b.font(), own);
    // A label given a bold font of its own keeps it when its caption fits again.
    QLabel heading(QStringLiteral("Ausgabeordner und Format wählen"));
    QFont bold = heading.font();
    bold.setBold(true);
    heading.setFont(bold);
    fitCaption(&heading, {widthOf(heading, heading.text()) * 9 / 10, 20});
    EXPECT_LT(heading.font().pointSizeF(), bold.pointSizeF());
    EXPECT_TRUE(heading.font().bold());
    heading.setText(QStringLiteral("Format"));
    fitCaption(&heading, {200, 20});
    EXPECT_EQ(heading.font(), bold);
}

TEST(CaptionFit, TheLayoutFitsItsControlsAgainstTheirBaseRectangles)
{
    QWidget container;
    auto* layout = new PlacementLayout(&container, {300, 100});
    auto* wide = new QPushButton(QStringLiteral("Ausgabeordner öffnen"));
    auto* excluded = new QLabel(QStringLiteral("A line that elides what does not fit"));
    excludeFromFitting(excluded);
    layout->addPlaced(wide, {"wide", 0, {0, 0, widthOf(*wide, wide->text()), 26}, KeepAll});
    layout->addPlaced(excluded, {"excluded", 0, {0, 40, 40, 20}});
    // Drawn larger than the base: the fit still holds for the base size.
    container.resize(600, 200);
    layout->placeNow();
    layout->fitCaptions();
    EXPECT_TRUE(captionFits(wide, layout->places()[0].base.size()));
    EXPECT_TRUE(wide->testAttribute(Qt::WA_SetFont));
    EXPECT_FALSE(excluded->testAttribute(Qt::WA_SetFont));
    EXPECT_EQ(PlacementLayout::placeOf(wide), &layout->places()[0]);
    QPushButton loose;
    EXPECT_FALSE(PlacementLayout::fitCaptionOf(&loose));
}

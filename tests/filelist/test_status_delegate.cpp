// The status cell painted as a progress bar, checked pixel by pixel.
#include "filelist/FileList.h"
#include "filelist/StatusDelegate.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>

using namespace sw::filelist;

TEST(StatusPercent, NumbersInTheLocaleOrPlainBecomeWholePercentages)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const struct { const char* text; const QLocale* locale; bool numeric; int percent; } cases[] = {
        {"45.25", &en, true, 45},  {"45,25", &de, true, 45},  {"45.25", &de, true, 45},
        {"45.5", &en, true, 46},   {"44.5", &en, true, 44},   {"99.5", &en, true, 100},
        {"-3", &en, true, 0},      {"250", &en, true, 100},   {"0", &en, true, 0},
        {"12.34568", &en, true, 12}, {"1e30", &en, true, 100}, {" 37.5 ", &en, true, 38},
        {"Complete", &en, false, 0}, {"Waiting Conversion", &en, false, 0}, {"", &en, false, 0},
        {"Codec Not Supported", &en, false, 0}, {"nan", &en, false, 0}, {"45%", &en, false, 0},
    };
    for (const auto& c : cases) {
        int p = -1;
        EXPECT_EQ(statusPercent(c.text, *c.locale, &p), c.numeric) << c.text;
        if (c.numeric) {
            EXPECT_EQ(p, c.percent) << c.text;
        }
    }
}

TEST(StatusPercent, BarWidthStopsOnePixelBeforeItsEdge)
{
    EXPECT_EQ(progressBarPixels(0, 133), 0);
    EXPECT_EQ(progressBarPixels(45, 133), 59);   // 59.85 -> 60, less one
    EXPECT_EQ(progressBarPixels(100, 133), 132);
    EXPECT_EQ(progressBarPixels(50, 101), 49);   // 50.5 -> 50 (half to even), less one
    EXPECT_EQ(progressBarPixels(1, 50), 0);      // 0.5 -> 0
    EXPECT_EQ(progressBarPixels(50, 0), 0);
}

namespace {

constexpr int kW = 133;
constexpr int kH = 24;

struct Painted {
    QImage image;
    QColor back;
    QColor bar;
};

// Paints the status cell of row 0 of `model`.
Painted paintIndex(const QModelIndex& index, bool selected)
{
    StatusDelegate delegate(FileList::ColStatus);

    QImage image(kW, kH, QImage::Format_RGB32);
    const QColor marker(1, 2, 3);
    image.fill(marker);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, kW, kH);
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    if (selected)
        option.state |= QStyle::State_Selected;
    QPalette pal = QGuiApplication::palette();
    pal.setColor(QPalette::Highlight, QColor(192, 64, 0));
    pal.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
    pal.setColor(QPalette::Base, QColor(255, 192, 192));
    option.palette = pal;
    option.font = QFont();
    option.font.setPixelSize(14);
    {
        QPainter painter(&image);
        delegate.paint(&painter, option, index);
    }
    Painted out{image, QGuiApplication::palette().color(QPalette::Active, QPalette::HighlightedText),
                kProgressBarColor};
    if (selected) {
        out.back = QColor(255, 255, 255);
        out.bar = QColor(192, 64, 0);
    }
    return out;
}

Painted paintCell(const QString& status, bool selected)
{
    FileList list;
    list.appendRow("/a.wav", "00:01", "1 KB", "Waiting Conversion");
    list.setStatus(0, status);
    return paintIndex(list.index(0, FileList::ColStatus), selected);
}

QColor at(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

// Pixels of the middle row (through the text) nearer to `a` than to `b`, within [from, to).
int pixelsLike(const QImage& img, const QColor& like, const QColor& other, int from, int to)
{
    const auto dist = [](const QColor& p, const QColor& q) {
        return std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue());
    };
    int n = 0;
    for (int y = 4; y < kH - 4; ++y)
        for (int x = from; x < to; ++x)
            if (dist(at(img, x, y), like) < dist(at(img, x, y), other))
                ++n;
    return n;
}

} // namespace

TEST(StatusDelegate, BarCoversItsShareWithTheTextInverted)
{
    const Painted p = paintCell("45.25", false);
    // Top row: no text there. The bar fills 59 columns, the background the rest.
    for (int x = 0; x < 59; ++x)
        ASSERT_EQ(at(p.image, x, 1), p.bar) << x;
    for (int x = 59; x < kW; ++x)
        ASSERT_EQ(at(p.image, x, 1), p.back) << x;
    for (int y = 0; y < kH; ++y) {
        EXPECT_EQ(at(p.image, 0, y), p.bar) << y;
        EXPECT_EQ(at(p.image, kW - 1, y), p.back) << y;
    }
    // "45%" straddles the bar's edge: background-coloured text on the bar, bar-coloured beside.
    EXPECT_GT(pixelsLike(p.image, p.back, p.bar, 40, 59), 3);
    EXPECT_GT(pixelsLike(p.image, p.bar, p.back, 59, 95), 3);
    EXPECT_EQ(pixelsLike(p.image, p.bar, p.back, 100, kW), 0);
}

TEST(StatusDelegate, ZeroShowsNoBarAndFullShowsAllButTheLastColumn)
{
    const Painted zero = paintCell("0", false);
    for (int x = 0; x < kW; ++x)
        ASSERT_EQ(at(zero.image, x, 1), zero.back) << x;
    EXPECT_GT(pixelsLike(zero.image, zero.bar, zero.back, 40, 95), 3);   // "0%" in bar colour

    for (const char* value : {"99.5", "250"}) {
        const Painted full = paintCell(value, false);
        for (int x = 0; x < kW - 1; ++x)
            ASSERT_EQ(at(full.image, x, 1), full.bar) << value << " " << x;
        EXPECT_EQ(at(full.image, kW - 1, 1), full.back) << value;
        EXPECT_GT(pixelsLike(full.image, full.back, full.bar, 30, 100), 3);   // "100%" inverted
    }
}

TEST(StatusDelegate, SelectedCellShowsSelectedTextWithoutABar)
{
    const Painted sel = paintCell("45.25", true);
    // Whole cell in the selected background, except the last column; text in the selected
    // text colour.
    for (int x = 0; x < kW - 1; ++x)
        ASSERT_EQ(at(sel.image, x, 1), sel.bar) << x;
    EXPECT_EQ(at(sel.image, kW - 1, 1), sel.back);
    EXPECT_GT(pixelsLike(sel.image, sel.back, sel.bar, 40, 95), 3);
}

TEST(StatusDelegate, TextStatusIsLeftToTheView)
{
    const Painted p = paintCell("Complete", false);
    // No bar and no background of ours: the row's own background shows through.
    for (int x = 0; x < kW; x += 10)
        EXPECT_EQ(at(p.image, x, 1), QColor(1, 2, 3)) << x;
}

// The bar comes from the cell's progress role, not from reading its text: a cell whose text is a
// number but which carries no percentage is text, and a cell that carries one is a bar whatever
// its text says.
TEST(StatusDelegate, TheBarFollowsTheProgressRoleNotTheText)
{
    QStandardItemModel model(1, FileList::ColumnCount);
    QStandardItem* item = new QStandardItem(QStringLiteral("45.25"));
    model.setItem(0, FileList::ColStatus, item);
    const Painted text = paintIndex(model.index(0, FileList::ColStatus), false);
    for (int x = 0; x < kW; x += 10)
        EXPECT_EQ(at(text.image, x, 1), QColor(1, 2, 3)) << x;

    item->setText(QStringLiteral("Complete"));
    item->setData(45, FileList::ProgressRole);
    const Painted bar = paintIndex(model.index(0, FileList::ColStatus), false);
    for (int x = 0; x < 59; ++x)
        ASSERT_EQ(at(bar.image, x, 1), bar.bar) << x;
    for (int x = 59; x < kW; ++x)
        ASSERT_EQ(at(bar.image, x, 1), bar.back) << x;
    EXPECT_GT(pixelsLike(bar.image, bar.back, bar.bar, 40, 59), 3);   // "45%" over the bar's edge
}

// Choosing the WMA bitrate from the quality slider.
#include "convert/WmaBitrate.h"
#include "engine/bass.h"

#include <QLocale>
#include <climits>
#include <gtest/gtest.h>

using sw::convert::WmaRateList;
using sw::convert::chooseWmaBitrate;

// A higher quality gives a lower index, because the rates are listed from the highest down.
TEST(WmaBitrate, QualityPicksAnOfferedItem)
{
    // Ten offered rates, highest first.
    const QList<std::uint32_t> ten{320000, 256000, 192000, 160000, 128000, 96000, 64000, 48000, 32000, 24000};
    struct Case {
        int quality;
        int index;
    };
    // The indexes fit 10 minus quality / 10, rounded half to even and held at 9. Quality 25 gives
    // 2.5, rounded to 2, so index 8; 75 gives 7.5, rounded to 8, so index 2; 0 gives 10, held at
    // 9.
    const Case cases[] = {{50, 5}, {25, 8}, {75, 2}, {0, 9}, {100, 0}, {1, 9}, {99, 0}, {5, 9}, {15, 8}, {96, 0}, {94, 1}};
    for (const auto& c : cases) {
        WmaRateList list;
        const int rate = chooseWmaBitrate(ten, c.quality, QLocale::c(), &list);
        EXPECT_EQ(list.selected, c.index) << "quality " << c.quality;
        EXPECT_EQ(rate, static_cast<int>(ten[c.index])) << "quality " << c.quality;
    }
    // The C locale keeps the item texts the same on every machine. The rates beside them stay in
    // bits per second.
    WmaRateList list;
    chooseWmaBitrate(ten, 50, QLocale::c(), &list);
    ASSERT_EQ(list.items.size(), 10);
    EXPECT_EQ(list.items.front(), "320 Kbps");
    EXPECT_EQ(list.items.back(), "24 Kbps");
    EXPECT_EQ(list.rates.front(), 320000u);
}

TEST(WmaBitrate, ShownWholeKilobitsReachTheEncoder)
{
    WmaRateList list;
    // 20500 rounds half to even (20), 21500 to 22; the shown number times 1000 is used.
    EXPECT_EQ(chooseWmaBitrate({20500}, 100, QLocale::c(), &list), 20000);
    EXPECT_EQ(list.items.front(), "20 Kbps");
    // The same list is passed again, so the single item also shows that each call replaces the old
    // items.
    EXPECT_EQ(chooseWmaBitrate({21500, 0, 99}, 100, QLocale::c(), &list), 22000);
    EXPECT_EQ(list.items.size(), 1); // the list ends at the first 0
    // 127.6 rounds to 128, so the result is above the offered rate. With one item, quality 0 has
    // only index 0 to pick.
    EXPECT_EQ(chooseWmaBitrate({127600}, 0, QLocale::c(), &list), 128000);
    EXPECT_EQ(list.items.front(), "128 Kbps");
}

TEST(WmaBitrate, EmptyLoadingAndNoRates)
{
    WmaRateList list;
    // No rates gives 0 and a selection of -1, so a caller must check before using the selection as
    // an index.
    EXPECT_EQ(chooseWmaBitrate({}, 50, QLocale::c(), &list), 0);
    EXPECT_EQ(list.selected, -1);
    // The loading flag gives 0 even for an ordinary 44100 Hz stereo format, while a format without
    // rates gives -1.
    EXPECT_EQ(sw::convert::GetWMABitRateFromQuality(44100, 2, 50, true, &list), 0);
    EXPECT_EQ(sw::convert::GetWMABitRateFromQuality(192000, 2, 50, false, &list), -1);
    EXPECT_EQ(sw::convert::GetWMABitRateFromQuality(44100, 6, 50, false, &list), -1);
}

TEST(WmaBitrate, RealRatesForMono22050)
{
    WmaRateList list;
    const int rate = sw::convert::GetWMABitRateFromQuality(22050, 1, 100, false, &list);
    // The engine returns an array ended by a 0, which is what the list is compared with.
    const DWORD* offered = BASS_WMA_EncodeGetRates(22050, 1, BASS_WMA_ENCODE_STANDARD);
    ASSERT_NE(offered, nullptr);
    ASSERT_FALSE(list.rates.isEmpty());
    for (int i = 0; i < list.rates.size(); ++i)
        EXPECT_EQ(list.rates[i], offered[i]);
    // The 0 must come right after the last copied rate, which proves that none was left out.
    EXPECT_EQ(offered[list.rates.size()], 0u);
    // This holds only for offered rates of whole kilobits, since the result is the shown number
    // times 1000.
    EXPECT_EQ(rate, static_cast<int>(list.rates.front()));
    const int lowest = sw::convert::GetWMABitRateFromQuality(22050, 1, 0, false, &list);
    EXPECT_EQ(lowest, static_cast<int>(list.rates.back()));
    EXPECT_EQ(list.selected, list.items.size() - 1);
}

TEST(WmaBitrate, AnyQualityStaysOnTheList)
{
    // Values the slider never gives (a hand-edited setting, a command line) fall on the nearest
    // end of the list; none reads past it or overflows on the way.
    const QList<std::uint32_t> ten{320000, 256000, 192000, 160000, 128000, 96000, 64000, 48000, 32000, 24000};
    // With a single rate both ends are index 0, whatever the quality.
    const QList<std::uint32_t> one{128000};
    // Longer than 100 items: quality / 100 * n is then large.
    const QList<std::uint32_t> many = [] {
        QList<std::uint32_t> l;
        // Gives 500 rates. The unsigned r reaches 0 after 1000 and ends the loop there, before it
        // could wrap.
        for (std::uint32_t r = 500000; r >= 1000; r -= 1000)
            l << r;
        return l;
    }();
    struct Case {
        int quality;
        bool highest;  // true: the first (highest) item, false: the last
    };
    // Values just outside 0 to 100 test the rounding: with ten rates, -6 gives -0.6, rounded to
    // -1, and so index 11 if nothing held it at 9. The extremes test overflow: INT_MAX with 500
    // rates gives about 10.7 billion, too large for an int.
    const Case cases[] = {{INT_MIN, false}, {INT_MIN + 1, false}, {-1000000, false}, {-101, false},
                          {-100, false},    {-51, false},        {-50, false},      {-10, false},
                          {-6, false},      {-5, false},         {-1, false},       {0, false},
                          {100, true},      {101, true},         {150, true},       {1000, true},
                          {1000000, true},  {INT_MAX - 1, true}, {INT_MAX, true}};
    for (const auto* offered : {&ten, &one, &many}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "quality " << c.quality << ", " << offered->size() << " rates");
            WmaRateList list;
            const int rate = chooseWmaBitrate(*offered, c.quality, QLocale::c(), &list);
            // The range is checked before the exact index, so a selection off the list ends the
            // test here.
            ASSERT_GE(list.selected, 0);
            ASSERT_LT(list.selected, list.items.size());
            const int index = c.highest ? 0 : int(offered->size()) - 1;
            EXPECT_EQ(list.selected, index);
            EXPECT_EQ(rate, int(offered->at(index)));
        }
    }
}

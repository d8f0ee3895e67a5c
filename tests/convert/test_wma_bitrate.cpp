// Choosing the WMA bitrate from the quality slider.
#include "convert/WmaBitrate.h"
#include "engine/bass.h"

#include <QLocale>
#include <gtest/gtest.h>

using sw::convert::WmaRateList;
using sw::convert::chooseWmaBitrate;

TEST(WmaBitrate, QualityPicksAnOfferedItem)
{
    // Ten offered rates, highest first.
    const QList<std::uint32_t> ten{320000, 256000, 192000, 160000, 128000, 96000, 64000, 48000, 32000, 24000};
    struct Case {
        int quality;
        int index;
    };
    const Case cases[] = {{50, 5}, {25, 8}, {75, 2}, {0, 9}, {100, 0}, {1, 9}, {99, 0}, {5, 9}, {15, 8}, {96, 0}, {94, 1}};
    for (const auto& c : cases) {
        WmaRateList list;
        const int rate = chooseWmaBitrate(ten, c.quality, QLocale::c(), &list);
        EXPECT_EQ(list.selected, c.index) << "quality " << c.quality;
        EXPECT_EQ(rate, static_cast<int>(ten[c.index])) << "quality " << c.quality;
    }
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
    EXPECT_EQ(chooseWmaBitrate({21500, 0, 99}, 100, QLocale::c(), &list), 22000);
    EXPECT_EQ(list.items.size(), 1); // the list ends at the first 0
    EXPECT_EQ(chooseWmaBitrate({127600}, 0, QLocale::c(), &list), 128000);
    EXPECT_EQ(list.items.front(), "128 Kbps");
}

TEST(WmaBitrate, EmptyLoadingAndNoRates)
{
    WmaRateList list;
    EXPECT_EQ(chooseWmaBitrate({}, 50, QLocale::c(), &list), 0);
    EXPECT_EQ(list.selected, -1);
    EXPECT_EQ(sw::convert::GetWMABitRateFromQuality(44100, 2, 50, true, &list), 0);
    EXPECT_EQ(sw::convert::GetWMABitRateFromQuality(192000, 2, 50, false, &list), -1);
    EXPECT_EQ(sw::convert::GetWMABitRateFromQuality(44100, 6, 50, false, &list), -1);
}

TEST(WmaBitrate, RealRatesForMono22050)
{
    WmaRateList list;
    const int rate = sw::convert::GetWMABitRateFromQuality(22050, 1, 100, false, &list);
    const DWORD* offered = BASS_WMA_EncodeGetRates(22050, 1, BASS_WMA_ENCODE_STANDARD);
    ASSERT_NE(offered, nullptr);
    ASSERT_FALSE(list.rates.isEmpty());
    for (int i = 0; i < list.rates.size(); ++i)
        EXPECT_EQ(list.rates[i], offered[i]);
    EXPECT_EQ(offered[list.rates.size()], 0u);
    EXPECT_EQ(rate, static_cast<int>(list.rates.front()));
    const int lowest = sw::convert::GetWMABitRateFromQuality(22050, 1, 0, false, &list);
    EXPECT_EQ(lowest, static_cast<int>(list.rates.back()));
    EXPECT_EQ(list.selected, list.items.size() - 1);
}

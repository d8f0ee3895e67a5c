#pragma once
// Choosing the WMA bitrate from the quality slider among the rates the encoder offers.
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace sw::convert {

// The rate list as it is filled for one input (the window's hidden cmbWMAEncodingBitrate).
struct WmaRateList {
    QStringList items;             // "128 Kbps", highest rate first
    QList<std::uint32_t> rates;    // item data: the offered rate in bits per second
    int selected = -1;             // selected item, -1 when none
};

// Pure part: the item texts for `offered` (zero-ended or not), the item chosen for `quality`
// (0..100; values beyond are taken as the nearest end) and the bitrate that item stands for
// (its shown kilobits times 1000); 0 for an empty list.
int chooseWmaBitrate(const QList<std::uint32_t>& offered, int quality, const QLocale& locale,
                     WmaRateList* list = nullptr);

// Asks the engine for the rates offered for this sample rate and channel count, then chooses.
// 0 while the window is loading (nothing touched); -1 when the encoder offers no rates.
int GetWMABitRateFromQuality(int freq, int chans, int quality, bool loading = false,
                             WmaRateList* list = nullptr, const QLocale& locale = QLocale());

} // namespace sw::convert

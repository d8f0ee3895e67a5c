#include "convert/WmaBitrate.h"

#include "convert/CommandLine.h"
#include "engine/bass.h"

#include <algorithm>
#include <cmath>

namespace sw::convert {

int chooseWmaBitrate(const QList<std::uint32_t>& offered, int quality, const QLocale& locale,
                     WmaRateList* list)
{
    WmaRateList local;
    WmaRateList& out = list ? *list : local;
    out = WmaRateList{};
    for (const std::uint32_t r : offered) {
        if (r == 0)
            break;
        // Nearest whole kilobit, halves to even, with the locale's digit grouping.
        const auto kbps = static_cast<qlonglong>(std::nearbyint(r / 1000.0));
        out.items << locale.toString(kbps) + QStringLiteral(" Kbps");
        out.rates << r;
    }
    const int n = static_cast<int>(out.items.size());
    if (n == 0)
        return 0;
    out.selected = 0;
    // The slider runs 0..100; any other value (a stored setting, a command line) is taken as the
    // nearest end, so the choice always falls on the list and the arithmetic cannot overflow.
    const int q = std::clamp(quality, 0, 100);
    auto a = static_cast<int>(std::nearbyint(q / 100.0 * n));
    if (a == 0)
        a = 1;
    out.selected = n - a;
    // The item text is read back the way the list shows it, so a grouped "1,024 Kbps" (never
    // offered in practice) reads as its whole number of kilobits.
    QString shown = out.items.at(out.selected);
    shown.remove(locale.groupSeparator());
    return static_cast<int>(std::nearbyint(leadingNumber(shown) * 1000.0));
}

int GetWMABitRateFromQuality(int freq, int chans, int quality, bool loading, WmaRateList* list,
                             const QLocale& locale)
{
    if (loading)
        return 0;
    if (freq <= 0 || chans <= 0)
        return -1;
    const DWORD* rates = BASS_WMA_EncodeGetRates(static_cast<DWORD>(freq), static_cast<DWORD>(chans),
                                                 BASS_WMA_ENCODE_STANDARD);
    if (!rates)
        return -1;
    QList<std::uint32_t> offered;
    for (const DWORD* p = rates; *p; ++p)
        offered << *p;
    return chooseWmaBitrate(offered, quality, locale, list);
}

} // namespace sw::convert

/*
 * Hands media probing two callbacks, a WMA check and an offer, and withdraws them by setting empty
 * ones.
 */
#include "wmsupport/WmaProbeHooks.h"

#include "filelist/WmaOffer.h"
#include "wmsupport/WmfInstaller.h"

namespace sw::wmsupport {

void installWmaProbeHooks(WmfInstaller& installer, WmaEncoderOpener opener)
{
    filelist::setWmaSupportCheck(
        [opener = std::move(opener)] { return CheckWMASupport(opener); });
    // Holds only a reference, so clear it before the installer goes.
    filelist::setWmaOfferHook([&installer](const QString&) { installer.OfferWMFDownload(); });
}

void clearWmaProbeHooks()
{
    filelist::setWmaSupportCheck({});
    filelist::setWmaOfferHook({});
}

} // namespace sw::wmsupport

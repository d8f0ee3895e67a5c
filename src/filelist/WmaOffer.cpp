/*
 * Holds two replaceable callbacks in function-local statics and consults them for a file that
 * would not open: first the support check, then the path's extension, then the offer.
 */
#include "filelist/WmaOffer.h"

namespace sw::filelist {
namespace {
// Set once by the window at start-up, read on the user-interface thread while probing.
WmaSupportCheck& supportCheck()
{
    static WmaSupportCheck check;
    return check;
}
WmaOfferHook& offerHook()
{
    static WmaOfferHook hook;
    return hook;
}
} // namespace

void setWmaSupportCheck(WmaSupportCheck check) { supportCheck() = std::move(check); }
void setWmaOfferHook(WmaOfferHook hook) { offerHook() = std::move(hook); }

bool isWindowsMediaPath(const QString& path)
{
    const QString tail = path.right(3).toLower();
    return tail == QLatin1String("wma") || tail == QLatin1String("asf") ||
           tail == QLatin1String("wmv");
}

bool offerWindowsMediaIfNeeded(const QString& path)
{
    // The check runs before the extension is looked at, so a set check is called for each path
    // passed in.
    const bool supported = supportCheck() ? supportCheck()() : false;
    if (supported || !isWindowsMediaPath(path) || !offerHook())
        return false;
    offerHook()(path);
    return true;
}

} // namespace sw::filelist

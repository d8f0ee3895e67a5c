#pragma once
// The Windows Media offer made while probing: when a file cannot be opened, probing asks whether
// WMA support works, and for an unopenable .wma/.asf/.wmv file on a machine without it, makes the
// offer to install the runtime. The Windows Media support code plugs its check and its offer in
// here; until it does, probing makes no offer.
#include <QString>
#include <functional>

namespace sw::filelist {

// Called for every file that neither opening call accepts, whatever its extension. true = WMA
// support works (no offer). Unset: support is taken as missing and the offer hook decides.
using WmaSupportCheck = std::function<bool()>;
// Shows the offer for `path` and carries out the answer itself. Unset: nothing happens.
using WmaOfferHook = std::function<void(const QString& path)>;

void setWmaSupportCheck(WmaSupportCheck check);
void setWmaOfferHook(WmaOfferHook hook);

// True when the last three characters of `path`, lower-cased, are "wma", "asf" or "wmv".
bool isWindowsMediaPath(const QString& path);

// The probing step for an unopenable file: the support check, then the offer for a Windows
// Media file when the check failed. Returns true when the offer hook was called.
bool offerWindowsMediaIfNeeded(const QString& path);

} // namespace sw::filelist

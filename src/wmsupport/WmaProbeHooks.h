#pragma once
// Plugs the WMA check and the runtime offer into media probing: for a file that cannot be opened,
// probing runs CheckWMASupport and, for a .wma/.asf/.wmv file when it fails, the installer's offer.
#include "wmsupport/WmaSupportCheck.h"

namespace sw::wmsupport {

class WmfInstaller;

// `installer` must outlive probing (the window owns both); clearWmaProbeHooks() undoes it.
// `opener` is handed to CheckWMASupport (empty: the engine's encoder).
void installWmaProbeHooks(WmfInstaller& installer, WmaEncoderOpener opener = {});
void clearWmaProbeHooks();

} // namespace sw::wmsupport

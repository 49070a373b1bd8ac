#pragma once
// The firmware version of a linked unit, read from the bcdDevice value of
// its USB device descriptor. This is all the product's version check needs
// of a firmware update controller, which the plug-in does not have yet.
#include "QuirvelHwRouting.h"
#include "korvaneusblib/DeviceManager.h"
#include "korvaneusblib/connection/ConnectionManager.h"

namespace Korvane::Quirvel {

// 0.0.0 without a device manager, when no listed USB unit has the
// connection's product id and serial number, or when its descriptor cannot
// be read. The layout is 8, 4, 4 bits when the unit offers its audio
// interface, else 4, 4, 8.
FirmwareVersion ReadUnitFirmwareVersion(USB::IDeviceManager* deviceManager, const Pansync::ConnectionId& connection);

} // namespace Korvane::Quirvel

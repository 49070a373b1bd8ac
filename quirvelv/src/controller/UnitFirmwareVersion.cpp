/*
 * Finds the USB unit that belongs to a connection and decodes the version number in its device
 * descriptor.
 */
#include "UnitFirmwareVersion.h"

namespace Korvane::Quirvel {

FirmwareVersion ReadUnitFirmwareVersion(USB::IDeviceManager* deviceManager, const Pansync::ConnectionId& connection)
{
    if (deviceManager == nullptr)
        return {};
    for (const auto& unit : deviceManager->GetDevices())
    {
        // Both must match: the product id alone would not tell two units of the same model apart.
        if (unit.mProductId != static_cast<int32_t>(connection.productId) || unit.mSerialNumber != connection.serialNumber)
            continue;
        libusb_device_descriptor descriptor{};
        // The first match decides: if its descriptor cannot be read, no later unit is tried.
        if (deviceManager->GetDeviceDescriptor(unit, descriptor) != 0)
            return {};
        if (!deviceManager->GetAudioInterface(unit).expired())
            return DecodeBcdVersion(descriptor.bcdDevice, 8, 4, 4);
        return DecodeBcdVersion(descriptor.bcdDevice, 4, 4, 8);
    }
    return {};
}

} // namespace Korvane::Quirvel

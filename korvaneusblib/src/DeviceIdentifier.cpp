#include "korvaneusblib/DeviceIdentifier.h"

#include <libusb-1.0/libusb.h>

#include <cctype>
#include <sstream>
#include <tuple>

#include "basictools/Log.h"
#include "korvaneusblib/Libusb.h"

namespace Korvane::USB {

std::string DeviceIdentifier::ToString() const
{
    std::ostringstream os;
    os << "{ vid: 0x" << std::hex << mVendorId << ", pid: 0x" << mProductId << " }";
    return os.str();
}

UniqueDeviceIdentifier::UniqueDeviceIdentifier(libusb_device* device)
{
    libusb_device_descriptor descriptor{};
    if (Usb().GetDeviceDescriptor(device, &descriptor) == 0)
    {
        mVendorId = descriptor.idVendor;
        mProductId = descriptor.idProduct;
    }
    char serial[384] = {};
    Usb().GetDeviceString(device, 2, serial, sizeof(serial) - 1);
    mSerialNumber = serial;
    mUid = UidOf(device);
    CLog::Log("device", kLogInfo, "Create device identifier: ", *this);
}

std::string UniqueDeviceIdentifier::ToString() const
{
    std::ostringstream os;
    os << *this;
    return os.str();
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<signed char>(a[i])) != std::tolower(static_cast<signed char>(b[i])))
            return false;
    return true;
}

bool UniqueDeviceIdentifier::IsSameDevice(const UniqueDeviceIdentifier& other) const
{
    const bool ids = mVendorId == other.mVendorId && mProductId == other.mProductId;
    if (!mSerialNumber.empty() && !other.mSerialNumber.empty())
        return ids && EqualsIgnoreCase(mSerialNumber, other.mSerialNumber);
    if (!mLocationId.empty() && !other.mLocationId.empty())
        return ids && EqualsIgnoreCase(mLocationId, other.mLocationId);
    return ids && EqualsIgnoreCase(mUid, other.mUid);
}

std::ostream& operator<<(std::ostream& os, const UniqueDeviceIdentifier& id)
{
    std::ostringstream text;
    text << "{ vid: 0x" << std::hex << id.mVendorId << ", pid: 0x" << id.mProductId << ", uid: " << id.mUid
         << ", locationId: " << id.mLocationId << " }";
    return os << text.str();
}

bool operator<(const UniqueDeviceIdentifier& a, const UniqueDeviceIdentifier& b)
{
    return std::tie(a.mVendorId, a.mProductId, a.mSerialNumber, a.mLocationId) <
           std::tie(b.mVendorId, b.mProductId, b.mSerialNumber, b.mLocationId);
}

std::string UidOf(const libusb_device* device)
{
    std::ostringstream os;
    os << static_cast<const void*>(device);
    return os.str();
}

namespace {
std::vector<uint8_t> Extra(const unsigned char* extra, int length)
{
    if (extra == nullptr || length <= 0)
        return {};
    return std::vector<uint8_t>(extra, extra + length);
}
} // namespace

EndpointDescriptor::EndpointDescriptor(const libusb_endpoint_descriptor& r)
{
    bLength = r.bLength;
    bDescriptorType = r.bDescriptorType;
    extra = Extra(r.extra, r.extra_length);
    bEndpointAddress = r.bEndpointAddress;
    bmAttributes = r.bmAttributes;
    wMaxPacketSize = r.wMaxPacketSize;
    bInterval = r.bInterval;
    bRefresh = r.bRefresh;
    bSynchAddress = r.bSynchAddress;
}

InterfaceDescriptor::InterfaceDescriptor(const libusb_interface_descriptor& r)
{
    bLength = r.bLength;
    bDescriptorType = r.bDescriptorType;
    extra = Extra(r.extra, r.extra_length);
    bInterfaceNumber = r.bInterfaceNumber;
    bAlternateSetting = r.bAlternateSetting;
    bNumEndpoints = r.bNumEndpoints;
    bInterfaceClass = r.bInterfaceClass;
    bInterfaceSubClass = r.bInterfaceSubClass;
    bInterfaceProtocol = r.bInterfaceProtocol;
    iInterface = r.iInterface;
    for (int i = 0; i < r.bNumEndpoints && r.endpoint != nullptr; ++i)
        endpoints.emplace_back(r.endpoint[i]);
}

ConfigDescriptor::ConfigDescriptor(const libusb_config_descriptor& r)
{
    bLength = r.bLength;
    bDescriptorType = r.bDescriptorType;
    extra = Extra(r.extra, r.extra_length);
    wTotalLength = r.wTotalLength;
    bNumInterfaces = r.bNumInterfaces;
    bConfigurationValue = r.bConfigurationValue;
    iConfiguration = r.iConfiguration;
    bmAttributes = r.bmAttributes;
    MaxPower = r.MaxPower;
    for (int i = 0; i < r.bNumInterfaces && r.interface != nullptr; ++i)
    {
        std::vector<InterfaceDescriptor> settings;
        const libusb_interface& entry = r.interface[i];
        for (int s = 0; s < entry.num_altsetting && entry.altsetting != nullptr; ++s)
            settings.emplace_back(entry.altsetting[s]);
        interfaces.push_back(std::move(settings));
    }
}

} // namespace Korvane::USB

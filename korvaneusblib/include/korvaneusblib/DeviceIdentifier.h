#pragma once
// Identities of USB units and copies of their standard descriptors.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct libusb_device;
struct libusb_config_descriptor;
struct libusb_interface_descriptor;
struct libusb_endpoint_descriptor;

namespace Korvane::USB {

// A kind of device: vendor and product id (-1 until set).
class DeviceIdentifier
{
public:
    DeviceIdentifier() = default;
    DeviceIdentifier(int32_t vendorId, int32_t productId) : mVendorId(vendorId), mProductId(productId) {}
    virtual ~DeviceIdentifier() = default;
    DeviceIdentifier(const DeviceIdentifier&) = default;
    DeviceIdentifier& operator=(const DeviceIdentifier&) = default;

    // "{ vid: 0x<hex>, pid: 0x<hex> }"
    virtual std::string ToString() const;

    int32_t mVendorId = -1;
    int32_t mProductId = -1;
};

// One physical unit as listed by a manager.
class UniqueDeviceIdentifier : public DeviceIdentifier
{
public:
    UniqueDeviceIdentifier() = default;
    UniqueDeviceIdentifier(int32_t vendorId, int32_t productId, std::string uid, std::string serial = {},
                           std::string location = {})
        : DeviceIdentifier(vendorId, productId), mUid(std::move(uid)), mSerialNumber(std::move(serial)),
          mLocationId(std::move(location))
    {
    }
    // Reads the ids and the serial text of a library device (device not opened).
    explicit UniqueDeviceIdentifier(libusb_device* device);
    UniqueDeviceIdentifier(const UniqueDeviceIdentifier&) = default;
    UniqueDeviceIdentifier& operator=(const UniqueDeviceIdentifier&) = default;
    ~UniqueDeviceIdentifier() override = default;

    std::string ToString() const override;
    bool IsSameDevice(const UniqueDeviceIdentifier& other) const;

    std::string mUid;
    std::string mSerialNumber;
    std::string mLocationId;
};

std::ostream& operator<<(std::ostream& os, const UniqueDeviceIdentifier& id);
bool operator<(const UniqueDeviceIdentifier& a, const UniqueDeviceIdentifier& b);
// Text of a library device's address, the uid of its identifier.
std::string UidOf(const libusb_device* device);
bool EqualsIgnoreCase(const std::string& a, const std::string& b);

class DescriptorBase
{
public:
    virtual ~DescriptorBase() = default;
    uint8_t bLength = 0;
    uint8_t bDescriptorType = 0;
    std::vector<uint8_t> extra;
};

class EndpointDescriptor : public DescriptorBase
{
public:
    EndpointDescriptor() = default;
    explicit EndpointDescriptor(const libusb_endpoint_descriptor& record);
    uint8_t bEndpointAddress = 0;
    uint8_t bmAttributes = 0;
    uint16_t wMaxPacketSize = 0;
    uint8_t bInterval = 0;
    uint8_t bRefresh = 0;
    uint8_t bSynchAddress = 0;
};

class InterfaceDescriptor : public DescriptorBase
{
public:
    InterfaceDescriptor() = default;
    explicit InterfaceDescriptor(const libusb_interface_descriptor& record);
    uint8_t bInterfaceNumber = 0;
    uint8_t bAlternateSetting = 0;
    uint8_t bNumEndpoints = 0;
    uint8_t bInterfaceClass = 0;
    uint8_t bInterfaceSubClass = 0;
    uint8_t bInterfaceProtocol = 0;
    uint8_t iInterface = 0;
    std::vector<EndpointDescriptor> endpoints;
};

class ConfigDescriptor : public DescriptorBase
{
public:
    ConfigDescriptor() = default;
    explicit ConfigDescriptor(const libusb_config_descriptor& record);
    uint16_t wTotalLength = 0;
    uint8_t bNumInterfaces = 0;
    uint8_t bConfigurationValue = 0;
    uint8_t iConfiguration = 0;
    uint8_t bmAttributes = 0;
    uint8_t MaxPower = 0;
    // Per interface, its alternate settings (setting 0 first).
    std::vector<std::vector<InterfaceDescriptor>> interfaces;
};

} // namespace Korvane::USB

#pragma once
// Shared vocabulary of the USB layer: result codes, interface kinds, the
// access record handed to interfaces, and the DFU transfer records.
#include <cstdint>
#include <string>

struct libusb_device;

namespace Korvane::USB {

// The maker's USB vendor id. Our own choice of value (a vendor id from the
// range that is not assigned to a known vendor); the libusb device manager,
// the hot-plug handler and the virtual USB layer of the tests use this one
// constant.
constexpr uint16_t kMakerVendorId = 0x2E8B;

using UsbStatus = int32_t;
enum : int32_t
{
    kUsbSuccess = 0,
    kUsbGenericFailure = 1,
    kUsbBadResponse = 2,
    kUsbInvalidDevice = 3,
    kUsbTimeout = 4,
    kUsbNotFound = 5,
    kUsbNoMemory = 6,
    kUsbResourceInUse = 7,
    kUsbDeviceBusy = 8,
    kUsbDeviceInUse = 9,
    kUsbInvalidParameter = 10,
    kUsbNotAllowed = 11,
    kUsbAborted = 12,
    kUsbNotSupported = 13,
    kUsbIoError = 14,
};

// Text of a status code; "Unknown" outside the table.
const char* UsbStatusText(UsbStatus status);
// libusb result to status: 0 stays 0, known errors map to their status,
// everything else (positive values included) gives 1.
UsbStatus ToUsbStatus(int libusbResult);

using InterfaceKind = int32_t;
enum : int32_t
{
    kInterfaceAudio = 0,
    kInterfaceBulk = 1,
    kInterfaceDfu = 2,
    kInterfaceSysOsLoader = 3,
    kInterfaceVelmora = 4,
    kInterfaceCobwire = 5,
    kInterfaceNone = 6,
};
const char* InterfaceKindName(InterfaceKind kind);

// The manager kind of the vendor USB-audio driver's device manager; its
// access records carry the driver and the unit's index in its enumeration.
constexpr int32_t kDriverManagerKind = 3;

// What a manager hands each interface of a unit for opening.
struct AccessRecord
{
    libusb_device* libusbDevice = nullptr;
    void* driverBinding = nullptr;
    uint32_t unitIndex = 0;
    int32_t managerKind = 0;
    int32_t interfaceKind = kInterfaceNone;
};

using DfuUpdateState = int32_t;
enum : int32_t
{
    kDfuIdle = 0,
    kDfuInitializing = 1,
    kDfuBusy = 2,
    kDfuEnteringDfuMode = 3,
    kDfuInProgress = 4,
    kDfuEnteringAppMode = 5,
    kDfuFinished = 6,
    kDfuFailed = 7,
};
const char* DfuUpdateStateText(DfuUpdateState state);

struct DfuTransferStatus
{
    DfuUpdateState state = kDfuIdle;
    uint8_t dfuStatus = 0;
    int32_t transferred = 0;
    int32_t total = -1;
};

struct DfuFunctionalDescriptor
{
    uint8_t bLength = 0;
    uint8_t bDescriptorType = 0;
    uint8_t bmAttributes = 0;
    uint16_t wDetachTimeOut = 0;
    uint16_t wTransferSize = 0;
};

// Description of a DFU bStatus value.
std::string DfuStatusText(uint8_t status);

} // namespace Korvane::USB

#pragma once
// The vendor USB-audio class driver's application interface (its
// "TUSBAUDIO_" functions) behind one small interface, so that the USB layer
// can be built and tested against it.
//
// LoadUsbAudioDriver finds the driver's API library through the registry
// (the default value of HKEY_CLASSES_ROOT\CLSID\<class id>\InprocServer32),
// loads it at run time and binds its functions by name into a table; every
// call through the table answers kNotSupported for a function that is not
// bound.
//
// Linux decisions:
//  - The driver exists only on Windows, and the registry answers "not found"
//    (platform/Registry.h): LoadUsbAudioDriver answers "not registered"
//    (status 2) and no driver, the vendor-driver device manager is then not
//    available and the rest of the USB layer works without it.
//  - A registered path is loaded with OpenLibrary (platform/SharedLibraryLoader.h);
//    a library that cannot be loaded gives status 126 and a missing function
//    127, the Windows loader's codes.
//  - A simulated driver library stands in for the vendor's where tests select
//    it (SetSimulatedUsbAudioDriver): the registered path that names it loads
//    it in place of a file, and its functions answer through a driver object.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace Korvane::Platform {

class IUsbAudioDriver
{
public:
    // Driver statuses: 0 success; the others are the driver vendor's codes.
    using Status = uint32_t;
    static constexpr Status kSuccess = 0;
    static constexpr Status kGenericError = 0xEE000001;
    static constexpr Status kNotSupported = 0xEE000030;
    static constexpr Status kVersionMismatch = 0xEE000060;
    // Windows error code of a class id that is not registered.
    static constexpr Status kNotRegistered = 2;

    struct DeviceProperties
    {
        uint32_t vendorId = 0;
        uint32_t productId = 0;
        uint32_t releaseNumber = 0;
        std::u16string serialNumber;
        std::u16string manufacturer;
        std::u16string product;
        uint32_t flags = 0;
    };

    struct DfuProgress
    {
        uint32_t state = 0;
        uint64_t transferred = 0;
        uint64_t total = 0;
        Status completion = kSuccess;
    };

    virtual ~IUsbAudioDriver() = default;

    // Major version in bits 16-31, minor in bits 0-15.
    virtual uint32_t GetApiVersion() = 0;
    virtual bool CheckApiVersion(uint32_t major, uint32_t minor) = 0;
    virtual Status EnumerateDevices() = 0;
    virtual uint32_t GetDeviceCount() = 0;
    virtual Status OpenDeviceByIndex(uint32_t index, uint32_t& handle) = 0;
    virtual Status CloseDevice(uint32_t handle) = 0;
    virtual Status GetDeviceProperties(uint32_t handle, DeviceProperties& properties) = 0;
    virtual Status GetDeviceInstanceIdString(uint32_t handle, std::u16string& text) = 0;
    virtual Status GetSupportedSampleRates(uint32_t handle, std::vector<uint32_t>& rates) = 0;
    virtual Status GetCurrentSampleRate(uint32_t handle, uint32_t& rate) = 0;
    virtual Status SetSampleRate(uint32_t handle, uint32_t rate) = 0;
    virtual Status StartDfuDownload(uint32_t index, uint32_t target, uint32_t flags) = 0;
    virtual Status StartDfuUpload(uint32_t index, uint32_t target, uint32_t flags) = 0;
    virtual Status GetDfuStatus(DfuProgress& progress) = 0;
    virtual Status EndDfuProc() = 0;

    // The calls below answer kNotSupported unless a driver binds them, as the
    // driver's API does for a function its library lacks.
    struct ClockSource
    {
        uint32_t id = 0;
        uint32_t position = 0; // 1-based place among the unit's sources; 0 when none
        uint32_t valid = 0;    // not 0 when the source is usable
        uint32_t number = 0;   // the source's clock number, shown with its name
        std::u16string name;
    };

    struct AsioInfo
    {
        uint32_t instanceId = 0;
        uint32_t flags = 0;
        uint32_t preferredSize = 0;
        uint32_t count = 0;
        std::vector<uint32_t> sizes;
    };

    struct Notification
    {
        uint32_t type = 0;
        std::vector<uint8_t> data;
    };

    virtual const char* StatusCodeString(Status) { return nullptr; }
    virtual Status GetUsbConfigDescriptor(uint32_t, uint8_t*, uint16_t, uint32_t&) { return kNotSupported; }
    virtual Status GetUsbStringDescriptorString(uint32_t, uint8_t, uint16_t, std::u16string&) { return kNotSupported; }
    // recipient: bits 0-1 of the request type; classRequest: false for vendor requests.
    virtual Status ClassVendorRequestOut(uint32_t, uint8_t, bool, uint8_t, uint16_t, uint16_t, uint16_t,
                                         const uint8_t*, uint32_t&, uint32_t)
    {
        return kNotSupported;
    }
    virtual Status ClassVendorRequestIn(uint32_t, uint8_t, bool, uint8_t, uint16_t, uint16_t, uint16_t, uint8_t*,
                                        uint32_t&, uint32_t)
    {
        return kNotSupported;
    }
    // (handle, entity, request, selector, channel, data, length, transferred, time-out)
    virtual Status AudioControlRequestSet(uint32_t, uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t*, uint16_t,
                                          uint32_t&, uint32_t)
    {
        return kNotSupported;
    }
    virtual Status AudioControlRequestGet(uint32_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t*, uint16_t,
                                          uint32_t&, uint32_t)
    {
        return kNotSupported;
    }
    // Fills at most maxCount records.
    virtual Status GetSupportedClockSources(uint32_t, uint32_t, std::vector<ClockSource>&) { return kNotSupported; }
    virtual Status GetCurrentClockSource(uint32_t, ClockSource&) { return kNotSupported; }
    virtual Status SetCurrentClockSource(uint32_t, uint32_t) { return kNotSupported; }
    virtual Status GetStreamFormatSelectionMode(uint32_t, uint32_t&) { return kNotSupported; }
    virtual Status GetCurrentStreamFormat(uint32_t, uint32_t, uint32_t&) { return kNotSupported; }
    virtual Status SetCurrentStreamFormat(uint32_t, uint32_t, uint32_t) { return kNotSupported; }
    virtual Status GetASIOInstanceInfo(uint32_t, AsioInfo&) { return kNotSupported; }
    virtual Status SetASIOBufferPreferredSize(uint32_t, uint32_t, uint32_t, uint32_t) { return kNotSupported; }
    virtual Status ReadDeviceNotification(uint32_t, Notification&) { return kNotSupported; }
    // DSP property exchange: the buffer starts with the plug-in id and the property id.
    virtual Status GetDspProperty(uint32_t, std::vector<uint8_t>&) { return kNotSupported; }
    virtual Status SetDspProperty(uint32_t, const std::vector<uint8_t>&) { return kNotSupported; }
    virtual Status LoadFirmwareImageFromFile(const std::u16string&, uint32_t) { return kNotSupported; }
    virtual Status GetFirmwareImageSize(uint32_t&, uint32_t) { return kNotSupported; }
    virtual Status GetFirmwareImage(std::vector<uint8_t>&, uint32_t&, uint32_t) { return kNotSupported; }
};

// Loads the driver's API library registered under the COM class id and binds
// it. status receives 0 (and the driver is returned), or no driver and: the
// Windows error of the registry look-up (2 when the class is not registered,
// 11 for a value that is not a text, 111 for a path that fills the 260
// characters of its buffer and 234 for a longer one), 2 when the registered
// file or a folder of its path does not exist, the
// loader's error (126, 127 for a missing function), or kVersionMismatch when
// the library does not accept API 5.8.
std::unique_ptr<IUsbAudioDriver> LoadUsbAudioDriver(std::wstring_view classId, IUsbAudioDriver::Status& status);

// A driver library in this process: while one is installed, loading the path
// it names binds its "TUSBAUDIO_" functions, which answer through `driver`
// (not owned); the names in `missing` are not exported. It must stay
// installed while a driver loaded from it is in use.
struct SimulatedUsbAudioDriver
{
    std::string libraryPath;
    IUsbAudioDriver* driver = nullptr;
    std::set<std::string, std::less<>> missing;
};

// Installs `simulated` (not owned; null gives the system's behaviour back).
void SetSimulatedUsbAudioDriver(const SimulatedUsbAudioDriver* simulated);

} // namespace Korvane::Platform

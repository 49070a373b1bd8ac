#pragma once
// The vendor USB-audio class driver's application interface (its
// "TUSBAUDIO_" functions) behind one small interface, so that the USB layer
// can be built and tested against it.
//
// Linux decision: the driver exists only on Windows. LoadUsbAudioDriver
// answers "not registered" (status 2) and no driver; the vendor-driver device
// manager is then not available and the rest of the USB layer works without it.
#include <cstdint>
#include <memory>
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
};

// Loads the driver's API library registered under the COM class id and binds
// it; status receives 0, the Windows error of the look-up or load, or
// kVersionMismatch for an API older than 5.8.
std::unique_ptr<IUsbAudioDriver> LoadUsbAudioDriver(std::wstring_view classId, IUsbAudioDriver::Status& status);

} // namespace Korvane::Platform

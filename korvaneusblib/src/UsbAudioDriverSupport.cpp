#include "korvaneusblib/UsbAudioDriverSupport.h"

#include "basictools/Log.h"

namespace Korvane::USB {

namespace {
using Driver = Platform::IUsbAudioDriver;
} // namespace

std::string DriverTextToUtf8(const std::u16string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0x800)
            out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        else if (c < 0x10000)
            out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
        else
            out += {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                    static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    return out;
}

std::u16string Utf8ToDriverText(const std::string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();)
    {
        const auto byte = static_cast<unsigned char>(text[i]);
        const size_t length = byte < 0x80 ? 1 : (byte >> 5) == 6 ? 2 : (byte >> 4) == 14 ? 3 : (byte >> 3) == 30 ? 4 : 0;
        uint32_t c = 0xFFFD;
        if (length == 1)
            c = byte;
        else if (length > 1 && i + length <= text.size())
        {
            c = byte & (0x7F >> length);
            for (size_t k = 1; k < length; ++k)
                c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += length == 0 ? 1 : length;
        if (c >= 0x10000 && c <= 0x10FFFF)
        {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
        else
            out += static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c);
    }
    return out;
}

UsbStatus TranslateDriverStatus(uint32_t status)
{
    if (status >= 0xEE000041 && status <= 0xEE000047)
        return kUsbInvalidParameter;
    switch (status)
    {
    case 0: return kUsbSuccess;
    case 0xEE000003: return kUsbTimeout;
    case 0xEE000006: return kUsbResourceInUse;
    case 0xEE000007: return kUsbDeviceBusy;
    case 0xEE000020: return kUsbNoMemory;
    case Driver::kNotSupported: return kUsbNotSupported;
    case 0xEE000032: return kUsbNotAllowed;
    case 0xEE000084: return kUsbInvalidParameter;
    case 0xEE000048:
    case 0xEE000070:
    case 0xEE000071: return kUsbInvalidDevice;
    case 0xEE000064: return kUsbBadResponse;
    case 0xEE000081: return kUsbNotFound;
    case 0xEE001001: return kUsbDeviceInUse;
    default: return kUsbGenericFailure;
    }
}

DfuUpdateState TranslateDfuState(uint32_t driverState, uint32_t completion, uint32_t& status)
{
    static constexpr DfuUpdateState kStates[] = {kDfuIdle,          kDfuInitializing, kDfuEnteringDfuMode,
                                                  kDfuInProgress,    kDfuEnteringAppMode, kDfuFinished};
    status = Driver::kSuccess;
    if (driverState < std::size(kStates))
        return kStates[driverState];
    status = driverState == 6 ? completion : Driver::kGenericError;
    return kDfuFailed;
}

UniqueDeviceIdentifier ReadDriverIdentity(Platform::IUsbAudioDriver& driver, uint32_t index)
{
    UniqueDeviceIdentifier identifier(-1, -1, {});
    uint32_t handle = 0;
    driver.OpenDeviceByIndex(index, handle);
    Driver::DeviceProperties properties;
    if (driver.GetDeviceProperties(handle, properties) == Driver::kSuccess)
    {
        identifier.mVendorId = static_cast<int32_t>(properties.vendorId & 0xFFFF);
        identifier.mProductId = static_cast<int32_t>(properties.productId & 0xFFFF);
    }
    std::u16string instance;
    if (driver.GetDeviceInstanceIdString(handle, instance) == Driver::kSuccess)
    {
        identifier.mUid = DriverTextToUtf8(instance);
        const auto slash = identifier.mUid.find_last_of('\\');
        if (slash != std::string::npos)
            identifier.mSerialNumber = identifier.mUid.substr(slash + 1);
    }
    driver.CloseDevice(handle);
    return identifier;
}

std::unique_ptr<Platform::IUsbAudioDriver> LoadVendorDriver(std::wstring_view classId)
{
    Driver::Status status = Driver::kSuccess;
    auto driver = Platform::LoadUsbAudioDriver(classId, status);
    if (driver && status == Driver::kSuccess)
        return driver;
    const char* text = status == Driver::kNotRegistered     ? "Could not find the driver .dll"
                       : status == Driver::kVersionMismatch ? "Driver Api version doesn't match"
                                                            : "Error loading the thesycon dll";
    CLog::GetInstance().Write("init", kLogError, text);
    return nullptr;
}

} // namespace Korvane::USB

#include "korvaneusblib/DriverInterfaces.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>

#include "basictools/Log.h"
#include "korvaneusblib/Libusb.h"
#include "korvaneusblib/UsbAudioDriverSupport.h"

namespace Korvane::USB {

namespace {
using Driver = Platform::IUsbAudioDriver;

void PutU32(std::vector<uint8_t>& buffer, size_t at, uint32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        buffer[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const std::vector<uint8_t>& buffer, size_t at)
{
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && at + i < buffer.size(); ++i)
        value |= static_cast<uint32_t>(buffer[at + i]) << (8 * i);
    return value;
}

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words)
{
    std::vector<uint8_t> buffer(words.size() * 4);
    size_t at = 0;
    for (uint32_t word : words)
    {
        PutU32(buffer, at, word);
        at += 4;
    }
    return buffer;
}

// Gains travel as signed fixed point with 24 fraction bits, truncated toward
// zero; gains outside the range saturate.
uint32_t ToFixedPoint(double gain)
{
    const double scaled = std::trunc(gain * 16777216.0);
    if (std::isnan(scaled))
        return 0;
    const double clamped = std::clamp(scaled, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX));
    return static_cast<uint32_t>(static_cast<int32_t>(clamped));
}

// Source selector 0 -> group 1, 2 -> 2, any other -> 0; destination 0 -> 5,
// 1 -> 4, 2 -> 6, any other -> 0.
uint32_t SourceGroup(uint64_t address)
{
    const auto selector = static_cast<uint32_t>(address);
    return selector == 0 ? 1 : selector == 2 ? 2 : 0;
}
uint32_t DestinationGroup(uint64_t address)
{
    static constexpr uint32_t kGroups[] = {5, 4, 6};
    const auto selector = static_cast<uint32_t>(address);
    return selector < 3 ? kGroups[selector] : 0;
}
uint32_t IndexOf(uint64_t address) { return static_cast<uint32_t>(address >> 32); }

std::u16string WideToDriverText(const std::wstring& text)
{
    std::u16string out;
    for (wchar_t w : text)
    {
        const auto c = static_cast<uint32_t>(w);
        if (c >= 0x10000 && c <= 0x10FFFF)
        {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        }
        else
            out += static_cast<char16_t>(c > 0x10FFFF ? 0xFFFD : c);
    }
    return out;
}
} // namespace

// ---- TUsbInterface ----

TUsbInterface::TUsbInterface(DeviceInfoPtr device, const AccessRecord& access)
    : mDevice(std::move(device)), mAccess(access)
{
}

UsbStatus TUsbInterface::Open()
{
    Driver* driver = GetDriver();
    // A handle still held by the unit is released first: the driver would
    // otherwise keep it open for as long as it runs.
    const uint32_t previous = mDevice->driverHandle.exchange(0);
    if (previous != 0 && driver != nullptr)
        driver->CloseDevice(previous);
    const std::string name = mDevice->identifier.ToString();
    UsbStatus result = kUsbGenericFailure;
    if (driver != nullptr)
    {
        uint32_t handle = 0;
        result = TranslateStatus(driver->OpenDeviceByIndex(mAccess.unitIndex, handle));
        if (result == kUsbSuccess)
        {
            mDevice->driverHandle.store(handle);
            result = ReadDeviceProperties(mProperties);
            if (result != kUsbSuccess)
            {
                mProperties = {};
                CLog::Log("usb", kLogInfo, "Failed to get device properties: ", name);
                return result;
            }
            CLog::Log("usb", kLogInfo, "Successfuly opened device: ", name);
            return kUsbSuccess;
        }
    }
    CLog::Log("usb", kLogInfo, "Failed to open device: ", name);
    return result;
}

UsbStatus TUsbInterface::Close()
{
    const uint32_t handle = mDevice->driverHandle.exchange(0);
    if (handle != 0 && GetDriver() != nullptr)
        GetDriver()->CloseDevice(handle);
    return kUsbSuccess;
}

UsbStatus TUsbInterface::ReadDeviceProperties(Properties& properties)
{
    const uint32_t handle = GetHandle();
    if (handle == 0)
        return kUsbInvalidDevice;
    Driver* driver = GetDriver();
    return TranslateStatus(driver ? driver->GetDeviceProperties(handle, properties) : Driver::kNotSupported);
}

UsbStatus TUsbInterface::TranslateStatus(uint32_t status) const
{
    const UsbStatus result = TranslateDriverStatus(status);
    if (result == kUsbSuccess || status == 0xEE000048 || status == 0xEE000049 || status == 0xEE000071 ||
        status == 0xEF000011)
        return result;
    const char* text = GetDriver() ? GetDriver()->StatusCodeString(status) : nullptr;
    CLog::Log("usb", kLogError, "TUSB Command failed: ", text ? text : "");
    return result;
}

UsbStatus TUsbInterface::GetDeviceDescriptor(libusb_device_descriptor& descriptor)
{
    if (mProperties.vendorId == 0 && mProperties.productId == 0)
        if (const UsbStatus s = ReadDeviceProperties(mProperties); s != kUsbSuccess)
            return s;
    descriptor = {};
    descriptor.idVendor = static_cast<uint16_t>(mProperties.vendorId);
    descriptor.idProduct = static_cast<uint16_t>(mProperties.productId);
    descriptor.bcdDevice = static_cast<uint16_t>(mProperties.releaseNumber);
    return kUsbSuccess;
}

UsbStatus TUsbInterface::GetDeviceStrings(std::string& manufacturer, std::string& product, std::string& serial)
{
    manufacturer = DriverTextToUtf8(mProperties.manufacturer);
    product = DriverTextToUtf8(mProperties.product);
    serial = DriverTextToUtf8(mProperties.serialNumber);
    return kUsbSuccess;
}

UsbStatus TUsbInterface::ControlTransferBuffer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                               uint16_t length, std::vector<uint8_t>& data, int& transferred,
                                               uint32_t timeoutMs)
{
    if (data.size() < length)
        data.resize(length);
    return ControlTransfer(requestType, request, value, index, length, data.data(), transferred, timeoutMs);
}

UsbStatus TUsbInterface::ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                         uint16_t length, uint8_t* data, int& transferred, uint32_t timeoutMs)
{
    return SendControlRequest(requestType, request, value, index, data, length, transferred, timeoutMs);
}

UsbStatus TUsbInterface::ReadConfigDescriptorBytes(uint8_t* buffer, uint16_t length, uint32_t& transferred)
{
    Driver* driver = GetDriver();
    transferred = 0;
    const uint32_t status =
        driver ? driver->GetUsbConfigDescriptor(GetHandle(), buffer, length, transferred) : Driver::kNotSupported;
    transferred = std::min<uint32_t>(transferred, length);
    return TranslateStatus(status);
}

UsbStatus TUsbInterface::GetConfigDescriptor(ConfigDescriptor& out)
{
    uint8_t header[4] = {};
    uint32_t transferred = 0;
    if (const UsbStatus s = ReadConfigDescriptorBytes(header, sizeof(header), transferred); s != kUsbSuccess)
        return s;
    if (transferred < sizeof(header))
        return kUsbBadResponse;
    const uint16_t total = static_cast<uint16_t>(header[2] | (header[3] << 8));
    std::vector<uint8_t> bytes(total);
    if (const UsbStatus s = ReadConfigDescriptorBytes(bytes.data(), total, transferred); s != kUsbSuccess)
        return s;
    if (transferred != total)
        return kUsbBadResponse;
    libusb_config_descriptor record{};
    if (ParseConfigurationBytes(&record, bytes.data(), static_cast<int>(bytes.size())) == 0)
    {
        out = ConfigDescriptor(record);
        FreeParsedConfiguration(&record);
    }
    else
        out = ConfigDescriptor();
    return kUsbSuccess;
}

UsbStatus TUsbInterface::ReadStringDescriptorText(uint8_t index, uint16_t languageId, char16_t* buffer,
                                                  uint32_t length)
{
    if (buffer == nullptr || length == 0)
        return kUsbInvalidParameter;
    Driver* driver = GetDriver();
    std::u16string text;
    const UsbStatus status = TranslateStatus(
        driver ? driver->GetUsbStringDescriptorString(GetHandle(), index, languageId, text) : Driver::kNotSupported);
    if (status != kUsbSuccess)
        return status;
    // A text longer than the buffer is cut at its end.
    const size_t count = std::min<size_t>(text.size(), length);
    std::copy_n(text.begin(), count, buffer);
    if (count < length)
        buffer[count] = u'\0';
    return kUsbSuccess;
}

UsbStatus TUsbInterface::GetStringDescriptor(std::string& text, uint8_t index, uint16_t languageId)
{
    static constexpr uint32_t kMaxCharacters = 128;
    char16_t buffer[kMaxCharacters] = {};
    if (const UsbStatus s = ReadStringDescriptorText(index, languageId, buffer, kMaxCharacters); s != kUsbSuccess)
        return s;
    const std::u16string wide(buffer, std::find(buffer, buffer + kMaxCharacters, u'\0'));
    text = DriverTextToUtf8(wide);
    return kUsbSuccess;
}

UsbStatus TUsbInterface::SendControlRequest(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                            uint8_t* data, uint16_t length, int& transferred, uint32_t timeoutMs)
{
    const int type = (requestType >> 5) & 3;
    if (type != 1 && type != 2)
        return kUsbNotSupported;
    const auto recipient = static_cast<uint8_t>(requestType & 3);
    Driver* driver = GetDriver();
    uint32_t count = 0;
    uint32_t status = Driver::kNotSupported;
    if (driver && (requestType & 0x80) != 0)
        status = driver->ClassVendorRequestIn(GetHandle(), recipient, type == 1, request, index, value, length, data,
                                              count, timeoutMs);
    else if (driver)
        status = driver->ClassVendorRequestOut(GetHandle(), recipient, type == 1, request, index, value, length,
                                               data, count, timeoutMs);
    transferred = static_cast<int>(std::min<uint32_t>(count, length));
    const UsbStatus result = TranslateStatus(status);
    if (result == kUsbInvalidDevice)
        Open(); // the unit went away and came back: the next request can succeed
    return result;
}

// ---- TUSBDfuInterface ----

UsbStatus TUSBDfuInterface::Open(const AccessRecord& access)
{
    if (!mGeneric)
        mGeneric = std::make_unique<TUsbInterface>(mDevice, access);
    return kUsbSuccess;
}

Platform::IUsbAudioDriver* TUSBDfuInterface::Driver() const
{
    return mGeneric ? static_cast<TUsbInterface*>(mGeneric.get())->GetDriver() : nullptr;
}

UsbStatus TUSBDfuInterface::LoadImage(const std::u16string& path)
{
    Platform::IUsbAudioDriver* driver = Driver();
    return TranslateDriverStatus(driver ? driver->LoadFirmwareImageFromFile(path, 0) : Driver::kNotSupported);
}

UsbStatus TUSBDfuInterface::SetFirmwareFile(const std::wstring& path) { return LoadImage(WideToDriverText(path)); }

UsbStatus TUSBDfuInterface::SetFirmwareFile(const std::string& path) { return LoadImage(Utf8ToDriverText(path)); }

UsbStatus TUSBDfuInterface::SaveUploadedImage(const std::string& path)
{
    Platform::IUsbAudioDriver* driver = Driver();
    if (driver == nullptr)
        return kUsbNotSupported;
    uint32_t size = 0;
    if (const uint32_t status = driver->GetFirmwareImageSize(size, 1); status != Driver::kSuccess)
        return TranslateDriverStatus(status);
    std::vector<uint8_t> image(size, 0);
    uint32_t returned = 0;
    if (const uint32_t status = driver->GetFirmwareImage(image, returned, 0); status != Driver::kSuccess)
        return TranslateDriverStatus(status);
    if (returned != size || image.size() != size)
        return kUsbGenericFailure;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return kUsbGenericFailure;
    file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return file ? kUsbSuccess : kUsbGenericFailure;
}

// ---- DspMixer ----

namespace {
// Channel groups in map order: group type, side, kind, index of its count
// among properties 100 to 105.
struct GroupLayout
{
    uint32_t type;
    uint32_t side;
    uint8_t kind;
    size_t count;
};
constexpr GroupLayout kGroups[] = {{0, 0, 0, 2}, {1, 0, 1, 1}, {2, 0, 2, 4},
                                   {5, 1, 1, 0}, {4, 1, 0, 3}, {6, 1, 2, 5}};
// The map addresses a channel by one byte.
constexpr uint32_t kMaxChannels = 256;
constexpr size_t kEntrySize = 8;
} // namespace

DspMixer::~DspMixer()
{
    if (mHandle != 0)
        SetEnabled(false);
}

uint32_t DspMixer::GetProperty(uint32_t id, uint32_t& value)
{
    std::vector<uint8_t> buffer = Words({kPlugin, id, 0});
    const uint32_t status = mDriver ? mDriver->GetDspProperty(mHandle, buffer) : Driver::kNotSupported;
    if (status == Driver::kSuccess)
        value = GetU32(buffer, 8);
    return status;
}

uint32_t DspMixer::SetEnabled(bool enabled)
{
    mEnabled = false;
    const uint32_t status =
        mDriver ? mDriver->SetDspProperty(mHandle, Words({kPlugin, 300, enabled ? 1u : 0u})) : Driver::kNotSupported;
    if (status == Driver::kSuccess)
        mEnabled = enabled;
    return status;
}

uint32_t DspMixer::Query()
{
    std::vector<uint8_t> buffer = Words({kPlugin, 42, 0, 0});
    const uint32_t status = mDriver ? mDriver->GetDspProperty(mHandle, buffer) : Driver::kNotSupported;
    if (status != Driver::kSuccess)
        return status;
    mVersion[0] = GetU32(buffer, 8);
    mVersion[1] = GetU32(buffer, 12);
    if (mVersion[0] != 2)
        return Driver::kVersionMismatch;
    for (uint32_t i = 0; i < 6; ++i)
    {
        uint32_t count = 0;
        if (const uint32_t s = GetProperty(100 + i, count); s != Driver::kSuccess)
            return s;
        mCounts[i] = std::min(count, kMaxChannels);
    }
    return Driver::kSuccess;
}

void DspMixer::Detach()
{
    mHandle = 0;
    mVersion[0] = mVersion[1] = 0;
    std::fill(std::begin(mCounts), std::end(mCounts), 0u);
    mMap.clear();
}

void DspMixer::Attach(uint32_t handle)
{
    if (mHandle != 0)
    {
        SetEnabled(false);
        mVersion[0] = mVersion[1] = 0;
        std::fill(std::begin(mCounts), std::end(mCounts), 0u);
    }
    mMap.clear();
    mHandle = handle;
    if (Query() != Driver::kSuccess)
    {
        SetEnabled(false);
        Detach();
    }
    BuildChannelMap();
}

void DspMixer::BuildChannelMap()
{
    mMap = Words({kPlugin, 301});
    for (const GroupLayout& group : kGroups)
        for (uint32_t index = 0; index < mCounts[group.count]; ++index)
        {
            const size_t at = mMap.size();
            mMap.resize(at + kEntrySize, 0);
            PutU32(mMap, at, group.side);
            mMap[at + 4] = group.kind;
            mMap[at + 5] = static_cast<uint8_t>(index);
        }
}

uint32_t DspMixer::Count(uint32_t groupType) const
{
    for (const GroupLayout& group : kGroups)
        if (group.type == groupType)
            return mCounts[group.count];
    return 0;
}

std::optional<DspMixer::Group> DspMixer::GetGroup(uint32_t type) const
{
    if (!mEnabled || mMap.empty() || type == 3 || type > 6)
        return std::nullopt;
    size_t first = 1;
    for (const GroupLayout& group : kGroups)
    {
        if (group.type == type)
            return Group{first, mCounts[group.count]};
        first += mCounts[group.count];
    }
    return std::nullopt;
}

std::vector<DspMixer::Crosspoint> DspMixer::ListCrosspoints(uint32_t sourceGroup, uint32_t destinationGroup) const
{
    std::vector<Crosspoint> list;
    if (sourceGroup > 2 || destinationGroup < 4 || destinationGroup > 6)
        return list;
    const uint32_t sources = Count(sourceGroup);
    const uint32_t destinations = Count(destinationGroup);
    for (uint32_t d = 0; d < destinations; ++d)
        for (uint32_t s = 0; s < sources; ++s)
            list.push_back({sourceGroup, s, destinationGroup, d});
    return list;
}

void DspMixer::ReadChannelMap()
{
    if (!mDriver || !mEnabled || mMap.empty())
        return;
    // The driver fills the ids in place; an answer of another size is not used.
    std::vector<uint8_t> answer = mMap;
    if (mDriver->GetDspProperty(mHandle, answer) == Driver::kSuccess && answer.size() == mMap.size())
        mMap = std::move(answer);
}

uint32_t DspMixer::ChannelId(size_t position) const
{
    const size_t at = position * kEntrySize + 6;
    return at + 1 < mMap.size() ? static_cast<uint32_t>(mMap[at] | (mMap[at + 1] << 8)) : kNoChannel;
}

// ---- TUSBAudioInterface ----

TUSBAudioInterface::~TUSBAudioInterface()
{
    // The poll thread reaches the driver through this interface: it stops
    // before any of it goes.
    StopPollThread();
    // The mixer is disabled while the unit's handle is still open.
    mMixer.reset();
    Close();
}

Platform::IUsbAudioDriver* TUSBAudioInterface::Driver() const { return mGeneric ? Generic()->GetDriver() : nullptr; }

UsbStatus TUSBAudioInterface::Translate(uint32_t status) const
{
    return mGeneric ? Generic()->TranslateStatus(status) : TranslateDriverStatus(status);
}

UsbStatus TUSBAudioInterface::Open(const AccessRecord& access)
{
    mMixer.reset();
    mGeneric = std::make_unique<TUsbInterface>(mDevice, access);
    Generic()->Open();
    mMixer = std::make_unique<DspMixer>(Generic()->GetDriver());
    if (Handle() == 0)
        return kUsbSuccess;
    mMixer->Attach(Handle());
    mMixer->SetEnabled(true);
    return kUsbSuccess;
}

void TUSBAudioInterface::Close()
{
    if (mGeneric)
        mGeneric->Close();
}

UsbStatus TUSBAudioInterface::TypedGet(uint8_t interface, uint8_t entity, uint16_t value, uint16_t length,
                                       uint8_t* data, uint32_t& transferred, uint32_t timeoutMs, uint8_t request,
                                       uint8_t type)
{
    Platform::IUsbAudioDriver* driver = Driver();
    const auto index = static_cast<uint16_t>((entity << 8) | interface);
    return Translate(driver ? driver->ClassVendorRequestIn(Handle(), 1, type != 2, request, index, value, length,
                                                           data, transferred, timeoutMs)
                            : Driver::kNotSupported);
}

UsbStatus TUSBAudioInterface::TypedSetValue(uint8_t interface, uint8_t entity, uint16_t value, uint16_t length,
                                            uint8_t* data, uint32_t& transferred, uint32_t timeoutMs,
                                            uint8_t request, uint8_t type)
{
    Platform::IUsbAudioDriver* driver = Driver();
    const auto index = static_cast<uint16_t>((entity << 8) | interface);
    return Translate(driver ? driver->ClassVendorRequestOut(Handle(), 1, type != 2, request, index, value, length,
                                                            data, transferred, timeoutMs)
                            : Driver::kNotSupported);
}

UsbStatus TUSBAudioInterface::ControlSet(uint8_t, uint8_t entity, uint8_t request, uint8_t selector,
                                         uint8_t channel, uint16_t length, uint8_t* data, uint32_t& transferred,
                                         uint32_t timeoutMs, uint8_t)
{
    Platform::IUsbAudioDriver* driver = Driver();
    return Translate(driver ? driver->AudioControlRequestSet(Handle(), entity, request, selector, channel, data,
                                                             length, transferred, timeoutMs)
                            : Driver::kNotSupported);
}

UsbStatus TUSBAudioInterface::ControlGet(uint8_t, uint8_t entity, uint8_t request, uint8_t selector,
                                         uint8_t channel, uint16_t length, uint8_t* data, uint32_t& transferred,
                                         uint32_t timeoutMs, uint8_t)
{
    Platform::IUsbAudioDriver* driver = Driver();
    return Translate(driver ? driver->AudioControlRequestGet(Handle(), entity, request, selector, channel, data,
                                                             length, transferred, timeoutMs)
                            : Driver::kNotSupported);
}

UsbStatus TUSBAudioInterface::GetClockSources(std::vector<std::string>& names)
{
    static constexpr uint32_t kMaxSources = 32;
    static const std::string kPrefix = "KORVANE ";
    Platform::IUsbAudioDriver* driver = Driver();
    std::vector<Driver::ClockSource> sources;
    const UsbStatus result = Translate(driver ? driver->GetSupportedClockSources(Handle(), kMaxSources, sources)
                                              : Driver::kNotSupported);
    if (result != kUsbSuccess)
        return result;
    if (sources.size() > kMaxSources)
        sources.resize(kMaxSources);
    std::stable_sort(sources.begin(), sources.end(),
                     [](const auto& a, const auto& b) { return a.position < b.position; });
    names.clear();
    mClockSourceIds.clear();
    for (const auto& source : sources)
    {
        std::u16string wide = source.name.substr(0, source.name.find(u'\0'));
        std::string name = DriverTextToUtf8(wide);
        if (const size_t at = name.find(kPrefix); at != std::string::npos)
            name.erase(at, kPrefix.size());
        mClockSourceIds.push_back(source.id);
        names.push_back(source.valid != 0 ? name + " (" + std::to_string(source.number) + ")" : name + " (Invalid)");
    }
    return kUsbSuccess;
}

UsbStatus TUSBAudioInterface::GetClockSourceIndex(uint8_t& index)
{
    Platform::IUsbAudioDriver* driver = Driver();
    Driver::ClockSource current;
    const uint32_t status = driver ? driver->GetCurrentClockSource(Handle(), current) : Driver::kNotSupported;
    if (current.position == 0)
        return kUsbBadResponse;
    index = static_cast<uint8_t>(current.position - 1);
    return Translate(status);
}

UsbStatus TUSBAudioInterface::SetClockSource(uint8_t index)
{
    if (mClockSourceIds.empty())
    {
        std::vector<std::string> scratch;
        GetClockSources(scratch);
    }
    if (mClockSourceIds.empty() || index >= mClockSourceIds.size())
        return kUsbGenericFailure;
    Platform::IUsbAudioDriver* driver = Driver();
    return Translate(driver ? driver->SetCurrentClockSource(Handle(), mClockSourceIds[index]) : Driver::kNotSupported);
}

UsbStatus TUSBAudioInterface::GetSampleRates(std::vector<uint32_t>& rates)
{
    static constexpr size_t kMaxRates = 16;
    Platform::IUsbAudioDriver* driver = Driver();
    rates.assign(kMaxRates, 0);
    const uint32_t status = driver ? driver->GetSupportedSampleRates(Handle(), rates) : Driver::kNotSupported;
    if (status != Driver::kSuccess)
        rates.clear();
    else if (rates.size() > kMaxRates)
        rates.resize(kMaxRates);
    return Translate(status);
}

UsbStatus TUSBAudioInterface::GetClockSourceNumber(uint32_t& number)
{
    Platform::IUsbAudioDriver* driver = Driver();
    Driver::ClockSource current;
    const uint32_t status = driver ? driver->GetCurrentClockSource(Handle(), current) : Driver::kNotSupported;
    number = current.number;
    const UsbStatus result = Translate(status);
    if (result == kUsbInvalidDevice && mGeneric)
        mGeneric->Open();
    return result;
}

UsbStatus TUSBAudioInterface::SetSampleRate(uint32_t rate)
{
    Platform::IUsbAudioDriver* driver = Driver();
    return Translate(driver ? driver->SetSampleRate(Handle(), rate) : Driver::kNotSupported);
}

UsbStatus TUSBAudioInterface::GetStreamFormat(uint32_t direction, uint32_t& format)
{
    Platform::IUsbAudioDriver* driver = Driver();
    uint32_t first = 0;
    const uint32_t status =
        driver ? driver->GetCurrentStreamFormat(Handle(), direction, first) : Driver::kNotSupported;
    format = first & 0xFFFF;
    return Translate(status);
}

UsbStatus TUSBAudioInterface::SetStreamFormat(uint32_t direction, uint32_t format)
{
    if (direction >= 16)
        return kUsbInvalidParameter;
    Platform::IUsbAudioDriver* driver = Driver();
    return Translate(driver ? driver->SetCurrentStreamFormat(Handle(), direction, format | (1u << (16 + direction)))
                            : Driver::kNotSupported);
}

UsbStatus TUSBAudioInterface::GetStreamFormatSelectionMode(uint32_t& mode)
{
    Platform::IUsbAudioDriver* driver = Driver();
    return Translate(driver ? driver->GetStreamFormatSelectionMode(Handle(), mode) : Driver::kNotSupported);
}

UsbStatus TUSBAudioInterface::ReadAsioInfo(Driver::AsioInfo& info)
{
    Platform::IUsbAudioDriver* driver = Driver();
    return Translate(driver ? driver->GetASIOInstanceInfo(0, info) : Driver::kNotSupported);
}

UsbStatus TUSBAudioInterface::GetFirstBufferSize(uint32_t& size)
{
    Driver::AsioInfo info;
    const UsbStatus result = ReadAsioInfo(info);
    size = info.sizes.empty() ? 0 : info.sizes.front();
    return result;
}

UsbStatus TUSBAudioInterface::GetLastBufferSize(uint32_t& size)
{
    Driver::AsioInfo info;
    const UsbStatus result = ReadAsioInfo(info);
    // With an empty list the entry before the list is the count itself.
    const size_t last = std::min<size_t>(info.count, info.sizes.size());
    size = last == 0 ? info.count : info.sizes[last - 1];
    return result;
}

UsbStatus TUSBAudioInterface::GetBufferSize(uint32_t& size)
{
    Driver::AsioInfo info;
    const UsbStatus result = ReadAsioInfo(info);
    size = info.preferredSize;
    return result;
}

UsbStatus TUSBAudioInterface::SetBufferSize(uint32_t size)
{
    Driver::AsioInfo info;
    if (const UsbStatus s = ReadAsioInfo(info); s != kUsbSuccess)
        return s;
    Platform::IUsbAudioDriver* driver = Driver();
    return Translate(driver ? driver->SetASIOBufferPreferredSize(0, info.instanceId, size, info.flags)
                            : Driver::kNotSupported);
}

UsbStatus TUSBAudioInterface::IsAsioFlagSet(bool& set)
{
    Driver::AsioInfo info;
    const UsbStatus result = ReadAsioInfo(info);
    set = info.flags == 0x10000;
    return result;
}

UsbStatus TUSBAudioInterface::SetAsioFlag(bool set)
{
    Driver::AsioInfo info;
    if (const UsbStatus s = ReadAsioInfo(info); s != kUsbSuccess)
        return s;
    if (Platform::IUsbAudioDriver* driver = Driver())
        driver->SetASIOBufferPreferredSize(0, info.instanceId, info.preferredSize, set ? 0x10000u : 0u);
    return ReadAsioInfo(info);
}

void TUSBAudioInterface::PollNotifications()
{
    Platform::IUsbAudioDriver* driver = Driver();
    if (driver == nullptr)
        return;
    do
    {
        Driver::Notification notification;
        if (driver->ReadDeviceNotification(Handle(), notification) != Driver::kSuccess)
            continue;
        std::vector<uint8_t>& data = notification.data;
        data.resize(64, 0);
        if (notification.type == 3)
        {
            const auto value = static_cast<int16_t>(data[2] | (data[3] << 8));
            for (AudioNotificationListener* listener : mNotificationListeners)
                listener->OnAudioNotification(mUnitNumber, data[0], 0x202, data[1], value);
        }
        else if (notification.type == 4)
        {
            for (AudioNotificationListener* listener : mNotificationListeners)
                listener->OnAudioNotification(mUnitNumber, data[0], 0x101, data[1], data[2]);
        }
    } while (mNotificationEvent && mNotificationEvent->exchange(false));
}

std::optional<DspMixer::Crosspoint> TUSBAudioInterface::FindCrosspoint(uint64_t source, uint64_t destination) const
{
    if (!mMixer)
        return std::nullopt;
    for (const auto& point : mMixer->ListCrosspoints(SourceGroup(source), DestinationGroup(destination)))
        if (point.sourceIndex == IndexOf(source) && point.destinationIndex == IndexOf(destination))
            return point;
    return std::nullopt;
}

namespace {
std::vector<uint8_t> CrosspointBuffer(const DspMixer::Crosspoint& point, uint32_t gain)
{
    std::vector<uint8_t> buffer = Words({DspMixer::kPlugin, 200, 0, gain});
    buffer[8] = static_cast<uint8_t>(point.sourceGroup & 3);
    buffer[9] = static_cast<uint8_t>(point.sourceIndex);
    buffer[10] = static_cast<uint8_t>(point.destinationGroup & 3);
    buffer[11] = static_cast<uint8_t>(point.destinationIndex);
    return buffer;
}
} // namespace

void TUSBAudioInterface::SetMixerGain(uint64_t source, uint64_t destination, double gain)
{
    const auto point = FindCrosspoint(source, destination);
    if (point && mMixer->GetDriver())
        mMixer->GetDriver()->SetDspProperty(Handle(), CrosspointBuffer(*point, ToFixedPoint(gain)));
}

double TUSBAudioInterface::GetMixerGain(uint64_t source, uint64_t destination)
{
    if (!mMixer)
        return -1.0;
    const auto point = FindCrosspoint(source, destination);
    if (!point || !mMixer->GetDriver())
        return 0.0;
    std::vector<uint8_t> buffer = CrosspointBuffer(*point, 0);
    if (mMixer->GetDriver()->GetDspProperty(Handle(), buffer) != Driver::kSuccess)
        return 0.0;
    return static_cast<int32_t>(GetU32(buffer, 12)) / 16777216.0;
}

void TUSBAudioInterface::SetOutputGain(uint64_t destination, double gain)
{
    const auto selector = static_cast<uint32_t>(destination);
    if (!mMixer || selector > 2 || !mMixer->GetDriver())
        return;
    std::vector<uint8_t> buffer = Words({DspMixer::kPlugin, 201, 0});
    buffer.resize(14);
    buffer[8] = static_cast<uint8_t>(DestinationGroup(destination) & 3);
    buffer[9] = static_cast<uint8_t>(IndexOf(destination));
    const uint32_t fixed = ToFixedPoint(gain);
    for (size_t i = 0; i < 4; ++i)
        buffer[10 + i] = static_cast<uint8_t>(fixed >> (8 * i));
    mMixer->GetDriver()->SetDspProperty(Handle(), buffer);
}

uint32_t TUSBAudioInterface::LookUpChannel(uint32_t groupType, uint64_t address) const
{
    if (!mMixer)
        return 0xFFFFFFFF;
    const auto group = mMixer->GetGroup(groupType);
    if (!group || IndexOf(address) >= group->count)
        return DspMixer::kNoChannel;
    return mMixer->ChannelId(group->first + IndexOf(address));
}

uint32_t TUSBAudioInterface::GetOutputChannelId(uint64_t destination)
{
    return LookUpChannel(DestinationGroup(destination), destination);
}

uint32_t TUSBAudioInterface::GetInputChannelId(uint64_t source) { return LookUpChannel(SourceGroup(source), source); }

void TUSBAudioInterface::ReadChannelMap()
{
    if (mMixer)
        mMixer->ReadChannelMap();
}

} // namespace Korvane::USB

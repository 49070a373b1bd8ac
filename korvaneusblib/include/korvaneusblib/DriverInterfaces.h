#pragma once
// The communication interfaces of units that run under the vendor USB-audio
// driver (platform/UsbAudioDriver.h): the generic device access over the
// driver's functions, the DFU interface (the transfer itself runs through the
// device manager) and the audio interface with the driver's DSP mixer.
//
// Every interface of one unit shares the driver handle kept in the unit's
// DeviceInfo. A driver function the driver does not provide answers
// 0xEE000030, which translates to 13 "Not supported".
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "korvaneusblib/UsbInterfaces.h"
#include "platform/UsbAudioDriver.h"

namespace Korvane::USB {

// The driver an access record of the vendor-driver manager carries; null for
// libusb units.
inline Platform::IUsbAudioDriver* DriverOf(const AccessRecord& access)
{
    return static_cast<Platform::IUsbAudioDriver*>(access.driverBinding);
}

class TUsbInterface : public IUsbGenericIface
{
public:
    using Properties = Platform::IUsbAudioDriver::DeviceProperties;

    TUsbInterface(DeviceInfoPtr device, const AccessRecord& access);

    UsbStatus Open() override;
    UsbStatus Close() override;
    UsbStatus ClaimInterface(uint8_t, uint8_t, uint8_t&, uint8_t&) override { return kUsbNotSupported; }
    UsbStatus ReleaseInterface(uint8_t) override { return kUsbNotSupported; }
    UsbStatus GetDeviceDescriptor(libusb_device_descriptor& descriptor) override;
    // Manufacturer, product and serial-number texts of the stored properties.
    UsbStatus GetDeviceStrings(std::string& manufacturer, std::string& product, std::string& serial) override;
    UsbStatus GetConfigDescriptor(ConfigDescriptor& out) override;
    UsbStatus GetStringDescriptor(std::string& text, uint8_t index, uint16_t languageId) override;
    UsbStatus BulkTransfer(uint8_t, uint8_t*, int, int&, uint32_t) override { return kUsbNotSupported; }
    UsbStatus ControlTransferBuffer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                    uint16_t length, std::vector<uint8_t>& data, int& transferred,
                                    uint32_t timeoutMs) override;
    UsbStatus ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                              uint8_t* data, int& transferred, uint32_t timeoutMs) override;
    UsbStatus SetConfiguration(uint8_t) override { return kUsbNotSupported; }
    // Class and vendor requests only; a standard request answers 13.
    UsbStatus SendControlRequest(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                 uint8_t* data, uint16_t length, int& transferred, uint32_t timeoutMs) override;
    UsbStatus SendBulkRequest(uint8_t, uint8_t*, int, int&, uint32_t) override { return kUsbNotSupported; }
    UsbStatus ReadDeviceDescriptor(libusb_device_descriptor&) override { return kUsbNotSupported; }
    UsbStatus ReadConfigDescriptorBytes(uint8_t* buffer, uint16_t length, uint32_t& transferred) override;
    UsbStatus ReadActiveConfigDescriptor(libusb_config_descriptor*&) override { return kUsbNotSupported; }
    UsbStatus ReadConfigDescriptor(uint8_t, libusb_config_descriptor*&) override { return kUsbNotSupported; }
    UsbStatus ReadStringDescriptor(uint8_t, uint16_t, uint8_t*, int, int&) override { return kUsbNotSupported; }
    UsbStatus ReadStringDescriptorText(uint8_t index, uint16_t languageId, char16_t* buffer,
                                       uint32_t length) override;
    UsbStatus GetInterfaceAltSetting(uint8_t, uint8_t&, uint32_t) override { return kUsbNotSupported; }
    AccessRecord GetAccessRecord() const override { return mAccess; }
    UsbStatus FindDfuInterface(uint16_t&, bool&) override { return kUsbNotSupported; }
    UsbStatus RequestDfuMode(uint16_t) override { return kUsbNotSupported; }
    bool IsHighSpeed() const override { return (mProperties.flags & 0x2) != 0; }
    // Driver status to UsbStatus; failures are logged with the driver's text.
    UsbStatus TranslateStatus(uint32_t status) const override;
    UsbStatus ReadDeviceProperties(Properties& properties);

    const Properties& GetProperties() const { return mProperties; }
    uint32_t GetHandle() const { return mDevice->driverHandle.load(); }
    Platform::IUsbAudioDriver* GetDriver() const { return DriverOf(mAccess); }

private:
    DeviceInfoPtr mDevice;
    Properties mProperties;
    AccessRecord mAccess;
};

class TUSBDfuInterface : public DfuInterface
{
public:
    using DfuInterface::DfuInterface;
    UsbStatus Open(const AccessRecord& access) override;
    void Close() override {}
    UsbStatus EnterDfuMode(bool&) override { return kUsbGenericFailure; }
    std::string GetFirmwareFile() const override { return {}; }
    std::string GetUploadFile() const override { return {}; }
    // Loads the image file into the driver.
    UsbStatus SetFirmwareFile(const std::wstring& path) override;
    UsbStatus SetFirmwareFile(const std::string& path) override;
    // Writes the image the driver read back from the unit.
    UsbStatus SaveUploadedImage(const std::string& path) override;
    UsbStatus EndTransfer(uint16_t) override { return kUsbNotSupported; }
    UsbStatus GetUpdateStatus(DfuTransferStatus&) override { return kUsbNotSupported; }
    UsbStatus Upload(const std::string&) override { return kUsbNotSupported; }
    UsbStatus Download(const std::string&, uint16_t) override { return kUsbNotSupported; }
    UsbStatus FindDfuInterface(uint16_t&, bool&) override { return kUsbNotSupported; }

private:
    UsbStatus LoadImage(const std::u16string& path);
    Platform::IUsbAudioDriver* Driver() const;
};

// The driver's DSP mixer of one unit (DSP properties of plug-in 77). Its
// channel map lists, after a header entry, one 8-byte entry per channel of
// each group: sources 0 to 2, destinations 4 to 6.
class DspMixer
{
public:
    static constexpr uint32_t kPlugin = 77;
    static constexpr uint32_t kNoChannel = 0xD120;

    struct Crosspoint
    {
        uint32_t sourceGroup;
        uint32_t sourceIndex;
        uint32_t destinationGroup;
        uint32_t destinationIndex;
    };
    struct Group
    {
        size_t first = 0; // position of the group's first entry in the map
        uint32_t count = 0;
    };

    explicit DspMixer(Platform::IUsbAudioDriver* driver) : mDriver(driver) {}
    ~DspMixer();
    DspMixer(const DspMixer&) = delete;
    DspMixer& operator=(const DspMixer&) = delete;

    // Attaches to the unit's handle, reads the channel counts and builds the
    // channel map; a failed query leaves handle 0 and the header alone.
    void Attach(uint32_t handle);
    uint32_t GetProperty(uint32_t id, uint32_t& value);
    uint32_t SetEnabled(bool enabled);
    std::optional<Group> GetGroup(uint32_t type) const;
    std::vector<Crosspoint> ListCrosspoints(uint32_t sourceGroup, uint32_t destinationGroup) const;
    // The driver fills the channel ids of the map.
    void ReadChannelMap();

    uint32_t GetHandle() const { return mHandle; }
    bool IsEnabled() const { return mEnabled; }
    Platform::IUsbAudioDriver* GetDriver() const { return mDriver; }
    uint32_t ChannelId(size_t position) const;
    const std::vector<uint8_t>& GetChannelMap() const { return mMap; }

private:
    uint32_t Query();
    void Detach();
    void BuildChannelMap();
    uint32_t Count(uint32_t groupType) const;

    Platform::IUsbAudioDriver* mDriver;
    uint32_t mHandle = 0;
    uint32_t mVersion[2] = {0, 0};
    uint32_t mCounts[6] = {0, 0, 0, 0, 0, 0}; // properties 100 to 105
    bool mEnabled = false;
    std::vector<uint8_t> mMap;
};

class TUSBAudioInterface : public AudioInterface
{
public:
    using AudioInterface::AudioInterface;
    ~TUSBAudioInterface() override;

    UsbStatus Open(const AccessRecord& access) override;
    void Close() override;

    UsbStatus TypedGet(uint8_t interface, uint8_t entity, uint16_t value, uint16_t length, uint8_t* data,
                       uint32_t& transferred, uint32_t timeoutMs, uint8_t request, uint8_t type) override;
    UsbStatus TypedSetValue(uint8_t interface, uint8_t entity, uint16_t value, uint16_t length, uint8_t* data,
                            uint32_t& transferred, uint32_t timeoutMs, uint8_t request, uint8_t type) override;
    UsbStatus ControlSet(uint8_t interface, uint8_t entity, uint8_t request, uint8_t selector, uint8_t channel,
                         uint16_t length, uint8_t* data, uint32_t& transferred, uint32_t timeoutMs,
                         uint8_t type) override;
    UsbStatus ControlGet(uint8_t interface, uint8_t entity, uint8_t request, uint8_t selector, uint8_t channel,
                         uint16_t length, uint8_t* data, uint32_t& transferred, uint32_t timeoutMs,
                         uint8_t type) override;

    // Names of the clock sources in the driver's order, "KORVANE " removed,
    // each followed by " (number)" or " (Invalid)".
    UsbStatus GetClockSources(std::vector<std::string>& names) override;
    UsbStatus GetClockSourceIndex(uint8_t& index) override;
    UsbStatus SetClockSource(uint8_t index) override;
    UsbStatus GetSampleRates(std::vector<uint32_t>& rates) override;
    UsbStatus GetClockSourceNumber(uint32_t& number) override;
    UsbStatus SetSampleRate(uint32_t rate) override;
    UsbStatus GetStreamFormat(uint32_t direction, uint32_t& format) override;
    UsbStatus SetStreamFormat(uint32_t direction, uint32_t format) override;
    UsbStatus GetStreamFormatSelectionMode(uint32_t& mode) override;
    UsbStatus GetFirstBufferSize(uint32_t& size) override;
    UsbStatus GetLastBufferSize(uint32_t& size) override;
    UsbStatus GetBufferSize(uint32_t& size) override;
    UsbStatus SetBufferSize(uint32_t size) override;
    UsbStatus IsAsioFlagSet(bool& set) override;
    UsbStatus SetAsioFlag(bool set) override;
    bool HasDriverFeatures() const override { return true; }
    // Handles one driver notification.
    void PollNotifications() override;
    void SetMixerGain(uint64_t source, uint64_t destination, double gain) override;
    double GetMixerGain(uint64_t source, uint64_t destination) override;
    void SetOutputGain(uint64_t destination, double gain) override;
    uint32_t GetOutputChannelId(uint64_t destination) override;
    uint32_t GetInputChannelId(uint64_t source) override;
    void ReadChannelMap() override;

    const DspMixer* GetMixer() const { return mMixer.get(); }

protected:
    // The event that tells of further waiting notifications: PollNotifications
    // handles notifications while it is set, clearing it at each test. Null at
    // creation, and nothing in this system creates one, so one notification
    // is handled per call.
    std::shared_ptr<std::atomic<bool>> mNotificationEvent;

private:
    TUsbInterface* Generic() const { return static_cast<TUsbInterface*>(mGeneric.get()); }
    Platform::IUsbAudioDriver* Driver() const;
    uint32_t Handle() const { return mDevice->driverHandle.load(); }
    UsbStatus Translate(uint32_t status) const;
    UsbStatus ReadAsioInfo(Platform::IUsbAudioDriver::AsioInfo& info);
    std::optional<DspMixer::Crosspoint> FindCrosspoint(uint64_t source, uint64_t destination) const;
    uint32_t LookUpChannel(uint32_t groupType, uint64_t address) const;

    uint8_t mUnitNumber = 0;
    std::vector<uint32_t> mClockSourceIds;
    std::unique_ptr<DspMixer> mMixer;
};

} // namespace Korvane::USB

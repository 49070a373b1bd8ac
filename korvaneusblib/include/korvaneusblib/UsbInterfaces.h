#pragma once
// One listed unit (Device), its shared record, the generic access to the
// device over libusb and the communication interfaces built per kind.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <map>
#include <unordered_map>
#include <vector>

#include "korvaneusblib/DeviceIdentifier.h"
#include "korvaneusblib/Libusb.h"
#include "korvaneusblib/UsbTypes.h"

namespace Korvane::USB {

// Shared record of a unit. Held by shared ownership so that an interface a
// client still holds after its device was removed never sees a freed record.
struct DeviceInfo
{
    std::atomic<libusb_device_handle*> handle{nullptr};
    // The vendor driver's handle of the unit; 0 while it is not open.
    std::atomic<uint32_t> driverHandle{0};
    UniqueDeviceIdentifier identifier;
    std::string manufacturer;
    std::string product;
    std::string spare;
    int32_t managerKind = 0;
};
using DeviceInfoPtr = std::shared_ptr<DeviceInfo>;

// The generic access to one USB device. Operations one implementation cannot
// do answer 13 "Not supported" there.
class IUsbGenericIface
{
public:
    virtual ~IUsbGenericIface() = default;
    virtual UsbStatus Open() = 0;
    virtual UsbStatus Close() = 0;
    virtual UsbStatus ClaimInterface(uint8_t configIndex, uint8_t number, uint8_t& endpointA, uint8_t& endpointB) = 0;
    virtual UsbStatus ReleaseInterface(uint8_t number) = 0;
    virtual UsbStatus GetDeviceDescriptor(libusb_device_descriptor& descriptor) = 0;
    virtual UsbStatus GetDeviceStrings(std::string& manufacturer, std::string& product, std::string& serial) = 0;
    virtual UsbStatus GetConfigDescriptor(ConfigDescriptor& out) = 0;
    virtual UsbStatus GetStringDescriptor(std::string& text, uint8_t index, uint16_t languageId) = 0;
    virtual UsbStatus BulkTransfer(uint8_t endpoint, uint8_t* data, int length, int& transferred,
                                   uint32_t timeoutMs) = 0;
    // ControlTransfer with the vector's bytes.
    virtual UsbStatus ControlTransferBuffer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                            uint16_t length, std::vector<uint8_t>& data, int& transferred,
                                            uint32_t timeoutMs) = 0;
    virtual UsbStatus ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                      uint16_t length, uint8_t* data, int& transferred, uint32_t timeoutMs) = 0;
    virtual UsbStatus SetConfiguration(uint8_t value) = 0;
    virtual UsbStatus SendControlRequest(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                         uint8_t* data, uint16_t length, int& transferred, uint32_t timeoutMs) = 0;
    virtual UsbStatus SendBulkRequest(uint8_t endpoint, uint8_t* data, int length, int& transferred,
                                      uint32_t timeoutMs) = 0;
    virtual UsbStatus ReadDeviceDescriptor(libusb_device_descriptor& descriptor) = 0;
    virtual UsbStatus ReadConfigDescriptorBytes(uint8_t* buffer, uint16_t length, uint32_t& count) = 0;
    virtual UsbStatus ReadActiveConfigDescriptor(libusb_config_descriptor*& record) = 0;
    virtual UsbStatus ReadConfigDescriptor(uint8_t index, libusb_config_descriptor*& record) = 0;
    virtual UsbStatus ReadStringDescriptor(uint8_t index, uint16_t languageId, uint8_t* data, int length,
                                           int& count) = 0;
    // The text of a string descriptor, in UTF-16 characters: at most length
    // of them into buffer, followed by a terminating zero when there is room.
    virtual UsbStatus ReadStringDescriptorText(uint8_t index, uint16_t languageId, char16_t* buffer,
                                               uint32_t length) = 0;
    virtual UsbStatus GetInterfaceAltSetting(uint8_t number, uint8_t& setting, uint32_t timeoutMs) = 0;
    virtual AccessRecord GetAccessRecord() const = 0;
    virtual UsbStatus FindDfuInterface(uint16_t& number, bool& inDfuMode) = 0;
    virtual UsbStatus RequestDfuMode(uint16_t number) = 0;
    virtual bool IsHighSpeed() const = 0;
    // A status of the vendor driver as a UsbStatus.
    virtual UsbStatus TranslateStatus(uint32_t driverStatus) const = 0;
};

class LibusbInterface : public IUsbGenericIface
{
public:
    LibusbInterface(DeviceInfoPtr device, libusb_device* libusbDevice);
    ~LibusbInterface() override;

    UsbStatus Open() override;
    UsbStatus Close() override;
    UsbStatus ClaimInterface(uint8_t configIndex, uint8_t number, uint8_t& endpointA, uint8_t& endpointB) override;
    UsbStatus ReleaseInterface(uint8_t number) override;
    UsbStatus GetDeviceDescriptor(libusb_device_descriptor& descriptor) override;
    UsbStatus GetDeviceStrings(std::string& manufacturer, std::string& product, std::string& serial) override;
    UsbStatus GetConfigDescriptor(ConfigDescriptor& out) override;
    UsbStatus GetStringDescriptor(std::string& text, uint8_t index, uint16_t languageId) override;
    UsbStatus BulkTransfer(uint8_t endpoint, uint8_t* data, int length, int& transferred,
                           uint32_t timeoutMs) override;
    UsbStatus ControlTransferBuffer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                    uint16_t length, std::vector<uint8_t>& data, int& transferred,
                                    uint32_t timeoutMs) override;
    // Opens the device first.
    UsbStatus ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                              uint8_t* data, int& transferred, uint32_t timeoutMs) override;
    UsbStatus SetConfiguration(uint8_t value) override;
    UsbStatus SendControlRequest(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                                 uint16_t length, int& transferred, uint32_t timeoutMs) override;
    UsbStatus SendBulkRequest(uint8_t endpoint, uint8_t* data, int length, int& transferred,
                              uint32_t timeoutMs) override;
    UsbStatus ReadDeviceDescriptor(libusb_device_descriptor& descriptor) override;
    UsbStatus ReadConfigDescriptorBytes(uint8_t*, uint16_t, uint32_t&) override { return kUsbNotSupported; }
    UsbStatus ReadActiveConfigDescriptor(libusb_config_descriptor*& record) override;
    UsbStatus ReadConfigDescriptor(uint8_t index, libusb_config_descriptor*& record) override;
    UsbStatus ReadStringDescriptor(uint8_t index, uint16_t languageId, uint8_t* data, int length,
                                   int& count) override;
    UsbStatus ReadStringDescriptorText(uint8_t, uint16_t, char16_t*, uint32_t) override
    {
        return kUsbNotSupported;
    }
    UsbStatus GetInterfaceAltSetting(uint8_t number, uint8_t& setting, uint32_t timeoutMs) override;
    AccessRecord GetAccessRecord() const override;
    UsbStatus FindDfuInterface(uint16_t& number, bool& inDfuMode) override;
    UsbStatus RequestDfuMode(uint16_t number) override;
    bool IsHighSpeed() const override;
    UsbStatus TranslateStatus(uint32_t) const override { return kUsbNotSupported; }

    // Text of a device that is not open (type 0 manufacturer, 1 product, 2 serial).
    UsbStatus GetDeviceString(int type, std::string& text);

    // DFU request sequences on this device.
    UsbStatus GetDfuFunctionalDescriptor(DfuFunctionalDescriptor& out);
    UsbStatus DfuUpdateStatus(uint16_t number, DfuTransferStatus& status);
    UsbStatus DfuDownload(uint16_t block, uint16_t length, uint8_t* data);
    UsbStatus DownloadImage(const std::string& path, uint16_t target);
    UsbStatus Upload(const std::string& path);

    DfuTransferStatus& GetDfuStatus() { return mDfuStatus; }
    std::vector<uint8_t>& GetBuffer() { return mBuffer; }
    // The last bwPollTimeout (ms) of a DFU_GETSTATUS reply.
    uint32_t GetLastPollTimeoutMs() const { return mLastPollTimeoutMs; }

    // A device that stays busy is given up after this many status requests.
    static constexpr int kMaxBusyPolls = 200;
    // Longest pause honoured between two status requests.
    static constexpr uint32_t kMaxPollWaitMs = 1000;

private:
    // Polls DFU_GETSTATUS while the device is busy, waiting its poll time-out
    // between requests; a device still busy after kMaxBusyPolls is Failed.
    void WaitWhileBusy();

    DeviceInfoPtr mDevice;
    std::vector<uint8_t> mBuffer;
    libusb_device* mLibusbDevice;
    DfuTransferStatus mDfuStatus;
    uint32_t mLastPollTimeoutMs = 0;
};

// The maker's product ids whose DFU mode is told by their interface count.
bool IsSingleInterfaceDfuProduct(int32_t productId);
bool IsDualInterfaceDfuProduct(int32_t productId);

class ICommunicationInterface
{
public:
    ICommunicationInterface(InterfaceDescriptor descriptor, DeviceInfoPtr device)
        : mDescriptor(std::move(descriptor)), mDevice(std::move(device))
    {
    }
    virtual ~ICommunicationInterface() = default;
    virtual UsbStatus Open(const AccessRecord& access) = 0;
    virtual void Close() = 0;
    virtual InterfaceKind GetType() const = 0;
    virtual bool IsOpen() const;

    bool HasGenericInterface() const { return mGeneric != nullptr; }
    const InterfaceDescriptor& GetDescriptor() const { return mDescriptor; }
    // The record of the unit that owns the interface; empty for none.
    const DeviceInfoPtr& GetDeviceInfo() const { return mDevice; }

protected:
    InterfaceDescriptor mDescriptor;
    DeviceInfoPtr mDevice;
    std::unique_ptr<IUsbGenericIface> mGeneric;
};

class BulkInterface : public ICommunicationInterface
{
public:
    using ICommunicationInterface::ICommunicationInterface;
    ~BulkInterface() override;
    UsbStatus Open(const AccessRecord& access) override;
    void Close() override;
    InterfaceKind GetType() const override { return kInterfaceBulk; }
    bool IsOpen() const override;

    UsbStatus TransferIn(uint8_t* data, int& length);
    UsbStatus TransferOut(uint8_t* data, int length, int& transferred);

    std::atomic<uint32_t> mTimeoutMs{8000};
    uint8_t GetInEndpoint() const { return mInEndpoint; }
    uint8_t GetOutEndpoint() const { return mOutEndpoint; }

private:
    uint8_t mInEndpoint = 0;
    uint8_t mOutEndpoint = 0;
};

class LoaderInterface : public ICommunicationInterface
{
public:
    using ICommunicationInterface::ICommunicationInterface;
    ~LoaderInterface() override;
    // Checks that the unit's loader can be opened through the USB library:
    // opens a generic interface on the access record's device and closes it
    // again; the result is the one of the opening.
    UsbStatus Open(const AccessRecord& access) override;
    void Close() override;
    InterfaceKind GetType() const override { return kInterfaceSysOsLoader; }
    bool IsOpen() const override { return true; }
};

// One entry of an audio control's RANGE answer, each value as read (no sign
// extension of narrower values).
struct RangeEntry
{
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t resolution = 0;
    bool operator==(const RangeEntry&) const = default;
};

// Told of the driver's notifications: (unit number, first byte, kind 0x202 for
// 16-bit values or 0x101 for 8-bit values, second byte, value).
class AudioNotificationListener
{
public:
    virtual ~AudioNotificationListener() = default;
    virtual void OnAudioNotification(uint8_t unit, uint8_t first, uint32_t kind, uint8_t second, int32_t value) = 0;
};

// The unit's USB audio function: Audio Class 2.0 CUR and RANGE requests of a
// control of an entity, and the audio-device operations only a driver can
// provide (they answer 13 "Not supported" here).
class AudioInterface : public ICommunicationInterface
{
public:
    using ICommunicationInterface::ICommunicationInterface;
    // Stops the poll thread when it was started.
    ~AudioInterface() override;
    // Audio runs through the vendor driver only; libusb units cannot open it.
    UsbStatus Open(const AccessRecord&) override { return kUsbNotSupported; }
    void Close() override {}
    InterfaceKind GetType() const override { return kInterfaceAudio; }

    // Control code: low byte the control selector, high byte the width of one
    // value in bytes (0 to 4); codes above 0x4FF are refused with 13.
    static constexpr uint16_t kMaxControlCode = 0x4FF;
    UsbStatus GetRange(uint8_t interface, uint8_t entity, uint16_t code, uint8_t channel,
                       std::vector<RangeEntry>& out, uint32_t timeoutMs);
    UsbStatus SetRange(uint8_t interface, uint8_t entity, uint16_t code, uint8_t channel,
                       const std::vector<RangeEntry>& entries, uint32_t timeoutMs);
    UsbStatus GetCurrent(uint8_t interface, uint8_t entity, uint16_t code, uint8_t channel, uint32_t& value,
                         uint32_t timeoutMs);
    UsbStatus SetCurrent(uint8_t interface, uint8_t entity, uint16_t code, uint8_t channel, uint32_t value,
                         uint32_t timeoutMs);

    // Class (type 1) or vendor (type 2) requests; value = selector << 8 | channel.
    virtual UsbStatus ClassGet(uint8_t interface, uint8_t entity, uint16_t value, uint16_t length, uint8_t* data,
                               uint32_t& transferred, uint32_t timeoutMs, uint8_t request);
    virtual UsbStatus TypedGet(uint8_t interface, uint8_t entity, uint16_t value, uint16_t length, uint8_t* data,
                               uint32_t& transferred, uint32_t timeoutMs, uint8_t request, uint8_t type);
    // Vendor requests to the device with the given recipient (bits 0-4 of
    // the request type; its direction and type bits are replaced).
    virtual UsbStatus VendorIn(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint16_t length,
                               uint8_t* data, uint32_t& transferred, uint32_t timeoutMs);
    virtual UsbStatus VendorOut(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                uint16_t length, uint8_t* data, uint32_t& transferred, uint32_t timeoutMs);
    virtual UsbStatus ClassSet(uint8_t interface, uint8_t entity, uint8_t selector, uint8_t channel, uint16_t length,
                               uint8_t* data, uint32_t& transferred, uint32_t timeoutMs, uint8_t request);
    virtual UsbStatus ClassSetValue(uint8_t interface, uint8_t entity, uint16_t value, uint16_t length,
                                    uint8_t* data, uint32_t& transferred, uint32_t timeoutMs, uint8_t request);
    virtual UsbStatus TypedSet(uint8_t interface, uint8_t entity, uint8_t selector, uint8_t channel, uint16_t length,
                               uint8_t* data, uint32_t& transferred, uint32_t timeoutMs, uint8_t request,
                               uint8_t type);
    virtual UsbStatus TypedSetValue(uint8_t interface, uint8_t entity, uint16_t value, uint16_t length,
                                    uint8_t* data, uint32_t& transferred, uint32_t timeoutMs, uint8_t request,
                                    uint8_t type);
    virtual UsbStatus ControlSet(uint8_t interface, uint8_t entity, uint8_t request, uint8_t selector,
                                 uint8_t channel, uint16_t length, uint8_t* data, uint32_t& transferred,
                                 uint32_t timeoutMs, uint8_t type);
    virtual UsbStatus ControlGet(uint8_t interface, uint8_t entity, uint8_t request, uint8_t selector,
                                 uint8_t channel, uint16_t length, uint8_t* data, uint32_t& transferred,
                                 uint32_t timeoutMs, uint8_t type);

    virtual UsbStatus GetClockSources(std::vector<std::string>&) { return kUsbNotSupported; }
    virtual UsbStatus GetClockSourceIndex(uint8_t&) { return kUsbNotSupported; }
    virtual UsbStatus SetClockSource(uint8_t) { return kUsbNotSupported; }
    virtual UsbStatus GetSampleRates(std::vector<uint32_t>&) { return kUsbNotSupported; }
    virtual UsbStatus GetClockSourceNumber(uint32_t&) { return kUsbNotSupported; }
    virtual UsbStatus SetSampleRate(uint32_t) { return kUsbNotSupported; }
    virtual UsbStatus GetStreamFormat(uint32_t, uint32_t&) { return kUsbNotSupported; }
    virtual UsbStatus SetStreamFormat(uint32_t, uint32_t) { return kUsbNotSupported; }
    virtual UsbStatus GetStreamFormatSelectionMode(uint32_t&) { return kUsbNotSupported; }
    virtual UsbStatus GetFirstBufferSize(uint32_t&) { return kUsbNotSupported; }
    virtual UsbStatus GetLastBufferSize(uint32_t&) { return kUsbNotSupported; }
    virtual UsbStatus GetBufferSize(uint32_t&) { return kUsbNotSupported; }
    virtual UsbStatus SetBufferSize(uint32_t) { return kUsbNotSupported; }
    virtual UsbStatus IsAsioFlagSet(bool&) { return kUsbNotSupported; }
    virtual UsbStatus SetAsioFlag(bool) { return kUsbNotSupported; }
    virtual bool HasDriverFeatures() const { return false; }
    // Further driver queries; no interface of this layer answers yes.
    virtual bool HasFurtherFeature1() const { return false; }
    virtual bool HasFurtherFeature2() const { return false; }
    virtual bool HasFurtherFeature3() const { return false; }
    virtual bool HasFurtherFeature4() const { return false; }
    // Called on a driver notification; nothing to do at this level.
    virtual void OnNotificationHook() {}
    virtual void PollNotifications() {}
    // Mixer channel address: low 32 bits the selector, high 32 bits the index.
    virtual void SetMixerGain(uint64_t, uint64_t, double) {}
    virtual double GetMixerGain(uint64_t, uint64_t) { return -1.0; }
    virtual void SetOutputGain(uint64_t, double) {}
    virtual uint32_t GetOutputChannelId(uint64_t) { return 0xFFFFFFFF; }
    virtual uint32_t GetInputChannelId(uint64_t) { return 0xFFFFFFFF; }
    virtual void ReadChannelMap() {}

    void AddNotificationListener(AudioNotificationListener* listener) { mNotificationListeners.push_back(listener); }

protected:
    // A request to the audio function's interface; direction 0x01 host to
    // device, 0x81 device to host.
    UsbStatus ControlTransfer(uint8_t direction, uint8_t interface, uint8_t entity, uint8_t request, uint8_t selector,
                              uint8_t channel, uint16_t length, uint8_t* data, uint32_t& transferred,
                              uint32_t timeoutMs, uint8_t type);

    // A vendor request: the request type's recipient with the given
    // direction and type bits.
    UsbStatus VendorTransfer(uint8_t directionAndType, uint8_t requestType, uint8_t request, uint16_t value,
                             uint16_t index, uint16_t length, uint8_t* data, uint32_t& transferred,
                             uint32_t timeoutMs);

    // Stops the poll thread when it was started: the running flag is
    // cleared, the thread joined unless it is the calling one, then every
    // flag is cleared. Idempotent; a derived interface calls it before its
    // own parts go, since the thread polls through it.
    void StopPollThread();

    std::vector<AudioNotificationListener*> mNotificationListeners;
    // The poll thread and its flags. Nothing in this system starts it.
    std::thread mPollThread;
    std::atomic<int32_t> mPollRunning{0};
    std::atomic<int32_t> mPollStopping{0};
    bool mPollStarted = false;
};

class DfuInterface : public ICommunicationInterface
{
public:
    using ICommunicationInterface::ICommunicationInterface;
    InterfaceKind GetType() const override { return kInterfaceDfu; }
    virtual UsbStatus EnterDfuMode(bool& alreadyInDfuMode) = 0;
    virtual std::string GetFirmwareFile() const = 0;
    virtual std::string GetUploadFile() const = 0;
    virtual UsbStatus SetFirmwareFile(const std::wstring& path) = 0;
    virtual UsbStatus SetFirmwareFile(const std::string& path) = 0;
    virtual UsbStatus SaveUploadedImage(const std::string& path) = 0;
    virtual UsbStatus EndTransfer(uint16_t number) = 0;
    virtual UsbStatus GetUpdateStatus(DfuTransferStatus& status) = 0;
    virtual UsbStatus Upload(const std::string& path) = 0;
    virtual UsbStatus Download(const std::string& path, uint16_t target) = 0;
    virtual UsbStatus FindDfuInterface(uint16_t& number, bool& inDfuMode) = 0;
    // Sends the class request `request` with `value` to the unit's update
    // interface: with a reply buffer the unit answers into it (its size is
    // the length asked for, and it is cut to what came back), without one
    // the request carries no data. Request 0 (detach) with a value of 0
    // lets the unit's detach time run out at once: it changes nothing and
    // tells whether the run-time update interface answers. 0 on success; 1
    // while the interface is not open.
    virtual UsbStatus SendRequest(uint8_t request, uint16_t value, std::vector<uint8_t>* reply);
};

class LibusbDfuInterface : public DfuInterface
{
public:
    using DfuInterface::DfuInterface;
    UsbStatus Open(const AccessRecord& access) override;
    void Close() override;
    UsbStatus EnterDfuMode(bool& alreadyInDfuMode) override;
    std::string GetFirmwareFile() const override { return mFirmwareFile; }
    std::string GetUploadFile() const override { return mUploadFile; }
    UsbStatus SetFirmwareFile(const std::wstring& path) override;
    UsbStatus SetFirmwareFile(const std::string& path) override;
    UsbStatus SaveUploadedImage(const std::string& path) override;
    UsbStatus EndTransfer(uint16_t number) override;
    UsbStatus GetUpdateStatus(DfuTransferStatus& status) override;
    UsbStatus Upload(const std::string& path) override;
    UsbStatus Download(const std::string& path, uint16_t target) override;
    UsbStatus FindDfuInterface(uint16_t& number, bool& inDfuMode) override;

private:
    LibusbInterface* Generic() const;
    std::string mFirmwareFile;
    std::string mUploadFile;
    uint16_t mDfuInterfaceNumber = 0;
};

class Device
{
public:
    Device(const UniqueDeviceIdentifier& identifier, const AccessRecord& access, int32_t managerKind,
           int32_t forcedKind);
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    bool HasInterface(InterfaceKind kind) const { return mInterfaces.count(kind) != 0; }
    // The interface of a kind, as the class of that kind (AudioInterface for
    // kind 0, DfuInterface for 2, LoaderInterface for 3, BulkInterface for 4
    // and 5); empty when the unit has no interface of that class for it. It
    // is not opened.
    std::weak_ptr<ICommunicationInterface> GetInterface(InterfaceKind kind) const;
    // The same reference once its Open with the access record answered 0;
    // empty otherwise.
    std::weak_ptr<ICommunicationInterface> OpenInterface(InterfaceKind kind, const AccessRecord& access);
    void CloseInterfaces();

    const DeviceInfo& GetInfo() const { return *mInfo; }
    const AccessRecord& GetAccessRecord() const { return mAccess; }
    // A driver unit renumbered by its driver keeps its interfaces: the new
    // index goes into the access record, each interface is closed and opened
    // again with it.
    void Reindex(uint32_t unitIndex);
    IUsbGenericIface* GetGenericInterface() const { return mGeneric.get(); }

    // Kind of an interface descriptor by the libusb rule; kInterfaceNone when
    // it is skipped.
    static InterfaceKind KindOf(const InterfaceDescriptor& descriptor, int32_t forcedKind, bool& unknown);
    // Time one round of waiting for other holders of an interface lasts.
    static int sCloseWaitMs;

private:
    // Interfaces of a unit under the vendor driver, and of a libusb unit.
    void CollectDriverInterfaces(std::map<InterfaceKind, InterfaceDescriptor>& found);
    void CollectLibusbInterfaces(std::map<InterfaceKind, InterfaceDescriptor>& found);

    DeviceInfoPtr mInfo;
    AccessRecord mAccess;
    std::unique_ptr<IUsbGenericIface> mGeneric;
    std::unordered_map<InterfaceKind, std::shared_ptr<ICommunicationInterface>> mInterfaces;
    int32_t mForcedKind;
};

} // namespace Korvane::USB

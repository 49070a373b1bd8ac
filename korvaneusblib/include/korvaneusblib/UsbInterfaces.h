#pragma once
// One listed unit (Device), its shared record, the generic access to the
// device over libusb and the communication interfaces built per kind.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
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
    UniqueDeviceIdentifier identifier;
    std::string manufacturer;
    std::string product;
    std::string spare;
    int32_t managerKind = 0;
};
using DeviceInfoPtr = std::shared_ptr<DeviceInfo>;

class IUsbGenericIface
{
public:
    virtual ~IUsbGenericIface() = default;
    virtual UsbStatus Open() = 0;
    virtual UsbStatus Close() = 0;
    virtual UsbStatus ClaimInterface(uint8_t configIndex, uint8_t number, uint8_t& endpointA, uint8_t& endpointB) = 0;
    virtual UsbStatus ReleaseInterface(uint8_t number) = 0;
    virtual UsbStatus GetDeviceDescriptor(libusb_device_descriptor& descriptor) = 0;
    virtual UsbStatus GetConfigDescriptor(ConfigDescriptor& out) = 0;
    virtual UsbStatus GetStringDescriptor(std::string& text, uint8_t index, uint16_t languageId) = 0;
    virtual UsbStatus SendControlRequest(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                         uint8_t* data, uint16_t length, int& transferred, uint32_t timeoutMs) = 0;
    virtual UsbStatus SendBulkRequest(uint8_t endpoint, uint8_t* data, int length, int& transferred,
                                      uint32_t timeoutMs) = 0;
    virtual AccessRecord GetAccessRecord() const = 0;
    virtual UsbStatus FindDfuInterface(uint16_t& number, bool& inDfuMode) = 0;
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
    UsbStatus GetConfigDescriptor(ConfigDescriptor& out) override;
    UsbStatus GetStringDescriptor(std::string& text, uint8_t index, uint16_t languageId) override;
    UsbStatus SendControlRequest(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                                 uint16_t length, int& transferred, uint32_t timeoutMs) override;
    UsbStatus SendBulkRequest(uint8_t endpoint, uint8_t* data, int length, int& transferred,
                              uint32_t timeoutMs) override;
    AccessRecord GetAccessRecord() const override;
    UsbStatus FindDfuInterface(uint16_t& number, bool& inDfuMode) override;

    UsbStatus SetConfiguration(uint8_t value);
    UsbStatus ReadConfigDescriptor(uint8_t index, libusb_config_descriptor*& record);
    UsbStatus ReadActiveConfigDescriptor(libusb_config_descriptor*& record);
    UsbStatus ReadStringDescriptor(uint8_t index, uint16_t languageId, uint8_t* data, int length, int& count);
    UsbStatus GetInterfaceAltSetting(uint8_t number, uint8_t& setting, uint32_t timeoutMs);
    UsbStatus RequestDfuMode(uint16_t number);
    bool IsHighSpeed();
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
    // The loader of libusb units has no opening of its own.
    UsbStatus Open(const AccessRecord&) override { return kUsbNotSupported; }
    void Close() override;
    InterfaceKind GetType() const override { return kInterfaceSysOsLoader; }
    bool IsOpen() const override { return true; }
};

class AudioInterface : public ICommunicationInterface
{
public:
    using ICommunicationInterface::ICommunicationInterface;
    // Audio runs through the vendor driver only; libusb units cannot open it.
    UsbStatus Open(const AccessRecord&) override { return kUsbNotSupported; }
    void Close() override {}
    InterfaceKind GetType() const override { return kInterfaceAudio; }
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
    std::shared_ptr<ICommunicationInterface> GetInterface(InterfaceKind kind) const;
    std::shared_ptr<ICommunicationInterface> OpenInterface(InterfaceKind kind, const AccessRecord& access);
    void CloseInterfaces();

    const DeviceInfo& GetInfo() const { return *mInfo; }
    const AccessRecord& GetAccessRecord() const { return mAccess; }
    IUsbGenericIface* GetGenericInterface() const { return mGeneric.get(); }

    // Kind of an interface descriptor by the libusb rule; kInterfaceNone when
    // it is skipped.
    static InterfaceKind KindOf(const InterfaceDescriptor& descriptor, int32_t forcedKind, bool& unknown);
    // Time one round of waiting for other holders of an interface lasts.
    static int sCloseWaitMs;

private:
    DeviceInfoPtr mInfo;
    AccessRecord mAccess;
    std::unique_ptr<IUsbGenericIface> mGeneric;
    std::unordered_map<InterfaceKind, std::shared_ptr<ICommunicationInterface>> mInterfaces;
    int32_t mForcedKind;
};

} // namespace Korvane::USB

#include <chrono>
#include <codecvt>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <locale>
#include <sstream>
#include <thread>

#include "basictools/Log.h"
#include "korvaneusblib/UsbInterfaces.h"

namespace Korvane::USB {

namespace {
constexpr uint8_t kDfuDnload = 1;
constexpr uint8_t kDfuUpload = 2;
constexpr uint8_t kDfuGetStatus = 3;
constexpr uint8_t kRequestDfuMode = 0xF2;
constexpr uint8_t kRequestEndTransfer = 0xF3;
constexpr uint8_t kRequestStartDownload = 0xF4;
} // namespace

bool IsSingleInterfaceDfuProduct(int32_t productId)
{
    static const int32_t kIds[17] = {0x0037, 0x0038, 0x0061, 0x0062, 0x0088, 0x0089, 0x0100, 0x0101, 0x0102,
                                     0x0103, 0x0104, 0x0105, 0x0106, 0x0107, 0x0108, 0x0109, 0x010A};
    for (int32_t id : kIds)
        if (id == productId)
            return true;
    return false;
}

bool IsDualInterfaceDfuProduct(int32_t productId) { return productId == 0x0200 || productId == 0x0201; }

LibusbInterface::LibusbInterface(DeviceInfoPtr device, libusb_device* libusbDevice)
    : mDevice(std::move(device)), mLibusbDevice(libusbDevice)
{
}

LibusbInterface::~LibusbInterface() { Close(); }

UsbStatus LibusbInterface::Open()
{
    if (mLibusbDevice == nullptr)
        return kUsbInvalidDevice;
    if (mDevice->handle.load() != nullptr)
        return kUsbSuccess;
    libusb_device_handle* handle = nullptr;
    const UsbStatus s = ToUsbStatus(Usb().Open(mLibusbDevice, &handle));
    if (s != kUsbSuccess)
    {
        CLog::Log("usb", kLogError, "Failed to open device with uid=", mDevice->identifier.ToString(), "(",
                  UsbStatusText(s), ")");
        return s;
    }
    mDevice->handle = handle;
    CLog::Log("usb", kLogInfo, "Successfuly opened device with uid=", mDevice->identifier.ToString());
    return kUsbSuccess;
}

UsbStatus LibusbInterface::Close()
{
    libusb_device_handle* handle = mDevice->handle.exchange(nullptr);
    if (handle != nullptr)
    {
        CLog::Log("usb", kLogInfo, "Close device: ", mDevice->identifier.mUid);
        Usb().Close(handle);
        mLibusbDevice = nullptr;
    }
    return kUsbSuccess;
}

UsbStatus LibusbInterface::ClaimInterface(uint8_t configIndex, uint8_t number, uint8_t& endpointA,
                                          uint8_t& endpointB)
{
    libusb_device_handle* handle = mDevice->handle.load();
    if (handle == nullptr)
        return kUsbInvalidDevice;
    if (Usb().ClaimInterface(handle, number) != 0)
    {
        UsbStatus s = ToUsbStatus(Usb().DetachKernelDriver(handle, number));
        if (s != kUsbSuccess)
        {
            CLog::Log("usb", kLogInfo, "Unable to detach kernel driver");
            Close();
            return s;
        }
        s = ToUsbStatus(Usb().ClaimInterface(handle, number));
        if (s != kUsbSuccess)
        {
            CLog::Log("usb", kLogInfo, "Cannot claim interface:");
            Close();
            return s;
        }
    }
    libusb_config_descriptor* record = nullptr;
    if (Usb().GetConfigDescriptor(mLibusbDevice, configIndex, &record) == 0 && record != nullptr)
    {
        if (number < record->bNumInterfaces && record->interface[number].num_altsetting > 0)
        {
            const libusb_interface_descriptor& setting = record->interface[number].altsetting[0];
            if (setting.bNumEndpoints >= 2)
            {
                endpointA = setting.endpoint[0].bEndpointAddress;
                endpointB = setting.endpoint[1].bEndpointAddress;
            }
        }
        Usb().FreeConfigDescriptor(record);
    }
    return kUsbSuccess;
}

UsbStatus LibusbInterface::ReleaseInterface(uint8_t number)
{
    libusb_device_handle* handle = mDevice->handle.load();
    if (handle == nullptr)
        return kUsbInvalidDevice;
    return ToUsbStatus(Usb().ReleaseInterface(handle, number));
}

UsbStatus LibusbInterface::GetDeviceDescriptor(libusb_device_descriptor& descriptor)
{
    return ReadDeviceDescriptor(descriptor);
}

UsbStatus LibusbInterface::ReadDeviceDescriptor(libusb_device_descriptor& descriptor)
{
    if (mLibusbDevice == nullptr)
        return kUsbInvalidDevice;
    return ToUsbStatus(Usb().GetDeviceDescriptor(mLibusbDevice, &descriptor));
}

UsbStatus LibusbInterface::GetDeviceStrings(std::string& manufacturer, std::string& product, std::string& serial)
{
    manufacturer = mDevice->manufacturer;
    product = mDevice->product;
    serial = mDevice->identifier.mSerialNumber;
    return kUsbSuccess;
}

UsbStatus LibusbInterface::BulkTransfer(uint8_t endpoint, uint8_t* data, int length, int& transferred,
                                        uint32_t timeoutMs)
{
    return SendBulkRequest(endpoint, data, length, transferred, timeoutMs);
}

UsbStatus LibusbInterface::ControlTransferBuffer(uint8_t requestType, uint8_t request, uint16_t value,
                                                 uint16_t index, uint16_t length, std::vector<uint8_t>& data,
                                                 int& transferred, uint32_t timeoutMs)
{
    // Never past the vector's end, whatever length says.
    if (data.size() < length)
        data.resize(length);
    return ControlTransfer(requestType, request, value, index, length, data.data(), transferred, timeoutMs);
}

UsbStatus LibusbInterface::ControlTransfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                           uint16_t length, uint8_t* data, int& transferred, uint32_t timeoutMs)
{
    if (const UsbStatus s = Open(); s != kUsbSuccess)
        return s;
    return SendControlRequest(requestType, request, value, index, data, length, transferred, timeoutMs);
}

UsbStatus LibusbInterface::GetConfigDescriptor(ConfigDescriptor& out)
{
    libusb_config_descriptor* record = nullptr;
    const UsbStatus s = ReadActiveConfigDescriptor(record);
    if (s != kUsbSuccess)
        return s;
    if (record == nullptr)
        return kUsbSuccess;
    out = ConfigDescriptor(*record);
    Usb().FreeConfigDescriptor(record);
    return kUsbSuccess;
}

UsbStatus LibusbInterface::ReadStringDescriptor(uint8_t index, uint16_t languageId, uint8_t* data, int length,
                                                int& count)
{
    libusb_device_handle* handle = mDevice->handle.load();
    if (handle == nullptr)
        return kUsbInvalidDevice;
    const int r = Usb().GetStringDescriptor(handle, index, languageId, data, length);
    if (r < 0)
        return ToUsbStatus(r);
    count = r;
    return kUsbSuccess;
}

UsbStatus LibusbInterface::GetStringDescriptor(std::string& text, uint8_t index, uint16_t languageId)
{
    text.clear();
    UsbStatus s = Open();
    if (s != kUsbSuccess)
        return s;
    uint8_t buffer[255] = {};
    int count = 0;
    s = ReadStringDescriptor(index, languageId, buffer, sizeof(buffer), count);
    if (s != kUsbSuccess)
        return s;
    if (count < 2 || count != buffer[0])
        return kUsbBadResponse;
    if (count > 2)
    {
        std::u16string units;
        for (int i = 2; i + 1 < count; i += 2)
            units.push_back(static_cast<char16_t>(buffer[i] | (buffer[i + 1] << 8)));
        std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t> converter;
        text = converter.to_bytes(units);
    }
    CLog::Log("usb", kLogInfo, "Get string descriptor ", static_cast<int>(index), ": ", text);
    return kUsbSuccess;
}

UsbStatus LibusbInterface::SendControlRequest(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                              uint8_t* data, uint16_t length, int& transferred, uint32_t timeoutMs)
{
    libusb_device_handle* handle = mDevice->handle.load();
    if (handle == nullptr)
        return kUsbGenericFailure;
    const int r = Usb().ControlTransfer(handle, requestType, request, value, index, data, length, timeoutMs);
    if (r < 0)
        return ToUsbStatus(r);
    transferred = r;
    return kUsbSuccess;
}

UsbStatus LibusbInterface::SendBulkRequest(uint8_t endpoint, uint8_t* data, int length, int& transferred,
                                           uint32_t timeoutMs)
{
    libusb_device_handle* handle = mDevice->handle.load();
    if (handle == nullptr)
        return kUsbGenericFailure;
    const int r = Usb().BulkTransfer(handle, endpoint, data, length, &transferred, timeoutMs);
    return r < 0 ? ToUsbStatus(r) : kUsbSuccess;
}

AccessRecord LibusbInterface::GetAccessRecord() const
{
    AccessRecord record;
    record.libusbDevice = mLibusbDevice;
    return record;
}

UsbStatus LibusbInterface::SetConfiguration(uint8_t value)
{
    libusb_device_handle* handle = mDevice->handle.load();
    if (handle == nullptr)
        return kUsbGenericFailure;
    return ToUsbStatus(Usb().SetConfiguration(handle, value));
}

UsbStatus LibusbInterface::ReadConfigDescriptor(uint8_t index, libusb_config_descriptor*& record)
{
    if (mLibusbDevice == nullptr)
        return kUsbInvalidDevice;
    return ToUsbStatus(Usb().GetConfigDescriptor(mLibusbDevice, index, &record));
}

UsbStatus LibusbInterface::ReadActiveConfigDescriptor(libusb_config_descriptor*& record)
{
    if (mLibusbDevice == nullptr)
        return kUsbInvalidDevice;
    int r = Usb().GetActiveConfigDescriptor(mLibusbDevice, &record);
    if (r == LIBUSB_ERROR_NOT_FOUND)
    {
        libusb_device_handle* handle = mDevice->handle.load();
        if (handle == nullptr)
            return kUsbGenericFailure;
        Usb().SetConfiguration(handle, 1);
        int value = 0;
        r = Usb().GetConfiguration(handle, &value);
        if (r == 0)
        {
            libusb_device_descriptor descriptor{};
            Usb().GetDeviceDescriptor(mLibusbDevice, &descriptor);
            for (uint8_t i = 0; i < descriptor.bNumConfigurations; ++i)
            {
                libusb_config_descriptor* candidate = nullptr;
                r = Usb().GetConfigDescriptor(mLibusbDevice, i, &candidate);
                if (r == 0 && candidate != nullptr && candidate->bConfigurationValue == value)
                {
                    record = candidate;
                    break;
                }
                if (candidate != nullptr)
                    Usb().FreeConfigDescriptor(candidate);
            }
        }
    }
    return ToUsbStatus(r);
}

UsbStatus LibusbInterface::GetInterfaceAltSetting(uint8_t number, uint8_t& setting, uint32_t timeoutMs)
{
    int transferred = 0;
    const UsbStatus s = ControlTransfer(0x81, 10, 0, number, 1, &setting, transferred, timeoutMs);
    if (s != kUsbSuccess)
        return s;
    return transferred == 1 ? kUsbSuccess : kUsbBadResponse;
}

UsbStatus LibusbInterface::RequestDfuMode(uint16_t number)
{
    int transferred = 0;
    return SendControlRequest(0x21, kRequestDfuMode, 0, number, nullptr, 0, transferred, 0);
}

bool LibusbInterface::IsHighSpeed() const
{
    return mLibusbDevice != nullptr && Usb().GetDeviceSpeed(mLibusbDevice) == LIBUSB_SPEED_HIGH;
}

UsbStatus LibusbInterface::GetDeviceString(int type, std::string& text)
{
    char buffer[384] = {};
    const int r = Usb().GetDeviceString(mLibusbDevice, type, buffer, sizeof(buffer) - 1);
    text = buffer;
    return ToUsbStatus(r);
}

UsbStatus LibusbInterface::FindDfuInterface(uint16_t& number, bool& inDfuMode)
{
    inDfuMode = false;
    libusb_device_descriptor descriptor{};
    UsbStatus s = GetDeviceDescriptor(descriptor);
    if (s != kUsbSuccess)
        return s;
    libusb_config_descriptor* record = nullptr;
    ReadActiveConfigDescriptor(record);
    if (record == nullptr)
    {
        number = 0;
        return kUsbIoError;
    }
    s = kUsbIoError;
    for (int i = 0; i < record->bNumInterfaces; ++i)
    {
        if (record->interface[i].num_altsetting < 1)
            continue;
        const libusb_interface_descriptor& setting = record->interface[i].altsetting[0];
        if (setting.bInterfaceClass != 0xFE || setting.bInterfaceSubClass != 1)
            continue;
        number = static_cast<uint16_t>(i);
        if (IsSingleInterfaceDfuProduct(descriptor.idProduct))
            inDfuMode = record->bNumInterfaces == 1;
        else if (IsDualInterfaceDfuProduct(descriptor.idProduct))
            inDfuMode = record->bNumInterfaces == 2;
        else
            inDfuMode = setting.bInterfaceProtocol == 2;
        s = kUsbSuccess;
        break;
    }
    Usb().FreeConfigDescriptor(record);
    return s;
}

UsbStatus LibusbInterface::GetDfuFunctionalDescriptor(DfuFunctionalDescriptor& out)
{
    libusb_device_descriptor descriptor{};
    if (GetDeviceDescriptor(descriptor) != kUsbSuccess)
        return kUsbGenericFailure;
    for (uint8_t c = 0; c < descriptor.bNumConfigurations; ++c)
    {
        libusb_config_descriptor* record = nullptr;
        const UsbStatus s = ReadConfigDescriptor(c, record);
        if (s != kUsbSuccess)
            return s;
        if (record == nullptr)
            return kUsbGenericFailure;
        for (int i = 0; i < record->bNumInterfaces; ++i)
            for (int a = 0; a < record->interface[i].num_altsetting; ++a)
            {
                const libusb_interface_descriptor& setting = record->interface[i].altsetting[a];
                if (setting.bInterfaceClass == 0xFE && setting.bInterfaceSubClass == 1 && setting.extra_length >= 7)
                {
                    const unsigned char* e = setting.extra;
                    out.bLength = e[0];
                    out.bDescriptorType = e[1];
                    out.bmAttributes = e[2];
                    out.wDetachTimeOut = static_cast<uint16_t>(e[3] | (e[4] << 8));
                    out.wTransferSize = static_cast<uint16_t>(e[5] | (e[6] << 8));
                    Usb().FreeConfigDescriptor(record);
                    return kUsbSuccess;
                }
            }
        Usb().FreeConfigDescriptor(record);
    }
    return kUsbGenericFailure;
}

UsbStatus LibusbInterface::DfuUpdateStatus(uint16_t number, DfuTransferStatus& status)
{
    if (mDevice->handle.load() == nullptr)
    {
        CLog::Log("usb", kLogError, "DfuUpdateStatus: Failed to get libusb handle.");
        return kUsbGenericFailure;
    }
    uint8_t reply[6] = {};
    int transferred = 0;
    const UsbStatus s = SendControlRequest(0xA1, kDfuGetStatus, 0, number, reply, 6, transferred, 0);
    uint8_t state = 10;
    if (s == kUsbSuccess && transferred == 6)
    {
        status.dfuStatus = reply[0];
        mLastPollTimeoutMs = static_cast<uint32_t>(reply[1] | (reply[2] << 8) | (reply[3] << 16));
        state = reply[4];
    }
    switch (state)
    {
    case 0: status.state = kDfuIdle; break;
    case 1: status.state = kDfuEnteringDfuMode; break;
    case 4: status.state = kDfuBusy; break;
    case 6:
    case 7: status.state = kDfuFinished; break;
    case 8: status.state = kDfuEnteringAppMode; break;
    case 10: status.state = kDfuFailed; break;
    case 2:
    case 3:
    case 5:
    case 9: status.state = kDfuInProgress; break;
    default: break;
    }
    CLog::Log("usb", kLogDebug, "state: ", DfuUpdateStateText(status.state), " transferred: ",
              static_cast<uint32_t>(status.transferred), " status byte: ", static_cast<char>(status.dfuStatus), "/",
              static_cast<uint32_t>(status.total));
    return s;
}

UsbStatus LibusbInterface::DfuDownload(uint16_t block, uint16_t length, uint8_t* data)
{
    if (length == 0 && data != nullptr)
        return kUsbInvalidParameter;
    if (CLog::GetInstance().IsEnabled("usb", kLogDebug))
    {
        std::ostringstream os;
        os << "DfuDownload: sending block " << block << " (size=" << length << "), Data: ";
        for (uint16_t i = 0; i < length; ++i)
            os << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(data[i]) << ' ';
        CLog::GetInstance().Write("usb", kLogDebug, os.str());
    }
    int transferred = 0;
    return SendControlRequest(0x21, kDfuDnload, block, 0, data, length, transferred, 0);
}

void LibusbInterface::WaitWhileBusy()
{
    DfuUpdateStatus(0, mDfuStatus);
    int polls = 1;
    while (mDfuStatus.state == kDfuBusy)
    {
        if (polls >= kMaxBusyPolls)
        {
            CLog::Log("usb", kLogError, "DFU device still busy after ", polls, " status requests");
            mDfuStatus.state = kDfuFailed;
            return;
        }
        const uint32_t waitMs = mLastPollTimeoutMs < kMaxPollWaitMs ? mLastPollTimeoutMs : kMaxPollWaitMs;
        if (waitMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        DfuUpdateStatus(0, mDfuStatus);
        ++polls;
    }
}

UsbStatus LibusbInterface::DownloadImage(const std::string& path, uint16_t target)
{
    DfuFunctionalDescriptor functional;
    const uint32_t n = GetDfuFunctionalDescriptor(functional) == kUsbSuccess ? functional.wTransferSize : 0;
    if (n == 0)
        return kUsbNotAllowed;
    mBuffer.assign(n, 0);
    mDfuStatus.state = kDfuInProgress;
    mDfuStatus.transferred = 0;
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        std::fputs("Error: Failed to open input data file.\n", stderr);
        return kUsbIoError;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (!file || size < 0)
    {
        std::fputs("Error: Failed to discover input data file size.\n", stderr);
        return kUsbIoError;
    }
    mDfuStatus.total = static_cast<int32_t>(size);
    file.seekg(0, std::ios::beg);
    if (!file || file.tellg() < 0)
    {
        std::fputs("Error: Failed to input file pointer.\n", stderr);
        return kUsbIoError;
    }
    const int64_t blocks = size / n;
    const uint32_t rest = static_cast<uint32_t>(size % n);
    std::printf("... Downloading image (%s) to device. Number of blocks to send: %d, Total size: %d, Blocks size: %d\n",
                path.c_str(), static_cast<int>(blocks + (rest > 0 ? 1 : 0)), static_cast<int>(size),
                static_cast<int>(n));
    int transferred = 0;
    SendControlRequest(0x21, kRequestStartDownload, target, 0, nullptr, 0, transferred, 0);
    bool failed = false;
    uint16_t block = 0;
    for (int64_t b = 0; b < blocks; ++b)
    {
        std::fill(mBuffer.begin(), mBuffer.end(), 0);
        file.read(reinterpret_cast<char*>(mBuffer.data()), n);
        const UsbStatus s = DfuDownload(block, static_cast<uint16_t>(n), mBuffer.data());
        if (s != kUsbSuccess)
        {
            CLog::Log("usb", kLogError, "Failed to send block ", block, " (size=", n, "). Status: ", UsbStatusText(s));
            failed = true;
        }
        WaitWhileBusy();
        mDfuStatus.transferred += static_cast<int32_t>(n);
        ++block;
        if (mDfuStatus.state == kDfuFailed)
            break;
    }
    if (rest > 0 && mDfuStatus.state != kDfuFailed)
    {
        std::fill(mBuffer.begin(), mBuffer.end(), 0);
        file.read(reinterpret_cast<char*>(mBuffer.data()), rest);
        const UsbStatus s = DfuDownload(block, static_cast<uint16_t>(rest), mBuffer.data());
        if (s != kUsbSuccess)
        {
            CLog::Log("usb", kLogError, "Failed to send block ", block, " (last block) (size=", rest,
                      "). Status: ", UsbStatusText(s));
            failed = true;
        }
        WaitWhileBusy();
        mDfuStatus.transferred += static_cast<int32_t>(rest);
        ++block;
    }
    if (mDfuStatus.state == kDfuFailed)
    {
        std::fputs("... Download failed!\n", stdout);
        return kUsbGenericFailure;
    }
    const UsbStatus s = DfuDownload(block, 0, nullptr);
    if (s != kUsbSuccess)
    {
        CLog::Log("usb", kLogError, "Failed to send block ", block, " (0 length ending block). Status: ",
                  UsbStatusText(s));
        failed = true;
    }
    DfuUpdateStatus(0, mDfuStatus);
    std::fputs(failed ? "... Download failed\n" : "... Download complete\n", stdout);
    mDfuStatus.state = failed ? kDfuFailed : kDfuFinished;
    return failed ? kUsbGenericFailure : kUsbSuccess;
}

UsbStatus LibusbInterface::Upload(const std::string& path)
{
    mBuffer.assign(256, 0);
    std::printf("... Uploading image (%s) from device\n", path.c_str());
    mDfuStatus.state = kDfuInProgress;
    uint16_t block = 0;
    for (;; ++block)
    {
        const size_t offset = size_t{block} * 64;
        if (mBuffer.size() < offset + 64)
            mBuffer.resize(offset + 64, 0);
        int transferred = 0;
        const UsbStatus s = SendControlRequest(0xA1, kDfuUpload, block, 0, mBuffer.data() + offset, 64, transferred, 0);
        if (s != kUsbSuccess || transferred == 0)
            break;
        DfuUpdateStatus(0, mDfuStatus);
    }
    mBuffer.resize(size_t{block} * 64);
    mDfuStatus.state = kDfuFinished;
    return kUsbSuccess;
}

} // namespace Korvane::USB

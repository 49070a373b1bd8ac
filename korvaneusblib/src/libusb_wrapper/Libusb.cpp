#include "korvaneusblib/Libusb.h"

#include <sys/stat.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/SystemTools.h"
#include "platform/SharedLibraryLoader.h"

namespace Korvane::USB {

namespace {
bool EntryExists(const std::string& path)
{
    struct stat info{};
    return ::stat(path.c_str(), &info) == 0;
}

std::string FolderOf(const std::string& path)
{
    const auto pos = path.find_last_of('/');
    return pos == std::string::npos ? std::string() : path.substr(0, pos);
}
} // namespace

int NullLibusb::GetStringDescriptorAscii(libusb_device_handle*, uint8_t index, unsigned char* data, int length)
{
    if (data != nullptr && length > 0)
        std::memset(data, 48 + index, static_cast<size_t>(length));
    return 0;
}

int NullLibusb::BulkTransfer(libusb_device_handle*, uint8_t endpoint, unsigned char* data, int length,
                             int* transferred, uint32_t)
{
    if (transferred != nullptr)
        *transferred = length;
    if ((endpoint & 0x80) != 0 && length > 0 && data != nullptr)
        std::memset(data, 0x23, static_cast<size_t>(length));
    return 0;
}

int NullLibusb::ControlTransfer(libusb_device_handle*, uint8_t requestType, uint8_t, uint16_t, uint16_t,
                                unsigned char* data, uint16_t length, uint32_t)
{
    if ((requestType & 0x80) != 0 && length > 0 && data != nullptr)
        std::memset(data, 0x23, length);
    return 0;
}

// On this platform the library file is the Debian one ("libusb-1.0.so.0"):
// first the program's folder, then its Shared/x64 folder, then the maker's
// shared folders; when none holds it, the bare file name for the system
// loader's own search.
std::string LocateLibusb()
{
    const std::string base = "libusb";
    const std::string file = Platform::LibraryFileName(base);
    std::string result;
    const std::string folder = FolderOf(GetHostFullPath());
    const std::string candidates[] = {folder + "/" + file, folder + "/Shared/x64/" + file};
    for (const std::string& candidate : candidates)
        if (!folder.empty() && EntryExists(candidate))
        {
            result = candidate;
            break;
        }
    if (result.empty())
    {
        try
        {
            result = Resources::GetInstance().FindLibraryPath(base);
        }
        catch (const std::runtime_error&)
        {
            result = file;
        }
    }
    if (result.empty())
        CLog::Log("shared_lib", kLogError, "Shared library ", base, " not found.");
    else
        CLog::Log("shared_lib", kLogDebug, "Shared library ", base, " found at ", result);
    return result;
}

template <typename Fn>
void Libusb::Bind(std::function<Fn>& target, const char* name)
{
    void* symbol = mLibrary.GetSymbol(name);
    if (symbol != nullptr)
        target = reinterpret_cast<Fn*>(symbol);
}

Libusb::Libusb() : ILibusb(kLibusbLibrary)
{
    const std::string path = LocateLibusb();
    if (path.find('/') != std::string::npos && !EntryExists(path))
    {
        CLog::Log("database", kLogError, "Failed to find libusb dynamic library ", path);
        return;
    }
    if (!mLibrary.LoadLib(path))
    {
        CLog::Log("database", kLogError, "Condition failed  => load_lib_success = LoadLibusb(lib_path)\nin file : ",
                  "LibusbImpl", ":", 113, "\n", "Failed to load libusb dynamic library from ", path);
        return;
    }
    CLog::Log("database", kLogInfo, "Libusb dynamic library successfuly loaded.");
    Bind(mInit, "libusb_init");
    Bind(mInitContext, "libusb_init_context");
    Bind(mExit, "libusb_exit");
    Bind(mSetDebug, "libusb_set_debug");
    Bind(mGetDeviceList, "libusb_get_device_list");
    Bind(mGetDeviceDescriptor, "libusb_get_device_descriptor");
    Bind(mFreeDeviceList, "libusb_free_device_list");
    Bind(mOpen, "libusb_open");
    Bind(mClose, "libusb_close");
    Bind(mUnrefDevice, "libusb_unref_device");
    Bind(mGetPortNumber, "libusb_get_port_number");
    Bind(mGetPortNumbers, "libusb_get_port_numbers");
    Bind(mGetDeviceAddress, "libusb_get_device_address");
    Bind(mGetBusNumber, "libusb_get_bus_number");
    Bind(mGetPortPath, "libusb_get_port_path");
    Bind(mGetParent, "libusb_get_parent");
    Bind(mSetConfiguration, "libusb_set_configuration");
    Bind(mGetConfiguration, "libusb_get_configuration");
    Bind(mDetachKernelDriver, "libusb_detach_kernel_driver");
    Bind(mClaimInterface, "libusb_claim_interface");
    Bind(mReleaseInterface, "libusb_release_interface");
    Bind(mGetSessionData, "libusb_get_session_data");
    Bind(mGetDeviceString, "libusb_get_device_string");
    Bind(mHandleEventsTimeout, "libusb_handle_events_timeout");
    Bind(mGetConfigDescriptor, "libusb_get_config_descriptor");
    Bind(mGetActiveConfigDescriptor, "libusb_get_active_config_descriptor");
    Bind(mFreeConfigDescriptor, "libusb_free_config_descriptor");
    Bind(mGetDeviceSpeed, "libusb_get_device_speed");
    Bind(mBulkTransfer, "libusb_bulk_transfer");
    Bind(mControlTransfer, "libusb_control_transfer");
    Bind(mGetStringDescriptorAscii, "libusb_get_string_descriptor_ascii");
    Bind(mHotplugRegisterCallback, "libusb_hotplug_register_callback");
    Bind(mParseConfiguration, "parse_configuration");
}

Libusb::~Libusb()
{
    mParseConfiguration = nullptr;
    mHotplugRegisterCallback = nullptr;
    mGetStringDescriptorAscii = nullptr;
    mControlTransfer = nullptr;
    mBulkTransfer = nullptr;
    mGetDeviceSpeed = nullptr;
    mFreeConfigDescriptor = nullptr;
    mGetActiveConfigDescriptor = nullptr;
    mGetConfigDescriptor = nullptr;
    mHandleEventsTimeout = nullptr;
    mGetDeviceString = nullptr;
    mGetSessionData = nullptr;
    mReleaseInterface = nullptr;
    mClaimInterface = nullptr;
    mDetachKernelDriver = nullptr;
    mGetConfiguration = nullptr;
    mSetConfiguration = nullptr;
    mGetParent = nullptr;
    mGetPortPath = nullptr;
    mGetBusNumber = nullptr;
    mGetDeviceAddress = nullptr;
    mGetPortNumbers = nullptr;
    mGetPortNumber = nullptr;
    mUnrefDevice = nullptr;
    mClose = nullptr;
    mOpen = nullptr;
    mFreeDeviceList = nullptr;
    mGetDeviceDescriptor = nullptr;
    mGetDeviceList = nullptr;
    mSetDebug = nullptr;
    mExit = nullptr;
    mInitContext = nullptr;
    mInit = nullptr;
    mLibrary.FreeLib();
}

void Libusb::InitContext(libusb_context** ctx, const void* options, int count)
{
    // Libraries before 1.0.27 have only libusb_init, which is the same call
    // without options.
    if (mInitContext)
        mInitContext(ctx, options, count);
    else
        mInit(ctx);
}

int Libusb::ParseConfiguration(libusb_context* ctx, libusb_config_descriptor* config, const uint8_t* bytes, int size,
                               int hostEndian)
{
    if (mParseConfiguration)
        return mParseConfiguration(ctx, config, bytes, size, hostEndian);
    return ParseConfigurationBytes(config, bytes, size);
}

void Libusb::FreeConfigDescriptor(libusb_config_descriptor* config)
{
    mFreeConfigDescriptor(config);
}

int Libusb::GetDeviceString(libusb_device* dev, int type, char* data, int length)
{
    if (mGetDeviceString)
        return mGetDeviceString(dev, type, data, length);
    // The published library reads texts only from an open device: open it
    // for the time of the read.
    if (type < 0 || type > 2 || data == nullptr || length <= 0)
        return LIBUSB_ERROR_INVALID_PARAM;
    libusb_device_descriptor descriptor{};
    int r = mGetDeviceDescriptor(dev, &descriptor);
    if (r != 0)
        return r;
    const uint8_t index = type == 0 ? descriptor.iManufacturer
                          : type == 1 ? descriptor.iProduct
                                      : descriptor.iSerialNumber;
    if (index == 0)
        return 0;
    libusb_device_handle* handle = nullptr;
    r = mOpen(dev, &handle);
    if (r != 0)
        return r;
    r = mGetStringDescriptorAscii(handle, index, reinterpret_cast<unsigned char*>(data), length);
    mClose(handle);
    if (r < 0)
        return r;
    data[r < length ? r : length - 1] = '\0';
    return 0;
}

int Libusb::GetStringDescriptor(libusb_device_handle* handle, uint8_t index, uint16_t languageId, unsigned char* data,
                                int length)
{
    return ControlTransfer(handle, LIBUSB_ENDPOINT_IN, LIBUSB_REQUEST_GET_DESCRIPTOR,
                           static_cast<uint16_t>((LIBUSB_DT_STRING << 8) | index), languageId, data,
                           static_cast<uint16_t>(length), 1000);
}

LibusbWrapper::LibusbWrapper() : mLibusb(std::make_unique<NullLibusb>()) {}

LibusbWrapper::~LibusbWrapper()
{
    // A user that never released the library (a device thread still in its
    // event loop) keeps it loaded: it is never unloaded from under a caller.
    if (mUseCount.load() > 0)
        (void)mLibusb.release();
}

void LibusbWrapper::Init(int32_t kind)
{
    const ProcessLocks::UsbLibraryLock lock;
    if (++mUseCount != 1)
        return;
    if (kind == kLibusbLibrary)
        mLibusb = std::make_unique<Libusb>();
    else if (kind == kLibusbNull)
        mLibusb = std::make_unique<NullLibusb>();
    if (!mLibusb)
        KORVANE_THROW("Fail to create LibUsb instance.");
    mLibusb->InitContext(nullptr, nullptr, 0);
}

void LibusbWrapper::Release()
{
    if (mUseCount.fetch_sub(1) != 1)
        return;
    const ProcessLocks::UsbLibraryLock lock;
    // A library without libusb_exit must not make the releasing destructor throw.
    try
    {
        mLibusb->Exit(nullptr);
    }
    catch (const std::bad_function_call&)
    {
        CLog::Log("libusb", kLogWarning, "libusb_exit is not available");
    }
    mLibusb = std::make_unique<NullLibusb>();
}

void LibusbWrapper::Install(std::unique_ptr<ILibusb> implementation)
{
    const ProcessLocks::UsbLibraryLock lock;
    if (implementation)
        mLibusb = std::move(implementation);
}

} // namespace Korvane::USB

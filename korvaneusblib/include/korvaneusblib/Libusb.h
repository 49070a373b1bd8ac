/*
 * Routes each call from Usb() through the LibusbWrapper singleton to the ILibusb it holds at that
 * moment, which either forwards to functions looked up by name at run time or answers without any
 * device. Users enter with Init and leave with Release; the implementation may be exchanged only
 * between users, because callers work on a plain reference to it. Devices, handles and descriptor
 * records cross the interface as raw libusb pointers, so libusb's own rules on references, closing
 * and freeing fall to the caller.
 */
#pragma once
// The one road to the USB library: an interface over the libusb functions the
// system uses, the run-time loaded library behind it, a null implementation
// without devices, and the process-wide wrapper that holds the current one.
#include <libusb-1.0/libusb.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "basictools/Singleton.h"
#include "basictools/SystemTools.h"
#include "korvaneusblib/ProcessLocks.h"

namespace Korvane::USB {

// These numbers are what LibusbWrapper::Init takes, and the device manager factory passes its
// kinds 0 to 2 on as library kinds, so they cannot be renumbered alone. Kind 2 has no enumerator:
// it leaves the current implementation in place.
enum LibusbKind : int32_t
{
    kLibusbLibrary = 0,
    kLibusbNull = 1,
};

// Results follow libusb's conventions: most int functions return 0 or a negative LIBUSB_ERROR
// code, while control transfers, string reads and the device list return a count when they
// succeed. A test for "not 0" therefore does not detect failure everywhere; a test for "below 0"
// does.
class ILibusb
{
public:
    explicit ILibusb(int32_t kind) : kind(kind) {}
    // Virtual because LibusbWrapper deletes the implementation through a pointer to this base.
    virtual ~ILibusb() = default;

    // The fallback parser, ParseConfigurationBytes, takes neither ctx nor hostEndian, so these two
    // can matter only when the loaded library supplies the function.
    virtual int ParseConfiguration(libusb_context* ctx, libusb_config_descriptor* config, const uint8_t* bytes,
                                   int size, int hostEndian) = 0;
    virtual void Init(libusb_context** ctx) = 0;
    virtual void InitContext(libusb_context** ctx, const void* options, int count) = 0;
    virtual void Exit(libusb_context* ctx) = 0;
    // On success the list is a null-terminated array whose entries each carry one reference; the
    // caller gives back both through FreeDeviceList. A negative result is an error code, and there
    // is then no list to free.
    virtual int64_t GetDeviceList(libusb_context* ctx, libusb_device*** list) = 0;
    // libusb answers this from its cached descriptor, so the device need not be open.
    virtual int GetDeviceDescriptor(libusb_device* dev, libusb_device_descriptor* desc) = 0;
    // With unref 1 every entry loses the reference the list held; with 0 only the array is freed
    // and the caller still owes one UnrefDevice per entry. To keep a single device from a list,
    // take the second way and unref all the others.
    virtual void FreeDeviceList(libusb_device** list, int unref) = 0;
    // A handle obtained here must go back through Close. It holds its own reference to the device,
    // so the device list may be freed while the handle is in use.
    virtual int Open(libusb_device* dev, libusb_device_handle** handle) = 0;
    virtual void Close(libusb_device_handle* handle) = 0;
    // Returns the number of characters written. Index 0 is refused by libusb, since a descriptor
    // uses 0 to say that it has no such text, and characters outside ASCII arrive as '?'.
    virtual int GetStringDescriptorAscii(libusb_device_handle* handle, uint8_t index, unsigned char* data,
                                         int length) = 0;
    virtual int GetDeviceString(libusb_device* dev, int type, char* data, int length) = 0;
    // The interface offers no way to deregister, so userData must stay valid until the callback
    // returns non-zero, which removes it, or the context is exited. The callback runs inside
    // libusb's event handling, where blocking transfers are not allowed; LibusbHotplugHandler
    // therefore queues events and delivers them later. LIBUSB_HOTPLUG_MATCH_ANY (-1) as vendor,
    // product or class matches everything.
    virtual int HotplugRegisterCallback(libusb_context* ctx, int events, int flags, int vendorId, int productId,
                                        int deviceClass, libusb_hotplug_callback_fn callback, void* userData,
                                        libusb_hotplug_callback_handle* handle) = 0;
    // Waits at most for tv and runs pending callbacks, hot-plug ones included, on the calling
    // thread. A wait of 100 ms is tv_sec 0 and tv_usec 100000; a zero tv only polls.
    virtual int HandleEventsTimeout(libusb_context* ctx, timeval* tv) = 0;
    virtual void UnrefDevice(libusb_device* dev) = 0;
    // Bit 7 of endpoint gives the direction: 0x81 reads from endpoint 1, 0x01 writes to it. Look
    // at *transferred even after a timeout, as part of the data may have moved. A timeout of 0
    // waits without limit.
    virtual int BulkTransfer(libusb_device_handle* handle, uint8_t endpoint, unsigned char* data, int length,
                             int* transferred, uint32_t timeoutMs) = 0;
    // Returns the number of data bytes moved, not a status: 0 is a success without data, and fewer
    // than length is a short answer. Bit 7 of requestType decides whether data is filled (0x80
    // set) or sent.
    virtual int ControlTransfer(libusb_device_handle* handle, uint8_t requestType, uint8_t request, uint16_t value,
                                uint16_t index, unsigned char* data, uint16_t length, uint32_t timeoutMs) = 0;
    virtual int ClaimInterface(libusb_device_handle* handle, int number) = 0;
    virtual int ReleaseInterface(libusb_device_handle* handle, int number) = 0;
    virtual uint8_t GetPortNumber(libusb_device* dev) = 0;
    // The parent comes without a reference of its own: do not unref it, and use it only while a
    // device list is held, as libusb guarantees the pointer no longer than that.
    virtual libusb_device* GetParent(libusb_device* dev) = 0;
    virtual int GetActiveConfigDescriptor(libusb_device* dev, libusb_config_descriptor** config) = 0;
    // The index is a position from 0 to bNumConfigurations - 1, whereas SetConfiguration expects
    // the descriptor's bConfigurationValue. A device with one configuration typically has index 0
    // and value 1.
    virtual int GetConfigDescriptor(libusb_device* dev, uint8_t index, libusb_config_descriptor** config) = 0;
    virtual void FreeConfigDescriptor(libusb_config_descriptor* config) = 0;
    virtual int SetConfiguration(libusb_device_handle* handle, int configuration) = 0;
    virtual int GetConfiguration(libusb_device_handle* handle, int* configuration) = 0;
    // Has to come before ClaimInterface when a kernel driver holds the interface, because the
    // claim would otherwise fail as busy.
    virtual int DetachKernelDriver(libusb_device_handle* handle, int number) = 0;
    virtual void SetDebug(libusb_context* ctx, int level) = 0;
    // GET_DESCRIPTOR of a string descriptor, built on ControlTransfer.
    virtual int GetStringDescriptor(libusb_device_handle* handle, uint8_t index, uint16_t languageId,
                                    unsigned char* data, int length) = 0;
    virtual int GetDeviceSpeed(libusb_device* dev) = 0;
    // Fills ports from the root hub downwards and returns how many were written; a buffer that is
    // too short gives LIBUSB_ERROR_OVERFLOW. USB's depth limit makes 7 entries enough.
    virtual int GetPortNumbers(libusb_device* dev, uint8_t* ports, int length) = 0;
    virtual int GetPortPath(libusb_context* ctx, libusb_device* dev, uint8_t* path, uint8_t length) = 0;
    virtual uint8_t GetDeviceAddress(libusb_device* dev) = 0;
    virtual uint8_t GetBusNumber(libusb_device* dev) = 0;
    // libusb's public header declares no such function, so through Libusb this works only where
    // the loaded library exports it.
    virtual unsigned long GetSessionData(libusb_device* dev) = 0;

    // Fixed for the life of the object: another kind means another object in LibusbWrapper.
    const int32_t kind;
};

// Answers every operation at once, without any device.
class NullLibusb : public ILibusb
{
public:
    NullLibusb() : ILibusb(kLibusbNull) {}
    int ParseConfiguration(libusb_context*, libusb_config_descriptor*, const uint8_t*, int, int) override { return 0; }
    void Init(libusb_context**) override {}
    void InitContext(libusb_context**, const void*, int) override {}
    void Exit(libusb_context*) override {}
    // Reports an empty list and leaves *list as the caller set it.
    int64_t GetDeviceList(libusb_context*, libusb_device***) override { return 0; }
    // Returns success without writing the descriptor, so the caller sees whatever it held before;
    // start from a zeroed one.
    int GetDeviceDescriptor(libusb_device*, libusb_device_descriptor*) override { return 0; }
    void FreeDeviceList(libusb_device**, int) override {}
    // Success here does not mean there is a handle: *handle is left untouched, so a caller that
    // tests it must set it to null first.
    int Open(libusb_device*, libusb_device_handle**) override { return 0; }
    void Close(libusb_device_handle*) override {}
    int GetStringDescriptorAscii(libusb_device_handle*, uint8_t index, unsigned char* data, int length) override;
    int GetDeviceString(libusb_device*, int, char*, int) override { return 0; }
    int HotplugRegisterCallback(libusb_context*, int, int, int, int, int, libusb_hotplug_callback_fn, void*,
                                libusb_hotplug_callback_handle*) override
    {
        return 0;
    }
    // Comes back at once instead of waiting for tv, so a loop gets no pacing from this call.
    int HandleEventsTimeout(libusb_context*, timeval*) override { return 0; }
    void UnrefDevice(libusb_device*) override {}
    int BulkTransfer(libusb_device_handle*, uint8_t endpoint, unsigned char* data, int length, int* transferred,
                     uint32_t) override;
    int ControlTransfer(libusb_device_handle*, uint8_t requestType, uint8_t, uint16_t, uint16_t,
                        unsigned char* data, uint16_t length, uint32_t) override;
    int ClaimInterface(libusb_device_handle*, int) override { return 0; }
    int ReleaseInterface(libusb_device_handle*, int) override { return 0; }
    uint8_t GetPortNumber(libusb_device*) override { return 0; }
    libusb_device* GetParent(libusb_device*) override { return nullptr; }
    // As with Open, 0 is returned and *config is not written; initialise the pointer to null and
    // test it before reading the record.
    int GetActiveConfigDescriptor(libusb_device*, libusb_config_descriptor**) override { return 0; }
    int GetConfigDescriptor(libusb_device*, uint8_t, libusb_config_descriptor**) override { return 0; }
    void FreeConfigDescriptor(libusb_config_descriptor*) override {}
    int SetConfiguration(libusb_device_handle*, int) override { return 0; }
    int GetConfiguration(libusb_device_handle*, int*) override { return 0; }
    int DetachKernelDriver(libusb_device_handle*, int) override { return 0; }
    void SetDebug(libusb_context*, int) override {}
    int GetStringDescriptor(libusb_device_handle*, uint8_t, uint16_t, unsigned char*, int) override { return 0; }
    // 3 is LIBUSB_SPEED_HIGH, so code that depends on the speed takes its high-speed path.
    int GetDeviceSpeed(libusb_device*) override { return 3; }
    int GetPortNumbers(libusb_device*, uint8_t*, int) override { return 0; }
    int GetPortPath(libusb_context*, libusb_device*, uint8_t*, uint8_t) override { return 0; }
    uint8_t GetDeviceAddress(libusb_device*) override { return 0; }
    uint8_t GetBusNumber(libusb_device*) override { return 0; }
    unsigned long GetSessionData(libusb_device*) override { return 0; }
};

// The library loaded at run time, each function bound by name. A function
// that the library lacks stays empty and raises std::bad_function_call when
// called, except the three that have a fallback: libusb_init_context (the
// library's libusb_init, the same without options), parse_configuration and
// libusb_get_device_string (our own code, built on the published functions).
class Libusb : public ILibusb
{
public:
    Libusb();
    ~Libusb() override;

    int ParseConfiguration(libusb_context* ctx, libusb_config_descriptor* config, const uint8_t* bytes, int size,
                           int hostEndian) override;
    void Init(libusb_context** ctx) override { mInit(ctx); }
    void InitContext(libusb_context** ctx, const void* options, int count) override;
    void Exit(libusb_context* ctx) override { mExit(ctx); }
    // Widening ssize_t to int64_t keeps the sign, so negative error codes survive.
    int64_t GetDeviceList(libusb_context* ctx, libusb_device*** list) override { return mGetDeviceList(ctx, list); }
    int GetDeviceDescriptor(libusb_device* dev, libusb_device_descriptor* desc) override
    {
        return mGetDeviceDescriptor(dev, desc);
    }
    void FreeDeviceList(libusb_device** list, int unref) override { mFreeDeviceList(list, unref); }
    int Open(libusb_device* dev, libusb_device_handle** handle) override { return mOpen(dev, handle); }
    void Close(libusb_device_handle* handle) override { mClose(handle); }
    int GetStringDescriptorAscii(libusb_device_handle* handle, uint8_t index, unsigned char* data, int length) override
    {
        return mGetStringDescriptorAscii(handle, index, data, length);
    }
    int GetDeviceString(libusb_device* dev, int type, char* data, int length) override;
    int HotplugRegisterCallback(libusb_context* ctx, int events, int flags, int vendorId, int productId,
                                int deviceClass, libusb_hotplug_callback_fn callback, void* userData,
                                libusb_hotplug_callback_handle* handle) override
    {
        return mHotplugRegisterCallback(ctx, events, flags, vendorId, productId, deviceClass, callback, userData,
                                        handle);
    }
    int HandleEventsTimeout(libusb_context* ctx, timeval* tv) override { return mHandleEventsTimeout(ctx, tv); }
    void UnrefDevice(libusb_device* dev) override { mUnrefDevice(dev); }
    int BulkTransfer(libusb_device_handle* handle, uint8_t endpoint, unsigned char* data, int length,
                     int* transferred, uint32_t timeoutMs) override
    {
        return mBulkTransfer(handle, endpoint, data, length, transferred, timeoutMs);
    }
    int ControlTransfer(libusb_device_handle* handle, uint8_t requestType, uint8_t request, uint16_t value,
                        uint16_t index, unsigned char* data, uint16_t length, uint32_t timeoutMs) override
    {
        return mControlTransfer(handle, requestType, request, value, index, data, length, timeoutMs);
    }
    int ClaimInterface(libusb_device_handle* handle, int number) override { return mClaimInterface(handle, number); }
    int ReleaseInterface(libusb_device_handle* handle, int number) override
    {
        return mReleaseInterface(handle, number);
    }
    uint8_t GetPortNumber(libusb_device* dev) override { return mGetPortNumber(dev); }
    libusb_device* GetParent(libusb_device* dev) override { return mGetParent(dev); }
    int GetActiveConfigDescriptor(libusb_device* dev, libusb_config_descriptor** config) override
    {
        return mGetActiveConfigDescriptor(dev, config);
    }
    int GetConfigDescriptor(libusb_device* dev, uint8_t index, libusb_config_descriptor** config) override
    {
        return mGetConfigDescriptor(dev, index, config);
    }
    void FreeConfigDescriptor(libusb_config_descriptor* config) override;
    int SetConfiguration(libusb_device_handle* handle, int configuration) override
    {
        return mSetConfiguration(handle, configuration);
    }
    int GetConfiguration(libusb_device_handle* handle, int* configuration) override
    {
        return mGetConfiguration(handle, configuration);
    }
    int DetachKernelDriver(libusb_device_handle* handle, int number) override
    {
        return mDetachKernelDriver(handle, number);
    }
    void SetDebug(libusb_context* ctx, int level) override { mSetDebug(ctx, level); }
    // Not a plain forward like its neighbours: libusb defines this function inline in its header,
    // so there is no exported symbol to bind. The result is the raw descriptor, a two-byte header
    // followed by UTF-16LE text; three basic characters take 2 + 6 = 8 bytes. Index 0 returns the
    // list of language ids instead of a text.
    int GetStringDescriptor(libusb_device_handle* handle, uint8_t index, uint16_t languageId, unsigned char* data,
                            int length) override;
    int GetDeviceSpeed(libusb_device* dev) override { return mGetDeviceSpeed(dev); }
    int GetPortNumbers(libusb_device* dev, uint8_t* ports, int length) override
    {
        return mGetPortNumbers(dev, ports, length);
    }
    int GetPortPath(libusb_context* ctx, libusb_device* dev, uint8_t* path, uint8_t length) override
    {
        return mGetPortPath(ctx, dev, path, length);
    }
    uint8_t GetDeviceAddress(libusb_device* dev) override { return mGetDeviceAddress(dev); }
    uint8_t GetBusNumber(libusb_device* dev) override { return mGetBusNumber(dev); }
    unsigned long GetSessionData(libusb_device* dev) override { return mGetSessionData(dev); }

    bool IsLoaded() const { return mLibrary.IsLoaded(); }
    // Whether the library exported the function itself (no fallback).
    bool HasSymbol(const char* name) const { return mLibrary.IsLoaded() && mLibrary.GetSymbol(name) != nullptr; }

private:
    // Fn is deduced from the member passed in, for example void(libusb_device_handle*) for mClose.
    // An exported symbol carries no type, so neither compiler nor linker notices a member whose
    // signature differs from the C function; check the two against each other when adding one.
    template <typename Fn>
    void Bind(std::function<Fn>& target, const char* name);

    // Declared before the functions, and so destroyed after them, because they point into this
    // library.
    SharedLibrary mLibrary;
    std::function<int(libusb_context**)> mInit;
    // Options as a void pointer, like the plain int for the string type in mGetDeviceString, let
    // this header compile against libusb headers that do not declare those newer types.
    std::function<int(libusb_context**, const void*, int)> mInitContext;
    std::function<void(libusb_context*)> mExit;
    std::function<void(libusb_context*, int)> mSetDebug;
    std::function<ssize_t(libusb_context*, libusb_device***)> mGetDeviceList;
    std::function<int(libusb_device*, libusb_device_descriptor*)> mGetDeviceDescriptor;
    std::function<void(libusb_device**, int)> mFreeDeviceList;
    std::function<int(libusb_device*, libusb_device_handle**)> mOpen;
    std::function<void(libusb_device_handle*)> mClose;
    std::function<void(libusb_device*)> mUnrefDevice;
    std::function<uint8_t(libusb_device*)> mGetPortNumber;
    std::function<int(libusb_device*, uint8_t*, int)> mGetPortNumbers;
    std::function<uint8_t(libusb_device*)> mGetDeviceAddress;
    std::function<uint8_t(libusb_device*)> mGetBusNumber;
    std::function<int(libusb_context*, libusb_device*, uint8_t*, uint8_t)> mGetPortPath;
    std::function<libusb_device*(libusb_device*)> mGetParent;
    std::function<int(libusb_device_handle*, int)> mSetConfiguration;
    std::function<int(libusb_device_handle*, int*)> mGetConfiguration;
    std::function<int(libusb_device_handle*, int)> mDetachKernelDriver;
    std::function<int(libusb_device_handle*, int)> mClaimInterface;
    std::function<int(libusb_device_handle*, int)> mReleaseInterface;
    std::function<unsigned long(libusb_device*)> mGetSessionData;
    std::function<int(libusb_device*, int, char*, int)> mGetDeviceString;
    std::function<int(libusb_context*, timeval*)> mHandleEventsTimeout;
    std::function<int(libusb_device*, uint8_t, libusb_config_descriptor**)> mGetConfigDescriptor;
    std::function<int(libusb_device*, libusb_config_descriptor**)> mGetActiveConfigDescriptor;
    std::function<void(libusb_config_descriptor*)> mFreeConfigDescriptor;
    std::function<int(libusb_device*)> mGetDeviceSpeed;
    std::function<int(libusb_device_handle*, unsigned char, unsigned char*, int, int*, unsigned int)> mBulkTransfer;
    std::function<int(libusb_device_handle*, uint8_t, uint8_t, uint16_t, uint16_t, unsigned char*, uint16_t,
                      unsigned int)>
        mControlTransfer;
    std::function<int(libusb_device_handle*, uint8_t, unsigned char*, int)> mGetStringDescriptorAscii;
    std::function<int(libusb_context*, int, int, int, int, int, libusb_hotplug_callback_fn, void*,
                      libusb_hotplug_callback_handle*)>
        mHotplugRegisterCallback;
    // parse_configuration is not part of libusb's public interface, so expect the fallback to our
    // own parser to be the usual case.
    std::function<int(libusb_context*, libusb_config_descriptor*, const uint8_t*, int, int)> mParseConfiguration;
};

// Full path of the library file to load; the bare system file name when no
// folder of ours holds one (the system loader then finds Debian's library).
std::string LocateLibusb();

// Our own parser of raw configuration descriptor bytes into a library record.
// Every length and count is checked against the bytes: LIBUSB_ERROR_IO for a
// malformed descriptor, never a read past the end. The record's arrays are
// allocated here and freed by FreeParsedConfiguration.
int ParseConfigurationBytes(libusb_config_descriptor* config, const uint8_t* bytes, int size);
// Only for records filled by ParseConfigurationBytes. Those from GetConfigDescriptor or
// GetActiveConfigDescriptor were allocated inside the library and go back through
// FreeConfigDescriptor; mixing the two hands memory to code that did not allocate it.
void FreeParsedConfiguration(libusb_config_descriptor* config);

// The use count decides when the implementation may change: after Init(0), an Init(1) by a second
// user still works on the library, and the choice opens again once both have called Release.
// GetLibusb takes no lock, so callers that need one take GetMutex themselves; it is a plain
// std::mutex and must not be locked twice by the same thread.
class LibusbWrapper : public CSingleton<LibusbWrapper>
{
public:
    LibusbWrapper();
    ~LibusbWrapper() override;

    // The reference is good only while this implementation stays current, so do not keep it beyond
    // the Release that ends the caller's own use.
    ILibusb& GetLibusb() { return *mLibusb; }
    // Registers one user; the first one chooses the implementation (0 the
    // library, 1 null, any other kind keeps the current one).
    void Init(int32_t kind);
    // Must be called once for each Init. A missing call keeps the count above zero and blocks any
    // later change of implementation.
    void Release();
    // A snapshot: another thread may call Init or Release right after the read.
    int32_t GetUseCount() const { return mUseCount.load(); }
    // The process-wide USB library lock.
    std::mutex& GetMutex() { return ProcessLocks::UsbLibrary(); }
    // Makes another implementation current (a device manager created with
    // library kind 2 then keeps it). Only while nobody uses the library.
    void Install(std::unique_ptr<ILibusb> implementation);

private:
    // GetLibusb dereferences this without a test, so it must not be null when a call arrives; that
    // also rules out passing null to Install.
    std::unique_ptr<ILibusb> mLibusb;
    std::atomic<int32_t> mUseCount{0};
};

// Looks the implementation up afresh at each call, so writing Usb() at the point of use always
// reaches the current one.
inline ILibusb& Usb() { return LibusbWrapper::GetInstance().GetLibusb(); }

} // namespace Korvane::USB

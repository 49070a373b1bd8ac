// Virtual USB library for tests: exports the libusb functions that the USB
// layer binds at run time and presents every running simulated unit (found
// by its local socket in the folder of QV_VIRTUALUSB_DIR) as a USB device:
// the maker's vendor id, the unit's product id and serial number, a vendor
// bulk interface (0xFF/0/0, endpoints 0x81 and 0x01) and a DFU interface
// in its run-time protocol (0xFE/1/1); in DFU mode only the DFU interface, in
// its DFU-mode protocol (0xFE/1/2). Arrivals and departures are
// found by looking at the folder while the library handles events: a unit is
// asked for its description only when its socket file changed (a unit that
// starts binds a new one, a unit that re-enumerates touches it), and every
// unit once a second, so that one that ended without removing its socket is
// noticed too. Bulk and class control transfers travel to the unit over its
// socket; standard string and interface requests are answered here.
#include <dirent.h>
#include <libusb-1.0/libusb.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "unitsim/usb/VirtualUsbWire.h"

namespace Wire = Korvane::UnitSim::VirtualUsb;

// libusb leaves this type opaque to its callers, so it needs no content. One global instance
// stands for every context.
struct libusb_context
{
    int unused = 0;
};

// One enumeration of one unit, filled from the unit's answer to a describe request and not changed
// afterwards. A unit that restarts or changes its mode gets another object, so a pointer also
// tells which enumeration is meant.
struct libusb_device
{
    std::string path;
    // Together with the path and the generation this is the key in gDevices; a change in one of
    // the three makes a new device.
    uint64_t token = 0;
    uint32_t generation = 0;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    // Decides which interfaces MakeConfig builds and how many libusb_claim_interface accepts.
    uint8_t mode = Wire::kRunTime;
    uint16_t bcdDevice = 0;
    std::string serial;
    std::string manufacturer;
    std::string product;
};

// An open device with two connections to its unit. Bulk IN has a socket of its own, because such a
// read can wait for a long time and must not hold up bulk OUT and control transfers, which share
// the other one.
struct libusb_device_handle
{
    // Borrowed from gDevices; closing the handle leaves the device in place.
    libusb_device* device = nullptr;
    int inFd = -1;
    int outFd = -1;
    std::unique_ptr<Wire::MessageReader> inReader;
    std::unique_ptr<Wire::MessageReader> outReader;
    // Held from the request until its reply is read, so that two threads on one socket cannot take
    // each other's answers.
    std::mutex inMutex;
    std::mutex outMutex;
};

namespace {

libusb_context gContext;
// Guards gDevices, gCallbacks, gKnown, gListed, gDescribedAt and gDescribeAgain. It is not
// recursive and Describe takes it, so neither Describe nor a user's callback may be called while
// it is held.
std::mutex gMutex;
// Devices are never freed: a pointer handed out stays valid, and a new
// enumeration of a unit always gets a new address (its uid).
std::map<std::tuple<std::string, uint64_t, uint32_t>, libusb_device*> gDevices;
struct Callback
{
    libusb_hotplug_callback_fn fn;
    void* userData;
    int events;
};
// Entries are only appended, so the handle given out at registration, the position counted from 1,
// stays correct.
std::vector<Callback> gCallbacks;
std::set<libusb_device*> gKnown; // present at the last hot-plug scan

// A unit's socket file as the folder shows it.
struct Listed
{
    std::string path;
    // Changes when a unit binds a new socket under the same name.
    ino_t inode = 0;
    // Changes when a unit touches its file, with the inode staying the same. Nanoseconds keep two
    // touches within one second apart.
    int64_t modifiedNs = 0;
    // Lets two whole folder listings be compared with ==, which is how the event loop finds that
    // nothing changed.
    bool operator==(const Listed&) const = default;
};
// Every unit is asked again after this long, even when its file looks the same.
constexpr auto kDescribeAllPeriod = std::chrono::seconds(1);
std::vector<Listed> gListed; // the folder at the last hot-plug scan
std::chrono::steady_clock::time_point gDescribedAt;
bool gDescribeAgain = false; // a listed unit did not answer at the last scan

// Asks the unit behind a socket who it is, over a connection used for this alone. Gives the known
// device if path, token and generation are unchanged, a new one if not, and null when the unit
// cannot be reached, does not answer within 2 seconds, or answers with an error or too short a
// reply.
libusb_device* Describe(const std::string& path)
{
    const int fd = Wire::Connect(path);
    if (fd < 0)
        return nullptr;
    Wire::Writer request;
    // The number takes the place where bulk and control requests carry the device's generation,
    // which is not known yet here.
    request.U8(Wire::kDescribe).U32(0);
    std::vector<uint8_t> reply;
    Wire::MessageReader reader(fd);
    const bool ok = Wire::SendMessage(fd, request.bytes) && reader.Next(reply, 2000);
    ::close(fd);
    if (!ok)
        return nullptr;
    Wire::Reader r(reply);
    libusb_device d;
    d.path = path;
    // A reply starts with a result code, and the fields follow only when it is 0.
    if (r.I32() != 0)
        return nullptr;
    d.vendorId = r.U16();
    d.productId = r.U16();
    d.mode = r.U8();
    d.generation = r.U32();
    d.token = r.U64();
    d.serial = r.Text();
    d.manufacturer = r.Text();
    d.product = r.Text();
    // One check after the last required field covers all those before it, so a reply cut short
    // creates no device.
    if (!r.ok)
        return nullptr;
    // Read after that check because it is optional: a unit whose reply ends before it is still
    // accepted, with 0 as its release number.
    const uint16_t bcdDevice = r.U16();
    d.bcdDevice = r.ok ? bcdDevice : 0;
    // Locked only now, so that a slow unit does not block other threads during the exchange above.
    std::lock_guard<std::mutex> lock(gMutex);
    // If a unit goes from generation 3 to 4, the key is not found and a second object is made; the
    // first stays in the map for those who still hold it.
    auto key = std::make_tuple(d.path, d.token, d.generation);
    auto it = gDevices.find(key);
    if (it != gDevices.end())
        return it->second;
    auto* created = new libusb_device(d);
    gDevices.emplace(key, created);
    return created;
}

// The units' socket files, ordered by path.
std::vector<Listed> List()
{
    std::vector<Listed> listed;
    const std::string folder = Wire::Folder();
    // Without a folder there are simply no devices, which is not treated as an error.
    if (folder.empty())
        return listed;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return listed;
    while (dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        const std::string suffix = Wire::kSocketSuffix;
        // A file named by the suffix alone is left out too, as it has no name in front.
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        Listed l;
        l.path = folder + "/" + name;
        struct stat info{};
        if (::stat(l.path.c_str(), &info) != 0)
            continue; // gone meanwhile
        l.inode = info.st_ino;
        // The seconds are widened to 64 bits before the multiplication: 2 s and 5 ns become
        // 2000000005.
        l.modifiedNs = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
        listed.push_back(std::move(l));
    }
    ::closedir(dir);
    // readdir promises no order. Without sorting, an unchanged folder could compare as different
    // and every unit would be asked again.
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.path < b.path; });
    return listed;
}

// Leaves out the units that do not answer, so the result can be shorter than the list. The
// hot-plug code compares the two sizes to learn that one is missing.
std::vector<libusb_device*> DescribeAll(const std::vector<Listed>& listed)
{
    std::vector<libusb_device*> found;
    for (const auto& l : listed)
        if (libusb_device* d = Describe(l.path))
            found.push_back(d);
    return found;
}

// Asks every unit each time and leaves the hot-plug state alone, so listing devices neither hides
// nor causes an arrival.
std::vector<libusb_device*> Scan() { return DescribeAll(List()); }

// One request and its reply on a handle's socket; false when the unit is gone.
bool Exchange(int fd, Wire::MessageReader& reader, const std::vector<uint8_t>& request, std::vector<uint8_t>& reply,
              uint32_t timeoutMs)
{
    // A time-out of 0 means no limit in libusb and is passed on as -1. Otherwise the unit gets 2
    // seconds more than the transfer, so that its own time-out answer can still arrive: 1000 ms
    // becomes a wait of 3000 ms.
    const int wait = timeoutMs == 0 ? -1 : static_cast<int>(timeoutMs) + 2000;
    return fd >= 0 && Wire::SendMessage(fd, request) && reader.Next(reply, wait);
}

// Widens each character to two bytes, low byte first, which is right for ASCII text. "AB" gives a
// length of 6, the type, then A, 0, B, 0. The length byte has room for 126 characters.
std::vector<uint8_t> Utf16Descriptor(const std::string& text)
{
    std::vector<uint8_t> d = {static_cast<uint8_t>(2 + 2 * text.size()), LIBUSB_DT_STRING};
    for (char c : text)
    {
        d.push_back(static_cast<uint8_t>(c));
        d.push_back(0);
    }
    return d;
}

// The numbers must match iManufacturer, iProduct and iSerialNumber in
// libusb_get_device_descriptor. Index 0 gives null, as it names no text.
const std::string* StringOf(libusb_device* d, uint8_t index)
{
    switch (index)
    {
    case 1: return &d->manufacturer;
    case 2: return &d->product;
    case 3: return &d->serial;
    default: return nullptr;
    }
}

libusb_interface_descriptor MakeSetting(uint8_t number, uint8_t cls, uint8_t sub, uint8_t proto)
{
    // Zeroed first, so that a setting without endpoints or extra bytes has null pointers there,
    // which libusb_free_config_descriptor can delete.
    libusb_interface_descriptor s{};
    s.bLength = LIBUSB_DT_INTERFACE_SIZE;
    s.bDescriptorType = LIBUSB_DT_INTERFACE;
    s.bInterfaceNumber = number;
    s.bInterfaceClass = cls;
    s.bInterfaceSubClass = sub;
    s.bInterfaceProtocol = proto;
    return s;
}

// The loader shows a single vendor interface with neither endpoints nor a DFU descriptor. It is
// built from separate heap blocks like the result of MakeConfig, since both are freed by the same
// function.
libusb_config_descriptor* MakeLoaderConfig()
{
    auto* config = new libusb_config_descriptor{};
    config->bLength = LIBUSB_DT_CONFIG_SIZE;
    config->bDescriptorType = LIBUSB_DT_CONFIG;
    config->bNumInterfaces = 1;
    config->bConfigurationValue = 1;
    config->bmAttributes = 0x80;
    config->MaxPower = 50;
    auto* interfaces = new libusb_interface[1];
    auto* loader = new libusb_interface_descriptor[1];
    loader[0] = MakeSetting(0, 0xFF, 6, 5);
    interfaces[0].altsetting = loader;
    interfaces[0].num_altsetting = 1;
    config->interface = interfaces;
    return config;
}

// Builds the descriptor tree anew for each call, and the caller owns it. Every array comes from
// new[], and the counts stored beside the arrays are what libusb_free_config_descriptor walks by,
// so the two must agree.
libusb_config_descriptor* MakeConfig(const libusb_device* d)
{
    if (d->mode == Wire::kLoader)
        return MakeLoaderConfig();
    const bool runTime = d->mode == Wire::kRunTime;
    const int count = runTime ? 2 : 1;
    auto* config = new libusb_config_descriptor{};
    config->bLength = LIBUSB_DT_CONFIG_SIZE;
    config->bDescriptorType = LIBUSB_DT_CONFIG;
    config->bNumInterfaces = static_cast<uint8_t>(count);
    config->bConfigurationValue = 1;
    config->bmAttributes = 0x80;
    config->MaxPower = 50;
    auto* interfaces = new libusb_interface[count];
    // The next free interface number. In run-time mode bulk takes 0 and DFU becomes 1; in DFU mode
    // the bulk part is skipped and DFU is 0.
    int n = 0;
    if (runTime)
    {
        auto* bulk = new libusb_interface_descriptor[1];
        bulk[0] = MakeSetting(0, 0xFF, 0, 0);
        bulk[0].bNumEndpoints = 2;
        auto* endpoints = new libusb_endpoint_descriptor[2]{};
        const uint8_t addresses[2] = {0x81, 0x01};
        for (int i = 0; i < 2; ++i)
        {
            endpoints[i].bLength = LIBUSB_DT_ENDPOINT_SIZE;
            endpoints[i].bDescriptorType = LIBUSB_DT_ENDPOINT;
            endpoints[i].bEndpointAddress = addresses[i];
            endpoints[i].bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
            endpoints[i].wMaxPacketSize = 512;
        }
        bulk[0].endpoint = endpoints;
        interfaces[n].altsetting = bulk;
        interfaces[n].num_altsetting = 1;
        ++n;
    }
    auto* dfu = new libusb_interface_descriptor[1];
    dfu[0] = MakeSetting(static_cast<uint8_t>(n), 0xFE, 1, runTime ? 1 : 2);
    // DFU functional descriptor: detach time-out 255 ms, transfer size 256.
    static const unsigned char kFunctional[9] = {9, 0x21, 0x0B, 0xFF, 0x00, 0x00, 0x01, 0x10, 0x01};
    // Copied to the heap because the free function deletes the extra bytes of every setting; a
    // pointer to the static table would break there.
    auto* extra = new unsigned char[9];
    std::memcpy(extra, kFunctional, 9);
    dfu[0].extra = extra;
    dfu[0].extra_length = 9;
    interfaces[n].altsetting = dfu;
    interfaces[n].num_altsetting = 1;
    config->interface = interfaces;
    return config;
}

} // namespace

extern "C" {

int LIBUSB_CALL libusb_init(libusb_context** ctx)
{
    if (ctx != nullptr)
        *ctx = &gContext;
    return 0;
}

// The context is a global object, so there is nothing to free.
void LIBUSB_CALL libusb_exit(libusb_context*) {}

void LIBUSB_CALL libusb_set_debug(libusb_context*, int) {}

// Gives the number of devices and an array with one more entry, the closing null. The caller frees
// the array alone, as the devices belong to gDevices.
ssize_t LIBUSB_CALL libusb_get_device_list(libusb_context*, libusb_device*** list)
{
    const auto found = Scan();
    auto** array = new libusb_device*[found.size() + 1];
    for (size_t i = 0; i < found.size(); ++i)
        array[i] = found[i];
    array[found.size()] = nullptr;
    *list = array;
    return static_cast<ssize_t>(found.size());
}

// The second argument asks for the devices to be unreferenced as well, which has no meaning here
// because they are not counted.
void LIBUSB_CALL libusb_free_device_list(libusb_device** list, int) { delete[] list; }

// No count is kept, because devices live until the program ends; the pair exists for callers that
// expect it.
libusb_device* LIBUSB_CALL libusb_ref_device(libusb_device* dev) { return dev; }
void LIBUSB_CALL libusb_unref_device(libusb_device*) {}

// Answered from the stored description without asking the unit, so it also works for a device that
// has departed.
int LIBUSB_CALL libusb_get_device_descriptor(libusb_device* dev, libusb_device_descriptor* desc)
{
    std::memset(desc, 0, sizeof(*desc));
    desc->bLength = LIBUSB_DT_DEVICE_SIZE;
    desc->bDescriptorType = LIBUSB_DT_DEVICE;
    desc->bcdUSB = 0x0200;
    desc->bMaxPacketSize0 = 64;
    desc->idVendor = dev->vendorId;
    desc->idProduct = dev->productId;
    desc->bcdDevice = dev->bcdDevice;
    desc->iManufacturer = 1;
    desc->iProduct = 2;
    desc->iSerialNumber = 3;
    desc->bNumConfigurations = 1;
    return 0;
}

int LIBUSB_CALL libusb_get_config_descriptor(libusb_device* dev, uint8_t index, libusb_config_descriptor** config)
{
    // The device descriptor announces one configuration, so index 0 is the only one.
    if (index != 0)
        return LIBUSB_ERROR_NOT_FOUND;
    *config = MakeConfig(dev);
    return 0;
}

int LIBUSB_CALL libusb_get_active_config_descriptor(libusb_device* dev, libusb_config_descriptor** config)
{
    return libusb_get_config_descriptor(dev, 0, config);
}

// Undoes MakeConfig and MakeLoaderConfig from the inside out. Deleting the null endpoint and extra
// pointers of the simpler settings does nothing.
void LIBUSB_CALL libusb_free_config_descriptor(libusb_config_descriptor* config)
{
    if (config == nullptr)
        return;
    for (int i = 0; i < config->bNumInterfaces; ++i)
    {
        const libusb_interface& entry = config->interface[i];
        for (int s = 0; s < entry.num_altsetting; ++s)
        {
            delete[] entry.altsetting[s].endpoint;
            delete[] entry.altsetting[s].extra;
        }
        delete[] entry.altsetting;
    }
    delete[] config->interface;
    delete config;
}

int LIBUSB_CALL libusb_open(libusb_device* dev, libusb_device_handle** handle)
{
    // The unit is asked again because the pointer may be from an earlier enumeration. A unit that
    // re-enumerated gives another pointer and one that is gone gives null; both differ from dev,
    // and the open is refused.
    libusb_device* current = Describe(dev->path);
    if (current != dev)
        return LIBUSB_ERROR_NO_DEVICE;
    auto* h = new libusb_device_handle;
    h->device = dev;
    h->inFd = Wire::Connect(dev->path);
    h->outFd = Wire::Connect(dev->path);
    // One of the two connections may have succeeded, so each is closed on its own before the
    // handle is dropped.
    if (h->inFd < 0 || h->outFd < 0)
    {
        if (h->inFd >= 0)
            ::close(h->inFd);
        if (h->outFd >= 0)
            ::close(h->outFd);
        delete h;
        return LIBUSB_ERROR_NO_DEVICE;
    }
    h->inReader = std::make_unique<Wire::MessageReader>(h->inFd);
    h->outReader = std::make_unique<Wire::MessageReader>(h->outFd);
    *handle = h;
    return 0;
}

// No thread may still be in a transfer on this handle, because its sockets, readers and mutexes
// end here.
void LIBUSB_CALL libusb_close(libusb_device_handle* handle)
{
    if (handle == nullptr)
        return;
    ::close(handle->inFd);
    ::close(handle->outFd);
    delete handle;
}

// Checks only that the interface exists in the current mode: 0 and 1 at run time, otherwise 0
// alone. No claim is recorded, so releasing has nothing to undo.
int LIBUSB_CALL libusb_claim_interface(libusb_device_handle* handle, int number)
{
    const int count = handle->device->mode == Wire::kRunTime ? 2 : 1;
    return number >= 0 && number < count ? 0 : LIBUSB_ERROR_NOT_FOUND;
}

int LIBUSB_CALL libusb_release_interface(libusb_device_handle*, int) { return 0; }
// In libusb this code says that no kernel driver was attached.
int LIBUSB_CALL libusb_detach_kernel_driver(libusb_device_handle*, int) { return LIBUSB_ERROR_NOT_FOUND; }
int LIBUSB_CALL libusb_set_configuration(libusb_device_handle*, int) { return 0; }

// The same value as bConfigurationValue in the descriptors built above.
int LIBUSB_CALL libusb_get_configuration(libusb_device_handle*, int* configuration)
{
    *configuration = 1;
    return 0;
}

// Fits the 512-byte packets of the bulk endpoints, the size that USB sets for high speed.
int LIBUSB_CALL libusb_get_device_speed(libusb_device*) { return LIBUSB_SPEED_HIGH; }
// Bus, address and port are the same for all units, so they cannot tell two units apart; the
// serial number has to.
uint8_t LIBUSB_CALL libusb_get_bus_number(libusb_device*) { return 1; }
uint8_t LIBUSB_CALL libusb_get_device_address(libusb_device*) { return 1; }
uint8_t LIBUSB_CALL libusb_get_port_number(libusb_device*) { return 1; }
libusb_device* LIBUSB_CALL libusb_get_parent(libusb_device*) { return nullptr; }

// The result is the number of entries written: one port, as each unit hangs directly on the root.
int LIBUSB_CALL libusb_get_port_numbers(libusb_device*, uint8_t* ports, int length)
{
    if (length < 1)
        return LIBUSB_ERROR_OVERFLOW;
    ports[0] = 1;
    return 1;
}

int LIBUSB_CALL libusb_get_port_path(libusb_context*, libusb_device* dev, uint8_t* path, uint8_t length)
{
    return libusb_get_port_numbers(dev, path, length);
}

// Served from the stored description. The result is the number of bytes copied, at most length,
// and the caller has to go by it to find the end of the text.
int LIBUSB_CALL libusb_get_string_descriptor_ascii(libusb_device_handle* handle, uint8_t index, unsigned char* data,
                                                   int length)
{
    const std::string* text = StringOf(handle->device, index);
    if (text == nullptr)
        return LIBUSB_ERROR_PIPE;
    const int n = static_cast<int>(text->size()) < length ? static_cast<int>(text->size()) : length;
    std::memcpy(data, text->data(), static_cast<size_t>(n));
    return n;
}

int LIBUSB_CALL libusb_bulk_transfer(libusb_device_handle* handle, unsigned char endpoint, unsigned char* data,
                                     int length, int* transferred, unsigned int timeout)
{
    *transferred = 0;
    const bool in = (endpoint & LIBUSB_ENDPOINT_IN) != 0;
    Wire::Writer request;
    // The generation goes with each request to say which enumeration the handle was opened on.
    request.U8(Wire::kBulk).U32(handle->device->generation).U8(endpoint).U32(static_cast<uint32_t>(length)).U32(timeout);
    if (!in)
        request.Bytes(data, static_cast<size_t>(length));
    // Bulk OUT counts as complete once the message is sent, and no reply is read. The unit must
    // not send one either: the next control transfer on this socket would take it for its own
    // answer.
    if (!in)
    {
        std::lock_guard<std::mutex> lock(handle->outMutex);
        if (!Wire::SendMessage(handle->outFd, request.bytes))
            return LIBUSB_ERROR_NO_DEVICE;
        *transferred = length;
        return 0;
    }
    std::vector<uint8_t> reply;
    {
        // Only other IN transfers wait for this lock; bulk OUT and control go on while the unit
        // has nothing to send.
        std::lock_guard<std::mutex> lock(handle->inMutex);
        if (!Exchange(handle->inFd, *handle->inReader, request.bytes, reply, timeout))
            return LIBUSB_ERROR_NO_DEVICE;
    }
    Wire::Reader r(reply);
    const int32_t result = r.I32();
    if (!r.ok)
        return LIBUSB_ERROR_IO;
    // A negative result is a libusb error code chosen by the unit, such as a time-out, and goes to
    // the caller unchanged.
    if (result < 0)
        return result;
    size_t n = 0;
    const uint8_t* bytes = r.Rest(n);
    // Never writes past the caller's buffer: with length 64 and a reply of 100 bytes, 64 are
    // copied and reported.
    n = n < static_cast<size_t>(length) ? n : static_cast<size_t>(length);
    std::memcpy(data, bytes, n);
    *transferred = static_cast<int>(n);
    return 0;
}

int LIBUSB_CALL libusb_control_transfer(libusb_device_handle* handle, uint8_t requestType, uint8_t request,
                                        uint16_t value, uint16_t index, unsigned char* data, uint16_t length,
                                        unsigned int timeout)
{
    const bool in = (requestType & LIBUSB_ENDPOINT_IN) != 0;
    // The high byte of value is the descriptor type and the low byte its index. Other descriptor
    // types are passed on to the unit.
    if (requestType == 0x80 && request == LIBUSB_REQUEST_GET_DESCRIPTOR && (value >> 8) == LIBUSB_DT_STRING)
    {
        const uint8_t stringIndex = static_cast<uint8_t>(value);
        std::vector<uint8_t> d;
        // Index 0 asks for the list of languages and not for a text, so it is handled before
        // StringOf, which knows no index 0.
        if (stringIndex == 0)
            d = {4, LIBUSB_DT_STRING, 0x09, 0x04};
        else if (const std::string* text = StringOf(handle->device, stringIndex))
            d = Utf16Descriptor(*text);
        else
            return LIBUSB_ERROR_PIPE;
        // A shorter buffer gets the first part only, while the length byte inside still tells the
        // full size.
        const size_t n = d.size() < length ? d.size() : length;
        std::memcpy(data, d.data(), n);
        return static_cast<int>(n);
    }
    // Each interface has one setting, so the current one is 0.
    if (requestType == 0x81 && request == LIBUSB_REQUEST_GET_INTERFACE)
    {
        if (length < 1)
            return 0;
        data[0] = 0;
        return 1;
    }
    Wire::Writer message;
    message.U8(Wire::kControl).U32(handle->device->generation).U8(requestType).U8(request).U16(value).U16(index).U16(length).U32(timeout);
    if (!in && length > 0)
        message.Bytes(data, length);
    std::vector<uint8_t> reply;
    {
        // Shares the socket and lock of bulk OUT, which keeps the messages of both in the order in
        // which they were sent.
        std::lock_guard<std::mutex> lock(handle->outMutex);
        if (!Exchange(handle->outFd, *handle->outReader, message.bytes, reply, timeout))
            return LIBUSB_ERROR_NO_DEVICE;
    }
    Wire::Reader r(reply);
    const int32_t result = r.I32();
    if (!r.ok)
        return LIBUSB_ERROR_IO;
    // For an IN request the number of bytes really copied is returned, even if the unit's result
    // says more. OUT requests, empty answers and errors return the unit's result as it is.
    if (result > 0 && in)
    {
        size_t n = 0;
        const uint8_t* bytes = r.Rest(n);
        n = n < length ? n : length;
        std::memcpy(data, bytes, n);
        return static_cast<int>(n);
    }
    return result;
}

// Units already present are noted as known and not reported. The filter arguments are ignored, so
// a callback hears of every unit whose event kind is in its mask.
int LIBUSB_CALL libusb_hotplug_register_callback(libusb_context*, int events, int, int, int, int,
                                                 libusb_hotplug_callback_fn callback, void* userData,
                                                 libusb_hotplug_callback_handle* handle)
{
    // Done before taking the lock, since Describe locks the same mutex and would deadlock.
    const auto listed = List();
    const auto present = DescribeAll(listed);
    std::lock_guard<std::mutex> lock(gMutex);
    gCallbacks.push_back(Callback{callback, userData, events});
    // Added to the set and not assigned, so that a unit known before and gone by now is still
    // there for a later scan to report as departed.
    gKnown.insert(present.begin(), present.end());
    gListed = listed;
    gDescribedAt = std::chrono::steady_clock::now();
    gDescribeAgain = present.size() != listed.size();
    if (handle != nullptr)
        *handle = static_cast<libusb_hotplug_callback_handle>(gCallbacks.size());
    return 0;
}

// Does the hot-plug scan and calls the callbacks on the caller's own thread, so events appear only
// while someone keeps calling this. The other arguments of the library's event handling play no
// part: transfers here are synchronous.
int LIBUSB_CALL libusb_handle_events_timeout(libusb_context*, struct timeval* tv)
{
    const auto start = std::chrono::steady_clock::now();
    const auto listed = List();
    bool unchanged = false;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // All three must hold to skip asking: the same files, an answer from every unit last time,
        // and less than a second since then. An ended unit whose file stays behind is caught by
        // the third.
        unchanged = listed == gListed && !gDescribeAgain && start - gDescribedAt < kDescribeAllPeriod;
    }
    // Asking a unit costs a connection, a wake-up of the unit and a wait for
    // its answer; a folder that looks the same needs none of that.
    const auto present = unchanged ? std::vector<libusb_device*>() : DescribeAll(listed);
    std::vector<libusb_device*> left;
    std::vector<libusb_device*> arrived;
    std::vector<Callback> callbacks;
    if (!unchanged)
    {
        std::lock_guard<std::mutex> lock(gMutex);
        // This listing was taken before the units were asked, so a file that changes during the
        // asking differs from it at the next call.
        gListed = listed;
        gDescribedAt = start;
        // A unit that did not answer is missing from the set and so counts as departed. Asking
        // again at the next call lets it arrive as soon as it answers, without waiting for the
        // period.
        gDescribeAgain = present.size() != listed.size();
        const std::set<libusb_device*> now(present.begin(), present.end());
        // Compares by pointer, so a unit that re-enumerated is in both lists: with A known and B
        // present, A has left and B has arrived.
        for (libusb_device* d : gKnown)
            if (now.count(d) == 0)
                left.push_back(d);
        for (libusb_device* d : present)
            if (gKnown.count(d) == 0)
                arrived.push_back(d);
        gKnown = now;
        // Copied so that the callbacks run without the lock; one that opens or lists devices would
        // otherwise block on it.
        callbacks = gCallbacks;
    }
    // Departures first, so that a unit that re-enumerates leaves before its
    // new instance arrives.
    for (libusb_device* d : left)
        for (const auto& c : callbacks)
            if ((c.events & LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT) != 0)
                c.fn(&gContext, d, LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, c.userData);
    for (libusb_device* d : arrived)
        for (const auto& c : callbacks)
            if ((c.events & LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED) != 0)
                c.fn(&gContext, d, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, c.userData);
    // Sleeps only when nothing was reported, so that a caller sees a change without delay. The
    // scan counts towards the time: with a limit of 100 ms and a scan of 30 ms, 70 ms are slept.
    if (tv != nullptr && left.empty() && arrived.empty())
    {
        const auto wait = std::chrono::seconds(tv->tv_sec) + std::chrono::microseconds(tv->tv_usec);
        std::this_thread::sleep_until(start + wait);
    }
    return 0;
}

} // extern "C"

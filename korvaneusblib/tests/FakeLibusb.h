#pragma once
// A scripted USB library for the cases a real unit cannot produce: devices
// with hand-written descriptors, control replies from a script, bulk IN
// chunks from a queue, and hot-plug events fired on demand.
#include <atomic>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "korvaneusblib/Libusb.h"

namespace Korvane::USB::Testing {

struct FakeDevice
{
    libusb_device_descriptor descriptor{};
    std::vector<uint8_t> configBytes;
    std::string serial;
};

// Configuration bytes with the given interfaces (class, subclass, protocol);
// vendor interfaces get two bulk endpoints 0x81/0x01, DFU interfaces a DFU
// functional descriptor with the transfer size.
inline std::vector<uint8_t> MakeConfig(const std::vector<std::array<uint8_t, 3>>& interfaces,
                                       uint16_t transferSize = 64)
{
    std::vector<uint8_t> b = {9, 2, 0, 0, static_cast<uint8_t>(interfaces.size()), 1, 0, 0x80, 50};
    uint8_t number = 0;
    for (const auto& i : interfaces)
    {
        const bool bulk = i[0] == 0xFF;
        b.insert(b.end(), {9, 4, number++, 0, static_cast<uint8_t>(bulk ? 2 : 0), i[0], i[1], i[2], 0});
        if (bulk)
        {
            b.insert(b.end(), {7, 5, 0x81, 2, 0x40, 0, 0});
            b.insert(b.end(), {7, 5, 0x01, 2, 0x40, 0, 0});
        }
        if (i[0] == 0xFE)
            b.insert(b.end(), {9, 0x21, 0x0B, 0xFF, 0, static_cast<uint8_t>(transferSize & 0xFF),
                               static_cast<uint8_t>(transferSize >> 8), 0x10, 0x01});
    }
    b[2] = static_cast<uint8_t>(b.size() & 0xFF);
    b[3] = static_cast<uint8_t>(b.size() >> 8);
    return b;
}

class FakeLibusb : public NullLibusb
{
public:
    struct Control
    {
        uint8_t requestType, request;
        uint16_t value, index;
        std::vector<uint8_t> data;
    };

    std::vector<std::unique_ptr<FakeDevice>> devices;
    std::mutex mutex;
    std::vector<Control> controls;
    // Answers a control request: bytes to return for IN requests, the result.
    std::function<int(const Control&, unsigned char* data, uint16_t length)> controlScript;
    // Bulk: OUT transfers recorded; IN served from the queue or a status.
    std::vector<std::vector<uint8_t>> outFrames;
    bool holdOut = false;
    int outHeld = 0; // OUT transfers waiting on the held bus
    int outReleases = 0; // held OUT transfers let through while the bus stays held
    std::deque<std::vector<uint8_t>> inChunks;
    int inStatus = LIBUSB_ERROR_TIMEOUT; // when the queue is empty
    int outStatus = 0;
    std::condition_variable changed;
    libusb_hotplug_callback_fn hotplug = nullptr;
    void* hotplugData = nullptr;
    std::deque<std::pair<FakeDevice*, bool>> pendingHotplug;

    static libusb_device* AsDevice(FakeDevice* d) { return reinterpret_cast<libusb_device*>(d); }
    static FakeDevice* Of(libusb_device* d) { return reinterpret_cast<FakeDevice*>(d); }

    FakeDevice* Add(uint16_t vid, uint16_t pid, std::string serial, std::vector<uint8_t> config)
    {
        auto d = std::make_unique<FakeDevice>();
        d->descriptor.bLength = 18;
        d->descriptor.idVendor = vid;
        d->descriptor.idProduct = pid;
        d->descriptor.bNumConfigurations = 1;
        d->descriptor.iSerialNumber = 3;
        d->serial = std::move(serial);
        d->configBytes = std::move(config);
        devices.push_back(std::move(d));
        return devices.back().get();
    }

    int64_t GetDeviceList(libusb_context*, libusb_device*** list) override
    {
        auto* array = new libusb_device*[devices.size() + 1];
        for (size_t i = 0; i < devices.size(); ++i)
            array[i] = AsDevice(devices[i].get());
        array[devices.size()] = nullptr;
        *list = array;
        return static_cast<int64_t>(devices.size());
    }
    void FreeDeviceList(libusb_device** list, int) override { delete[] list; }
    int GetDeviceDescriptor(libusb_device* dev, libusb_device_descriptor* desc) override
    {
        *desc = Of(dev)->descriptor;
        return 0;
    }
    int GetDeviceString(libusb_device* dev, int type, char* data, int length) override
    {
        if (type == 2)
            std::strncpy(data, Of(dev)->serial.c_str(), static_cast<size_t>(length));
        return 0;
    }
    // Opening answers openStatus; opens and closes are counted.
    int openStatus = 0;
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
    int Open(libusb_device* dev, libusb_device_handle** handle) override
    {
        if (openStatus != 0)
            return openStatus;
        ++opens;
        *handle = reinterpret_cast<libusb_device_handle*>(dev);
        return 0;
    }
    void Close(libusb_device_handle*) override { ++closes; }
    int GetActiveConfigDescriptor(libusb_device* dev, libusb_config_descriptor** config) override
    {
        return GetConfigDescriptor(dev, 0, config);
    }
    int GetConfigDescriptor(libusb_device* dev, uint8_t, libusb_config_descriptor** config) override
    {
        auto* record = new libusb_config_descriptor{};
        const auto& bytes = Of(dev)->configBytes;
        const int r = ParseConfigurationBytes(record, bytes.data(), static_cast<int>(bytes.size()));
        if (r != 0)
        {
            delete record;
            return r;
        }
        *config = record;
        return 0;
    }
    void FreeConfigDescriptor(libusb_config_descriptor* config) override
    {
        FreeParsedConfiguration(config);
        delete config;
    }
    int GetStringDescriptor(libusb_device_handle* handle, uint8_t index, uint16_t languageId, unsigned char* data,
                            int length) override
    {
        return ControlTransfer(handle, 0x80, 6, static_cast<uint16_t>(0x0300 | index), languageId, data,
                               static_cast<uint16_t>(length), 1000);
    }
    int ControlTransfer(libusb_device_handle*, uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                        unsigned char* data, uint16_t length, uint32_t) override
    {
        Control c{requestType, request, value, index, {}};
        if ((requestType & 0x80) == 0 && data != nullptr)
            c.data.assign(data, data + length);
        std::lock_guard<std::mutex> lock(mutex);
        controls.push_back(c);
        return controlScript ? controlScript(c, data, length) : 0;
    }
    int BulkTransfer(libusb_device_handle*, uint8_t endpoint, unsigned char* data, int length, int* transferred,
                     uint32_t timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        if ((endpoint & 0x80) == 0)
        {
            // A held bus: outgoing transfers wait, so frames pile up in the
            // transport's queue.
            ++outHeld;
            changed.notify_all();
            changed.wait(lock, [this] { return !holdOut || outReleases > 0; });
            if (holdOut)
                --outReleases;
            --outHeld;
            outFrames.emplace_back(data, data + length);
            *transferred = outStatus == 0 ? length : 0;
            changed.notify_all();
            return outStatus;
        }
        changed.wait_for(lock, std::chrono::milliseconds(timeoutMs < 20 ? timeoutMs : 20),
                         [this] { return !inChunks.empty(); });
        if (inChunks.empty())
        {
            *transferred = 0;
            return inStatus;
        }
        auto chunk = std::move(inChunks.front());
        inChunks.pop_front();
        const int n = static_cast<int>(chunk.size()) < length ? static_cast<int>(chunk.size()) : length;
        std::memcpy(data, chunk.data(), static_cast<size_t>(n));
        *transferred = n;
        return 0;
    }
    void HoldOut(bool hold)
    {
        {
            std::lock_guard<std::mutex> l(mutex);
            holdOut = hold;
        }
        changed.notify_all();
    }
    // True once an OUT transfer waits on the held bus (within five seconds).
    bool WaitForHeldOut()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [this] { return outHeld > 0; });
    }
    // Lets the transfer waiting on the held bus finish; the next one is held.
    // Returns the number of OUT transfers recorded before it.
    size_t ReleaseOneOut()
    {
        size_t recorded = 0;
        {
            std::lock_guard<std::mutex> l(mutex);
            recorded = outFrames.size();
            ++outReleases;
        }
        changed.notify_all();
        return recorded;
    }
    // True once more than `recorded` OUT transfers went out and the next one
    // waits on the held bus (within five seconds).
    bool WaitForHeldOutAfter(size_t recorded)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5),
                                [&] { return outFrames.size() > recorded && outHeld > 0; });
    }
    void PushIn(std::vector<uint8_t> chunk)
    {
        std::lock_guard<std::mutex> lock(mutex);
        inChunks.push_back(std::move(chunk));
        changed.notify_all();
    }
    int HotplugRegisterCallback(libusb_context*, int, int, int, int, int, libusb_hotplug_callback_fn callback,
                                void* userData, libusb_hotplug_callback_handle*) override
    {
        hotplug = callback;
        hotplugData = userData;
        return 0;
    }
    int HandleEventsTimeout(libusb_context*, timeval*) override
    {
        ++eventRounds;
        std::deque<std::pair<FakeDevice*, bool>> events;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait_for(lock, std::chrono::milliseconds(20), [this] { return !pendingHotplug.empty(); });
            events.swap(pendingHotplug);
        }
        static int context = 0;
        for (auto& [device, arrived] : events)
            hotplug(reinterpret_cast<libusb_context*>(&context), AsDevice(device),
                    arrived ? LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED : LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, hotplugData);
        return 0;
    }
    std::atomic<int> eventRounds{0};
    void FireHotplug(std::vector<std::pair<FakeDevice*, bool>> events)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& e : events)
            pendingHotplug.push_back(e);
        changed.notify_all();
    }
};

// Installs a fresh fake as the current library for the lifetime of a test;
// managers made with library kind 2 keep it.
inline FakeLibusb* InstallFake()
{
    auto fake = std::make_unique<FakeLibusb>();
    FakeLibusb* raw = fake.get();
    LibusbWrapper::GetInstance().Install(std::move(fake));
    return raw;
}

// A fresh fake held as the current library while it lives: code that asks
// for the real library meanwhile only counts as one more user.
struct HeldFake
{
    HeldFake() : fake(InstallFake()) { LibusbWrapper::GetInstance().Init(2); }
    ~HeldFake() { LibusbWrapper::GetInstance().Release(); }
    HeldFake(const HeldFake&) = delete;
    HeldFake& operator=(const HeldFake&) = delete;
    FakeLibusb* fake;
};

} // namespace Korvane::USB::Testing

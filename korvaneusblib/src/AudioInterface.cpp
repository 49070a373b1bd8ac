// Audio Class 2.0 CUR and RANGE requests of the audio interface, sent as
// control transfers of the unit's generic interface (which opens the unit
// first where it needs to), or through a driver's request functions when a
// derived interface replaces ControlGet and ControlSet.
#include <string>
#include <system_error>
#include <vector>

#include "basictools/Log.h"

#include "korvaneusblib/UsbInterfaces.h"

namespace Korvane::USB {

namespace {
constexpr uint8_t kRequestCur = 1;
constexpr uint8_t kRequestRange = 2;
constexpr uint8_t kClassType = 1;

uint32_t ReadLittleEndian(const uint8_t* bytes, unsigned width)
{
    uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i)
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}

void WriteLittleEndian(uint8_t* bytes, unsigned width, uint32_t value)
{
    for (unsigned i = 0; i < width; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}
} // namespace

AudioInterface::~AudioInterface() { StopPollThread(); }

void AudioInterface::StopPollThread()
{
    if (!mPollStarted)
        return;
    mPollRunning.store(0);
    if (mPollThread.joinable())
    {
        // A joinable thread is always joined, whether or not a stop was
        // under way: a std::thread destroyed unjoined ends the process.
        try
        {
            mPollThread.join();
        }
        catch (const std::system_error& error)
        {
            CLog::Log("usb", kLogError, std::string("Cannot close Poll Thread. Error occured. ") + error.what());
            // Only the thread itself cannot join: it is let go.
            if (mPollThread.joinable())
                mPollThread.detach();
        }
    }
    mPollRunning.store(0);
    mPollStopping.store(0);
    mPollStarted = false;
}

UsbStatus AudioInterface::ControlSet(uint8_t interface, uint8_t entity, uint8_t request, uint8_t selector,
                                     uint8_t channel, uint16_t length, uint8_t* data, uint32_t& transferred,
                                     uint32_t timeoutMs, uint8_t type)
{
    return ControlTransfer(0x01, interface, entity, request, selector, channel, length, data, transferred, timeoutMs,
                           type);
}

UsbStatus AudioInterface::ControlGet(uint8_t interface, uint8_t entity, uint8_t request, uint8_t selector,
                                     uint8_t channel, uint16_t length, uint8_t* data, uint32_t& transferred,
                                     uint32_t timeoutMs, uint8_t type)
{
    return ControlTransfer(0x81, interface, entity, request, selector, channel, length, data, transferred, timeoutMs,
                           type);
}

UsbStatus AudioInterface::ControlTransfer(uint8_t direction, uint8_t interface, uint8_t entity, uint8_t request,
                                          uint8_t selector, uint8_t channel, uint16_t length, uint8_t* data,
                                          uint32_t& transferred, uint32_t timeoutMs, uint8_t type)
{
    if (!mGeneric)
        return kUsbInvalidDevice;
    int count = 0;
    const UsbStatus s = mGeneric->ControlTransfer(
        static_cast<uint8_t>(direction | ((type & 3) << 5)), request, static_cast<uint16_t>((selector << 8) | channel),
        static_cast<uint16_t>((entity << 8) | interface), length, data, count, timeoutMs);
    transferred = count < 0 ? 0 : static_cast<uint32_t>(count);
    return s;
}

UsbStatus AudioInterface::VendorTransfer(uint8_t directionAndType, uint8_t requestType, uint8_t request,
                                         uint16_t value, uint16_t index, uint16_t length, uint8_t* data,
                                         uint32_t& transferred, uint32_t timeoutMs)
{
    transferred = 0;
    if (!mGeneric)
        return kUsbInvalidDevice;
    int count = 0;
    const UsbStatus s = mGeneric->ControlTransfer(static_cast<uint8_t>((requestType & 0x1F) | directionAndType),
                                                  request, value, index, length, data, count, timeoutMs);
    transferred = count < 0 ? 0 : static_cast<uint32_t>(count);
    return s;
}

UsbStatus AudioInterface::VendorIn(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                   uint16_t length, uint8_t* data, uint32_t& transferred, uint32_t timeoutMs)
{
    return VendorTransfer(0xC0, requestType, request, value, index, length, data, transferred, timeoutMs);
}

UsbStatus AudioInterface::VendorOut(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                                    uint16_t length, uint8_t* data, uint32_t& transferred, uint32_t timeoutMs)
{
    return VendorTransfer(0x40, requestType, request, value, index, length, data, transferred, timeoutMs);
}

UsbStatus AudioInterface::ClassGet(uint8_t interface, uint8_t entity, uint16_t value, uint16_t length,
                                   uint8_t* data, uint32_t& transferred, uint32_t timeoutMs, uint8_t request)
{
    return ControlGet(interface, entity, request, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value),
                      length, data, transferred, timeoutMs, kClassType);
}

UsbStatus AudioInterface::ClassSet(uint8_t interface, uint8_t entity, uint8_t selector, uint8_t channel,
                                   uint16_t length, uint8_t* data, uint32_t& transferred, uint32_t timeoutMs,
                                   uint8_t request)
{
    return ControlSet(interface, entity, request, selector, channel, length, data, transferred, timeoutMs,
                      kClassType);
}

UsbStatus AudioInterface::ClassSetValue(uint8_t interface, uint8_t entity, uint16_t value, uint16_t length,
                                        uint8_t* data, uint32_t& transferred, uint32_t timeoutMs, uint8_t request)
{
    return ClassSet(interface, entity, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value), length, data,
                    transferred, timeoutMs, request);
}

UsbStatus AudioInterface::TypedSet(uint8_t interface, uint8_t entity, uint8_t selector, uint8_t channel,
                                   uint16_t length, uint8_t* data, uint32_t& transferred, uint32_t timeoutMs,
                                   uint8_t request, uint8_t type)
{
    return ControlSet(interface, entity, request, selector, channel, length, data, transferred, timeoutMs, type);
}

UsbStatus AudioInterface::TypedGet(uint8_t interface, uint8_t entity, uint16_t value, uint16_t length,
                                   uint8_t* data, uint32_t& transferred, uint32_t timeoutMs, uint8_t request,
                                   uint8_t type)
{
    return ControlGet(interface, entity, request, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value),
                      length, data, transferred, timeoutMs, type);
}

UsbStatus AudioInterface::TypedSetValue(uint8_t interface, uint8_t entity, uint16_t value, uint16_t length,
                                        uint8_t* data, uint32_t& transferred, uint32_t timeoutMs, uint8_t request,
                                        uint8_t type)
{
    return TypedSet(interface, entity, static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value), length, data,
                    transferred, timeoutMs, request, type);
}

UsbStatus AudioInterface::GetRange(uint8_t interface, uint8_t entity, uint16_t code, uint8_t channel,
                                   std::vector<RangeEntry>& out, uint32_t timeoutMs)
{
    if (code > kMaxControlCode)
        return kUsbNotSupported;
    out.clear();
    const unsigned width = code >> 8;
    const auto selector = static_cast<uint8_t>(code);
    uint8_t head[2] = {};
    uint32_t transferred = 0;
    UsbStatus s = ControlGet(interface, entity, kRequestRange, selector, channel, sizeof(head), head, transferred,
                             timeoutMs, kClassType);
    if (s != kUsbSuccess)
        return s;
    if (transferred < sizeof(head))
        return kUsbBadResponse;
    const uint32_t count = ReadLittleEndian(head, 2);
    const uint32_t length = 2 + 3 * width * count;
    // A count whose answer cannot be asked for in one request is not believed.
    if (length > 0xFFFF)
        return kUsbBadResponse;
    std::vector<uint8_t> bytes(length);
    s = ControlGet(interface, entity, kRequestRange, selector, channel, static_cast<uint16_t>(length), bytes.data(),
                   transferred, timeoutMs, kClassType);
    if (s != kUsbSuccess)
        return s;
    if (transferred != length)
        return kUsbBadResponse;
    out.resize(count);
    const uint8_t* at = bytes.data() + 2;
    for (RangeEntry& entry : out)
    {
        entry.minimum = static_cast<int32_t>(ReadLittleEndian(at, width));
        entry.maximum = static_cast<int32_t>(ReadLittleEndian(at + width, width));
        entry.resolution = static_cast<int32_t>(ReadLittleEndian(at + 2 * width, width));
        at += 3 * width;
    }
    return kUsbSuccess;
}

UsbStatus AudioInterface::SetRange(uint8_t interface, uint8_t entity, uint16_t code, uint8_t channel,
                                   const std::vector<RangeEntry>& entries, uint32_t timeoutMs)
{
    if (code > kMaxControlCode)
        return kUsbNotSupported;
    const unsigned width = code >> 8;
    const size_t length = 2 + 3 * width * entries.size();
    if (entries.size() > 0xFFFF || length > 0xFFFF)
        return kUsbInvalidParameter;
    std::vector<uint8_t> bytes(length);
    WriteLittleEndian(bytes.data(), 2, static_cast<uint32_t>(entries.size()));
    uint8_t* at = bytes.data() + 2;
    for (const RangeEntry& entry : entries)
    {
        WriteLittleEndian(at, width, static_cast<uint32_t>(entry.minimum));
        WriteLittleEndian(at + width, width, static_cast<uint32_t>(entry.maximum));
        WriteLittleEndian(at + 2 * width, width, static_cast<uint32_t>(entry.resolution));
        at += 3 * width;
    }
    uint32_t transferred = 0;
    const UsbStatus s = ControlSet(interface, entity, kRequestRange, static_cast<uint8_t>(code), channel,
                                   static_cast<uint16_t>(length), bytes.data(), transferred, timeoutMs, kClassType);
    if (s != kUsbSuccess)
        return s;
    return transferred == length ? kUsbSuccess : kUsbBadResponse;
}

UsbStatus AudioInterface::GetCurrent(uint8_t interface, uint8_t entity, uint16_t code, uint8_t channel,
                                     uint32_t& value, uint32_t timeoutMs)
{
    if (code > kMaxControlCode)
        return kUsbNotSupported;
    const unsigned width = code >> 8;
    uint8_t bytes[4] = {};
    uint32_t transferred = 0;
    const UsbStatus s = ControlGet(interface, entity, kRequestCur, static_cast<uint8_t>(code), channel,
                                   static_cast<uint16_t>(width), bytes, transferred, timeoutMs, kClassType);
    if (s != kUsbSuccess)
        return s;
    if (transferred != width)
        return kUsbBadResponse;
    value = ReadLittleEndian(bytes, width);
    return kUsbSuccess;
}

UsbStatus AudioInterface::SetCurrent(uint8_t interface, uint8_t entity, uint16_t code, uint8_t channel,
                                     uint32_t value, uint32_t timeoutMs)
{
    if (code > kMaxControlCode)
        return kUsbNotSupported;
    const unsigned width = code >> 8;
    uint8_t bytes[4] = {};
    WriteLittleEndian(bytes, width, value);
    uint32_t transferred = 0;
    return ControlSet(interface, entity, kRequestCur, static_cast<uint8_t>(code), channel,
                      static_cast<uint16_t>(width), bytes, transferred, timeoutMs, kClassType);
}

} // namespace Korvane::USB

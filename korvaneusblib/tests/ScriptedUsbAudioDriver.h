#pragma once
// A vendor USB-audio driver scripted by the tests: the units it enumerates,
// the answers of its audio, DSP and firmware functions, and a record of the
// calls it received. Handles are 100 + the unit's index.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/UsbAudioDriver.h"

namespace Korvane::USB::Testing {

class ScriptedUsbAudioDriver : public Platform::IUsbAudioDriver
{
public:
    struct Unit
    {
        uint32_t vendorId;
        uint32_t productId;
        std::u16string instance;
        uint32_t flags = 0;
        bool reportsSerial = true; // the properties carry the instance id's tail as serial number
    };
    std::vector<Unit> units;
    std::vector<uint32_t> opened; // unit indexes
    std::vector<uint32_t> closed; // handles
    DfuProgress dfu;
    std::vector<std::vector<uint32_t>> dfuCalls;

    // Audio answers.
    std::vector<uint32_t> sampleRates;
    std::vector<uint32_t> rateHandles; // handle of each sample-rate query
    Status sampleRateStatus = kSuccess;
    std::vector<ClockSource> clockSources;
    ClockSource currentClock;
    std::vector<uint32_t> clockSelections;
    std::map<uint8_t, std::vector<uint8_t>> controlReplies; // by request (1 CUR, 2 RANGE)
    std::vector<std::vector<uint8_t>> controlWrites;
    AsioInfo asio;
    std::vector<std::vector<uint32_t>> asioWrites;
    Notification notification;
    std::map<uint8_t, std::u16string> stringDescriptors;

    // DSP properties by property id (the second word of the buffer);
    // crosspoint and output gains by their address bytes.
    std::map<uint32_t, std::vector<uint32_t>> dspAnswers;
    std::vector<std::vector<uint8_t>> dspWrites;
    std::map<std::vector<uint8_t>, uint32_t> gains;
    uint16_t channelIdBase = 0x4000;

    // Requests, descriptors, firmware.
    std::vector<std::vector<uint32_t>> requests; // in/out, handle, recipient, class, request, index, value, length
    Status requestStatus = kSuccess;
    std::vector<uint8_t> configDescriptor;
    std::vector<uint8_t> firmwareImage;
    uint32_t firmwareShortBy = 0;
    std::u16string loadedFirmware;

    static uint32_t Word(const std::vector<uint8_t>& buffer, size_t at)
    {
        uint32_t value = 0;
        for (size_t i = 0; i < 4 && at + i < buffer.size(); ++i)
            value |= static_cast<uint32_t>(buffer[at + i]) << (8 * i);
        return value;
    }
    static void PutWord(std::vector<uint8_t>& buffer, size_t at, uint32_t value)
    {
        for (size_t i = 0; i < 4; ++i)
            buffer[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }

    bool Valid(uint32_t handle) const { return handle >= 100 && handle - 100 < units.size(); }

    // Major version in bits 16-31, minor in bits 0-15; the driver accepts
    // callers that ask for this version or an older one.
    uint32_t apiVersion = (5u << 16) | 8u;
    uint32_t GetApiVersion() override { return apiVersion; }
    bool CheckApiVersion(uint32_t major, uint32_t minor) override
    {
        return (major << 16 | minor) <= apiVersion;
    }
    Status EnumerateDevices() override { return kSuccess; }
    uint32_t GetDeviceCount() override { return static_cast<uint32_t>(units.size()); }
    Status OpenDeviceByIndex(uint32_t index, uint32_t& handle) override
    {
        opened.push_back(index);
        handle = index + 100;
        return index < units.size() ? kSuccess : 0xEE000048;
    }
    Status CloseDevice(uint32_t handle) override
    {
        closed.push_back(handle);
        return kSuccess;
    }
    Status GetDeviceProperties(uint32_t handle, DeviceProperties& properties) override
    {
        if (!Valid(handle))
            return 0xEE000048;
        const Unit& unit = units[handle - 100];
        properties.vendorId = unit.vendorId;
        properties.productId = unit.productId;
        properties.releaseNumber = 0x0123;
        if (unit.reportsSerial)
            properties.serialNumber = unit.instance.substr(unit.instance.find_last_of(u'\\') + 1);
        properties.manufacturer = u"Korvane";
        properties.product = u"Quirvel";
        properties.flags = unit.flags;
        return kSuccess;
    }
    Status GetDeviceInstanceIdString(uint32_t handle, std::u16string& text) override
    {
        if (!Valid(handle))
            return 0xEE000048;
        text = units[handle - 100].instance;
        return kSuccess;
    }
    Status GetSupportedSampleRates(uint32_t handle, std::vector<uint32_t>& rates) override
    {
        rateHandles.push_back(handle);
        if (sampleRateStatus == kSuccess)
            rates = sampleRates;
        return sampleRateStatus;
    }
    Status GetCurrentSampleRate(uint32_t, uint32_t&) override { return kNotSupported; }
    Status SetSampleRate(uint32_t, uint32_t) override { return kNotSupported; }
    Status StartDfuDownload(uint32_t index, uint32_t target, uint32_t flags) override
    {
        dfuCalls.push_back({index, target, flags});
        return kSuccess;
    }
    Status StartDfuUpload(uint32_t, uint32_t, uint32_t) override { return kNotSupported; }
    Status GetDfuStatus(DfuProgress& progress) override
    {
        progress = dfu;
        return kSuccess;
    }
    Status EndDfuProc() override { return kSuccess; }

    Status GetUsbConfigDescriptor(uint32_t, uint8_t* buffer, uint16_t length, uint32_t& transferred) override
    {
        transferred = static_cast<uint32_t>(std::min<size_t>(length, configDescriptor.size()));
        std::copy_n(configDescriptor.begin(), transferred, buffer);
        return kSuccess;
    }
    Status ClassVendorRequestOut(uint32_t handle, uint8_t recipient, bool classRequest, uint8_t request,
                                 uint16_t index, uint16_t value, uint16_t length, const uint8_t*,
                                 uint32_t& transferred, uint32_t) override
    {
        requests.push_back({0, handle, recipient, classRequest, request, index, value, length});
        transferred = length;
        return requestStatus;
    }
    Status ClassVendorRequestIn(uint32_t handle, uint8_t recipient, bool classRequest, uint8_t request,
                                uint16_t index, uint16_t value, uint16_t length, uint8_t*, uint32_t& transferred,
                                uint32_t) override
    {
        requests.push_back({1, handle, recipient, classRequest, request, index, value, length});
        transferred = length;
        return requestStatus;
    }
    Status AudioControlRequestSet(uint32_t, uint8_t, uint8_t, uint8_t, uint8_t, const uint8_t* data, uint16_t length,
                                  uint32_t& transferred, uint32_t) override
    {
        controlWrites.emplace_back(data, data + length);
        transferred = length;
        return kSuccess;
    }
    Status AudioControlRequestGet(uint32_t, uint8_t, uint8_t request, uint8_t, uint8_t, uint8_t* data,
                                  uint16_t length, uint32_t& transferred, uint32_t) override
    {
        const std::vector<uint8_t>& reply = controlReplies[request];
        transferred = static_cast<uint32_t>(std::min<size_t>(length, reply.size()));
        std::copy_n(reply.begin(), transferred, data);
        return kSuccess;
    }
    Status GetSupportedClockSources(uint32_t, uint32_t maxCount, std::vector<ClockSource>& sources) override
    {
        sources.assign(clockSources.begin(), clockSources.begin() + std::min<size_t>(maxCount, clockSources.size()));
        return kSuccess;
    }
    Status GetCurrentClockSource(uint32_t, ClockSource& source) override
    {
        source = currentClock;
        return kSuccess;
    }
    Status SetCurrentClockSource(uint32_t, uint32_t id) override
    {
        clockSelections.push_back(id);
        return kSuccess;
    }
    Status GetASIOInstanceInfo(uint32_t, AsioInfo& info) override
    {
        info = asio;
        return kSuccess;
    }
    Status SetASIOBufferPreferredSize(uint32_t instance, uint32_t id, uint32_t size, uint32_t flags) override
    {
        asioWrites.push_back({instance, id, size, flags});
        asio.preferredSize = size;
        asio.flags = flags;
        return kSuccess;
    }
    Status GetUsbStringDescriptorString(uint32_t, uint8_t index, uint16_t, std::u16string& out) override
    {
        const auto it = stringDescriptors.find(index);
        if (it == stringDescriptors.end())
            return 0xEE000006;
        out = it->second;
        return kSuccess;
    }
    Status ReadDeviceNotification(uint32_t, Notification& out) override
    {
        out = notification;
        return kSuccess;
    }
    Status GetDspProperty(uint32_t, std::vector<uint8_t>& buffer) override
    {
        const uint32_t property = Word(buffer, 4);
        if (property == 301) // channel map: the driver fills each entry's id
        {
            for (size_t at = 8; at + 8 <= buffer.size(); at += 8)
            {
                const auto id = static_cast<uint16_t>(channelIdBase + at / 8);
                buffer[at + 6] = static_cast<uint8_t>(id);
                buffer[at + 7] = static_cast<uint8_t>(id >> 8);
            }
            return kSuccess;
        }
        if (property == 200)
        {
            PutWord(buffer, 12, gains[std::vector<uint8_t>(buffer.begin() + 8, buffer.begin() + 12)]);
            return kSuccess;
        }
        auto it = dspAnswers.find(property);
        if (it == dspAnswers.end())
            return kNotSupported;
        for (size_t i = 0; i < it->second.size() && 8 + 4 * i + 4 <= buffer.size(); ++i)
            PutWord(buffer, 8 + 4 * i, it->second[i]);
        return kSuccess;
    }
    Status SetDspProperty(uint32_t, const std::vector<uint8_t>& buffer) override
    {
        dspWrites.push_back(buffer);
        if (Word(buffer, 4) == 200)
            gains[std::vector<uint8_t>(buffer.begin() + 8, buffer.begin() + 12)] = Word(buffer, 12);
        return kSuccess;
    }
    Status LoadFirmwareImageFromFile(const std::u16string& path, uint32_t) override
    {
        loadedFirmware = path;
        return kSuccess;
    }
    Status GetFirmwareImageSize(uint32_t& size, uint32_t) override
    {
        size = static_cast<uint32_t>(firmwareImage.size());
        return kSuccess;
    }
    Status GetFirmwareImage(std::vector<uint8_t>& buffer, uint32_t& returned, uint32_t) override
    {
        std::copy_n(firmwareImage.begin(), std::min(buffer.size(), firmwareImage.size()), buffer.begin());
        returned = static_cast<uint32_t>(firmwareImage.size()) - firmwareShortBy;
        return kSuccess;
    }
};

} // namespace Korvane::USB::Testing

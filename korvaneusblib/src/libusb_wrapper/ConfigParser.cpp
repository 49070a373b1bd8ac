// Parser of raw configuration descriptor bytes into the library's record.
// Every descriptor length is checked against what is left of the buffer, and
// every count against what actually follows, so a malformed descriptor gives
// LIBUSB_ERROR_IO and never a loop or a read past the end.
#include <libusb-1.0/libusb.h>

#include <cstring>
#include <vector>

#include "korvaneusblib/Libusb.h"

namespace Korvane::USB {

namespace {
struct ParsedEndpoint
{
    libusb_endpoint_descriptor record{};
    std::vector<uint8_t> extra;
};
struct ParsedSetting
{
    libusb_interface_descriptor record{};
    std::vector<uint8_t> extra;
    std::vector<ParsedEndpoint> endpoints;
};
struct ParsedInterface
{
    std::vector<ParsedSetting> settings;
};

unsigned char* CopyExtra(const std::vector<uint8_t>& bytes, int& length)
{
    length = static_cast<int>(bytes.size());
    if (bytes.empty())
        return nullptr;
    auto* copy = new unsigned char[bytes.size()];
    std::memcpy(copy, bytes.data(), bytes.size());
    return copy;
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
} // namespace

int ParseConfigurationBytes(libusb_config_descriptor* config, const uint8_t* bytes, int size)
{
    if (config == nullptr || bytes == nullptr || size < LIBUSB_DT_CONFIG_SIZE)
        return LIBUSB_ERROR_IO;
    std::memset(config, 0, sizeof(*config));
    if (bytes[0] < LIBUSB_DT_CONFIG_SIZE || bytes[0] > size || bytes[1] != LIBUSB_DT_CONFIG)
        return LIBUSB_ERROR_IO;
    libusb_config_descriptor head{};
    head.bLength = bytes[0];
    head.bDescriptorType = bytes[1];
    head.wTotalLength = Le16(bytes + 2);
    head.bNumInterfaces = bytes[4];
    head.bConfigurationValue = bytes[5];
    head.iConfiguration = bytes[6];
    head.bmAttributes = bytes[7];
    head.MaxPower = bytes[8];
    // Only the bytes the descriptor claims, and never more than were given.
    const int end = head.wTotalLength < size ? head.wTotalLength : size;
    if (end < head.bLength)
        return LIBUSB_ERROR_IO;

    std::vector<uint8_t> configExtra;
    std::vector<ParsedInterface> interfaces;
    ParsedSetting* setting = nullptr;
    int pos = head.bLength;
    while (pos < end)
    {
        const int remaining = end - pos;
        if (remaining < 2)
            return LIBUSB_ERROR_IO;
        const uint8_t length = bytes[pos];
        const uint8_t type = bytes[pos + 1];
        if (length < 2 || length > remaining)
            return LIBUSB_ERROR_IO;
        const uint8_t* d = bytes + pos;
        if (type == LIBUSB_DT_INTERFACE)
        {
            if (length < LIBUSB_DT_INTERFACE_SIZE)
                return LIBUSB_ERROR_IO;
            if (setting != nullptr && setting->endpoints.size() != setting->record.bNumEndpoints)
                return LIBUSB_ERROR_IO;
            ParsedSetting s;
            s.record.bLength = d[0];
            s.record.bDescriptorType = d[1];
            s.record.bInterfaceNumber = d[2];
            s.record.bAlternateSetting = d[3];
            s.record.bNumEndpoints = d[4];
            s.record.bInterfaceClass = d[5];
            s.record.bInterfaceSubClass = d[6];
            s.record.bInterfaceProtocol = d[7];
            s.record.iInterface = d[8];
            const bool sameInterface = !interfaces.empty() && !interfaces.back().settings.empty() &&
                                       interfaces.back().settings.front().record.bInterfaceNumber == d[2];
            if (!sameInterface)
                interfaces.emplace_back();
            interfaces.back().settings.push_back(std::move(s));
            setting = &interfaces.back().settings.back();
        }
        else if (type == LIBUSB_DT_ENDPOINT && setting != nullptr)
        {
            if (length < LIBUSB_DT_ENDPOINT_SIZE || setting->endpoints.size() >= setting->record.bNumEndpoints)
                return LIBUSB_ERROR_IO;
            ParsedEndpoint e;
            e.record.bLength = d[0];
            e.record.bDescriptorType = d[1];
            e.record.bEndpointAddress = d[2];
            e.record.bmAttributes = d[3];
            e.record.wMaxPacketSize = Le16(d + 4);
            e.record.bInterval = d[6];
            if (length >= LIBUSB_DT_ENDPOINT_AUDIO_SIZE)
            {
                e.record.bRefresh = d[7];
                e.record.bSynchAddress = d[8];
            }
            setting->endpoints.push_back(std::move(e));
        }
        else
        {
            // Class- and vendor-specific descriptors belong to the last
            // standard descriptor before them.
            std::vector<uint8_t>* extra = &configExtra;
            if (setting != nullptr)
                extra = setting->endpoints.empty() ? &setting->extra : &setting->endpoints.back().extra;
            extra->insert(extra->end(), d, d + length);
        }
        pos += length;
    }
    if (setting != nullptr && setting->endpoints.size() != setting->record.bNumEndpoints)
        return LIBUSB_ERROR_IO;
    if (interfaces.size() != head.bNumInterfaces)
        return LIBUSB_ERROR_IO;

    *config = head;
    config->extra = CopyExtra(configExtra, config->extra_length);
    auto* interfaceArray = interfaces.empty() ? nullptr : new libusb_interface[interfaces.size()];
    for (size_t i = 0; i < interfaces.size(); ++i)
    {
        auto& parsed = interfaces[i].settings;
        auto* settings = new libusb_interface_descriptor[parsed.size()];
        for (size_t s = 0; s < parsed.size(); ++s)
        {
            settings[s] = parsed[s].record;
            settings[s].extra = CopyExtra(parsed[s].extra, settings[s].extra_length);
            auto* endpoints = parsed[s].endpoints.empty()
                                  ? nullptr
                                  : new libusb_endpoint_descriptor[parsed[s].endpoints.size()];
            for (size_t e = 0; e < parsed[s].endpoints.size(); ++e)
            {
                endpoints[e] = parsed[s].endpoints[e].record;
                endpoints[e].extra = CopyExtra(parsed[s].endpoints[e].extra, endpoints[e].extra_length);
            }
            settings[s].endpoint = endpoints;
        }
        interfaceArray[i].altsetting = settings;
        interfaceArray[i].num_altsetting = static_cast<int>(parsed.size());
    }
    config->interface = interfaceArray;
    return LIBUSB_SUCCESS;
}

void FreeParsedConfiguration(libusb_config_descriptor* config)
{
    if (config == nullptr)
        return;
    for (int i = 0; i < config->bNumInterfaces && config->interface != nullptr; ++i)
    {
        const libusb_interface& entry = config->interface[i];
        for (int s = 0; s < entry.num_altsetting; ++s)
        {
            const libusb_interface_descriptor& setting = entry.altsetting[s];
            for (int e = 0; e < setting.bNumEndpoints && setting.endpoint != nullptr; ++e)
                delete[] setting.endpoint[e].extra;
            delete[] setting.endpoint;
            delete[] setting.extra;
        }
        delete[] entry.altsetting;
    }
    delete[] config->interface;
    delete[] config->extra;
    std::memset(config, 0, sizeof(*config));
}

} // namespace Korvane::USB

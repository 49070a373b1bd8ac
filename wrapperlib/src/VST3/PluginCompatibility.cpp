#include "wrapperlib/VST3/PluginCompatibility.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <locale>

#include "basictools/Log.h"

namespace Korvane::WrapperLib {

using namespace Steinberg;

namespace {

uint32_t HexValue(const std::string& text, size_t pos, size_t len)
{
    return static_cast<uint32_t>(std::stoul(text.substr(pos, len), nullptr, 16));
}

// The 16 bytes of a class id from its 32-digit text form (see ClassIdText).
void ClassIdFromText(const std::string& text, TUID cid)
{
    auto* b = reinterpret_cast<uint8_t*>(cid);
#if COM_COMPATIBLE
    // A GUID: a 32-bit and two 16-bit numbers in little-endian order, then
    // eight single bytes.
    const uint32_t l1 = HexValue(text, 0, 8);
    const uint32_t w1 = HexValue(text, 8, 4);
    const uint32_t w2 = HexValue(text, 12, 4);
    b[0] = static_cast<uint8_t>(l1);
    b[1] = static_cast<uint8_t>(l1 >> 8);
    b[2] = static_cast<uint8_t>(l1 >> 16);
    b[3] = static_cast<uint8_t>(l1 >> 24);
    b[4] = static_cast<uint8_t>(w1);
    b[5] = static_cast<uint8_t>(w1 >> 8);
    b[6] = static_cast<uint8_t>(w2);
    b[7] = static_cast<uint8_t>(w2 >> 8);
    for (size_t i = 0; i < 8; ++i)
        b[8 + i] = static_cast<uint8_t>(HexValue(text, 16 + 2 * i, 2));
#else
    // The 16 bytes in memory order.
    for (size_t i = 0; i < 16; ++i)
        b[i] = static_cast<uint8_t>(HexValue(text, 2 * i, 2));
#endif
}

} // namespace

std::string PluginCompatibility::ClassIdText(const TUID cid)
{
    const auto* b = reinterpret_cast<const uint8_t*>(cid);
    char out[40];
#if COM_COMPATIBLE
    const uint32_t l1 = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                        (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    const uint32_t w1 = static_cast<uint32_t>(b[4]) | (static_cast<uint32_t>(b[5]) << 8);
    const uint32_t w2 = static_cast<uint32_t>(b[6]) | (static_cast<uint32_t>(b[7]) << 8);
    std::snprintf(out, sizeof out, "%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", l1, w1, w2, b[8], b[9], b[10], b[11],
                  b[12], b[13], b[14], b[15]);
#else
    for (size_t i = 0; i < 16; ++i)
        std::snprintf(out + 2 * i, sizeof out - 2 * i, "%02X", b[i]);
#endif
    return out;
}

std::string PluginCompatibility::FormerClassIdText(const std::string& displayName, uint32_t vst2UniqueId)
{
    std::string lower;
    const std::locale loc;
    for (char c : displayName)
        lower += std::tolower(c, loc);
    char buf[16];
    std::string text = "565354";
    std::snprintf(buf, sizeof buf, "%08X", vst2UniqueId);
    text += buf;
    for (size_t i = 0; i < 9; ++i)
    {
        const unsigned char c = i < lower.size() ? static_cast<unsigned char>(lower[i]) : 0;
        std::snprintf(buf, sizeof buf, "%02X", c);
        text += buf;
    }
    // The former class id is the one this text reads as on this platform,
    // printed again in the same form.
    TUID bytes{};
    ClassIdFromText(text, bytes);
    return ClassIdText(bytes);
}

std::string PluginCompatibility::CompatibilityText(const TUID newClassId, const std::string& displayName,
                                                   uint32_t vst2UniqueId)
{
    return "[{\"New\": \"" + ClassIdText(newClassId) + "\",\"Old\": [\"" +
           FormerClassIdText(displayName, vst2UniqueId) + "\"],},]";
}

tresult PluginCompatibility::getCompatibilityJSON(IBStream* stream)
{
    TUID cid;
    std::memcpy(cid, PluginIdentity::kInstrumentClassId, sizeof(TUID));
    const std::string text = CompatibilityText(cid, PluginIdentity::kDisplayName, PluginIdentity::kVst2UniqueId);
    if (stream == nullptr)
    {
        CLog::Log("parameters", kLogError, "[VST2 -> VST3] Failed to open the stream");
        return kResultFalse;
    }
    const tresult r = stream->write(const_cast<char*>(text.data()), static_cast<int32>(text.size()), nullptr);
    if (r != kResultOk)
        CLog::Log("parameters", kLogError, "[VST2 -> VST3] Failed to write into the stream");
    return r;
}

} // namespace Korvane::WrapperLib

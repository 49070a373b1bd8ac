#include "wrapperlib/KorvaneProcessor/Description/ParamDataInit.h"

#include "jucekorvanelib/Midi/ISamplesManager.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "basictools/CException.h"
#include "basictools/StringTools.h"

namespace Korvane::WrapperLib {

namespace {
struct NamedColour
{
    const char* name;
    uint32_t argb;
};
constexpr NamedColour kNamedColours[] = {
    {"black", 0xFF000000u},  {"white", 0xFFFFFFFFu},  {"red", 0xFFFF0000u},     {"green", 0xFF008000u},
    {"lime", 0xFF00FF00u},   {"blue", 0xFF0000FFu},   {"yellow", 0xFFFFFF00u},  {"cyan", 0xFF00FFFFu},
    {"magenta", 0xFFFF00FFu}, {"grey", 0xFF808080u},  {"gray", 0xFF808080u},    {"orange", 0xFFFFA500u},
    {"transparentblack", 0x00000000u}, {"transparentwhite", 0x00FFFFFFu}};
} // namespace

bool ParseColourText(const std::string& text, uint32_t& argb)
{
    std::string t;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            t += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& named : kNamedColours)
        if (t == named.name)
        {
            argb = named.argb;
            return true;
        }
    std::string hex = t;
    if (!hex.empty() && hex[0] == '#')
        hex.erase(0, 1);
    else if (hex.rfind("0x", 0) == 0)
        hex.erase(0, 2);
    if (hex.size() != 6 && hex.size() != 8)
        return false;
    for (char c : hex)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    uint32_t value = static_cast<uint32_t>(std::strtoul(hex.c_str(), nullptr, 16));
    if (hex.size() == 6)
        value |= 0xFF000000u;
    argb = value;
    return true;
}

void FillInitialData(std::string& bytes, const std::string& type, const std::string& text,
                     const std::string& paramName)
{
    auto fail = [&paramName](const std::string& message) { KORVANE_THROW(paramName + message); };
    const std::size_t size = bytes.size();
    if (type == "float")
    {
        if (size % 4 != 0)
            fail(": When using datainitval, the datasize should be a multiple of 4");
        const float value = static_cast<float>(std::atof(text.c_str()));
        for (std::size_t i = 0; i + 4 <= size; i += 4)
            std::memcpy(&bytes[i], &value, 4);
    }
    else if (type == "byte")
    {
        const int value = std::atoi(text.c_str());
        if (value < 0 || value > 255)
            fail(": byte datainitval must be between 0 and 255.");
        std::memset(bytes.data(), value, size);
    }
    else if (type == "bytes")
    {
        std::vector<std::string> pieces;
        SplitString(text, pieces, ",", false);
        if (pieces.size() != size)
            fail(": you need to provide as many values as there are bytes in the data. Expected `" +
                 std::to_string(size) + "` but found `" + std::to_string(pieces.size()) + "`");
        for (std::size_t i = 0; i < size; ++i)
        {
            const int value = std::atoi(pieces[i].c_str());
            if (value < 0 || value > 255)
                fail(": bytes datainitval must be between 0 and 255.");
            bytes[i] = static_cast<char>(value);
        }
    }
    else if (type == "color")
    {
        if (size != 4)
            fail(": you need to put datasize at 4 if you want a color, " + std::to_string(size) + " provided");
        uint32_t argb = 0;
        if (!ParseColourText(text, argb))
            fail(": byte datainitval must be between 0 and 255.");
        std::memcpy(bytes.data(), &argb, 4);
    }
    else
    {
        fail(": unknown value `" + type + "` for attribute `datainittype`");
    }
}

std::string SerializeAudioSampleReference(const std::string& path, int32_t index)
{
    JuceKorvaneLib::ISamplesManager::AudioSample sample;
    sample.SetPath(path);
    sample.mKind = index;
    sample.mFolderIndex = -1;
    return JuceKorvaneLib::ISamplesManager::SerializeAudioSample(sample);
}

} // namespace Korvane::WrapperLib

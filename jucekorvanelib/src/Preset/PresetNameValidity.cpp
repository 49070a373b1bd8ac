#include "jucekorvanelib/Preset/PresetNameValidity.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace Korvane::JuceKorvaneLib {

namespace {

bool IsReservedDeviceName(const std::string& name)
{
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    static const std::array<const char*, 4> kPlain = {"CON", "PRN", "AUX", "NUL"};
    for (const char* word : kPlain)
        if (upper == word)
            return true;
    if (upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0))
        return upper[3] >= '1' && upper[3] <= '9';
    return false;
}

} // namespace

int32_t GetNameValidity(const std::string& name)
{
    if (name.empty())
        return kNameEmpty;
    if (name.front() == ' ' || name.back() == ' ')
        return kNameSpaceAtEnds;
    if (name.front() == '.' || name.back() == '.')
        return kNameDotAtEnds;
    if (IsReservedDeviceName(name))
        return kNameReservedDevice;
    for (const char c : name)
    {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return kNameControlCharacter;
        switch (c)
        {
        case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
            return kNameForbiddenCharacter;
        default:
            break;
        }
    }
    return kNameValid;
}

std::string GetNameValidityMessage(int32_t validity, const std::string& kind)
{
    switch (validity)
    {
    case kNameValid: return {};
    case kNameEmpty: return "This " + kind + " name cannot be empty.";
    case kNameSpaceAtEnds: return "This " + kind + " name cannot begin or end with a space.";
    case kNameDotAtEnds: return "This " + kind + " name cannot begin or end with a dot.";
    case kNameReservedDevice: return "This " + kind + " name is reserved by the system.";
    case kNameForbiddenCharacter:
        return "This " + kind + " name cannot contain any of the characters < > : \" / \\ | ? *";
    default: return "This " + kind + " name contains characters that are not allowed.";
    }
}

} // namespace Korvane::JuceKorvaneLib

/*
 * Turns a typed name into an outcome code, and a code into the sentence shown for it. Two
 * independent checks stand side by side: one looks at the whole name and its two ends, the other
 * at single characters, so a name such as a/b passes the first and fails only the second. Both
 * stop at the first problem they find.
 */
#include "jucekorvanelib/Preset/PresetNameValidity.h"

#include <locale>
#include <string_view>
#include <unordered_set>

namespace Korvane::JuceKorvaneLib {

namespace {

const std::unordered_set<std::string>& ReservedNames()
{
    // Built on the first call and shared afterwards: four fixed names plus COM1 to COM9 and LPT1
    // to LPT9, 22 in all. The entries are upper case, so a lookup must upper-case its key first.
    static const std::unordered_set<std::string> kNames = [] {
        std::unordered_set<std::string> names = {"CON", "PRN", "AUX", "NUL"};
        for (char digit = '1'; digit <= '9'; ++digit)
        {
            names.insert(std::string("COM") + digit);
            names.insert(std::string("LPT") + digit);
        }
        return names;
    }();
    return kNames;
}

std::string UpperCase(const std::string& name)
{
    const std::locale locale;
    const auto& facet = std::use_facet<std::ctype<char>>(locale);
    std::string upper = name;
    for (char& c : upper)
        c = facet.toupper(c);
    return upper;
}

} // namespace

NameValidity GetNameValidity(const std::string& name)
{
    // Has to come first: front() and back() below are undefined on an empty string.
    if (name.empty())
        return NameValidity::Empty;
    if (ReservedNames().count(UpperCase(name)) != 0)
        return NameValidity::Reserved;
    if (name.front() == ' ' || name.back() == ' ')
        return NameValidity::SpaceAtEnd;
    if (name.front() == '.' || name.back() == '.')
        return NameValidity::DotAtEnd;
    return NameValidity::Valid;
}

std::string GetNameValidityMessage(NameValidity validity, const std::string& kind)
{
    const std::string start = "This " + kind;
    switch (validity)
    {
    case NameValidity::Valid: return {};
    case NameValidity::Empty: return start + " name cannot be empty.";
    case NameValidity::SpaceAtEnd: return start + " name cannot start or end with a " + "space.";
    case NameValidity::DotAtEnd: return start + " name cannot start or end with a " + "dot.";
    case NameValidity::Reserved: return start + " name cannot be used because it's reserved by the system.";
    case NameValidity::AlreadyExists: return start + " already exists.";
    default: return start + " name is not allowed.";
    }
}

int32_t CheckFileNameCharacters(const std::string& name)
{
    static constexpr std::string_view kForbidden = "<>:\"/\\|?*";
    for (const char c : name)
    {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would compare below
        // 0x20; the cast keeps accented names from being refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            return kFileNameControlCharacter;
        if (kForbidden.find(c) != std::string_view::npos)
            return kFileNameForbiddenCharacter;
    }
    return kFileNameCharactersValid;
}

std::string GetFileNameCharactersMessage(int32_t result, const std::string& kind)
{
    switch (result)
    {
    case kFileNameCharactersValid: return {};
    case kFileNameForbiddenCharacter:
        return "This " + kind + " name cannot contain any of the characters < > : \" / \\ | ? *";
    default: return "This " + kind + " name contains characters that are not allowed.";
    }
}

} // namespace Korvane::JuceKorvaneLib

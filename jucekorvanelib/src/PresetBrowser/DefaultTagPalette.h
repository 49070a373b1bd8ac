#pragma once
// The seven colour tags every library has, in menu order: the tag files
// are made from them and the database keeps no other tag.
#include <array>
#include <string_view>

namespace Korvane::JuceKorvaneLib {

struct DefaultTagColour
{
    std::string_view name;  // also the tag's display name
    std::string_view colour;  // six hexadecimal digits
    bool shownInMenu = false;
};

inline constexpr std::array<DefaultTagColour, 7> kDefaultTagPalette = {{
    {"Red", "E41D1D", true},
    {"Orange", "CE6300", true},
    {"Yellow", "FFB628", true},
    {"Green", "2C8F06", false},
    {"Blue", "0087CC", false},
    {"Purple", "A751FF", false},
    {"Gray", "888888", false},
}};

}  // namespace Korvane::JuceKorvaneLib

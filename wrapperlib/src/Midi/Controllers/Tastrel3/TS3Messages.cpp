/*
 * Turns names, values and line texts into the byte messages the display takes, and looks up the
 * codes that go into them. Each builder picks a command number, fills numbered fields and returns
 * the serialised bytes, so sending them is left to the calling screen. The lookups differ in how
 * they treat an unknown name: some give a fallback code, others give no value, and callers choose
 * a layout from that. Nothing is kept between calls apart from constant tables.
 */
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Messages.h"

#include <algorithm>
#include <map>
#include <utility>

#include "wrapperlib/Midi/Controllers/SysexUIBuilder.h"

namespace Korvane::WrapperLib::TS3Messages {

// Without a line feed, find gives npos and the whole text comes back. The result is a view into
// the argument, so a caller that passes a temporary must copy it within the same expression.
std::string_view FirstLine(std::string_view text)
{
    return text.substr(0, text.find('\n'));
}

Bytes MakeSplitPointMessage(uint8_t v0, uint8_t v1, uint8_t v2, uint8_t v3, const std::string& first,
                            const std::string& second, uint8_t icon, const std::string& third, bool twoParts)
{
    // Fields 2 and 3 belong to the second part and go out as 0 for a single part, whatever v2 and
    // v3 hold.
    return TS3Message(47)
        .SetField(0, TS3Message::Byte{v0})
        .SetField(1, TS3Message::Byte{v1})
        .SetField(2, TS3Message::Byte{static_cast<uint8_t>(twoParts ? v2 : 0)})
        .SetField(3, TS3Message::Byte{static_cast<uint8_t>(twoParts ? v3 : 0)})
        .SetField(6, std::string_view(first))
        .SetField(7, std::string_view(second))
        .SetField(8, TS3Message::Byte{icon})
        .SetField(9, std::string_view(third))
        .Serialise();
}

Bytes MakeTwoLineMessage(const TS3Line& line1, const TS3Line& line2)
{
    // A line takes three fields, so the second one starts at 3 and a layout with extras continues
    // at 6.
    return TS3Message(24).SetLineFields(0, line1).SetLineFields(3, line2).Serialise();
}

Bytes MakePopupMessage(const Popup& popup)
{
    TS3Message m(popup.command);
    m.SetField(0, FirstLine(popup.first))
        .SetField(1, FirstLine(popup.second))
        .SetField(2, TS3Message::Byte{popup.value})
        .SetField(3, TS3Message::Byte{static_cast<uint8_t>(popup.hasColour ? 1 : 0)});
    // Field 3 has already told whether a colour follows, so field 4 is filled just when that flag
    // is 1.
    if (popup.hasColour)
        m.SetField(4, TS3Message::Colour{popup.colour});
    return m.Serialise();
}

Bytes MakeButtonMessage(uint8_t index, uint8_t style, std::string_view label1, std::string_view label2,
                        std::optional<uint8_t> icon, std::optional<uint32_t> colour)
{
    TS3Message m(static_cast<uint16_t>(index + 1));
    // Counts the labels that hold text: "A" with an empty second label gives 1, two empty labels
    // give 0.
    const auto labels = static_cast<uint8_t>((label1.empty() ? 0 : 1) + (label2.empty() ? 0 : 1));
    m.SetField(0, TS3Message::Byte{style})
        .SetField(1, TS3Message::Byte{labels})
        .SetField(2, TS3Message::Byte{static_cast<uint8_t>(colour ? 1 : 0)});
    if (icon)
        m.SetField(3, TS3Message::Byte{*icon});
    if (colour)
        m.SetField(4, TS3Message::Colour{*colour});
    // Both label fields are set even when empty; a label shorter than 10 passes whole.
    m.SetField(5, label1.substr(0, 10)).SetField(6, label2.substr(0, 10));
    return m.Serialise();
}

std::optional<uint16_t> IconFromName(std::string_view name)
{
    // The case labels are hashed at compile time, so two listed names with the same hash would
    // fail to build.
    switch (SysexUIBuilder::HashName(name)) {
    case SysexUIBuilder::HashName("arrow-top"): return 1;
    case SysexUIBuilder::HashName("arrow-bottom"): return 2;
    case SysexUIBuilder::HashName("validate"): return 15;
    case SysexUIBuilder::HashName("delete"): return 16;
    case SysexUIBuilder::HashName("favorite-empty"): return 17;
    case SysexUIBuilder::HashName("favorite-filled"): return 18;
    case SysexUIBuilder::HashName("search"): return 22;
    case SysexUIBuilder::HashName("edit"): return 24;
    case SysexUIBuilder::HashName("onoff"): return 25;
    default: return std::nullopt;
    }
}

uint16_t TypeCodeFromName(std::string_view type)
{
    static const std::map<std::string_view, uint16_t> kCodes = {
        {"Bass", 1},     {"Brass & Winds", 2}, {"Drums", 3},  {"Electric Rezir", 4}, {"Keys", 5},
        {"Lead", 6},     {"Organ", 7},         {"Pad", 8},    {"Rezir", 9},          {"Sequence", 10},
        {"Sound Effects", 11}, {"Strings", 12}, {"Template", 13}, {"Vocal", 14},
    };
    // The match is exact, including case. An unlisted or empty type gets 15, one past the last
    // listed code.
    const auto it = kCodes.find(type);
    return it == kCodes.end() ? 15 : it->second;
}

std::optional<uint16_t> InstrumentIconFromId(int32_t id)
{
    static const std::map<int32_t, uint16_t> kIcons = {
        {1, 18},  {2, 42},  {3, 39},  {4, 28},  {5, 16},  {6, 48},  {7, 35},  {8, 49},  {9, 58},  {11, 56},
        {12, 52}, {13, 37}, {14, 33}, {15, 54}, {16, 44}, {17, 53}, {18, 24}, {22, 45}, {23, 30}, {25, 31},
        {26, 26}, {27, 25}, {28, 44}, {35, 38}, {36, 55}, {37, 29}, {38, 24}, {51, 43}, {52, 57}, {53, 32},
        {57, 34}, {58, 35}, {59, 53}, {60, 18}, {65, 51}, {66, 40}, {68, 46}, {69, 50}, {70, 36}, {72, 28},
        {73, 44}, {75, 47}, {77, 21}, {78, 22}, {82, 20}, {84, 19}, {86, 23}, {87, 17}, {88, 58}, {91, 41},
        {92, 27}, {94, 39}, {96, 87}, {97, 88}, {98, 90}, {101, 89}, {102, 91}, {103, 92}, {110, 93},
    };
    // Id 0 means no instrument and gives no icon, which lets a screen drop the icon from its
    // layout. An unlisted id such as 10 still gets an icon, the fallback 59.
    if (id == 0)
        return std::nullopt;
    const auto it = kIcons.find(id);
    return it == kIcons.end() ? uint16_t{59} : it->second;
}

}  // namespace Korvane::WrapperLib::TS3Messages

#pragma once
// Builders of the recurring Tastrel mk3 display messages and the tables
// that turn names and instrument identifiers into the keyboard's codes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Format.h"

namespace Korvane::WrapperLib::TS3Messages {

using Bytes = std::vector<uint8_t>;

struct Popup
{
    std::string_view first;
    std::string_view second;
    uint8_t value = 0;
    uint32_t colour = 0;
    bool hasColour = false;
    uint8_t command = 28;
};

// The text before its first line feed.
std::string_view FirstLine(std::string_view text);

Bytes MakeSplitPointMessage(uint8_t v0, uint8_t v1, uint8_t v2, uint8_t v3, const std::string& first,
                            const std::string& second, uint8_t icon, const std::string& third, bool twoParts);
Bytes MakeTwoLineMessage(const TS3Line& line1, const TS3Line& line2);
Bytes MakePopupMessage(const Popup& popup);
// Command index + 1; labels cut to 10 characters.
Bytes MakeButtonMessage(uint8_t index, uint8_t style, std::string_view label1, std::string_view label2,
                        std::optional<uint8_t> icon, std::optional<uint32_t> colour);

std::optional<uint16_t> IconFromName(std::string_view name);
uint16_t TypeCodeFromName(std::string_view type);
std::optional<uint16_t> InstrumentIconFromId(int32_t id);

}  // namespace Korvane::WrapperLib::TS3Messages

/*
 * Turns a message into bytes: the command, the raw bytes, then each field in ascending key order
 * as key, value and a closing zero.
 */
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Format.h"

namespace Korvane::WrapperLib {

TS3Message& TS3Message::SetLineFields(uint8_t key, const TS3Line& line)
{
    // The field keeps a view of the line's text, so the line must live until Serialise has run.
    SetField(key, std::string_view(line.text));
    SetField(static_cast<uint8_t>(key + 1), Byte{static_cast<uint8_t>(line.hasColour ? 1 : 0)});
    if (line.hasColour)
        SetField(static_cast<uint8_t>(key + 2), Colour{line.colour});
    return *this;
}

uint8_t TS3Message::ColourChannel(uint8_t channel)
{
    // The result is never 0, the byte that closes a field. For example 128 gives 64.2 and is sent
    // as 64.
    const float scaled = static_cast<float>(channel) * 0.49411768f + 1.0f;
    return static_cast<uint8_t>(static_cast<uint32_t>(scaled) & 0x7F);
}

std::vector<uint8_t> TS3Message::Serialise() const
{
    std::vector<uint8_t> out;
    out.reserve(1 + mRaw.size() + mFields.size() * 8);
    out.push_back(static_cast<uint8_t>(mCommand & 0xFF));
    for (uint8_t b : mRaw)
        out.push_back(b & 0x7F);
    for (const auto& [key, field] : mFields) {
        out.push_back(key & 0x7F);
        switch (field.kind) {
        case kByte:
            out.push_back(static_cast<uint8_t>(field.number & 0x7F));
            break;
        case kWord:
            // Fourteen bits, high part first: 300 goes out as 2 and 44.
            out.push_back(static_cast<uint8_t>((field.number >> 7) & 0x7F));
            out.push_back(static_cast<uint8_t>(field.number & 0x7F));
            break;
        case kColour:
            // Red, green, blue; the alpha byte is not sent.
            out.push_back(ColourChannel(static_cast<uint8_t>((field.number >> 16) & 0xFF)));
            out.push_back(ColourChannel(static_cast<uint8_t>((field.number >> 8) & 0xFF)));
            out.push_back(ColourChannel(static_cast<uint8_t>(field.number & 0xFF)));
            break;
        case kText:
            for (char c : field.text)
                out.push_back(static_cast<uint8_t>(c) & 0x7F);
            break;
        }
        out.push_back(0x00);
    }
    return out;
}

} // namespace Korvane::WrapperLib

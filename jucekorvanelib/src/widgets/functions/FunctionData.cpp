/*
 * Converts a point function to and from its little-endian byte record. Encode sizes a buffer and
 * hands it to EncodeInto; Decode checks length and count before it reads any triplet. Both
 * directions go through the same shift-based helpers, so the bytes don't depend on the host's byte
 * order.
 */
#include "jucekorvanelib/widgets/functions/FunctionData.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace Korvane::JuceKorvaneLib {

namespace {

void PutU32(uint8_t* out, uint32_t v)
{
    // Lowest byte first: 0x00000148 is stored as 48 01 00 00.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* in)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(in[i]) << (8 * i);
    return v;
}

void PutFloat(uint8_t* out, float f) { PutU32(out, std::bit_cast<uint32_t>(f)); }
float GetFloat(const uint8_t* in) { return std::bit_cast<float>(GetU32(in)); }

}  // namespace

std::vector<uint8_t> FunctionData::Encode(std::size_t size) const
{
    std::vector<uint8_t> bytes(size, 0);
    EncodeInto(bytes.data(), bytes.size());
    return bytes;
}

void FunctionData::EncodeInto(uint8_t* out, std::size_t size) const
{
    if (out == nullptr)
        return;
    // Clearing the whole buffer first leaves zeros behind the last triplet written, whatever the
    // caller's memory held.
    std::memset(out, 0, size);
    if (size < 4)
        return;
    const uint32_t n = std::min(count, kMaxPoints);
    PutU32(out, n);
    for (uint32_t i = 0; i < n; ++i) {
        const std::size_t at = 4 + kTripletSize * i;
        // Triplet 71 starts at byte 856 and ends at 868; a shorter buffer stops at its last whole
        // triplet.
        if (at + kTripletSize > size)
            break;
        PutFloat(out + at, points[i].nx);
        PutFloat(out + at + 4, points[i].ny);
        PutFloat(out + at + 8, points[i].curve);
    }
}

std::optional<FunctionData> FunctionData::Decode(const uint8_t* data, std::size_t size, std::string* why)
{
    const auto refuse = [why](std::string text) -> std::optional<FunctionData> {
        if (why != nullptr)
            *why = std::move(text);
        return std::nullopt;
    };
    if (data == nullptr || size < 4)
        return refuse("record of " + std::to_string(size) + " bytes holds no count");
    const uint32_t n = GetU32(data);
    // Checked before the length, so the product below stays small and the loop stays inside the
    // array.
    if (n > kMaxPoints)
        return refuse("count " + std::to_string(n) + " above " + std::to_string(kMaxPoints));
    if (size < 4 + kTripletSize * n)
        return refuse("record of " + std::to_string(size) + " bytes too short for " + std::to_string(n) +
                      " points");
    FunctionData record;
    record.count = n;
    for (uint32_t i = 0; i < kMaxPoints; ++i) {
        if (i < n) {
            const uint8_t* at = data + 4 + kTripletSize * i;
            record.points[i] = {GetFloat(at), GetFloat(at + 4), GetFloat(at + 8)};
        } else {
            // A default Triplet has curve 0.5, so unused entries need explicit zeros.
            record.points[i] = {0.0f, 0.0f, 0.0f};
        }
    }
    return record;
}

}  // namespace Korvane::JuceKorvaneLib

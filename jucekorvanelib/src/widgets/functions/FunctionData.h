#pragma once
// The binary record in which a function editor keeps its function in one
// data parameter: a little-endian count of points followed by 72 triplets
// (x, level, curve of the segment that leaves the point), 868 bytes in all.
// The record is what presets, host states and the engine receive.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Korvane::JuceKorvaneLib {

struct FunctionData
{
    static constexpr uint32_t kMaxPoints = 72;
    static constexpr std::size_t kTripletSize = 12;
    static constexpr std::size_t kRecordSize = 4 + kTripletSize * kMaxPoints;  // 868

    struct Triplet
    {
        float nx = 0.0f;     // 0 left .. 1 right
        float ny = 0.0f;     // 0 bottom .. 1 top
        float curve = 0.5f;  // 0.5 straight; tension = (2 curve - 1) x 1000
    };

    uint32_t count = 0;
    std::array<Triplet, kMaxPoints> points{};

    // The bytes of the record, `size` of them (at least the record size
    // normally): every byte zero beyond the count's triplets.
    std::vector<uint8_t> Encode(std::size_t size = kRecordSize) const;
    void EncodeInto(uint8_t* out, std::size_t size) const;

    // The record held in `size` bytes; none when the bytes are too few for
    // the count they start with, or the count exceeds 72 (`why` then says
    // which). The entries beyond the count are zero.
    static std::optional<FunctionData> Decode(const uint8_t* data, std::size_t size, std::string* why = nullptr);

    // The curve of a segment tension, and back.
    static float CurveOfTension(float tension) { return (tension + 1000.0f) * (0.5f / 1000.0f); }
    static float TensionOfCurve(float curve) { return (2.0f * curve - 1.0f) * 1000.0f; }
};

}  // namespace Korvane::JuceKorvaneLib

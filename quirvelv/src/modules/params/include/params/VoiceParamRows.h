// The voice engine's table of mapped parameter slots: 259 slots that the
// voice modules read their parameter sets from, in consecutive runs. Every
// slot starts as the linear mapping over 0..1 with value 0; the rows below
// bind single slots (or runs of slots) to a mapping, a range and an initial
// 16-bit value. VoiceParamTable.h applies them to the MappedParam slots.
#pragma once

#include <array>
#include <cstdint>

namespace Korvane::Processor {

inline constexpr std::uint32_t kVoiceParamSlotCount = 259;

enum class VoiceMapping : std::uint8_t {
    Linear,
    TwoPartLinear,      // two linear parts through (0.5, shape) and (1, 1)
    PolynomialN,        // x^shape
    Exponential,        // k = shape
    AbsLinear,
    GrainHitEnvFactor,
    GrainScanScan,
    TrapezeCurved,      // ramp width = shape
    Slope,              // dead zone = shape
};

struct VoiceParamSlotRow {
    std::uint16_t firstSlot;
    std::uint16_t lastSlot;  // inclusive
    VoiceMapping mapping;
    float shape;             // the mapping's own constant (see VoiceMapping)
    float min;
    float max;
    std::int16_t initialValue;
};

inline constexpr float kTwoPartBreakX = 0.5f;

inline constexpr std::array<VoiceParamSlotRow, 89> kVoiceParamSlotRows{{
    {46, 46, VoiceMapping::Linear, 0.0f, 1.0f, 0.025f, 0},
    {47, 47, VoiceMapping::Linear, 0.0f, 0.0f, 1.0f, 32766},
    {49, 49, VoiceMapping::Linear, 0.0f, -1.0f, 1.0f, 0},
    {56, 56, VoiceMapping::Linear, 0.0f, 0.0f, 0.95f, 0},
    {57, 57, VoiceMapping::TwoPartLinear, 0.902777791f, 500.0f, 20.0f, 0},
    {58, 58, VoiceMapping::PolynomialN, 2.0f, 1.94f, 0.35f, 0},
    {60, 60, VoiceMapping::Linear, 0.0f, 0.0f, 0.95f, 0},
    {61, 61, VoiceMapping::TwoPartLinear, 0.902777791f, 500.0f, 20.0f, 0},
    {62, 62, VoiceMapping::Linear, 0.0f, 1.94f, 0.0877f, 0},
    {63, 63, VoiceMapping::GrainHitEnvFactor, 0.0f, 0.0f, 1.0f, 0},
    {64, 64, VoiceMapping::Linear, 0.0f, 0.0f, 0.95f, 0},
    {65, 65, VoiceMapping::Linear, 0.0f, 1.1f, 2.87f, 0},
    {66, 66, VoiceMapping::PolynomialN, 2.0f, 0.0f, 1.0f, 0},
    {67, 67, VoiceMapping::Linear, 0.0f, 0.0f, 0.5f, 0},
    {68, 68, VoiceMapping::GrainScanScan, 0.0f, 0.0f, 1.0f, 0},
    {70, 70, VoiceMapping::PolynomialN, 3.0f, 1.94f, 1.0f, 0},
    {71, 71, VoiceMapping::Linear, 0.0f, 0.5f, 0.09f, 0},
    {72, 72, VoiceMapping::Linear, 0.0f, 0.0f, 0.95f, 0},
    {73, 73, VoiceMapping::Linear, 0.0f, 0.5f, 28.0f, 0},
    {74, 74, VoiceMapping::AbsLinear, 0.0f, 0.125f, 2.0f, 0},
    {75, 75, VoiceMapping::TrapezeCurved, 0.3f, 0.0f, 1.0f, 0},
    {76, 76, VoiceMapping::Slope, 0.2f, 0.018f, 0.87f, 0},
    {77, 77, VoiceMapping::Linear, 0.0f, 0.0f, 0.95f, 0},
    {78, 78, VoiceMapping::PolynomialN, 2.0f, 0.05f, 2.0f, 0},
    {80, 80, VoiceMapping::Linear, 0.0f, 30.0f, 240.0f, 28085},
    {81, 81, VoiceMapping::Linear, 0.0f, 0.02f, 0.8f, 0},
    {84, 84, VoiceMapping::PolynomialN, 2.0f, 0.015f, 0.075f, 0},
    {85, 85, VoiceMapping::Linear, 0.0f, 30.0f, 240.0f, 28085},
    {86, 86, VoiceMapping::Linear, 0.0f, 0.0f, 3.0f, 0},
    {87, 87, VoiceMapping::Linear, 0.0f, 0.0f, 10.0f, 0},
    {89, 89, VoiceMapping::Linear, 0.0f, 0.0f, 20.0f, 0},
    {90, 90, VoiceMapping::Exponential, 3.0f, 0.0f, 1.0f, 0},
    {91, 91, VoiceMapping::Exponential, -4.0f, 16.0f, 1.36f, 0},
    {92, 92, VoiceMapping::Exponential, 7.1f, 20.0f, 20000.0f, 0},
    {93, 93, VoiceMapping::Linear, 0.0f, 0.1f, 1.0f, 0},
    {95, 95, VoiceMapping::Linear, 0.0f, 1.4f, 4.0f, 0},
    {96, 96, VoiceMapping::Exponential, 6.0f, 20.0f, 20000.0f, 0},
    {97, 97, VoiceMapping::Exponential, 5.0f, 0.5f, 15.0f, 0},
    {99, 99, VoiceMapping::Exponential, 6.0f, 24.0f, 2000.0f, 0},
    {100, 100, VoiceMapping::Exponential, -4.5f, 0.0f, 0.99f, 0},
    {101, 101, VoiceMapping::Exponential, -3.0f, 22000.0f, 500.0f, 0},
    {104, 104, VoiceMapping::Exponential, 7.1f, 20.0f, 20000.0f, 0},
    {105, 105, VoiceMapping::Linear, 0.0f, 0.0f, 0.975f, 0},
    {107, 107, VoiceMapping::Linear, 0.0f, 0.0f, 20.0f, 0},
    {108, 108, VoiceMapping::Exponential, 3.0f, 0.0f, 1.0f, 0},
    {109, 109, VoiceMapping::Exponential, -4.0f, 16.0f, 5.0f, 0},
    {113, 114, VoiceMapping::Linear, 0.0f, -60.0f, 60.0f, 32766},
    {116, 116, VoiceMapping::TwoPartLinear, 0.0832569376f, 0.001f, 12.0f, 0},
    {117, 117, VoiceMapping::Linear, 0.0f, -3.0f, 3.0f, 128},
    {118, 118, VoiceMapping::Linear, 0.0f, -1.0f, 1.0f, 32766},
    {120, 120, VoiceMapping::Linear, 0.0f, 0.1f, 12.0f, 0},
    {121, 121, VoiceMapping::Linear, 0.0f, -0.03f, 0.03f, 32766},
    {122, 122, VoiceMapping::Linear, 0.0f, 0.0f, 0.5f, 0},
    {126, 126, VoiceMapping::Linear, 0.0f, 0.0f, 27546.0f, 0},
    {127, 127, VoiceMapping::Linear, 0.0f, 0.0f, 28900.0f, 0},
    {128, 128, VoiceMapping::Linear, 0.0f, 0.0f, 32767.0f, 0},
    {129, 129, VoiceMapping::Linear, 0.0f, 2312.2f, 28900.0f, 0},
    {135, 135, VoiceMapping::Exponential, 6.0f, 0.06f, 100.0f, 0},
    {139, 139, VoiceMapping::Linear, 0.0f, 30.0f, 240.0f, 28085},
    {143, 143, VoiceMapping::PolynomialN, 4.0f, 0.0003f, 10.0f, 0},
    {144, 144, VoiceMapping::Linear, 0.0f, 0.0f, 64.0f, 0},
    {145, 145, VoiceMapping::PolynomialN, 4.0f, 0.001f, 10.0f, 0},
    {146, 146, VoiceMapping::Linear, 0.0f, 1.0f, 64.0f, 0},
    {147, 147, VoiceMapping::PolynomialN, 4.0f, 0.001f, 10.0f, 0},
    {148, 148, VoiceMapping::Linear, 0.0f, 0.0f, 64.0f, 0},
    {149, 149, VoiceMapping::Linear, 0.0f, 22.0f, -22.0f, 0},
    {150, 150, VoiceMapping::Linear, 0.0f, -22.0f, 22.0f, 0},
    {152, 152, VoiceMapping::Linear, 0.0f, 0.0f, 27546.0f, 0},
    {153, 153, VoiceMapping::Linear, 0.0f, 0.0f, 28900.0f, 0},
    {154, 154, VoiceMapping::Linear, 0.0f, 0.0f, 32767.0f, 0},
    {155, 155, VoiceMapping::Linear, 0.0f, 2312.2f, 28900.0f, 0},
    {169, 169, VoiceMapping::Linear, 0.0f, 30.0f, 240.0f, 28085},
    {170, 170, VoiceMapping::Exponential, 6.0f, 0.001f, 20.0f, 0},
    {171, 171, VoiceMapping::Exponential, 6.0f, 0.001f, 29.5f, 0},
    {175, 175, VoiceMapping::Linear, 0.0f, 0.0f, 0.5f, 0},
    {176, 176, VoiceMapping::Linear, 0.0f, -0.25f, 0.25f, 32766},
    {181, 181, VoiceMapping::Exponential, 6.0f, 0.06f, 100.0f, 0},
    {185, 185, VoiceMapping::Linear, 0.0f, 30.0f, 240.0f, 28085},
    {191, 191, VoiceMapping::Linear, 0.0f, 1.0f, 16.0f, 0},
    {193, 193, VoiceMapping::Linear, 0.0f, -12.0f, 12.0f, 0},
    {197, 208, VoiceMapping::Linear, 0.0f, 0.0f, 128.0f, 30660},
    {209, 209, VoiceMapping::Linear, 0.0f, -0.5f, 0.5f, 32766},
    {210, 211, VoiceMapping::Linear, 0.0f, -48.0f, 48.0f, 32766},
    {212, 213, VoiceMapping::Linear, 0.0f, -50.0f, 50.0f, 32766},
    {214, 214, VoiceMapping::Linear, 0.0f, -1.0f, 1.0f, 32766},
    {215, 215, VoiceMapping::Linear, 0.0f, 1.0f, 12.0f, 2},
    {216, 227, VoiceMapping::PolynomialN, 3.0f, 0.0f, 10.0f, 0},
    {243, 243, VoiceMapping::Linear, 0.0f, 30.0f, 240.0f, 28085},
    {254, 254, VoiceMapping::Linear, 0.0f, 0.3f, 10.0f, 0},
}};

// The row that binds `slot`, or nullptr for a slot left at the default.
constexpr const VoiceParamSlotRow* FindVoiceParamSlotRow(std::uint32_t slot) noexcept
{
    for (const auto& row : kVoiceParamSlotRows)
        if (slot >= row.firstSlot && slot <= row.lastSlot)
            return &row;
    return nullptr;
}

}  // namespace Korvane::Processor

/*
 * Fills the voice parameter slots from the constant row list, giving each covered slot a pointer
 * to a mapping curve, a pointer to a range and a starting value. The curve is chosen from shared
 * objects by the row's mapping kind and, for three kinds, its shape number. The ranges are
 * computed at compile time in an array parallel to the rows, so a row's position finds its range
 * and the stored pointers stay valid for the whole run.
 */
#include "params/VoiceParamTable.h"

#include "mapping/ShippedMappings.h"

namespace Korvane::Processor {

namespace fw = Korvane::fw_dsp;
namespace shipped = Korvane::fw_dsp::shipped;

namespace {

// Entry i belongs to row i, an order that VoiceParamRange relies on.
constexpr auto kRanges = [] {
    std::array<fw::ParamRange, kVoiceParamSlotRows.size()> ranges{};
    for (std::size_t i = 0; i < kVoiceParamSlotRows.size(); ++i)
        ranges[i] = fw::MakeParamRange(kVoiceParamSlotRows[i].min, kVoiceParamSlotRows[i].max);
    return ranges;
}();

// The comparisons are exact, so k must be the same float literal as here; a value that was
// computed and is off by one bit would fall through to the linear curve.
const fw::IMapping& ExponentialOf(float k) noexcept
{
    if (k == 3.0f) return shipped::kExpMapping_3;
    if (k == -4.0f) return shipped::kExpMapping_m4;
    if (k == 7.1f) return shipped::kExpMapping_7_1;
    if (k == 6.0f) return shipped::kExpMapping_6;
    if (k == 5.0f) return shipped::kExpMapping_5;
    if (k == -4.5f) return shipped::kExpMapping_m4_5;
    if (k == -3.0f) return shipped::kExpMapping_m3;
    // Every row names one of the curves above; the tests check it.
    return shipped::kLinear;
}

const fw::IMapping& PolynomialOf(float n) noexcept
{
    if (n == 2.0f) return shipped::kPolynomialMapping_2;
    if (n == 3.0f) return shipped::kPolynomialMapping_3;
    if (n == 4.0f) return shipped::kPolynomialMapping_4;
    return shipped::kLinear;
}

const fw::IMapping& TwoPartOf(float breakY) noexcept
{
    // Comparing with the curve's own breakY keeps the number in one place.
    if (breakY == shipped::kTwoPartMapping_0_902778.breakY) return shipped::kTwoPartMapping_0_902778;
    if (breakY == shipped::kTwoPartMapping_0_0832569.breakY) return shipped::kTwoPartMapping_0_0832569;
    return shipped::kLinear;
}

}  // namespace

const fw::IMapping& VoiceParamMapping(const VoiceParamSlotRow& row) noexcept
{
    switch (row.mapping) {
    case VoiceMapping::Linear: return shipped::kLinear;
    case VoiceMapping::TwoPartLinear: return TwoPartOf(row.shape);
    case VoiceMapping::PolynomialN: return PolynomialOf(row.shape);
    case VoiceMapping::Exponential: return ExponentialOf(row.shape);
    case VoiceMapping::AbsLinear: return shipped::kAbsLinearMapping;
    case VoiceMapping::GrainHitEnvFactor: return shipped::kGrainHitEnvFactorMapping;
    case VoiceMapping::GrainScanScan: return shipped::kGrainScanMapping;
    case VoiceMapping::TrapezeCurved: return shipped::kTrapezeCurvedMapping_0_3;
    case VoiceMapping::Slope: return shipped::kSlopeMapping_0_2;
    }
    return shipped::kLinear;
}

const fw::ParamRange& VoiceParamRange(const VoiceParamSlotRow& row) noexcept
{
    // The index comes from the row's address, so the argument must be an element of
    // kVoiceParamSlotRows itself; a copy would give a meaningless index. The third row gives 2.
    return kRanges[static_cast<std::size_t>(&row - kVoiceParamSlotRows.data())];
}

void InitVoiceParamTable(std::span<fw::MappedParam, kVoiceParamSlotCount> slots) noexcept
{
    // Clearing first leaves slots that no row covers in the default state instead of with old
    // pointers.
    for (auto& slot : slots)
        slot = fw::MappedParam{};
    for (const auto& row : kVoiceParamSlotRows) {
        const fw::IMapping* mapping = &VoiceParamMapping(row);
        const fw::ParamRange* range = &VoiceParamRange(row);
        // lastSlot is included, so a row from 4 to 6 fills three slots with the same mapping and
        // range. The index is unchecked and must stay below kVoiceParamSlotCount.
        for (std::uint32_t s = row.firstSlot; s <= row.lastSlot; ++s)
            slots[s] = fw::MappedParam{mapping, range, static_cast<std::uint16_t>(row.initialValue)};
    }
}

}  // namespace Korvane::Processor

/*
 * Checks how InitVoiceParamTable fills the voice slots: a slot named by a row gets that row's
 * mapping, range and start value, and the others get a linear mapping over the unit range.
 * FreshTable supplies an initialised table to the tests that inspect slots, while the last test
 * walks the row list itself. Mappings and ranges are held by pointer, so many checks compare
 * addresses to prove that the shared objects are used.
 */
#include <gtest/gtest.h>

#include "mapping/ShippedMappings.h"
#include "params/VoiceParamTable.h"

namespace Korvane::Processor {
namespace {

namespace fw = Korvane::fw_dsp;
namespace shipped = Korvane::fw_dsp::shipped;

VoiceParamTable FreshTable()
{
    VoiceParamTable table;
    // Junk first, so that the initialiser must reset every slot.
    static constexpr fw::ParamRange kJunkRange = fw::MakeParamRange(5.0f, 7.0f);
    // Slots store the address of kJunkRange, which is static so that a slot missed by the
    // initialiser still points at a live object after the table is returned, and fails a check
    // cleanly.
    for (auto& slot : table)
        slot = fw::MappedParam{&shipped::kExpMapping_9_75, &kJunkRange, 1234};
    InitVoiceParamTable(table);
    return table;
}

TEST(VoiceParamTable, UnlistedSlotsKeepTheLinearUnitDefault)
{
    const VoiceParamTable table = FreshTable();
    // Several of these sit right beside bound slots, such as 45 and 48 around 46 and 47, or 242
    // and 244 around 243, so a row reaching one slot too far is caught.
    for (std::uint32_t slot : {0u, 1u, 45u, 48u, 59u, 69u, 79u, 112u, 115u, 151u, 228u, 242u, 244u, 253u, 258u}) {
        // Confirms first that no row claims the slot; otherwise the default values expected below
        // would be the wrong thing to ask for.
        ASSERT_EQ(FindVoiceParamSlotRow(slot), nullptr) << slot;
        EXPECT_EQ(table[slot].mapping, &fw::kLinearMapping) << slot;
        EXPECT_EQ(table[slot].range, &fw::kUnitRange) << slot;
        EXPECT_EQ(table[slot].value, 0u) << slot;
    }
}

TEST(VoiceParamTable, BoundSlots)
{
    const VoiceParamTable table = FreshTable();
    // min is the value at normalized 0 and may be larger than max: slot 46 falls from 1 to 0.025.
    // The start value is a raw 16-bit number, not one in the units of the range, as 28085 beside
    // 30 to 240 shows.
    const struct {
        std::uint32_t slot;
        const fw::IMapping* mapping;
        float min;
        float max;
        std::uint16_t value;
    } cases[] = {
        {46, &shipped::kLinear, 1.0f, 0.025f, 0},
        {47, &shipped::kLinear, 0.0f, 1.0f, 32766},
        {57, &shipped::kTwoPartMapping_0_902778, 500.0f, 20.0f, 0},
        {58, &shipped::kPolynomialMapping_2, 1.94f, 0.35f, 0},
        {63, &shipped::kGrainHitEnvFactorMapping, 0.0f, 1.0f, 0},
        {68, &shipped::kGrainScanMapping, 0.0f, 1.0f, 0},
        {70, &shipped::kPolynomialMapping_3, 1.94f, 1.0f, 0},
        {74, &shipped::kAbsLinearMapping, 0.125f, 2.0f, 0},
        {75, &shipped::kTrapezeCurvedMapping_0_3, 0.0f, 1.0f, 0},
        {76, &shipped::kSlopeMapping_0_2, 0.018f, 0.87f, 0},
        {80, &shipped::kLinear, 30.0f, 240.0f, 28085},
        {90, &shipped::kExpMapping_3, 0.0f, 1.0f, 0},
        {91, &shipped::kExpMapping_m4, 16.0f, 1.36f, 0},
        {92, &shipped::kExpMapping_7_1, 20.0f, 20000.0f, 0},
        {97, &shipped::kExpMapping_5, 0.5f, 15.0f, 0},
        {100, &shipped::kExpMapping_m4_5, 0.0f, 0.99f, 0},
        {101, &shipped::kExpMapping_m3, 22000.0f, 500.0f, 0},
        {113, &shipped::kLinear, -60.0f, 60.0f, 32766},
        {114, &shipped::kLinear, -60.0f, 60.0f, 32766},
        {116, &shipped::kTwoPartMapping_0_0832569, 0.001f, 12.0f, 0},
        {117, &shipped::kLinear, -3.0f, 3.0f, 128},
        {143, &shipped::kPolynomialMapping_4, 0.0003f, 10.0f, 0},
        {149, &shipped::kLinear, 22.0f, -22.0f, 0},
        {171, &shipped::kExpMapping_6, 0.001f, 29.5f, 0},
        {197, &shipped::kLinear, 0.0f, 128.0f, 30660},
        {208, &shipped::kLinear, 0.0f, 128.0f, 30660},
        {215, &shipped::kLinear, 1.0f, 12.0f, 2},
        {216, &shipped::kPolynomialMapping_3, 0.0f, 10.0f, 0},
        {227, &shipped::kPolynomialMapping_3, 0.0f, 10.0f, 0},
        {243, &shipped::kLinear, 30.0f, 240.0f, 28085},
        {254, &shipped::kLinear, 0.3f, 10.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        // Compares identity, so a separate mapping object with the same curve would not pass.
        EXPECT_EQ(table[c.slot].mapping, c.mapping);
        EXPECT_EQ(table[c.slot].range->min, c.min);
        EXPECT_EQ(table[c.slot].range->max, c.max);
        EXPECT_EQ(table[c.slot].value, c.value);
    }
}

TEST(VoiceParamTable, RangeRecordsStoreTheirDerivedFields)
{
    const VoiceParamTable table = FreshTable();
    // span is max - min and offset is min, here 240 - 30 = 210 and 30. ToPlain(0.5) is then 30 +
    // 0.5 * 210 = 135, and ToNormalized undoes it through invSpan.
    const fw::ParamRange& tempo = *table[243].range;
    EXPECT_EQ(tempo.normMin, 0.0f);
    EXPECT_EQ(tempo.normMax, 1.0f);
    EXPECT_EQ(tempo.span, 210.0f);
    EXPECT_EQ(tempo.offset, 30.0f);
    EXPECT_FLOAT_EQ(tempo.invSpan, 1.0f / 210.0f);
    EXPECT_FLOAT_EQ(table[243].ToPlain(0.5f), 135.0f);
    EXPECT_FLOAT_EQ(table[243].ToNormalized(135.0f), 0.5f);
    // A falling range keeps a negative span, -22 - 22 = -44, so the same formula works without a
    // special case: 22 + 1 * -44 = -22.
    const fw::ParamRange& falling = *table[149].range;
    EXPECT_EQ(falling.span, -44.0f);
    EXPECT_EQ(falling.offset, 22.0f);
    EXPECT_FLOAT_EQ(table[149].ToPlain(1.0f), -22.0f);
    // A run of slots shares one range record.
    EXPECT_EQ(table[113].range, table[114].range);
    EXPECT_EQ(table[197].range, table[208].range);
}

// A curve that has no shared instance would silently fall back to linear.
TEST(VoiceParamTable, EveryCurvedRowFindsItsSharedInstance)
{
    for (const auto& row : kVoiceParamSlotRows) {
        // lastSlot is inclusive, so the highest value allowed is the slot count minus one.
        // Together with the next check this keeps the whole run of a row inside the table.
        EXPECT_LE(row.lastSlot, kVoiceParamSlotCount - 1);
        EXPECT_LE(row.firstSlot, row.lastSlot);
        // Rows that ask for Linear are skipped, because kLinear is a proper answer for them and a
        // sign of the fallback only for the rest.
        if (row.mapping != VoiceMapping::Linear) {
            EXPECT_NE(&VoiceParamMapping(row), static_cast<const fw::IMapping*>(&shipped::kLinear))
                << row.firstSlot;
        }
    }
}

}  // namespace
}  // namespace Korvane::Processor

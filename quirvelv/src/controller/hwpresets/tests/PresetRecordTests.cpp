// The unit's preset record: check byte, text validation, format upgrades.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "hwpresets/PresetRecord.h"

namespace Korvane::Quirvel::Preset {
namespace {

// Clears every byte explicitly, because a new Data is not blank: it already holds two texts and a
// 0xFF at byte 37.
Data ZeroRecord()
{
    Data r;
    r.bytes.fill(0);
    return r;
}

// Builds on a default record, so both text fields stay terminated and only the version and the
// marker change. No check byte is computed, and the upgrade tests below still expect acceptance.
Data RecordOfVersion(uint8_t version)
{
    Data r;
    r.bytes[kVersionOffset] = version;
    r.bytes[kMarkerOffset] = kPresetMarker;
    return r;
}

TEST(PresetRecord, CheckByteIgnoresItselfAndCoversEveryOtherByte)
{
    Data r = ZeroRecord();
    // An all-zero record gives 0x9F and not 0, so the sum has a constant part besides the bytes.
    EXPECT_EQ(ComputePresetChecksum(r), 0x9F);
    r.bytes[kInfoWordOffset] = 0x55; // the check byte itself counts as zero
    EXPECT_EQ(ComputePresetChecksum(r), 0x9F);
    r.bytes[kRecordSize - 1] = 0x01;
    r.bytes[5] = 0x10;
    // Each changed byte is XORed in: 0x9F ^ 0x01 = 0x9E, then 0x9E ^ 0x10 = 0x8E. The 0x55 still
    // in the check byte must not show up here.
    EXPECT_EQ(ComputePresetChecksum(r), 0x9F ^ 0x01 ^ 0x10);
    EXPECT_EQ(r.bytes[kInfoWordOffset], 0x55) << "the record is left unchanged";
}

TEST(PresetRecord, NewRecordHoldsInitUserAndByte37)
{
    const Data r;
    EXPECT_EQ(r.GetText(kNameOffset, kTextFieldSize), "Init");
    EXPECT_EQ(r.GetText(kAuthorOffset, kTextFieldSize), "User");
    EXPECT_EQ(r.bytes[37], 0xFF);
    EXPECT_EQ(r.Version(), 0);
    EXPECT_FALSE(r.HoldsPreset());
    const auto nonZero = std::count_if(r.bytes.begin(), r.bytes.end(), [](uint8_t b) { return b != 0; });
    // Four letters of "Init", four of "User" and byte 37 make nine, so every other byte of a new
    // record must be zero.
    EXPECT_EQ(nonZero, 4 + 4 + 1);
}

TEST(PresetRecord, ParamAccessFollowsTheGroupLayout)
{
    struct Case
    {
        uint32_t id;
        int32_t value;
        std::size_t offset;
        int32_t readBack;
    };
    // The cases pin the start or a late entry of each group. Most groups take two bytes per value:
    // 0x10DF is entry 223, so 128 + 446 = 574, and the next group begins right behind it at 576.
    // The 0x6000 group takes one unsigned byte per value, so 0x1FF reads back as 0xFF, and entry
    // 1535 lands on 2351, just before 2352.
    const Case cases[] = {{0x1000, -2, 128, -2},      {0x10DF, 7, 128 + 2 * 223, 7}, {0x2000, 300, 576, 300},
                          {0x4035, -1, 638 + 2 * 53, -1}, {0x5000, 9, 746, 9},        {0x6000, 0x1FF, 816, 0xFF},
                          {0x65FF, 3, 816 + 1535, 3}, {0x817F, 5, 2352 + 2 * 383, 5}, {0x3083, 11, 3120 + 2 * 131, 11}};
    for (const Case& c : cases)
    {
        Data r = ZeroRecord();
        r.SetParam(c.id, c.value);
        EXPECT_EQ(r.GetParam(c.id), c.readBack) << std::hex << c.id;
        // The low byte comes first: 300 is 0x012C, so offset 576 holds 0x2C.
        EXPECT_EQ(r.bytes[c.offset], static_cast<uint8_t>(c.value & 0xFF)) << std::hex << c.id;
    }
    // Ids outside the record's groups are not stored.
    for (const uint32_t id : {0x10E0u, 0x7001u, 0x9000u, 0x201Fu})
    {
        Data r = ZeroRecord();
        r.SetParam(id, 1234);
        // Comparing the whole record catches a write to a wrong place. Without a bound, 0x10E0
        // (entry 224) would land on 576, the first value of the 0x2000 group, and 0x201F (entry
        // 31) on 638, the first of the 0x4000 group.
        EXPECT_EQ(r, ZeroRecord()) << std::hex << id;
    }
}

TEST(PresetRecord, DiscreteEncoding)
{
    struct Case
    {
        int32_t value;
        int32_t n;
        int32_t index;
    };
    // I(v, N) = (v*N + s*floor((N-1)/2)) / 32768, truncated toward zero.
    const Case indices[] = {{0, 20, 0}, {16384, 2, 1}, {32767, 20, 19}, {-32768, 10, -10}, {3277, 10, 1}, {-1, 4, 0}};
    // The s in the formula is the sign of v. For 3277 of 10, (32770 + 4) / 32768 gives 1, while
    // 3276 would still give 0. For -32768 of 10, (-327680 - 4) / 32768 gives -10; adding the 4
    // instead would give -9.
    for (const Case& c : indices)
        EXPECT_EQ(IndexOfValue(c.value, c.n), c.index) << c.value << "/" << c.n;
    // V(k, N) = (k*32767 + s*floor(N/2)) / N.
    EXPECT_EQ(ValueOfIndex(0, 20), 0);
    // Here (655340 + 10) / 20 is 32767.5, cut to 32767. The way back is not exact at this end,
    // since IndexOfValue(32767, 20) is 19.
    EXPECT_EQ(ValueOfIndex(20, 20), 32767);
    EXPECT_EQ(ValueOfIndex(1, 2), 16384);
    // The rounding part follows the sign: (-32767 - 2) / 4 is -8192.25, cut toward zero to -8192.
    EXPECT_EQ(ValueOfIndex(-1, 4), -8192);
    EXPECT_EQ(DoubleSaturated(20000), 32767);
    EXPECT_EQ(DoubleSaturated(-20000), -32768);
    EXPECT_EQ(DoubleSaturated(-3), -6);
}

TEST(PresetRecord, TextFieldWithoutTerminatorBecomesError)
{
    struct Case
    {
        std::size_t offset;
        const char* text;
        const char* expected;
    };
    // Thirteen characters leave the last byte of the field for the terminating zero; fourteen fill
    // it completely, which makes the text invalid.
    const Case cases[] = {{kNameOffset, "Thirteen char", "Thirteen char"},
                          {kNameOffset, "Fourteen chars", "Error"},
                          {kAuthorOffset, "Thirteen char", "Thirteen char"},
                          {kAuthorOffset, "A long author name", "Error"}};
    for (const Case& c : cases)
    {
        // The current version is used because the text check has to run even when no format step
        // is due.
        Data r = RecordOfVersion(kCurrentVersion);
        r.SetText(c.offset, kTextFieldSize, c.text);
        // A bad text is replaced and does not make the upgrade refuse the record.
        EXPECT_TRUE(UpgradePresetData(r));
        EXPECT_EQ(r.GetText(c.offset, kTextFieldSize), c.expected) << c.text;
        // The whole field is rewritten: nothing of the old text remains.
        EXPECT_EQ(r.bytes[c.offset + kTextFieldSize - 1], 0);
    }
}

TEST(PresetRecord, UpgradeResultPerVersion)
{
    struct Case
    {
        int version;
        bool accepted;
    };
    // The cases sit on both sides of each change: 0 is refused and 1 accepted, 15 accepted and 16
    // refused, 19 refused and 20 accepted, 23 accepted and 24 refused.
    const Case cases[] = {{0, false},  {1, true},   {7, true},   {15, true},  {16, false}, {17, false}, {19, false},
                          {20, true},  {21, true},  {22, true},  {23, true},  {24, false}, {255, false}};
    for (const Case& c : cases)
    {
        Data r = RecordOfVersion(static_cast<uint8_t>(c.version));
        // Starts behind the header so that the version byte under test survives the fill.
        for (std::size_t i = kHeaderSize; i < kRecordSize; ++i)
            r.bytes[i] = static_cast<uint8_t>(i * 7);
        const Data before = r;
        EXPECT_EQ(UpgradePresetData(r), c.accepted) << c.version;
        if (!c.accepted)
        {
            EXPECT_EQ(r, before) << "a refused record keeps its values, version " << c.version;
            continue;
        }
        // The version byte keeps the stored format.
        EXPECT_EQ(r.Version(), c.version) << c.version;
    }
}

TEST(PresetRecord, CurrentVersionPassesUnchanged)
{
    Data r = RecordOfVersion(kCurrentVersion);
    for (std::size_t i = kHeaderSize; i < kRecordSize; ++i)
        r.bytes[i] = static_cast<uint8_t>(i * 13 + 1);
    const Data before = r;
    EXPECT_TRUE(UpgradePresetData(r));
    EXPECT_EQ(r, before);
}

TEST(PresetRecord, Version20MovesThreeTimesAndKeepsTheTail)
{
    Data r = RecordOfVersion(20);
    // The pattern runs from 1 to 251 and never gives 0, so a zero found later was cleared and not
    // moved there. Its period of 251 also makes a byte shifted by 16, 40 or 56 differ from the one
    // it replaces: offset 560 holds 59, offset 576 holds 75.
    for (std::size_t i = kHeaderSize; i < kRecordSize; ++i)
        r.bytes[i] = static_cast<uint8_t>(1 + i % 251);
    const Data before = r;
    ASSERT_TRUE(UpgradePresetData(r));
    // 560 -> 576 (+16) -> 616 (+40) -> 576 (-40).
    EXPECT_EQ(r.bytes[576], before.bytes[560]);
    // 700 -> 716 -> 756 -> 796 (+40, from 746 on) -> 756.
    EXPECT_EQ(r.bytes[756], before.bytes[700]);
    // 3300 -> 3316 -> 3356 -> 3396 -> 3356.
    EXPECT_EQ(r.bytes[3356], before.bytes[3300]);
    // The first move opens this gap of 16 bytes, which must be zeroed and not keep the old values.
    for (std::size_t i = 560; i < 576; ++i)
        EXPECT_EQ(r.bytes[i], 0) << i;
    // The last move goes back by 40 bytes, and the 40 bytes it frees below 3416 must be cleared.
    for (std::size_t i = 3376; i < 3416; ++i)
        EXPECT_EQ(r.bytes[i], 0) << i;
    // Offset 3416 is the upper limit of the moves; what lies behind it stays in place.
    for (std::size_t i = 3416; i < kRecordSize; ++i)
        EXPECT_EQ(r.bytes[i], before.bytes[i]) << i;
    // This range holds negative values too, such as 0x8A89 at offset 136. A version 9 record gets
    // a default there, but version 20 must keep it.
    for (std::size_t i = kHeaderSize; i < 560; ++i)
        ASSERT_EQ(r.bytes[i], before.bytes[i]) << i;
}

TEST(PresetRecord, MacroCleanUpClearsSmallAmountsAndCompacts)
{
    Data r = RecordOfVersion(7);
    // Each macro has four destinations and four amounts, the amount 16 bytes behind its
    // destination. The amount 100 is small enough to clear its entry, so 5000 and -5000 move to
    // the first two places in their old order.
    const int16_t dests[] = {0x1019, 0, 0x101A, 0x1024};
    const int16_t amounts[] = {100, 0, 5000, -5000};
    // Macro2: a small amount in the middle, a large one at the end.
    const int16_t dests2[] = {0x1030, 0x1031, 0, 0x1032};
    // The pair -325 and -326 pins the limit: the first is cleared, the second kept, and the sign
    // does not matter.
    const int16_t amounts2[] = {400, -325, 0, -326};
    for (std::size_t j = 0; j < 4; ++j)
    {
        r.SetInt16(254 + 2 * j, dests[j]);
        r.SetInt16(270 + 2 * j, amounts[j]);
        r.SetInt16(262 + 2 * j, dests2[j]);
        r.SetInt16(278 + 2 * j, amounts2[j]);
    }
    ASSERT_TRUE(UpgradePresetData(r));
    const int16_t wantDests[] = {0x101A, 0x1024, 0, 0};
    const int16_t wantAmounts[] = {5000, -5000, 0, 0};
    // Compaction stays within one macro: these entries do not move into the two places that became
    // free in the first.
    const int16_t wantDests2[] = {0x1030, 0x1032, 0, 0};
    const int16_t wantAmounts2[] = {400, -326, 0, 0};
    for (std::size_t j = 0; j < 4; ++j)
    {
        EXPECT_EQ(r.GetInt16(254 + 2 * j), wantDests[j]) << j;
        EXPECT_EQ(r.GetInt16(270 + 2 * j), wantAmounts[j]) << j;
        EXPECT_EQ(r.GetInt16(262 + 2 * j), wantDests2[j]) << j;
        EXPECT_EQ(r.GetInt16(278 + 2 * j), wantAmounts2[j]) << j;
    }
}

TEST(PresetRecord, OldValueEdits)
{
    struct Case
    {
        uint8_t version;
        std::size_t offset;
        int16_t stored;
        int16_t upgraded;
    };
    // A record runs through the steps of its own version and the later ones. So -20000 of version
    // 4 doubles to -40000, is clamped to -32768 and must then pass the step that replaces other
    // negative values.
    const Case cases[] = {
        {4, 182, 20000, 32767},   // Vcf_EnvAmount doubled with saturation
        {4, 182, -20000, -32768}, // its negative values are kept by the defaults step
        {7, 532, -5, 32767},      // Vibrato_Rate outside 0..16383
        {7, 532, 1000, 2000},     // Vibrato_Rate doubled
        {9, 192, 2620, 0},        // Env_Release below 2621
        {9, 192, 32767, 32767},   // (32767 - 2621) * 32767 / 30146
        {15, 542, 1234, 0},       // Vcf_FmAmount cleared
        {9, 128 + 2 * 4, -7, 16383}, // negative value takes its default
        {9, 128 + 2 * 1, -7, -7},    // kept index
        {9, 128 + 2 * 23, -1, 2981},
    };
    for (const Case& c : cases)
    {
        // A fresh record with a single edited field per case keeps the edits from influencing each
        // other.
        Data r = RecordOfVersion(c.version);
        r.SetInt16(c.offset, c.stored);
        ASSERT_TRUE(UpgradePresetData(r));
        EXPECT_EQ(r.GetInt16(c.offset), c.upgraded) << "version " << int(c.version) << " offset " << c.offset;
    }
}

TEST(PresetRecord, CoarseTuneMacrosBecomePitchModulation)
{
    // Macro entries 0 and 5 (Macro2's second) aim at the two coarse tunes.
    Data r = RecordOfVersion(10);
    r.SetInt16(254, 0x1001);
    r.SetInt16(270, 6000);
    // Entry 4 at 262 stays empty, yet entry 5 is expected at 264 afterwards: the macros of version
    // 10 are not compacted as those of version 7 are.
    r.SetInt16(264, 0x100B);
    r.SetInt16(280, 30000); // 50,001 does not fit: it saturates instead of wrapping
    // Entry 1 aims at a neighbouring id that is no coarse tune, so neither its destination nor its
    // amount may change.
    r.SetInt16(256, 0x1002);
    r.SetInt16(272, 6000);
    ASSERT_TRUE(UpgradePresetData(r));
    EXPECT_EQ(r.GetInt16(254), 0x10C4);
    EXPECT_EQ(r.GetInt16(270), 10000);
    EXPECT_EQ(r.GetInt16(264), 0x10C5);
    EXPECT_EQ(r.GetInt16(280), 32767);
    EXPECT_EQ(r.GetInt16(256), 0x1002);
    EXPECT_EQ(r.GetInt16(272), 6000);
}

TEST(PresetRecord, Version4CategoryCodes)
{
    // The codes are mapped once, not in a chain: 12 becomes 11 and must not go on to 0, although a
    // stored 11 does.
    const std::pair<uint8_t, uint8_t> cases[] = {{11, 0}, {12, 11}, {5, 5}, {13, 13}};
    for (const auto& [stored, upgraded] : cases)
    {
        Data r = RecordOfVersion(4);
        r.bytes[kCategoryOffset] = stored;
        ASSERT_TRUE(UpgradePresetData(r));
        EXPECT_EQ(r.Category(), upgraded) << int(stored);
        // A current record keeps its code.
        Data current = RecordOfVersion(kCurrentVersion);
        current.bytes[kCategoryOffset] = stored;
        ASSERT_TRUE(UpgradePresetData(current));
        EXPECT_EQ(current.Category(), stored);
    }
}

TEST(PresetRecord, CategoryTexts)
{
    // The match is exact, including case: "Keys" is 2 but "keys" falls back to 0. That fallback is
    // also the code of "Bass", so the code alone cannot tell an unknown type from a bass.
    const std::pair<const char*, uint8_t> written[] = {{"Bass", 0},  {"", 0},       {"Unknown", 0}, {"Brass", 1},
                                                       {"Brass & Winds", 1}, {"Keys", 2}, {"keys", 0},  {"Vocal", 11},
                                                       {"Electric Rezir", 13}};
    for (const auto& [type, code] : written)
        EXPECT_EQ(CategoryCodeFromType(type), code) << type;
    EXPECT_EQ(CategoryTextFromCode(1), "Brass & Winds");
    EXPECT_EQ(CategoryTextFromCode(13), "Electric Rezir");
    EXPECT_EQ(CategoryTextFromCode(14), "Template");
    EXPECT_EQ(CategoryTextFromCode(255), "Template");
}

} // namespace
} // namespace Korvane::Quirvel::Preset

// Macro and mapping entries inside a preset.
#include <gtest/gtest.h>

#include "PresetTestSupport.h"

using namespace Korvane::JuceKorvaneLib;
using namespace PresetTest;

namespace {
// Top bit of a stored 32-bit target. When set, the remaining bits are an internal index:
// 0x80000001 is internal index 1.
constexpr uint32_t kInternal = 0x80000000u;
// Values are stored as bytes of a signed integer. Casting here and back in AsU keeps the bit
// pattern, so values with the top bit set compare as unsigned numbers.
std::string U(uint32_t v) { return IntBytes(static_cast<int32_t>(v)); }
uint32_t AsU(const std::string& bytes) { return static_cast<uint32_t>(BytesInt(bytes)); }
} // namespace

TEST(PresetMacros, RemoveMacros)
{
    PresetData empty;
    // The result tells whether something was removed, so an empty preset gives false.
    EXPECT_FALSE(empty.RemoveMacrosParameters(0));

    PresetData p;
    p.mDataParameters["__HW_Mapped__0"] = U(1);
    p.mDataParameters["__Mapped__19"] = U(1);
    p.mParameters["__Macro2"] = 0.5f;
    p.mParameters["Macro2_Env36_PointY32"] = 0.5f;
    p.mParameters["Macro2_TotalValue7"] = 0.5f;
    p.mDataParameters["__Macro2_Name"] = "n";
    p.mDataParameters["Macro2_Mapped36"] = U(3);
    p.mParameters["__Macro1"] = 0.5f;
    p.mParameters["Other"] = 0.5f;

    // Each removal works on its own copy, so it starts from the same nine entries.
    PresetData one = p;
    // The macro index counts from 0 while the names count from 1: index 1 removes the Macro2
    // entries from both maps and leaves __Macro1.
    EXPECT_TRUE(one.RemoveMacrosParameters(0, 1));
    EXPECT_EQ(one.mParameters, (std::map<std::string, float>{{"__Macro1", 0.5f}, {"Other", 0.5f}}));
    EXPECT_EQ(one.mDataParameters.size(), 2u); // the control entries stay

    PresetData all = p;
    // Without an index the entries of every macro go and the control mappings with them, leaving
    // just "Other".
    EXPECT_TRUE(all.RemoveMacrosParameters(0));
    EXPECT_EQ(all.mParameters, (std::map<std::string, float>{{"Other", 0.5f}}));
    EXPECT_TRUE(all.mDataParameters.empty());

    LogCapture log;
    PresetData refused = p;
    // Names run from Macro1 to Macro4, so index 4 is one past the end. It is logged and refused
    // with the preset left as it was.
    EXPECT_FALSE(refused.RemoveMacrosParameters(0, 4));
    EXPECT_TRUE(log.Contains("Cannot remove macro at index 4"));
    EXPECT_FALSE(refused != p);

    // a slot of a host preset uses its prefix
    PresetData host;
    host.mId.mInstrumentId = 60;
    host.mDataParameters["_Slot2___HW_Mapped__5"] = U(1);
    host.mDataParameters["__HW_Mapped__5"] = U(1);
    // Slot 2 has the prefix "_Slot2_", which in front of "__HW_Mapped__5" gives the three
    // underscores in the key. The same entry without the prefix is not touched.
    EXPECT_TRUE(host.RemoveMacrosParameters(2));
    EXPECT_EQ(host.mDataParameters.count("__HW_Mapped__5"), 1u);
    EXPECT_EQ(host.mDataParameters.size(), 1u);
}

TEST(PresetMacros, NamesAreWrittenAndTidied)
{
    const std::string names[4] = {"A", "B", "C", "D"};
    PresetData p;
    p.mId.mInstrumentId = 66;
    p.mDataParameters["Macro1_Name"] = "old";
    // For a preset that is no host, slot 0 writes the plain key without a prefix, replacing "old".
    // Passing no slot writes the keys with two leading underscores instead.
    p.SetMacroNames(0, names);
    EXPECT_EQ(p.mDataParameters.at("Macro1_Name"), "A");
    EXPECT_EQ(p.mDataParameters.count("__Macro1_Name"), 0u);
    p.SetMacroNames(std::nullopt, names);
    EXPECT_EQ(p.mDataParameters.at("__Macro2_Name"), "B");
    EXPECT_EQ(p.mDataParameters.at("__Macro4_Name"), "D");

    PresetData host;
    host.mId.mInstrumentId = 60;
    host.mId.mInstrumentPart2 = 66;
    host.mDataParameters["Macro1_Name"] = "old";
    // In this host preset, whose second part is instrument 66, the names land behind "_Slot2_" in
    // the double-underscore form. The plain key keeps its old value.
    host.SetMacroNames(0, names);
    EXPECT_EQ(host.mDataParameters.at("_Slot2___Macro1_Name"), "A");
    EXPECT_EQ(host.mDataParameters.at("Macro1_Name"), "old");

    struct Case
    {
        const char* stored;
        const char* tidy;
    };
    // Runs of spaces shrink to one and the ends are trimmed. Each word gets one capital, except
    // that the first "fx" becomes "FX"; a second one is treated as an ordinary word. A tab stays
    // and drops the space after it.
    const Case cases[] = {{"  my   fx  sound  ", "My FX Sound"}, {"a\t b", "A\tB"}, {"FX fx", "FX Fx"}, {"BIG", "Big"}, {"", ""}};
    for (const Case& c : cases)
    {
        PresetData q;
        q.mId.mInstrumentId = 66;
        q.mDataParameters["Macro3_Name"] = c.stored;
        q.mDataParameters["__Macro1_Name"] = c.stored;
        q.NormalizeMacroNames();
        EXPECT_EQ(q.mDataParameters.at("Macro3_Name"), c.tidy) << c.stored;
        EXPECT_EQ(q.mDataParameters.at("__Macro1_Name"), c.tidy) << c.stored;
    }
    // Instrument 13 keeps its macro names per voice: the key with the voice prefix is tidied and
    // the plain one is left alone.
    PresetData voices;
    voices.mId.mInstrumentId = 13;
    voices.mDataParameters["Voice11_Macro1_Name"] = "a b";
    voices.mDataParameters["Macro1_Name"] = "a b";
    voices.NormalizeMacroNames();
    EXPECT_EQ(voices.mDataParameters.at("Voice11_Macro1_Name"), "A B");
    EXPECT_EQ(voices.mDataParameters.at("Macro1_Name"), "a b");
}

TEST(PresetMacros, MappingAndReservedEntries)
{
    PresetData p;
    p.mDataParameters = {{"Macro1_Mapped1", U(1)},
                         {"Macro4_Mapped36", U(1)},
                         {"_Slot1_Macro1_Mapped1", U(1)},
                         {"__STATE__RESERVED__MODIFIED", "1"},
                         {"x__STATE__RESERVED__y", "1"},
                         {"__Macro1_Name", "n"}};
    // A mapping key has to begin with the macro's name, so the one behind "_Slot1_" survives.
    // Reserved entries are matched anywhere in the key. The repeated calls return false because
    // nothing is left to remove.
    EXPECT_TRUE(p.RemoveMacroMappings());
    EXPECT_FALSE(p.RemoveMacroMappings());
    EXPECT_TRUE(p.RemoveReservedStateEntries());
    EXPECT_FALSE(p.RemoveReservedStateEntries());
    EXPECT_EQ(p.mDataParameters,
              (std::map<std::string, std::string>{{"_Slot1_Macro1_Mapped1", U(1)}, {"__Macro1_Name", "n"}}));
}

TEST(PresetMacros, IndexRenumbering)
{
    PresetData p;
    p.mDataParameters = {{"__Mapped__0", U(370)}, {"__Mapped__1", U(368)}, {"__Mapped__2", U(387)},
                         {"__Mapped__3", U(0xFFFFFFFFu)}, {"__Mapped__4", "ab"}, {"__Mapped__5", U(386)}};
    // Both ends of the range are included, and the first becomes internal index 0: 370 - 369 = 1
    // and 386 - 369 = 17. The neighbours 368 and 387 stay, as do 0xFFFFFFFF and a value too short
    // to be a number.
    p.MoveMappedParamsToInternal(369, 386);
    EXPECT_EQ(AsU(p.mDataParameters.at("__Mapped__0")), 1u | kInternal);
    EXPECT_EQ(AsU(p.mDataParameters.at("__Mapped__1")), 368u);
    EXPECT_EQ(AsU(p.mDataParameters.at("__Mapped__2")), 387u);
    EXPECT_EQ(AsU(p.mDataParameters.at("__Mapped__3")), 0xFFFFFFFFu);
    EXPECT_EQ(p.mDataParameters.at("__Mapped__4"), "ab");
    EXPECT_EQ(AsU(p.mDataParameters.at("__Mapped__5")), 17u | kInternal);

    struct Shift
    {
        uint32_t before, after;
    };
    // The two steps add 2 from 92 on and then 1 from 136 on, the second looking at the already
    // shifted value: 134 becomes 136 and so 137. An internal target is above both limits and gets
    // 3. 0xFFFFFFFF is exempt.
    const Shift shifts[] = {{91, 91}, {92, 94}, {134, 137}, {135, 138}, {kInternal | 5, (kInternal | 5) + 3},
                            {0xFFFFFFFFu, 0xFFFFFFFFu}};
    PresetData q;
    for (size_t j = 0; j < std::size(shifts); ++j)
        q.mDataParameters["P_Macro2_Mapped" + std::to_string(j + 1)] = U(shifts[j].before);
    q.ShiftMacroTargets("P_", "Macro2", {92, 136}, {2, 1});
    for (size_t j = 0; j < std::size(shifts); ++j)
        EXPECT_EQ(AsU(q.mDataParameters.at("P_Macro2_Mapped" + std::to_string(j + 1))), shifts[j].after) << j;
    PresetData unchanged = q;
    // Limits and amounts must pair up; with one limit and no amount nothing is shifted.
    q.ShiftMacroTargets("P_", "Macro2", {1}, {});
    EXPECT_FALSE(q != unchanged);

    PresetData r;
    r.mDataParameters = {{"Macro4_Mapped1", U(kInternal | 11031)},
                         {"Macro4_Mapped2", U(kInternal | 11033)},
                         {"Macro4_Mapped3", U(11031)},
                         {"Macro4_Mapped4", U(kInternal | 12000)}};
    // The new index is the base plus the position in the list: 11031 is at position 1 and becomes
    // 21, 11033 at position 3 becomes 23. Targets without the internal bit, or not in the list,
    // keep their value.
    r.RenumberInternalMacroTargets("", "Macro4", {11030, 11031, 11032, 11033}, 20);
    EXPECT_EQ(AsU(r.mDataParameters.at("Macro4_Mapped1")), kInternal | 21);
    EXPECT_EQ(AsU(r.mDataParameters.at("Macro4_Mapped2")), kInternal | 23);
    EXPECT_EQ(AsU(r.mDataParameters.at("Macro4_Mapped3")), 11031u);
    EXPECT_EQ(AsU(r.mDataParameters.at("Macro4_Mapped4")), kInternal | 12000);
}

// Per-slot fix-ups and the clean-up after load.
#include <gtest/gtest.h>

#include <cmath>

#include "PresetTestSupport.h"

using namespace Korvane::JuceKorvaneLib;
using namespace PresetTest;

namespace {
// The top bit of a 32-bit mapping target. The tables below OR it with a small number, so such a
// value is negative once cast to int32_t for IntBytes and has to be cast back to uint32_t before
// it is compared.
constexpr uint32_t kFixupInternal = 0x80000000u;

// Fills in the identity only: parameters, data parameters and children stay empty, so whatever a
// test finds there later was put there by the test or by the fix-up. The default is a user preset,
// and tests of factory fix-ups must pass true.
PresetData Of(int32_t instrument, const std::string& version = "1.0.0", bool factory = false)
{
    PresetData p;
    p.mId.mInstrumentId = instrument;
    p.mId.mInstrumentVersion = version;
    p.mId.mIsFactory = factory;
    p.mId.mName = "P";
    p.mId.mPack = "Bank";
    return p;
}
} // namespace

TEST(PresetFixups, AlgorithmSelectorMovesToThirtyFirsts)
{
    struct Case
    {
        float before, after;
    };
    // A value of k/32 becomes k/31: 0.25 is 8/32 and turns into 8/31, 0.5 is 16/32 and turns into
    // 16/31. The ends 0 and 1 stay, and so does 0.3, which lies on no 1/32 step (0.3 * 32 = 9.6).
    const Case cases[] = {{0.25f, 8.f / 31.f}, {0.5f, 16.f / 31.f}, {0.f, 0.f}, {1.f, 1.f}, {0.3f, 0.3f}};
    for (const Case& c : cases)
    {
        PresetData p = Of(25);
        p.mParameters["Algorithm"] = c.before;
        ASSERT_TRUE(p.ApplySlotFixups(0));
        EXPECT_FLOAT_EQ(p.mParameters.at("Algorithm"), c.after) << c.before;
    }
    // in a child slot the prefixed name is used
    PresetData host = Of(60, "5.0.0");
    // Slot 0 is the preset itself and slot n is mChildren[n - 1], so slot 2 takes its product from
    // index 1. The child supplies the product id, while the value sits in the host's own map under
    // the "_Slot2_" prefix.
    host.mChildren.resize(2);
    host.mChildren[1].mInstrumentId = 25;
    host.mParameters["_Slot2_Algorithm"] = 0.25f;
    host.ApplySlotFixups(2);
    EXPECT_FLOAT_EQ(host.mParameters.at("_Slot2_Algorithm"), 8.f / 31.f);
    // missing: nothing to migrate, and the selector stays missing (the load
    // gives it its default); the other parameters are left as they are
    PresetData missing = Of(25);
    missing.mParameters["Cutoff"] = 0.25f;
    const PresetData before = missing;
    EXPECT_TRUE(missing.ApplySlotFixups(0));
    EXPECT_EQ(missing.mParameters.count("Algorithm"), 0u);
    EXPECT_FALSE(missing != before);
}

TEST(PresetFixups, Product51VersionMigrations)
{
    // Three versions separate two migrations: 0.90.1.B gets both the compressor gain and the
    // vibrato change, 0.90.2 only the vibrato one, and 0.91.0 neither.
    PresetData old = Of(51, "0.90.1.B");
    // The gain is stretched around its middle and limited to 0..1: 0.1 ends at exactly 0, 0.9 at
    // exactly 1, and 0.5 stays where it is. Three effect slots are filled to show that each is
    // handled by its own value.
    old.mParameters = {{"FX1_Compressor_InputGain", 0.1f}, {"FX2_Compressor_InputGain", 0.9f},
                       {"FX3_Compressor_InputGain", 0.5f}, {"Vibrato_Depth", 0.5f}};
    old.ApplySlotFixups(0);
    EXPECT_EQ(old.mParameters.at("FX1_Compressor_InputGain"), 0.f);
    EXPECT_EQ(old.mParameters.at("FX2_Compressor_InputGain"), 1.f);
    EXPECT_FLOAT_EQ(old.mParameters.at("FX3_Compressor_InputGain"), 0.5f);
    // v = 0.5: P = 0, depth = ln(333.07083) * 0.15384616
    EXPECT_NEAR(old.mParameters.at("Vibrato_Depth"), std::log(333.07083) * 0.15384616, 1e-6);

    PresetData newer = Of(51, "0.90.2");
    newer.mParameters = {{"FX1_Compressor_InputGain", 0.1f}, {"Vibrato_Depth", 1.f}};
    newer.ApplySlotFixups(0);
    EXPECT_EQ(newer.mParameters.at("FX1_Compressor_InputGain"), 0.1f);
    // For v = 1, p is about -332.07, so the logarithm is taken of about 665.14. That gives 6.5,
    // and 6.5 * 0.15384616 is about 1: full depth stays full depth, while the 0.5 above rises to
    // about 0.894.
    const double p = (std::exp(-3.5) - 1.0) * 342.41077;
    EXPECT_NEAR(newer.mParameters.at("Vibrato_Depth"), std::log(332.07083 - p + 1.0) * 0.15384616, 1e-5);

    PresetData current = Of(51, "0.91.0");
    current.mParameters = {{"Vibrato_Depth", 1.f}};
    current.ApplySlotFixups(0);
    EXPECT_EQ(current.mParameters.at("Vibrato_Depth"), 1.f);
}

TEST(PresetFixups, HostMacroNamesMoveBelowVersion490)
{
    // 4.90.0 is the first version that must be left alone, so the pair pins the limit as
    // exclusive.
    for (const char* version : {"4.80.0", "4.90.0"})
    {
        PresetData p = Of(60, version);
        p.mParameters["Macro2"] = 0.3f;
        p.mDataParameters["Macro2_Name"] = "Name";
        p.ApplySlotFixups(0);
        const bool moved = std::string(version) == "4.80.0";
        // Old and new names are both counted because the entry has to be moved, not copied. The
        // macro's value and its display name live in two different maps and must move together.
        EXPECT_EQ(p.mParameters.count("__Macro2"), moved ? 1u : 0u) << version;
        EXPECT_EQ(p.mParameters.count("Macro2"), moved ? 0u : 1u) << version;
        EXPECT_EQ(p.mDataParameters.count("__Macro2_Name"), moved ? 1u : 0u) << version;
        if (moved)
        {
            EXPECT_EQ(p.mParameters.at("__Macro2"), 0.3f);
            EXPECT_EQ(p.mDataParameters.at("__Macro2_Name"), "Name");
        }
    }
}

TEST(PresetFixups, HostSingleLosesSlot0MacroTargets)
{
    LogCapture log;
    PresetData p = Of(60, "5.0.0");
    p.mId.mMode = 1;
    p.mId.mInstrumentPart1 = 66;
    p.mDataParameters["Macro1_Mapped3"] = IntBytes(1);
    // Copied before the fix-up runs, since ApplySlotFixups changes the preset in place. The copy
    // still holds the same mapping and differs only in having a second part, which is what makes
    // the fix-up keep the mapping.
    PresetData dual = p;
    dual.mId.mInstrumentPart2 = 12;
    p.ApplySlotFixups(0);
    EXPECT_EQ(p.mDataParameters.count("Macro1_Mapped3"), 0u);
    EXPECT_TRUE(log.Contains("Remove macros on slot 0 on vintrix single preset"));
    dual.ApplySlotFixups(0);
    EXPECT_EQ(dual.mDataParameters.count("Macro1_Mapped3"), 1u);
}

TEST(PresetFixups, FactoryFixupsOnlyForFactoryPresets)
{
    PresetData factory = Of(11, "1.0.0", true);
    factory.ApplySlotFixups(0);
    for (const char* name :
         {"Tremolo On/Off", "Tremolo Depth", "Tremolo Rate", "Vibrato On/Off", "Vibrato Depth", "Vibrato Rate"})
        EXPECT_EQ(factory.mParameters.at(name), 0.f) << name;
    // The preset started empty, so a size of six shows that the fix-up adds the six names above
    // and nothing else.
    EXPECT_EQ(factory.mParameters.size(), 6u);
    PresetData user = Of(11, "9.0.0", false);
    user.ApplySlotFixups(0);
    EXPECT_TRUE(user.mParameters.empty());
}

TEST(PresetFixups, FactoryFixupTable)
{
    struct Case
    {
        const char* what;
        int32_t instrument;
        std::map<std::string, float> before;
        std::map<std::string, float> expected; // entries checked after the fix-up
    };
    // Values shared by the two product 3 cases, written as fractions so that the same float is
    // used before and after the fix-up.
    const float a3 = 8.f / 15.f, b3 = 12.f / 15.f, c3 = 11.f / 35.f;
    // Some rows exist for what must not change. In "3 last input" both inputs hold b3, yet only 05
    // is rerouted and 02 keeps its value; in "3 already routed" a slot already links a3 to c3, so
    // 02 is not taken over. "2 tranche" gives its inputs 0.1 because an input at 0 is rerouted, as
    // in the row before it. An empty "before" means that the fix-up has to create the entries
    // itself.
    const Case cases[] = {
        {"2 routes FM2", 2, {{"IN_FM2_FILTRE1", 0.f}}, {{"IN_FM2_FILTRE1", 95.f / 159.f}, {"AMOUNT_FM2_FILTRE1", 0.5f}}},
        {"2 tranche", 2, {{"IN_FM2_FILTRE1", 0.1f}, {"IN_FM3_FILTRE1", 0.1f}, {"IN_FM1_FILTRE1", 0.1f},
                          {"IN_RM1_FILTRE1", 0.1f}, {"TRANCHE2U_4", 1.f}},
         {{"TRANCHE2U_4", 0.5f}}},
        {"3 last input", 3, {{"MODULATION02_INPUT", b3}, {"MODULATION05_INPUT", b3}},
         {{"MODULATION05_INPUT", a3}, {"MODULATION05_AMOUNT", 0.5f}, {"MODULATION05_OUTPUT", c3},
          {"MODULATION02_INPUT", b3}}},
        {"3 already routed", 3, {{"MODULATION01_INPUT", a3}, {"MODULATION01_OUTPUT", c3}, {"MODULATION02_INPUT", b3}},
         {{"MODULATION02_INPUT", b3}}},
        {"12 resonator", 12, {{"Resonator Mode", 0.f}},
         {{"Resonator Cutoff 2", 0.83f}, {"Resonator Gain 1", 1.f}, {"Resonator Gain 3", 0.f}}},
        {"13 vibrato", 13, {}, {{"Voice1_Osc1_Vibrato", 1.f}, {"Voice1_Filter_Vibrato", 1.f}, {"Vibrato_Amp", 0.f}}},
        {"15 sustain", 15, {{"Partial Modulation 2", 0.4f}},
         {{"Index Envelope Sustain 1", 1.f}, {"Partial Modulation 2", 0.4f}}},
        {"28 shelves", 28, {{"Equalizer High Shelf Active", 1.f}, {"Equalizer High Shelf Gain", 0.7f}},
         {{"Equalizer Low Shelf Active", 1.f}, {"Equalizer Low Shelf Gain", 0.5f}, {"Equalizer High Shelf Gain", 0.7f}}},
        {"38 chorus", 38, {{"Chorus Upper", 0.f}, {"Organ Chorus Type", 0.6f}}, {{"Organ Chorus Type", 0.f}}},
        {"59 vibrato", 59, {{"Preamp Vibrato On", 0.f}, {"Preamp Vibrato Intensity", 0.9f}},
         {{"Preamp Vibrato Intensity", 0.f}, {"Preamp Vibrato Speed", 0.5f}, {"Pedal 4 Module Type", 9.f / 15.f}}},
    };
    for (const Case& c : cases)
    {
        // The factory flag is essential here: these fix-ups are skipped for user presets.
        PresetData p = Of(c.instrument, "1.0.0", true);
        p.mParameters = c.before;
        p.ApplySlotFixups(0);
        if (c.instrument == 15) { // the short-circuit never reached the second sustain
            EXPECT_EQ(p.mParameters.count("Index Envelope Sustain 2"), 0u);
        }
        for (const auto& [name, value] : c.expected)
        {
            // Checked before the value is read, because at() would throw on a missing name and the
            // message would not tell which case failed.
            ASSERT_EQ(p.mParameters.count(name), 1u) << c.what << " " << name;
            EXPECT_FLOAT_EQ(p.mParameters.at(name), value) << c.what << " " << name;
        }
    }
}

TEST(PresetFixups, Product109MacroNames)
{
    PresetData p = Of(109, "1.0.0", true);
    p.ApplySlotFixups(0);
    EXPECT_EQ(p.mDataParameters.at("__Macro1_Name"), "Brightness");
    EXPECT_EQ(p.mDataParameters.at("__Macro4_Name"), "Movement");
}

TEST(PresetFixups, UserMappingMovesByVersion)
{
    struct Case
    {
        int32_t instrument;
        const char* version;
        uint32_t target;
        uint32_t expected;
    };
    // Products 38 and 27 are tested on both sides of their limit: 2.1.1 moves target 370 and 2.1.2
    // keeps it, 1.5.1 moves 254 and 1.6 keeps it. The last pair also shows that a two-part version
    // is ordered correctly against a three-part one.
    const Case cases[] = {
        {38, "2.1.1", 370, kFixupInternal | 1},  {38, "2.1.2", 370, 370},      {4, "3.5.0", 1005, kFixupInternal | 1},
        {11, "2.5.1", 132, kFixupInternal | 24}, {27, "1.5.1", 254, kFixupInternal}, {27, "1.6", 254, 254},
    };
    for (const Case& c : cases)
    {
        PresetData p = Of(c.instrument, c.version);
        p.mDataParameters["__Mapped__0"] = IntBytes(static_cast<int32_t>(c.target));
        p.ApplySlotFixups(0);
        EXPECT_EQ(static_cast<uint32_t>(BytesInt(p.mDataParameters.at("__Mapped__0"))), c.expected)
            << c.instrument << " " << c.version;
    }
}

TEST(PresetFixups, MacroTargetRenumberingBySlotVersion)
{
    struct Case
    {
        int32_t instrument;
        const char* version;
        const char* macro;
        uint32_t before, after;
    };
    // The new number depends on product, version and macro together; product 52 has different
    // rules for Macro4 and Macro1. For product 35 the old target is 10448 + 18 * 2 = 10484 and
    // becomes 42. Rows whose "before" and "after" agree mark the first version that is left alone.
    const Case cases[] = {
        {15, "2.8.0", "Macro3", kFixupInternal | 10514, kFixupInternal},
        {15, "2.8.1", "Macro3", kFixupInternal | 10514, kFixupInternal | 10514},
        {35, "1.4.0", "Macro3", kFixupInternal | (10448 + 18 * 2), kFixupInternal | 42},
        {52, "1.1.1", "Macro4", kFixupInternal | 10545, kFixupInternal | 123},
        {52, "1.1.1", "Macro1", kFixupInternal | 10579, kFixupInternal | 13},
        {68, "0.90.0.B", "Macro3", 135, 138},
        {75, "0.90.1.2234", "Macro1", 91, 96},
        {75, "0.90.2", "Macro1", 91, 91},
    };
    for (const Case& c : cases)
    {
        PresetData host = Of(60, "5.0.0");
        host.mChildren.resize(2);
        host.mChildren[0].mInstrumentId = c.instrument;
        // The version that decides is the child's, not the host's: the host stays at 5.0.0 in
        // every case while the results differ.
        host.mChildren[0].mInstrumentVersion = c.version;
        // The mapping is stored in the host under the slot prefix, so slot 1 pairs this name with
        // mChildren[0].
        const std::string name = std::string("_Slot1_") + c.macro + "_Mapped7";
        host.mDataParameters[name] = IntBytes(static_cast<int32_t>(c.before));
        host.ApplySlotFixups(1);
        EXPECT_EQ(static_cast<uint32_t>(BytesInt(host.mDataParameters.at(name))), c.after)
            << c.instrument << " " << c.version << " " << c.macro;
    }
}

TEST(PresetFixups, HostDryWetBetween541And543)
{
    struct Case
    {
        const char* version;
        float dryWet, expected;
    };
    // From 5.4.1 up to 5.4.3.B the value is doubled and capped at 1: 0.4 becomes 0.8, and 0.7
    // would be 1.4 and becomes 1. The neighbours 5.4.0 and 5.4.4 keep 0.4.
    const Case cases[] = {{"5.4.2", 0.4f, 0.8f}, {"5.4.2", 0.7f, 1.f}, {"5.4.3.B", 0.4f, 0.8f},
                          {"5.4.1", 0.4f, 0.8f}, {"5.4.4", 0.4f, 0.4f}, {"5.4.0", 0.4f, 0.4f}};
    for (const Case& c : cases)
    {
        PresetData p = Of(60, c.version);
        p.mId.mMode = 1;
        p.mId.mInstrumentPart1 = p.mId.mInstrumentPart2 = 66;
        p.mParameters = {{"FX1_SELECTOR", 0.7f}, {"FX1_Dry_Wet", c.dryWet}, {"FX2_Dry_Wet", 0.4f}};
        p.ApplySlotFixups(0);
        EXPECT_FLOAT_EQ(p.mParameters.at("FX1_Dry_Wet"), c.expected) << c.version;
        EXPECT_EQ(p.mParameters.at("FX2_Dry_Wet"), 0.4f) << c.version; // no selector: untouched
        // Looking for a selector must not insert one, as operator[] on the map would do.
        EXPECT_EQ(p.mParameters.count("FX2_SELECTOR"), 0u);
    }
}

TEST(PresetFixups, EmptyChildSlotIsSkipped)
{
    PresetData host = Of(60, "5.0.0", true);
    host.mChildren.resize(2);
    const PresetData before = host;
    // Slot 1 exists but has no product set, and slot 5 lies past the two children. Both count as
    // success and must leave the host unchanged, even though it is a factory preset.
    EXPECT_TRUE(host.ApplySlotFixups(1));
    EXPECT_TRUE(host.ApplySlotFixups(5));
    EXPECT_FALSE(host != before);
}

TEST(PresetCleanUp, SanitizeAfterLoad)
{
    // Product 58 keeps its children only in mode 1; with the mode left at its default, both child
    // lists are emptied.
    PresetData single58 = Of(58);
    single58.mChildren.resize(2);
    single58.mNestedChildren.resize(2);
    single58.SanitizeAfterLoad();
    EXPECT_TRUE(single58.mChildren.empty() && single58.mNestedChildren.empty());
    PresetData multi58 = Of(58);
    multi58.mId.mMode = 1;
    multi58.mChildren.resize(2);
    multi58.SanitizeAfterLoad();
    EXPECT_EQ(multi58.mChildren.size(), 2u);

    PresetData host = Of(60, "5.0.0");
    host.mId.mMode = 1;
    host.mChildren.resize(2);
    host.mChildren[0].mInstrumentId = 58;
    host.mChildren[1].mInstrumentId = 66;
    host.mChildren[1].mLegacyType = "Organ";
    host.mChildren[1].mTags = {"x"};
    // The outer list runs parallel to mChildren. The list at index 0 belongs to the product 58
    // child, which is not in mode 1, and is emptied; the one of the product 66 child keeps its
    // entry.
    host.mNestedChildren = {{PresetDataId()}, {PresetDataId()}};
    host.SanitizeAfterLoad();
    EXPECT_TRUE(host.mNestedChildren[0].empty());
    EXPECT_EQ(host.mNestedChildren[1].size(), 1u);
    EXPECT_EQ(host.mChildren[1].mSubtype, "Synth Organ"); // children are migrated too
    EXPECT_EQ(host.mId.mType, "Unknown");

    // A slot without the selector its fix-ups migrate is cleaned up all the
    // same, and so are the slots after it.
    PresetData incomplete = Of(60, "5.0.0");
    incomplete.mChildren.resize(2);
    incomplete.mChildren[0].mInstrumentId = 25; // no "_Slot1_Algorithm"
    incomplete.mChildren[1].mInstrumentId = 25;
    incomplete.mParameters["_Slot2_Algorithm"] = 0.25f;
    EXPECT_NO_THROW(incomplete.SanitizeAfterLoad());
    EXPECT_EQ(incomplete.mParameters.count("_Slot1_Algorithm"), 0u);
    EXPECT_FLOAT_EQ(incomplete.mParameters.at("_Slot2_Algorithm"), 8.f / 31.f);
    // The host had no type, so "Unknown" shows that the clean-up of the preset itself was also
    // completed despite the missing selector.
    EXPECT_EQ(incomplete.mId.mType, "Unknown");
}

TEST(PresetCleanUp, CharacteristicsFilterAndTypeFromSubtype)
{
    PresetDataId id;
    id.mInstrumentId = 66;
    // Only "Gong" is dropped from "Styles" for this product. The repeated "Warm" stays, as the
    // filter neither removes duplicates nor reorders, and the category "Mine" is kept whole.
    id.mCharacteristics = {{"Styles", {"Warm", "Gong", "Warm", "Acid"}}, {"Mine", {"x"}}};
    EXPECT_TRUE(id.FilterCharacteristics());
    EXPECT_EQ(id.mCharacteristics.at("Styles"), (std::vector<std::string>{"Warm", "Warm", "Acid"}));
    EXPECT_EQ(id.mCharacteristics.at("Mine"), std::vector<std::string>{"x"});

    id.mType = "Keys";
    id.mSubtype = "Bells";
    // The result tells whether the type was changed: "Keys" already fits "Bells" and gives false,
    // while "Lead" is replaced by "Keys" and gives true.
    EXPECT_FALSE(id.FixTypeFromSubtype());
    EXPECT_EQ(id.mType, "Keys");
    id.mType = "Lead";
    EXPECT_TRUE(id.FixTypeFromSubtype());
    EXPECT_EQ(id.mType, "Keys");

    // For an effect product, "Doubler" turns "Pitch" into "Delay" and "Delay" into "Pitch", so a
    // second call goes back to the first type instead of returning false.
    PresetDataId effect;
    effect.mInstrumentId = 45; // an effect product
    effect.mType = "Pitch";
    effect.mSubtype = "Doubler";
    EXPECT_TRUE(effect.FixTypeFromSubtype());
    EXPECT_EQ(effect.mType, "Delay");
    effect.mType = "Delay";
    EXPECT_TRUE(effect.FixTypeFromSubtype());
    EXPECT_EQ(effect.mType, "Pitch");
}

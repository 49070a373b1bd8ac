// Questions asked of a preset: paths, JSON, equality, instruments of slots,
// versions, and the part and variation updates.
#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "PresetTestSupport.h"

using namespace Korvane::JuceKorvaneLib;
using namespace PresetTest;
namespace fs = std::filesystem;

namespace {
// A variation of -1 means that none is set. Name and pack stay empty, as the tests that use this
// helper mostly look at instruments and slots.
PresetDataId Id(int32_t instrument, const std::string& version = "", int32_t variation = -1)
{
    PresetDataId id;
    id.mInstrumentId = instrument;
    id.mInstrumentVersion = version;
    id.mVariationIndex = variation;
    return id;
}
} // namespace

TEST(PresetQueries, FilePathAndBrowserPath)
{
    PresetDataId id;
    id.mName = "Lead";
    id.mPack = "Bank";
    id.mInstrumentId = 66;
    // The last argument alone picks the Factory or User folder: the identity is not marked as
    // factory, yet true gives the Factory path. GetBrowserPath goes by the identity's own flag and
    // starts with the product's folder, "Quirvel V", where the JSON below gives the instrument as
    // "Quirvel".
    EXPECT_EQ(GetPresetFilePath(id, "/root", true), fs::path("/root/Factory/Bank/Lead"));
    EXPECT_EQ(GetPresetFilePath(id, "/root", false), fs::path("/root/User/Bank/Lead"));
    EXPECT_EQ(id.GetBrowserPath(), fs::path("Quirvel V/User/Bank/Lead"));
}

TEST(PresetQueries, JsonOfFactoryAndUserPresets)
{
    PresetDataId id;
    id.mName = "Lead";
    id.mPack = "Bank";
    id.mType = "Keys";
    id.mInstrumentId = 66;
    const nlohmann::json user = id.ToJson();
    EXPECT_EQ(user.size(), 4u);
    EXPECT_EQ(user["path"], "Quirvel V/User/Bank/Lead");
    EXPECT_EQ(user["preset_name"], "Lead");
    EXPECT_EQ(user["type_name"], "Keys");
    EXPECT_EQ(user["instrument_name"], "Quirvel");
    id.mIsFactory = true;
    // A factory preset is described by its path alone, while a user preset also carries its name,
    // type and instrument.
    const nlohmann::json factory = id.ToJson();
    ASSERT_EQ(factory.size(), 1u);
    EXPECT_EQ(factory["path"], "Quirvel V/Factory/Bank/Lead");
    id.mIsFactory = false;
    id.mInstrumentId = 111;
    // An id without a known product still gets its instrument entry, with an empty text.
    EXPECT_EQ(id.ToJson()["instrument_name"], "");
}

TEST(PresetQueries, PresetDifference)
{
    PresetData a;
    a.mParameters = {{"A", 0.5f}, {"B", 0.25f}};
    struct Case
    {
        const char* what;
        void (*change)(PresetData&);
        bool different;
    };
    // The tolerance lies between 0.000009, which still counts as equal, and 0.00002, which does
    // not. The renamed parameter leaves the number of entries and the value as they were, so names
    // have to be compared too. NaN is the trap: a plain "difference greater than tolerance" is
    // false for it and would call the presets equal. The variation index takes no part in the
    // comparison.
    const Case cases[] = {
        {"same", [](PresetData&) {}, false},
        {"within tolerance", [](PresetData& p) { p.mParameters["A"] = 0.500009f; }, false},
        {"beyond tolerance", [](PresetData& p) { p.mParameters["A"] = 0.50002f; }, true},
        {"one parameter more", [](PresetData& p) { p.mParameters["C"] = 0.f; }, true},
        {"renamed parameter", [](PresetData& p) { p.mParameters.erase("B"), p.mParameters["Bb"] = 0.25f; }, true},
        {"data entry", [](PresetData& p) { p.mDataParameters["x"] = "1"; }, true},
        {"child", [](PresetData& p) { p.mChildren.emplace_back(); }, true},
        {"nested child", [](PresetData& p) { p.mNestedChildren.emplace_back(); }, true},
        {"variation only", [](PresetData& p) { p.mId.mVariationIndex = 3; }, false},
        {"artist", [](PresetData& p) { p.mId.mArtist = "x"; }, true},
        {"NaN", [](PresetData& p) { p.mParameters["A"] = std::numeric_limits<float>::quiet_NaN(); }, true},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a fresh copy, so one change at a time is measured.
        PresetData b = a;
        c.change(b);
        EXPECT_EQ(a != b, c.different) << c.what;
    }
    LogCapture log;
    PresetData b = a;
    b.mParameters["A"] = 0.75f;
    EXPECT_TRUE(a != b);
    // The log names the parameter with the left operand's value first.
    EXPECT_TRUE(log.Contains("Preset are different A : 0.5 =/= A : 0.75"));
}

// The pair holds an instrument and the slot it comes from, with 0 for the host itself. In mode 1
// the host's own 60 counts, whatever the parts are. In mode 0 with part 2 empty, part 1 gives (66,
// 1). With no parts set, the children {0, 66} give (66, 2), but a single child 66 gives (0, 0). A
// preset of product 66 stands for itself.
TEST(PresetQueries, EffectiveAndMainInstrument)
{
    PresetData host;
    host.mId = Id(60);
    host.mId.mMode = 1;
    host.mId.mInstrumentPart1 = 66;
    host.mId.mInstrumentPart2 = 12;
    EXPECT_EQ(host.GetEffectiveInstrument(), std::make_pair(60, 0));
    EXPECT_EQ(host.GetMainInstrument(), 60);
    host.mId.mMode = 0;
    host.mId.mInstrumentPart2 = 0;
    EXPECT_EQ(host.GetEffectiveInstrument(), std::make_pair(66, 1));
    host.mId.mInstrumentPart1 = 0;
    host.mChildren = {Id(0), Id(66)};
    EXPECT_EQ(host.GetEffectiveInstrument(), std::make_pair(66, 2));
    EXPECT_EQ(host.GetMainInstrument(), 0);
    host.mChildren = {Id(66)};
    EXPECT_EQ(host.GetEffectiveInstrument(), std::make_pair(0, 0));
    PresetData single;
    single.mId = Id(66);
    EXPECT_EQ(single.GetEffectiveInstrument(), std::make_pair(66, 0));
    PresetDataId dual = Id(50);
    dual.mMode = 1;
    // The mode and both parts are alike in the two checks; the instrument id decides, with 50
    // refused and 1 accepted.
    dual.mInstrumentPart1 = dual.mInstrumentPart2 = 66;
    EXPECT_FALSE(dual.IsDualPartMulti());
    dual.mInstrumentId = 1;
    EXPECT_TRUE(dual.IsDualPartMulti());
}

TEST(PresetQueries, SlotQueries)
{
    LogCapture log;
    PresetData p;
    p.mId = Id(60, "5.0.0");
    p.mChildren = {Id(66, "1.2.3.4567", -1), Id(12, "2.1", 2)};
    struct Case
    {
        unsigned slot;
        int32_t instrument, variation;
        std::string version;
        std::tuple<int, int, int> numbers;
    };
    // Slot 0 is the host and the children follow from 1. A child stored with variation -1 is
    // reported as 0, while the host keeps its -1. Versions give their first three numbers, so
    // "1.2.3.4567" loses the last one and "2.1" is filled up to 2, 1, 0. A slot past the children
    // gives neutral values and a log line.
    const Case cases[] = {
        {0, 60, -1, "5.0.0", {5, 0, 0}},
        {1, 66, 0, "1.2.3.4567", {1, 2, 3}},
        {2, 12, 2, "2.1", {2, 1, 0}},
        {3, 0, -1, "", {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(p.GetSlotInstrumentId(c.slot), c.instrument) << c.slot;
        EXPECT_EQ(p.GetSlotVariationIndex(c.slot), c.variation) << c.slot;
        EXPECT_EQ(p.GetSlotVersion(c.slot), c.version) << c.slot;
        EXPECT_EQ(p.GetSlotVersionNumbers(c.slot), c.numbers) << c.slot;
    }
    EXPECT_TRUE(log.Contains("Cannot get instrument on slot 3 - only 2 slots availables"));
    // The letter sits in the fourth field, which is not among the numbers returned, so the version
    // still reads as 0, 90, 1.
    p.mChildren[1].mInstrumentVersion = "0.90.1.B";
    EXPECT_EQ(p.GetSlotVersionNumbers(2), std::make_tuple(0, 90, 1));
    EXPECT_EQ(p.GetInstrumentList(), (std::vector<int32_t>{60, 66, 12}));
}

TEST(PresetQueries, VariationIndexUpdate)
{
    struct Case
    {
        int32_t instrument;
        bool hasParameter;
        float value;
        bool result;
        int32_t index;
    };
    // product 79 has the three variations "Stereo", "MonoToStereo", "Mono"
    const Case cases[] = {
        {79, true, 0.f, true, 0},   {79, true, 0.34f, true, 1}, {79, true, 0.99f, true, 2},
        {79, true, 1.f, true, 2},   {79, true, -0.5f, true, 0}, {79, false, 0.f, false, 0},
        {66, false, 0.f, true, 0},
    };
    for (const Case& c : cases)
    {
        PresetData p;
        p.mId = Id(c.instrument);
        if (c.hasParameter)
            p.mParameters["Variations"] = c.value;
        EXPECT_EQ(p.UpdateVariationIndex(), c.result) << c.instrument << " " << c.value;
        EXPECT_EQ(p.mId.mVariationIndex, c.index) << c.instrument << " " << c.value;
    }
}

// The controller's current variation: "Stereo" at start for an effect in
// variations only; a change of its "Variations" parameter names the variation
// of that product's list and sets the current preset's index, and does
// nothing for a product without variations (the plug-in's own, 66).
TEST(PresetQueries, ChannelVariationOfTheController)
{
    struct Case
    {
        int32_t product;
        const char* initial;
        double value;
        bool applied;
        int32_t index;
        const char* variation;
    };
    // The index depends on the product's own list: "Mono" is 1 for product 64 but 2 for 79. A null
    // variation leaves the text unchecked. For 66 the call returns false, and the index must stay
    // at -1 and the text as it was.
    const Case cases[] = {
        {64, "Stereo", 0.9, true, 1, "Mono"},        {79, "Stereo", 0.9, true, 2, "Mono"},
        {79, "Stereo", 0.5, true, 1, "MonoToStereo"}, {95, "Stereo", 1.0, true, 1, "MonoToStereo"},
        {26, "", 0.0, true, 0, nullptr},              {0, "", 0.0, true, 0, "Undefined"},
        {66, "", 0.9, false, -1, "unchanged"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(InitialProductVariation(c.product), c.initial) << c.product;
        PresetData preset;
        // A marker text that no product uses, so a write to it shows up.
        std::string variation = "unchanged";
        EXPECT_EQ(ApplyProductVariationChange(c.product, c.value, preset, variation), c.applied) << c.product;
        EXPECT_EQ(preset.mId.mVariationIndex, c.index) << c.product << " " << c.value;
        if (c.variation != nullptr)
        {
            EXPECT_EQ(variation, c.variation) << c.product << " " << c.value;
        }
    }
}

// Product 66 has no parts and is left alone. For 60 the first child's instrument, variation and
// version are copied into the part 1 members. There is no second child, so part 2 gets 0, -1 and
// an empty text.
TEST(PresetQueries, PartInfoUpdate)
{
    PresetData p;
    p.mId = Id(66);
    EXPECT_FALSE(p.UpdatePartInfo());
    p.mId = Id(60);
    p.mChildren = {Id(66, "1.0", 3)};
    EXPECT_TRUE(p.UpdatePartInfo());
    EXPECT_EQ(p.mId.mInstrumentPart1, 66);
    EXPECT_EQ(p.mId.mInstrumentPart1VariationIdx, 3);
    EXPECT_EQ(p.mId.mInstVersionPart1, "1.0");
    EXPECT_EQ(p.mId.mInstrumentPart2, 0);
    EXPECT_EQ(p.mId.mInstrumentPart2VariationIdx, -1);
    EXPECT_EQ(p.mId.mInstVersionPart2, "");
}

TEST(PresetQueries, SlotIdentityToSave)
{
    PresetData host;
    host.mId = Id(60);
    host.mId.mName = "Host";
    PresetDataId child = Id(66);
    child.mName = "Child";
    host.mChildren = {child};
    // The slot is passed by reference and comes back as the one really used. The host in mode 0
    // has one child, so slot 2 turns into 1 and gives the child.
    unsigned slot = 2;
    EXPECT_EQ(PresetData::GetSlotId(host, slot).mName, "Child");
    EXPECT_EQ(slot, 1u);
    host.mId.mMode = 1;
    slot = 2; // beyond the children: the host's own identity
    EXPECT_EQ(PresetData::GetSlotId(host, slot).mName, "Host");
    EXPECT_EQ(slot, 2u);
    PresetData single;
    single.mId = Id(66);
    single.mId.mName = "Single";
    single.mChildren = {child};
    // A single product gives its own identity and slot 0, even though a child is attached to it.
    slot = 1;
    EXPECT_EQ(PresetData::GetSlotId(single, slot).mName, "Single");
    EXPECT_EQ(slot, 0u);
}

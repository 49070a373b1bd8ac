// Single presets into and out of the host product's slots, slot removal and
// replacement, inner-part copies, and the record built for a save.
#include <gtest/gtest.h>

#include "PresetTestSupport.h"

using namespace Korvane::JuceKorvaneLib;
using namespace PresetTest;

namespace {
// Checks how a single preset is packed into one slot of a two-slot host record, taken out again,
// replaced, removed and prepared for saving. Packing puts the identity into the child at index
// slot - 1, the single's own children into the nested list at that index, and a "_Slot1_" or
// "_Slot2_" prefix on parameter names. Extraction reverses this and drops entries that belong to
// the host or the other slot. Most tests start from the record built here and compare whole maps,
// so a leftover entry fails as surely as a missing one. Refused conversions must return false, log
// a message and leave the record as it was.
PresetData Single()
{
    PresetData p;
    p.mId.mName = "Solo";
    p.mId.mPack = "Bank";
    p.mId.mInstrumentId = 66;
    p.mId.mInstrumentVersion = "1.4.0";
    p.mId.mVariationIndex = 1;
    p.mId.mType = "Lead";
    p.mParameters["A"] = 0.2f;
    p.mDataParameters["__HW_Mapped__3"] = IntBytes(5);
    p.mDataParameters["__HW_Mapped__4"] = IntBytes(-1);
    p.mDataParameters["Text"] = "abc";
    PresetDataId inner;
    inner.mName = "Inner";
    p.mChildren = {inner};
    return p;
}
} // namespace

TEST(PresetConversion, SingleIntoSlot2AndBack)
{
    LogCapture log;
    PresetData p = Single();
    // The second argument ends up as the host's mMode.
    ASSERT_TRUE(p.ConvertPresetToVintrixSlot(2, 1));
    EXPECT_EQ(p.mId.mInstrumentId, 60);
    EXPECT_EQ(p.mId.mMode, 1);
    // The host gets a version of its own; the single's "1.4.0" moves to mInstVersionPart2.
    EXPECT_EQ(p.mId.mInstrumentVersion, "5");
    EXPECT_EQ(p.mId.mName, "Solo");
    EXPECT_EQ(p.mId.mType, "Lead");
    EXPECT_TRUE(log.Contains("VERSION_STRING not defined !"));
    // Both children exist even though one slot is filled, so index slot - 1 is valid for either
    // slot; the unused one equals a default record.
    ASSERT_EQ(p.mChildren.size(), 2u);
    EXPECT_TRUE(p.mChildren[0] == PresetDataId());
    EXPECT_EQ(p.mChildren[1].mName, "Solo");
    EXPECT_EQ(p.mChildren[1].mInstrumentId, 66);
    ASSERT_EQ(p.mNestedChildren.size(), 2u);
    EXPECT_TRUE(p.mNestedChildren[0].empty());
    // The single's child list moves down one level, since mChildren now describes the slots.
    ASSERT_EQ(p.mNestedChildren[1].size(), 1u);
    EXPECT_EQ(p.mNestedChildren[1][0].mName, "Inner");
    EXPECT_EQ(p.mId.mInstrumentPart2, 66);
    EXPECT_EQ(p.mId.mInstrumentPart2VariationIdx, 1);
    EXPECT_EQ(p.mId.mInstVersionPart2, "1.4.0");
    EXPECT_EQ(p.mParameters, (std::map<std::string, float>{{"_Slot2_A", 0.2f}}));
    // Slot 2 shifts hardware entries by 20, so 5 is stored as 25.
    EXPECT_EQ(BytesInt(p.mDataParameters.at("_Slot2___HW_Mapped__3")), 25);
    EXPECT_EQ(BytesInt(p.mDataParameters.at("_Slot2___HW_Mapped__4")), 19); // -1 + 20 on the way in
    EXPECT_EQ(p.mDataParameters.at("_Slot2_Text"), "abc");

    // A name without a slot prefix belongs to the host and must not reach the extracted single.
    p.mParameters["FX1_SELECTOR"] = 0.5f;
    // A stored -1 is exempt from the shift on the way out; subtracting 20 would give -21. The 25
    // stored for entry 3 does return to 5.
    p.mDataParameters["_Slot2___HW_Mapped__9"] = IntBytes(-1);
    ASSERT_TRUE(p.ConvertVintrixSlotToPluginSingle(2, false));
    EXPECT_EQ(p.mId.mInstrumentId, 66);
    EXPECT_EQ(p.mId.mName, "Solo");
    EXPECT_EQ(p.mId.mInstrumentVersion, "1.4.0");
    EXPECT_EQ(p.mParameters, (std::map<std::string, float>{{"A", 0.2f}}));
    EXPECT_EQ(BytesInt(p.mDataParameters.at("__HW_Mapped__3")), 5);
    EXPECT_EQ(BytesInt(p.mDataParameters.at("__HW_Mapped__9")), -1); // -1 stays
    // The nested list of slot 2 becomes the single's child list again.
    ASSERT_EQ(p.mChildren.size(), 1u);
    EXPECT_EQ(p.mChildren[0].mName, "Inner");
    EXPECT_EQ(p.mNestedChildren.size(), 1u);
}

TEST(PresetConversion, HardwareEntriesBySlot)
{
    struct Case
    {
        unsigned slot;
        std::string bytes;
        bool kept;
        std::string expected;
    };
    // Slot 1 keeps the bytes as they are, whatever their length. Slot 2 has to read an integer to
    // shift it: the two bytes of "ab" are too few and the entry is dropped, while 7 followed by
    // "tail" becomes 27 with the extra bytes gone.
    const Case cases[] = {
        {1, IntBytes(5), true, IntBytes(5)},
        {2, IntBytes(5), true, IntBytes(25)},
        {2, "ab", false, ""},
        {1, "ab", true, "ab"},
        {2, IntBytes(7) + "tail", true, IntBytes(27)},
    };
    for (const Case& c : cases)
    {
        PresetData p = Single();
        p.mDataParameters = {{"__HW_Mapped__0", c.bytes}};
        ASSERT_TRUE(p.ConvertPresetToVintrixSlot(c.slot, 0));
        // The slot prefix ends in one underscore and the entry name starts with two, hence three
        // in a row.
        const std::string name = "_Slot" + std::to_string(c.slot) + "___HW_Mapped__0";
        // Stops the test on a mismatch, because at() below would throw for a missing entry.
        ASSERT_EQ(p.mDataParameters.count(name) == 1, c.kept) << c.slot;
        if (c.kept) {
            EXPECT_EQ(p.mDataParameters.at(name), c.expected) << c.slot;
        }
    }
}

// Only names under the extracted slot's prefix survive: "_Slot1_A" returns as "A", while the host
// selector and "_Slot2_B" disappear.
TEST(PresetConversion, Slot1BackDropsHostAndOtherSlot)
{
    PresetData p = Single();
    ASSERT_TRUE(p.ConvertPresetToVintrixSlot(1, 0));
    p.mParameters["FX1_SELECTOR"] = 0.3f;
    p.mParameters["_Slot2_B"] = 0.1f;
    ASSERT_TRUE(p.ConvertVintrixSlotToPluginSingle(1, false));
    EXPECT_EQ(p.mParameters, (std::map<std::string, float>{{"A", 0.2f}}));
}

TEST(PresetConversion, KeepNameAndPack)
{
    for (bool keep : {true, false})
    {
        PresetData p = Single();
        ASSERT_TRUE(p.ConvertPresetToVintrixSlot(1, 0));
        // Renamed after packing, so the host and its child carry different names and the result
        // shows which one was used.
        p.mId.mName = "HostName";
        p.mId.mPack = "HostPack";
        ASSERT_TRUE(p.ConvertVintrixSlotToPluginSingle(1, keep));
        EXPECT_EQ(p.mId.mName, keep ? "HostName" : "Solo");
        EXPECT_EQ(p.mId.mPack, keep ? "HostPack" : "Bank");
    }
    // a dual-part multi never lends its name
    PresetData dual = Single();
    ASSERT_TRUE(dual.ConvertPresetToVintrixSlot(1, 1));
    // With a second instrument present the host name describes both parts, so the child's "Solo"
    // wins even though keeping was requested.
    dual.mId.mInstrumentPart2 = 12;
    dual.mId.mName = "HostName";
    ASSERT_TRUE(dual.ConvertVintrixSlotToPluginSingle(1, true));
    EXPECT_EQ(dual.mId.mName, "Solo");
}

TEST(PresetConversion, RefusalsLeaveTheRecordUnchanged)
{
    LogCapture log;
    PresetData host = Single();
    ASSERT_TRUE(host.ConvertPresetToVintrixSlot(1, 0));
    struct Case
    {
        const char* message;
        // Lambdas without captures convert to this plain function pointer, so each case writes its
        // slot numbers directly in its body.
        bool (*run)(PresetData&);
        // Chooses the starting record: the packed host with mode 0, or the plain single.
        bool onHost;
    };
    const Case cases[] = {
        {"Cannot load a preset on slot 0 ", [](PresetData& p) { return p.ConvertPresetToVintrixSlot(0, 0); }, false},
        {"Cannot convert on slot bigger than 2 (vintrix slots nb)",
         [](PresetData& p) { return p.ConvertPresetToVintrixSlot(3, 0); }, false},
        {"Cannot convert slot 0 (Not supported) - ",
         [](PresetData& p) { return p.ConvertVintrixSlotToPluginSingle(0, false); }, true},
        {"Can convert ONLY vintrix - ", [](PresetData& p) { return p.ConvertVintrixSlotToPluginSingle(1, false); },
         false},
        {"Cannot convert slot 2 as the current slot is a Single - ",
         [](PresetData& p) { return p.ConvertVintrixSlotToPluginSingle(2, false); }, true},
        {"This preset is a Single - cannot remove slot - ", [](PresetData& p) { return p.RemoveSlot(0); }, true},
        {"Can remove slot ONLY on vintrix - ", [](PresetData& p) { return p.RemoveSlot(1); }, false},
        {"Trying to remove slot 3 when preset only has 2 children - ", [](PresetData& p) { return p.RemoveSlot(3); },
         true},
        {"Do not convert when src and dest are identical",
         [](PresetData& p) { return p.ConvertPresetChildXToChildY(1, 1); }, false},
        {"Cannot convert slot when no instrument specified - ",
         [](PresetData& p) { return p.ConvertPresetChildXToChildY(0, 1); }, false},
    };
    for (const Case& c : cases)
    {
        PresetData p = c.onHost ? host : Single();
        // Copied before the call, so that a change made ahead of the refusal is noticed.
        const PresetData before = p;
        log.Clear();
        EXPECT_FALSE(c.run(p)) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_FALSE(p != before) << c.message;
    }
    PresetData multi = host;
    // Mode 1 is needed to get as far as the child count check; with mode 0, slot 2 is refused
    // earlier because the record is a Single.
    multi.mId.mMode = 1;
    multi.mChildren.resize(1);
    log.Clear();
    EXPECT_FALSE(multi.ConvertVintrixSlotToPluginSingle(2, false));
    EXPECT_TRUE(log.Contains("Trying to extract slot 2 to single when preset only has 1 children - "));
}

TEST(PresetConversion, ReplaceSlotChecksAndWrites)
{
    LogCapture log;
    PresetData host = Single();
    ASSERT_TRUE(host.ConvertPresetToVintrixSlot(1, 1));
    host.mParameters["FX1_SELECTOR"] = 0.1f;
    PresetData other = Single();
    other.mId.mName = "Other";
    other.mId.mInstrumentId = 12;
    other.mParameters = {{"B", 0.7f}};
    other.mDataParameters = {{"__HW_Mapped__1", IntBytes(3)}};

    struct Case
    {
        const char* message;
        unsigned slot;
        // Each refusal spoils a fresh copy of a valid pair in at most one respect, so the expected
        // message has a single cause.
        void (*prepareHost)(PresetData&);
        void (*prepareSingle)(PresetData&);
    };
    const Case refusals[] = {
        {"Cannot load a preset on slot 0 ", 0, [](PresetData&) {}, [](PresetData&) {}},
        {"Cannot convert on slot bigger than 2", 3, [](PresetData&) {}, [](PresetData&) {}},
        {"Cannot replace a slot in a preset that is not an vintrix preset.", 1,
         [](PresetData& h) { h.mId.mInstrumentId = 1; }, [](PresetData&) {}},
        {"Must replace an vintrix slot with a single instrument preset data source.", 1, [](PresetData&) {},
         [](PresetData& s) { s.mId.mInstrumentId = 60; }},
        {"Vintrix presets must have eMode_Multi.", 1, [](PresetData& h) { h.mId.mMode = 0; }, [](PresetData&) {}},
    };
    for (const Case& c : refusals)
    {
        PresetData h = host, s = other;
        c.prepareHost(h);
        c.prepareSingle(s);
        // Taken after the preparation, so the comparison covers only what the call itself changed.
        const PresetData before = h;
        EXPECT_FALSE(h.ReplaceVintrixSlotWithPluginSingle(s, c.slot)) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_FALSE(h != before) << c.message;
    }
    ASSERT_TRUE(host.ReplaceVintrixSlotWithPluginSingle(other, 1));
    EXPECT_EQ(host.mChildren[0].mName, "Other");
    EXPECT_EQ(host.mId.mInstrumentPart1, 12);
    // Replacing clears the slot's old entries first: "_Slot1_A" is gone, "_Slot1_B" is new, and
    // the host's selector is kept.
    EXPECT_EQ(host.mParameters, (std::map<std::string, float>{{"FX1_SELECTOR", 0.1f}, {"_Slot1_B", 0.7f}}));
    EXPECT_EQ(BytesInt(host.mDataParameters.at("_Slot1___HW_Mapped__1")), 3); // no offset here
    EXPECT_EQ(host.mDataParameters.count("_Slot1_Text"), 0u);
    // into slot 2 of a host with fewer children: the lists grow to two
    PresetData small = host;
    small.mChildren.resize(1);
    small.mNestedChildren.clear();
    ASSERT_TRUE(small.ReplaceVintrixSlotWithPluginSingle(other, 2));
    EXPECT_EQ(small.mChildren.size(), 2u);
    EXPECT_EQ(small.mNestedChildren.size(), 2u);
    // Replacement stores hardware entries unshifted even in slot 2: 3 stays 3, where
    // ConvertPresetToVintrixSlot would store 23.
    EXPECT_EQ(BytesInt(small.mDataParameters.at("_Slot2___HW_Mapped__1")), 3);
}

// Removing slot 1 empties it in place. Slot 2 keeps its index and its prefix, so nothing is
// renumbered and the record remains a two-child host with mode 1.
TEST(PresetConversion, RemoveSlotKeepsOtherSlotNames)
{
    PresetData p = Single();
    ASSERT_TRUE(p.ConvertPresetToVintrixSlot(1, 1));
    PresetData other = Single();
    other.mId.mInstrumentId = 12;
    ASSERT_TRUE(p.ReplaceVintrixSlotWithPluginSingle(other, 2));
    ASSERT_TRUE(p.RemoveSlot(1));
    ASSERT_EQ(p.mChildren.size(), 2u);
    EXPECT_TRUE(p.mChildren[0] == PresetDataId());
    EXPECT_TRUE(p.mNestedChildren[0].empty());
    EXPECT_EQ(p.mId.mInstrumentPart1, 0);
    // An empty part is marked by instrument 0, variation -1 and an empty version, not by zeros
    // throughout.
    EXPECT_EQ(p.mId.mInstrumentPart1VariationIdx, -1);
    EXPECT_EQ(p.mId.mInstVersionPart1, "");
    EXPECT_EQ(p.mId.mMode, 1);
    EXPECT_EQ(p.mParameters, (std::map<std::string, float>{{"_Slot2_A", 0.2f}}));
    EXPECT_EQ(p.mDataParameters.count("_Slot2_Text"), 1u);
    EXPECT_EQ(p.mDataParameters.count("_Slot1_Text"), 0u);
}

TEST(PresetConversion, HostEffectSelectors)
{
    struct Case
    {
        int32_t child;
        float fx1, fx2;
    };
    // The selectors follow from the first child's instrument id. The expected values are twelfths:
    // 0.5 is 6/12, 0.33333334 is 4/12 and 0.4166667 is 5/12, so the comparison has to tolerate
    // float rounding.
    const Case cases[] = {{0, 0.f, 0.f},           {9, 0.5f, 4 / 12.f},         {103, 0.33333334f, 7 / 12.f},
                          {36, 0.4166667f, 4 / 12.f}, {59, 0.4166667f, 6 / 12.f}, {66, 0.4166667f, 7 / 12.f}};
    for (const Case& c : cases)
    {
        PresetData p;
        p.mId.mInstrumentId = 60;
        p.mChildren.resize(2);
        p.mChildren[0].mInstrumentId = c.child;
        ASSERT_TRUE(p.SetHostEffectSelectors());
        EXPECT_FLOAT_EQ(p.mParameters.at("FX1_SELECTOR"), c.fx1) << c.child;
        EXPECT_FLOAT_EQ(p.mParameters.at("FX2_SELECTOR"), c.fx2) << c.child;
    }
    PresetData single = Single();
    // A record that is not a host is refused, and no selector entry is created.
    EXPECT_FALSE(single.SetHostEffectSelectors());
    EXPECT_EQ(single.mParameters.count("FX1_SELECTOR"), 0u);
}

TEST(PresetConversion, InnerPartCopy)
{
    PresetData p;
    p.mId.mInstrumentId = 13;
    // inner part x lives under the prefix of slot x + 1
    p.mParameters = {{"Voice1_Cut", 0.1f}, {"Voice3_Cut", 0.9f}, {"Global", 0.5f}, {"Voice0_Res", 0.3f}};
    p.mDataParameters = {{"Voice1_Name", "x"}, {"Other", "y"}};
    ASSERT_TRUE(p.ConvertPresetChildXToChildY(0, 2));
    // The result holds the copied part alone: "Voice1_Cut" arrives as "Voice3_Cut" with 0.1,
    // replacing the old 0.9, and the source, global and unrelated entries are gone.
    EXPECT_EQ(p.mParameters, (std::map<std::string, float>{{"Voice3_Cut", 0.1f}}));
    EXPECT_EQ(p.mDataParameters, (std::map<std::string, std::string>{{"Voice3_Name", "x"}}));
}

TEST(PresetConversion, RecordToSave)
{
    PresetData current = Single();
    current.mId.mTransientFlag1 = true;
    PresetDataId newId;
    newId.mName = "New";
    newId.mInstrumentId = 12;
    newId.mInstrumentVersion = "2.0";
    newId.mVintrixVersionLast = "5.1";
    // Set in the new identity, and above in the current one, to show that neither source carries
    // the flag into the saved record.
    newId.mTransientFlag1 = true;

    // For slot 0 the instrument passed last decides: 66 replaces the 12 in newId, and no
    // parameters are taken over from current.
    PresetData slot0 = PresetData::MakePresetToSave(newId, current, 0, 66);
    EXPECT_EQ(slot0.mId.mName, "New");
    EXPECT_EQ(slot0.mId.mInstrumentId, 66);
    EXPECT_TRUE(slot0.mParameters.empty() && slot0.mDataParameters.empty());
    EXPECT_EQ(slot0.mChildren.size(), 1u);
    EXPECT_FALSE(slot0.mId.mTransientFlag1);

    // Instrument 26 gets a record with mode 1 and ten children, each a part with mode 0; the last
    // one is checked.
    PresetData voices = PresetData::MakePresetToSave(newId, current, 0, 26);
    EXPECT_EQ(voices.mId.mMode, 1);
    ASSERT_EQ(voices.mChildren.size(), 10u);
    EXPECT_EQ(voices.mChildren[9].mInstrumentId, 26);
    EXPECT_EQ(voices.mChildren[9].mMode, 0);

    PresetData host = Single();
    ASSERT_TRUE(host.ConvertPresetToVintrixSlot(1, 0));
    // For a slot of a host, the new identity describes the part and not the whole: its instrument
    // 12 and version "2.0" go to the part 1 fields, while the record stays instrument 60 and takes
    // its version from mVintrixVersionLast.
    PresetData slot1 = PresetData::MakePresetToSave(newId, host, 1, 66);
    EXPECT_EQ(slot1.mId.mName, "New");
    EXPECT_EQ(slot1.mId.mInstrumentId, 60);
    EXPECT_EQ(slot1.mId.mInstrumentPart1, 12);
    EXPECT_EQ(slot1.mId.mInstVersionPart1, "2.0");
    EXPECT_EQ(slot1.mId.mInstrumentVersion, "5.1");
    EXPECT_EQ(slot1.mId.mMode, 0);
    EXPECT_EQ(slot1.mChildren[0].mName, "New");
    EXPECT_FALSE(slot1.mId.mTransientFlag1);

    // A slot beyond the record's range throws here, unlike the conversions, which return false and
    // log.
    EXPECT_THROW(PresetData::MakePresetToSave(newId, Single(), 3, 66), std::out_of_range);
}

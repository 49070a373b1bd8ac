/*
 * Builds small descriptor sets under made-up instrument ids and checks what the store answers
 * about them: ids, names, derived lists, MIDI tables, processor bindings, mappings and the XML
 * dump. The sets live in one singleton, which the fixture destroys around a test, so the same id
 * can be used again. A test creates a set, adds descriptors in id order, then asks the set with
 * local ids, or the singleton and the proxy with slot-qualified ones. Expected ids are slot times
 * 1000000 plus the position in the list, with the top bit marking the internal list. Failures show
 * as log lines or exceptions, and their wording is part of the expectation.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "LogCapture.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/ReservedParamNames.h"
#include "wrapperlib/Params/VersionnedPresetConverter.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "basictools/CException.h"

using namespace Korvane::WrapperLib;
using Korvane::WrapperLib::Testing::LogCapture;

namespace {

// The default flags mean saved in state and in preset, which keeps such a descriptor out of the
// state-only and unsaved lists. DerivedLists passes other flags to get into them.
ParamDescriptor Named(const std::string& name, uint32_t flags = SavedInState | SavedInPreset | MidiAssignable)
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = name;
    d.mFlags = flags;
    return d;
}

// The store is destroyed before a test as well as after it, so sets left by code outside this
// fixture cannot leak in. References returned by Make die with the store and must not outlive the
// test.
class DescriptorStore : public ::testing::Test
{
protected:
    void SetUp() override { CSingleton<InstrumentParamDescArray>::Destroy(); }
    void TearDown() override { CSingleton<InstrumentParamDescArray>::Destroy(); }

    // Adds VST descriptors named by the list, then internal ones.
    InstrumentParamDesc& Make(int32_t id, const std::vector<std::string>& vst, const std::vector<std::string>& internal)
    {
        // An id that is already known gives back its existing set, so a second Make with the same
        // id appends. That is why the ids below come from the current counts and not from a loop
        // index.
        InstrumentParamDesc& set = InstrumentParamDescArray::Get().CreateInstrumentParamDesc(id);
        // The count is read before the call, so it is the position the new descriptor is about to
        // take. Ids and positions have to agree, because GetDescriptor finds a descriptor by
        // position.
        for (const auto& n : vst)
            set.AddDescriptor(InstrumentParamDesc::List::Vst, Named(n), static_cast<uint32_t>(set.GetVstParamCount()));
        // Internal ids count from 0 again and differ from VST ids by the top bit: for {"Seq",
        // "Disp"}, Disp becomes 1 | kInternalParamBit.
        for (const auto& n : internal)
            set.AddDescriptor(InstrumentParamDesc::List::Internal, Named(n),
                              static_cast<uint32_t>(set.GetInternalParamCount()) | kInternalParamBit);
        return set;
    }
};

} // namespace

TEST(SlotQualifiedIds, SlotAndLocalIndex)
{
    // The slot goes into the decimal part and the bit stays on top: 2 * 1000000 + 3, then the bit.
    // Reading back, 2000003 without the bit gives slot 2 and remainder 3, and the local index
    // carries the bit again so that it still points to the internal list.
    const uint32_t internalSlot2 = MakeSlotParamId(2, 3 | kInternalParamBit);
    EXPECT_EQ(internalSlot2, 0x80000000u | 2000003u);
    EXPECT_EQ(SlotOfParamId(internalSlot2), 2u);
    EXPECT_EQ(LocalIndexOfParamId(internalSlot2), 0x80000003u);
    // Slot 0 adds nothing, so a local id is also the qualified id of slot 0. Names behave alike:
    // slot 0 gets no prefix.
    EXPECT_EQ(MakeSlotParamId(0, 17), 17u);
    EXPECT_EQ(SlotOfParamId(2000015u), 2u);
    EXPECT_EQ(LocalIndexOfParamId(2000015u), 15u);
    EXPECT_EQ(SlotOfParamId(0x80000000u | 1000003u), 1u);
    EXPECT_EQ(LocalIndexOfParamId(0x80000000u | 1000003u), 0x80000003u);
    EXPECT_EQ(MakeSlotParamName(0, "Cutoff"), "Cutoff");
    EXPECT_EQ(MakeSlotParamName(2, "Cutoff"), "_Slot2_Cutoff");
}

TEST(SlotQualifiedIds, MidiCCHelperIndexRange)
{
    // The range is half open and 2080 wide: with the first helper at 100, index 2179 is the last
    // one inside and 2180 the first one outside.
    EXPECT_TRUE(IsMIDICCHelperIndex(100, 100));
    EXPECT_TRUE(IsMIDICCHelperIndex(100, 2179));
    EXPECT_FALSE(IsMIDICCHelperIndex(100, 2180));
    EXPECT_FALSE(IsMIDICCHelperIndex(100, 99));
}

// An id without a set is a normal answer for the queries below: null, 0, -1, an empty optional or
// a false result, with nothing logged. GetInstrumentParamDesc differs and throws, so a caller
// unsure of the id should use the find or has call.
TEST_F(DescriptorStore, UnknownInstrumentGivesNotFoundWithoutLog)
{
    LogCapture log;
    auto& store = InstrumentParamDescArray::Get();
    EXPECT_FALSE(store.HasInstrumentParamDesc(7));
    EXPECT_EQ(store.FindInstrumentParamDesc(7), nullptr);
    EXPECT_EQ(store.GetVstParamCount(7), 0u);
    EXPECT_EQ(store.GetInternalParamCount(7), 0u);
    EXPECT_FALSE(store.GetParamIdFromName(7, "x").has_value());
    EXPECT_FALSE(store.SplitSlotPrefixedParamName(7, "x").has_value());
    EXPECT_EQ(store.GetFirstMIDICCHelperVstIndex(7), -1);
    EXPECT_FALSE(store.GetMidiChannelParamId(7, 1, 0).has_value());
    uint32_t index = 0;
    EXPECT_EQ(store.GetMidiCCHelperParamId(7, 0, 74, index), kResultFalse);
    int32_t out = 5;
    EXPECT_FALSE(store.GetParamIdFromProcessorParamId(7, 0, 3, out));
    EXPECT_TRUE(log.lines.empty());
    try
    {
        store.GetInstrumentParamDesc(7);
        // FAIL returns from the test function, so reaching this line cannot be mistaken for the
        // expected exception.
        FAIL();
    }
    catch (const std::out_of_range& e)
    {
        // The whole text is compared, so the message is fixed along with the exception type.
        EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
    }
    // The set is created first to show that the null comes from the id itself and not from an
    // absent set: the has call sees the same set that the find call refuses.
    Make(0, {"a"}, {});
    EXPECT_EQ(store.FindInstrumentParamDesc(0), nullptr); // id 0 is never found
    EXPECT_TRUE(store.HasInstrumentParamDesc(0));
}

// Creating twice must give the same object with its descriptors kept. Code may therefore call
// create without asking first, and references from the first call stay good.
TEST_F(DescriptorStore, CreateKeepsAnExistingSet)
{
    InstrumentParamDesc& set = Make(5, {"a"}, {});
    EXPECT_EQ(&InstrumentParamDescArray::Get().CreateInstrumentParamDesc(5), &set);
    EXPECT_EQ(set.GetVstParamCount(), 1u);
}

TEST_F(DescriptorStore, NamesAndIndexes)
{
    InstrumentParamDesc& set = Make(5, {"Cutoff", "Volume"}, {"Seq", "Disp"});
    auto& store = InstrumentParamDescArray::Get();
    // One lookup by name covers both lists, and the top bit of the result tells which list
    // matched. Volume and Disp are both at position 1 and differ in that bit alone.
    EXPECT_EQ(store.GetParamIdFromName(5, "Volume"), 1u);
    EXPECT_EQ(store.GetParamIdFromName(5, "Disp"), 1u | kInternalParamBit);
    EXPECT_EQ(store.GetSlotParamIdFromName(5, 2, "Disp"), (2000001u | kInternalParamBit));
    EXPECT_EQ(set.GetDescriptor(1u | kInternalParamBit).mName, "Disp");
    EXPECT_EQ(set.GetDescriptor(0).mName, "Cutoff");
    EXPECT_EQ(store.GetVstParamCount(5), 2u);
    EXPECT_EQ(store.GetInternalParamCount(5), 2u);
}

// An empty id means that the name must not resolve.
struct SlotNameCase
{
    const char* name;
    std::optional<uint32_t> id;
};

// A parameterised test runs SetUp and TearDown once per case, so with this base each name is
// resolved against a newly built set.
class SlotPrefixedNames : public DescriptorStore, public ::testing::WithParamInterface<SlotNameCase> {};

TEST_P(SlotPrefixedNames, Resolve)
{
    // The last three VST names resemble slot prefixes but are complete names of their own, at
    // positions 2, 3 and 4. They make sure that the splitting does not swallow a plain name.
    Make(5, {"Volume", "Cutoff", "_Slot2Cutoff", "_Slot_Volume", "_Slot2"}, {"Disp"});
    const SlotNameCase c = GetParam();
    EXPECT_EQ(InstrumentParamDescArray::Get().SplitSlotPrefixedParamName(5, c.name), c.id) << c.name;
}

// A prefix counts when it has the form _Slot, digits, underscore, name: _Slot2_Cutoff is slot 2
// and Cutoff at position 1, giving 2000001. Without digits or without the closing underscore the
// text is looked up whole, so _Slot2Cutoff gives 2. A slot that is no number, a number too large
// for 32 bits and an empty remainder all give no id.
INSTANTIATE_TEST_SUITE_P(
    Names, SlotPrefixedNames,
    ::testing::Values(SlotNameCase{"Cutoff", 1u}, SlotNameCase{"_Slot2_Cutoff", 2000001u},
                      SlotNameCase{"_Slot3_Volume", 3000000u}, SlotNameCase{"_Slot1_Disp", 1000000u | kInternalParamBit},
                      SlotNameCase{"_Slot2Cutoff", 2u}, SlotNameCase{"_Slot_Volume", 3u},
                      SlotNameCase{"_Slot2", 4u}, SlotNameCase{"_SlotX_Cutoff", std::nullopt},
                      SlotNameCase{"_Slot99999999999_Cutoff", std::nullopt}, SlotNameCase{"_Slot2_", std::nullopt}));

// A converter walking one slot of a preset gets the product's descriptor
// set, the slot's name prefix and the slot's identity within the preset.
TEST_F(DescriptorStore, ASlotOfAPresetIsWalkedWithItsPrefixIdentityAndDescriptors)
{
    // Product 66 is the one id with a set here. The case with product 7 relies on that to get null
    // descriptors.
    InstrumentParamDesc& set = InstrumentParamDescArray::Get().CreateInstrumentParamDesc(66);
    Korvane::JuceKorvaneLib::PresetData preset;
    preset.mId.mName = "Multi";
    // Children belong to slots counted from 1: slot 1 is mChildren[0] and slot 2 is mChildren[1],
    // while slot 0 stands for the preset itself. With two children, slot 3 has no identity.
    preset.mChildren.resize(2);
    preset.mChildren[0].mName = "First";
    preset.mChildren[1].mName = "Second";
    int caller = 0;

    struct Case
    {
        unsigned slot;
        int32_t productId;
        const char* prefix;
        const char* identity; // null: the preset has no such child
        bool hasDescriptors;
    };
    // Descriptors depend on the product id and identity depends on the slot, so either can be null
    // without the other: slot 2 has an identity but no descriptors, slot 3 has descriptors but no
    // identity.
    const Case cases[] = {
        {0, 66, "", "Multi", true},
        {1, 66, "_Slot1_", "First", true},
        {2, 7, "_Slot2_", "Second", false},
        {3, 66, "_Slot3_", nullptr, true},
    };
    for (const Case& c : cases)
    {
        const SlotParamContext context(&caller, c.productId, c.slot, preset);
        EXPECT_EQ(context.callerData, &caller);
        EXPECT_EQ(context.descriptors, c.hasDescriptors ? &set : nullptr) << c.slot;
        EXPECT_EQ(context.prefix, c.prefix);
        EXPECT_EQ(context.slot, c.slot);
        // Comparing addresses shows that the context refers to the caller's preset and holds no
        // copy, so the preset has to outlive the context.
        EXPECT_EQ(&context.preset, &preset);
        if (c.identity == nullptr)
            EXPECT_EQ(context.identity, nullptr);
        else
        {
            // This must stop the test on null, because the next line dereferences the pointer.
            ASSERT_NE(context.identity, nullptr) << c.slot;
            EXPECT_EQ(context.identity->mName, c.identity);
        }
    }
}

// Both lists share one name space, since a name is looked up without saying which list is meant. B
// is in the internal list and has to be refused by the VST list too.
TEST_F(DescriptorStore, DuplicateNameRefusedAcrossLists)
{
    InstrumentParamDesc& set = Make(5, {"A"}, {"B"});
    for (auto list : {InstrumentParamDesc::List::Vst, InstrumentParamDesc::List::Internal})
    {
        try
        {
            set.AddDescriptor(list, Named("B"), 9);
            FAIL();
        }
        catch (const Korvane::CException& e)
        {
            // Searching backwards from position 0 can match at the start and nowhere else, so this
            // is a prefix test. Whatever the exception appends after the prefix is left open.
            EXPECT_EQ(std::string(e.what()).rfind("B: duplicate parameter name.", 0), 0u);
        }
    }
    // Unchanged counts show that a refused descriptor leaves nothing behind in either list.
    EXPECT_EQ(set.GetVstParamCount(), 1u);
    EXPECT_EQ(set.GetInternalParamCount(), 1u);
}

TEST_F(DescriptorStore, OutOfRangeLookupsLogAndGiveDefault)
{
    InstrumentParamDesc& set = Make(5, {"A"}, {"B"});
    LogCapture log;
    const ParamDescriptor& vst = set.GetDescriptor(4);
    // The address is compared, not the content: a bad id yields a reference to the set's default
    // descriptor. Callers can read it without a null check, but have to compare it with the
    // default to notice the failure.
    EXPECT_EQ(&vst, &set.GetDefaultDescriptor());
    EXPECT_TRUE(log.Contains("out of range vst param id "));
    EXPECT_TRUE(log.Contains("[LOG] ## inId = 4"));
    EXPECT_TRUE(log.Contains("[LOG] ## mVstParamDescriptors.size() = 1"));
    // The logged index is the position without the top bit, hence 3 below and not the full id.
    set.GetDescriptor(3 | kInternalParamBit);
    EXPECT_TRUE(log.Contains("out of range internal param idx "));
    EXPECT_TRUE(log.Contains("[LOG] ## param_idx = 3"));
    try
    {
        // The lookup for mandatory parameters does not fall back to the default descriptor: an id
        // out of range throws.
        set.GetDescriptorForKorvaneMandatoryParameter(9);
        FAIL();
    }
    catch (const Korvane::CException& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("GetDescriptorForKorvaneMandatoryParameter", 0), 0u);
    }
}

// An index that was not set reads as -1 and is logged. An unknown instrument gives the same -1
// without a log line, so the return value alone does not separate the two cases.
TEST_F(DescriptorStore, FirstMidiHelperUnsetLogsCondition)
{
    InstrumentParamDesc& set = Make(5, {"A"}, {});
    LogCapture log;
    EXPECT_EQ(InstrumentParamDescArray::Get().GetFirstMIDICCHelperVstIndex(5), -1);
    EXPECT_TRUE(log.Contains("Condition failed  => mFirstMIDIHelper != kFirstMIDIHelperUninitialised"));
    EXPECT_TRUE(log.Contains("First midi helper index is not initialized "));
    set.SetFirstMIDIHelper(1);
    EXPECT_EQ(InstrumentParamDescArray::Get().GetFirstMIDICCHelperVstIndex(5), 1);
}

TEST_F(DescriptorStore, MidiChannelFamilies)
{
    // The order fixes the ids expected below: the wheel is 0, its channel copies are 1 to 16,
    // breath is 17, pitch bend is 18 and its copies are 19 to 22.
    std::vector<std::string> vst = {"VST3_CtrlModWheel"};
    for (int k = 1; k <= 16; ++k)
        vst.push_back("Channel" + std::to_string(k) + "_VST3_CtrlModWheel");
    vst.push_back("VST3_CtrlBreath"); // no channel copies
    vst.push_back("VST3_PitchBend");
    for (int k = 1; k <= 4; ++k) // copies 1..4 only
        vst.push_back("Channel" + std::to_string(k) + "_VST3_PitchBend");
    InstrumentParamDesc& set = Make(5, vst, {});
    LogCapture log;
    // Registration looks the names up among the descriptors already added, so it has to come after
    // them.
    set.RegisterMidiChannelParams("VST3_CtrlModWheel", 1);
    set.RegisterMidiChannelParams("VST3_CtrlBreath", 2);
    EXPECT_TRUE(log.lines.empty()); // a missing channel-1 copy is silent
    // Once a copy for channel 1 exists, a gap among the later channels is reported. Here copies 1
    // to 4 are found and channel 5 is named in the log.
    set.RegisterMidiChannelParams("VST3_PitchBend", 129);
    EXPECT_EQ(log.Count("A MIDI channel VST3 param is missing: Channel5_VST3_PitchBend"), 1);
    // A base name that is not in the set creates no family, so controller 3 has no entry below.
    set.RegisterMidiChannelParams("Unknown", 3);

    // Entry 0 of a family is the base parameter and entry k is the copy for channel k. The sizes
    // follow: 1 + 16 for the wheel, 1 for breath, 1 + 4 for pitch bend.
    const auto& families = set.GetMidiChannelFamilies();
    EXPECT_EQ(families.at(1).size(), 17u);
    EXPECT_EQ(families.at(2).size(), 1u);
    EXPECT_EQ(families.at(129).size(), 5u);
    EXPECT_EQ(families.count(3), 0u);

    auto& store = InstrumentParamDescArray::Get();
    // The channel argument counts from 0 and reads entry channel + 1. Channel 15 reads entry 16,
    // while 16 and 17 lie past the end and fall back to the base parameter.
    EXPECT_EQ(store.GetMidiChannelParamId(5, 1, 17), 0u);
    EXPECT_EQ(store.GetMidiChannelParamId(5, 1, 16), 0u); // entry 17 does not exist: entry 0
    EXPECT_EQ(store.GetMidiChannelParamId(5, 1, 0), 1u);  // Channel1_
    EXPECT_EQ(store.GetMIDICCHelperParamId(5, 1, 15), 16u);
    const uint32_t pitch = *set.GetParamIdFromName("VST3_PitchBend");
    EXPECT_EQ(store.GetMidiChannelParamId(5, 129, 3), *set.GetParamIdFromName("Channel4_VST3_PitchBend"));
    // Channel 4 would need entry 5 of a family with entries 0 to 4, so the base parameter answers
    // for it.
    EXPECT_EQ(store.GetMidiChannelParamId(5, 129, 4), pitch);
    // The fallback works inside a family. A controller without a family gives an empty result.
    EXPECT_FALSE(store.GetMidiChannelParamId(5, 64, 0).has_value());

    const ParamDescriptor& wheel = set.GetDescriptor(0);
    const ParamDescriptor& copy = set.GetDescriptor(5);
    // Named sets MidiAssignable, so its absence shows that registration edits the stored
    // descriptors, the base parameter as well as its copies.
    for (const ParamDescriptor* d : {&wheel, &copy})
    {
        EXPECT_EQ(d->mVstFlags, 0u);
        EXPECT_FALSE(d->HasFlag(MidiAssignable));
        EXPECT_TRUE(d->mIsMidiChannelVariant);
    }
}

// The table is keyed by channel and controller together, so controller 74 can lead to a different
// parameter on each channel.
TEST_F(DescriptorStore, MidiCCHelperTable)
{
    InstrumentParamDesc& set = Make(5, {"MPE_Brightness_3", "MPE_GlobalBrightness", "Other"}, {});
    set.RegisterMidiCCHelper("MPE_Brightness_3", 3, 74);
    // Channel -1 is a key of its own here, and looking up -1 gives back the global parameter. It
    // is not a fallback: channel 4 finds nothing although -1 is registered.
    set.RegisterMidiCCHelper("MPE_GlobalBrightness", -1, 74);
    // A name that is not in the set is dropped without an entry, which is why the lookup for
    // channel 4 fails below.
    set.RegisterMidiCCHelper("Missing", 4, 74);
    // The start value matches none of the expected ids, so index 0 after the first call proves
    // that the call wrote it.
    uint32_t index = 99;
    auto& store = InstrumentParamDescArray::Get();
    EXPECT_EQ(store.GetMidiCCHelperParamId(5, 3, 74, index), kResultOk);
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(store.GetMidiCCHelperParamId(5, -1, 74, index), kResultOk);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(store.GetMidiCCHelperParamId(5, 4, 74, index), kResultFalse);
    set.RegisterMidiCCHelper("Other", 3, 74); // replaces the earlier entry
    // The boolean lookup reads the same table as GetMidiCCHelperParamId, and so it sees the
    // replaced entry: 2 for Other and no longer 0.
    EXPECT_TRUE(store.GetChannelControllerParamId(5, 3, 74, index));
    EXPECT_EQ(index, 2u);
}

TEST_F(DescriptorStore, DerivedLists)
{
    InstrumentParamDesc& set = InstrumentParamDescArray::Get().CreateInstrumentParamDesc(5);
    ParamDescriptor stateOnly = Named("StateOnly", SavedInState);
    ParamDescriptor unsaved = Named("Unsaved", 0);
    ParamDescriptor resetOnLoad = Named("Reset", ResetOnLoad);
    ParamDescriptor samplePath = Named("Sample", IsAudioSamplePath | IgnoreOnLoad);
    // A default value that is a data block sends this descriptor to send pair 1, while the other
    // internal ones belong to pair 0.
    samplePath.mDefaultValue.SetData(nullptr, 260);
    ParamDescriptor ignored = Named("Ignored", SavedInState | SavedInPreset | IgnoreOnLoad | OptimizeLoad);
    ParamDescriptor notSent = Named("NotSent");
    // This setting outweighs the engine listener flag and the saved flags: the descriptor shows up
    // neither among the engine listeners nor in the VST send pair.
    notSent.mProcessorBinding = ProcessorBinding::NotTransmitted;
    notSent.mEngineListener = true;
    // One descriptor carries several properties at once, since the derived lists do not exclude
    // each other: it is found under listeners, mapping, preference file, versioned and stream
    // parameters.
    ParamDescriptor listener = Named("Listener", SavedInPreset | SavedInPrefFile);
    listener.mEngineListener = true;
    listener.mIsStream = true;
    listener.mMappingFlags = Mappable;
    listener.mVersionedInfos.emplace_back();

    // The set stores a copy, so the fields have to be filled before this call. Later changes to
    // the local object would not reach the set.
    set.AddDescriptor(InstrumentParamDesc::List::Vst, listener, 0);
    set.AddDescriptor(InstrumentParamDesc::List::Vst, notSent, 1);
    set.AddDescriptor(InstrumentParamDesc::List::Internal, stateOnly, 0 | kInternalParamBit);
    set.AddDescriptor(InstrumentParamDesc::List::Internal, unsaved, 1 | kInternalParamBit);
    set.AddDescriptor(InstrumentParamDesc::List::Internal, resetOnLoad, 2 | kInternalParamBit);
    set.AddDescriptor(InstrumentParamDesc::List::Internal, samplePath, 3 | kInternalParamBit);
    set.AddDescriptor(InstrumentParamDesc::List::Internal, ignored, 4 | kInternalParamBit);

    EXPECT_EQ(set.GetStateOnlyParams(), (std::vector<uint32_t>{0 | kInternalParamBit}));
    // The sample path is listed because it has no saved flag. The reset parameter has none either
    // but stays out, so ResetOnLoad takes a parameter off this list.
    EXPECT_EQ(set.GetUnsavedParams(), (std::vector<uint32_t>{1 | kInternalParamBit, 3 | kInternalParamBit}));
    EXPECT_EQ(set.GetLoadOptimisedParams(), (std::vector<uint32_t>{4 | kInternalParamBit}));
    ASSERT_EQ(set.GetEngineListeners().size(), 1u);
    EXPECT_EQ(set.GetEngineListeners()[0].first, 0u);
    EXPECT_EQ(set.GetMappingParams().size(), 1u);
    EXPECT_EQ(set.GetPrefFileParams().size(), 1u);
    EXPECT_EQ(set.GetVersionedParams().size(), 1u);
    EXPECT_EQ(set.GetStreamParams().count(0), 1u);
    // VST pair: the listener goes after presets only.
    EXPECT_TRUE(set.GetSendPair(2).afterState.empty());
    ASSERT_EQ(set.GetSendPair(2).afterPreset.size(), 1u);
    // The pair points to the descriptor stored in the set and not to a copy of it. This depends on
    // stored descriptors keeping their address.
    EXPECT_EQ(set.GetSendPair(2).afterPreset[0].second, &set.GetDescriptor(0));
    // Internal float pair: state-only and reset; the ignored one is absent.
    EXPECT_EQ(set.GetSendPair(0).afterState.size(), 1u);
    EXPECT_TRUE(set.GetSendPair(0).afterPreset.empty());
    // The audio sample path (a data block) is in both vectors despite IgnoreOnLoad.
    ASSERT_EQ(set.GetSendPair(1).afterState.size(), 1u);
    ASSERT_EQ(set.GetSendPair(1).afterPreset.size(), 1u);
    // Send pairs hold the position within the list: 3 without the top bit, unlike the id lists
    // above, where the same parameter is 3 | kInternalParamBit.
    EXPECT_EQ(set.GetSendPair(1).afterState[0].first, 3u);
}

TEST_F(DescriptorStore, ProcessorBindingsAndReverseLookup)
{
    InstrumentParamDesc& set = Make(5, {"A", "B"}, {"C"});
    // The second argument is the optional pre-processor index and the third the processor index.
    // An empty optional leaves the pre-processor index unset.
    EXPECT_TRUE(set.SetDescriptorProcessorBinding(1, std::nullopt, 40));
    EXPECT_TRUE(set.SetDescriptorProcessorBinding(0 | kInternalParamBit, 7, 41));
    EXPECT_EQ(set.GetDescriptor(1).mProcessorParamIndex, 40);
    EXPECT_FALSE(set.GetDescriptor(1).mPreProcessorParamIndex.has_value());
    EXPECT_EQ(set.GetDescriptor(kInternalParamBit).mPreProcessorParamIndex, 7);
    auto& store = InstrumentParamDescArray::Get();
    int32_t out = 0;
    // The reverse lookup goes from processor index 40 to local id 1 and qualifies it with the slot
    // passed in: 2 * 1000000 + 1.
    EXPECT_TRUE(store.GetParamIdFromProcessorParamId(5, 2, 40, out));
    EXPECT_EQ(out, 2000001);
    // The engine binding is found by the pre-processor index, 7, and not by the processor index 41
    // of the same descriptor.
    EXPECT_TRUE(store.GetParamIdFromEngineBinding(5, 1, 7, out));
    // The result is signed, so an internal id with its top bit set comes out negative. It has to
    // be cast to unsigned before it is compared or taken apart.
    EXPECT_EQ(static_cast<uint32_t>(out), 1000000u | kInternalParamBit);
    EXPECT_FALSE(store.GetParamIdFromProcessorParamId(5, 0, 99, out));

    LogCapture log;
    // With two VST descriptors, index 5 is out of range: the setter returns false and logs, and
    // does not throw.
    EXPECT_FALSE(set.SetDescriptorProcessorBinding(5, std::nullopt, 1));
    EXPECT_TRUE(log.Contains("out of range vst param index "));
    EXPECT_TRUE(log.Contains("[LOG] ## inParamId = 5"));
    EXPECT_FALSE(set.SetShouldBeSentToEngine(4 | kInternalParamBit));
    EXPECT_TRUE(log.Contains("out of range internal param index "));
    EXPECT_TRUE(log.Contains("[LOG] ## param_index = 4"));
    EXPECT_TRUE(set.SetShouldBeSentToEngine(0));
    EXPECT_EQ(set.GetDescriptor(0).mProcessorBinding, ProcessorBinding::NotTransmitted);
}

TEST_F(DescriptorStore, CustomMappingsAndItemLists)
{
    InstrumentParamDesc& set = Make(5, {}, {});
    // The set takes ownership through the unique_ptr and returns a reference to the same object,
    // so the reference is good for as long as the set lives.
    auto& table = set.AddCustomMapping("t", std::make_unique<Korvane::MappingTools::TablePotardMapping>(
                                                std::vector<float>{0.0f, 10.0f, 20.0f}));
    EXPECT_EQ(set.FindCustomMapping("t"), &table);
    EXPECT_EQ(set.FindCustomMapping("u"), nullptr);
    try
    {
        // The name decides, not the content: a different table under a known name is refused.
        set.AddCustomMapping("t", std::make_unique<Korvane::MappingTools::TablePotardMapping>(std::vector<float>{1.0f}));
        FAIL();
    }
    catch (const Korvane::CException& e)
    {
        EXPECT_EQ(std::string(e.what()).rfind("Custom mapping 't' already defined", 0), 0u);
    }
    ItemList& a = set.NewItemList();
    ItemList& b = set.NewItemList();
    EXPECT_NE(&a, &b);
    EXPECT_TRUE(a.mAutomaticValues);
    a.mNames.push_back("x");
    // Enough further lists to make a container that relocates its elements do so. Descriptors keep
    // plain pointers to their lists, so a list that moved would leave them dangling.
    for (int i = 0; i < 100; ++i)
        set.NewItemList();
    EXPECT_EQ(a.mNames.size(), 1u); // earlier lists never move

    // A descriptor's own list: new, empty, owned by the set and kept by the
    // copies the set stores.
    ParamDescriptor d;
    ItemList& own = d.CreateItemList(set);
    EXPECT_EQ(d.mItemList, &own);
    EXPECT_TRUE(own.mNames.empty());
    EXPECT_NE(&own, &a);
    own.mNames.push_back("y");
    // Copying a descriptor copies the pointer to the list and not the list. Names added through
    // one copy are therefore visible through the other.
    const ParamDescriptor copy = d;
    EXPECT_EQ(&copy.GetItemList(), &own);
    ParamDescriptor other;
    EXPECT_NE(&other.CreateItemList(set), &own);
}

TEST_F(DescriptorStore, StoredDescriptorsNeverMove)
{
    InstrumentParamDesc& set = Make(5, {"First"}, {});
    const ParamDescriptor* first = &set.GetDescriptor(0);
    // The address was taken before 3000 additions, far more than a single growth step. Send pairs
    // keep pointers to stored descriptors, so a move would break them along with references held
    // by callers.
    for (int i = 0; i < 3000; ++i)
        set.AddDescriptor(InstrumentParamDesc::List::Vst, Named("P" + std::to_string(i)),
                          static_cast<uint32_t>(set.GetVstParamCount()));
    EXPECT_EQ(first, &set.GetDescriptor(0));
    EXPECT_EQ(first->mName, "First");
}

TEST_F(DescriptorStore, ProxyResolvesSlotQualifiedIds)
{
    Make(5, {"A", "B"}, {"C"});
    // The argument is the number of slots: slots 0 to 2 are valid here, and a proxy for one slot
    // accepts slot 0 alone.
    InstrumentParamDescProxy proxy(3);
    uint32_t slot = 0;
    EXPECT_TRUE(proxy.GetSlotIdFromParamId(2000001u, slot));
    EXPECT_EQ(slot, 2u);
    EXPECT_EQ(proxy.GetDescriptorFromParamId(2000001u, 5).mName, "B");
    EXPECT_EQ(proxy.GetDescriptorFromParamId(1000000u | kInternalParamBit, 5).mName, "C");
    EXPECT_EQ(proxy.GetDescriptor(6, 0).mName, ""); // unknown instrument: default

    LogCapture log;
    InstrumentParamDescProxy single(1);
    EXPECT_FALSE(single.GetSlotIdFromParamId(1000000u, slot));
    // The slot is written even when the call returns false, so the return value has to be checked
    // before the slot is used.
    EXPECT_EQ(slot, 1u);
    EXPECT_TRUE(log.Contains("out of range slot id "));
    EXPECT_TRUE(log.Contains("[LOG] ## outSlotId = 1"));
    EXPECT_TRUE(log.Contains("[LOG] ## mSlotNb = 1"));
    // An id with a slot out of range ends at a default descriptor with an empty name, and the log
    // line names the id and the slot derived from it.
    EXPECT_EQ(single.GetDescriptorFromParamId(1000000u, 5).mName, "");
    EXPECT_TRUE(log.Contains("out of range param id 1000000. Deduced slot id :1"));

    // The last argument picks the list: true for VST, where index 1 is the second of two, and
    // false for internal, where index 1 is past the single entry.
    EXPECT_FALSE(proxy.IsParamIndexOutOfRange(5, 1, true));
    EXPECT_TRUE(proxy.IsParamIndexOutOfRange(5, 1, false));
    EXPECT_TRUE(log.Contains("InstrumentParamDescProxy: out of range internal param index "));
    EXPECT_TRUE(log.Contains("[LOG] ## inSlotParamIdx = 1"));
    // Lines from the earlier checks are still in the capture, so silence is tested by an unchanged
    // count and not by an empty list.
    const std::size_t before = log.lines.size();
    EXPECT_TRUE(proxy.IsParamIndexOutOfRange(6, 0, true)); // unknown instrument: no log
    EXPECT_EQ(log.lines.size(), before);
}

TEST_F(DescriptorStore, DumpSkipsMidiCCHelpersOnly)
{
    InstrumentParamDesc& set = InstrumentParamDescArray::Get().CreateInstrumentParamDesc(5);
    ParamDescriptor a = Named("A");
    a.mDisplayName = "Alpha";
    ParamDescriptor helper = Named("MIDI CC helper 0 [1]");
    helper.mVstFlags = VstFlags::IsMidiCCHelper;
    ParamDescriptor internal = Named("I");
    // The same flag as on the helper above, but in the internal list, where it does not hide the
    // parameter from the dump.
    internal.mVstFlags = VstFlags::IsMidiCCHelper;
    set.AddDescriptor(InstrumentParamDesc::List::Vst, a, 0);
    set.AddDescriptor(InstrumentParamDesc::List::Vst, helper, 1);
    set.AddDescriptor(InstrumentParamDesc::List::Internal, internal, kInternalParamBit);
    const auto path = std::filesystem::temp_directory_path() / "qv_descriptor_dump.xml";
    ASSERT_TRUE(set.DumpToXmlFile(path.string()));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // The file is compared as a whole, so line breaks, attribute order and the absence of
    // indentation are fixed too. The helper at VST position 1 leaves no trace.
    EXPECT_EQ(text.str(), "<rootnode>\n<vst>\n<param name=\"A\" display_name=\"Alpha\"/>\n</vst>\n<internal>\n"
                          "<param name=\"I\" display_name=\"I\"/>\n</internal>\n</rootnode>\n");
    std::filesystem::remove(path);
    // A folder that does not exist makes the dump return false without an exception.
    EXPECT_FALSE(set.DumpToXmlFile("/nonexistent-folder/x/dump.xml"));
}

// Code may address these tables by position. An entry added or dropped ahead of an anchor shifts
// it, and the comparison fails.
TEST(ReservedNames, TableSizesAndAnchors)
{
    EXPECT_EQ(kSlotReservedParamNames[0], "KeyboardNote1");
    EXPECT_EQ(kSlotReservedParamNames[4], "PresetLoading");
    EXPECT_EQ(kSlotReservedParamNames[67], "MidiEvent");
    EXPECT_EQ(kReservedVstParamNames[25], "HardwareDisplayControl1");
    EXPECT_EQ(kReservedVstParamNames[32], "HardwareDisplayControl8");
    EXPECT_EQ(kReservedInternalParamNames[5], "MIDI Channel");
    EXPECT_EQ(kReservedInternalParamNames[6], "CPU");
    // 129 lies above the MIDI controller range of 0 to 127, so numbers from this table must not be
    // sent as plain controller bytes.
    EXPECT_EQ(kMidiControllerParams[0].controller, 129);
    EXPECT_EQ(kMidiControllerParams[13].name, "VST3_CtrlPolyModeOn");
}

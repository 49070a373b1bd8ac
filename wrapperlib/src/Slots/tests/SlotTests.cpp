/*
 * Checks how a main slot turns an instrument's parameter descriptors into VST and internal
 * parameter objects, applies stored preferences to them and exchanges them with the main slot of
 * another set. The fixture's slot works on a parameter container, a notifier and a fake controller
 * that records what the slot reports, so a test loads an instrument and then reads the objects,
 * the container and those records. The descriptors sit in a store shared by the whole process,
 * while the slots and the temporary folder are made anew for each test. The last tests cover the
 * choice of the current set, which depends on the calling thread.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "wrapperlib/Params/tests/LogCapture.h"
#include "wrapperlib/Params/ISlot.h"
#include "wrapperlib/Slots/MainSlot.h"
#include "wrapperlib/Params/ParameterNotifier.h"
#include "jucekorvanelib/debug/tests/NullPerformanceManager.h"
#include "wrapperlib/Params/VstParam.h"
#include "wrapperlib/Params/tests/SlotTestSupport.h"
#include "jucekorvanelib/debug/PerformanceManager.h"
#include "public.sdk/source/vst/vstparameters.h"

namespace Korvane::WrapperLib {
namespace {

using Testing::AddParam;
using Testing::LogCapture;
using Testing::MakeFloatDescriptor;
namespace fs = std::filesystem;

constexpr uint32_t kInstrument = 901;
constexpr uint32_t kOtherInstrument = 902;

// It is its own performance manager, so the timings a slot reports while loading end up in the
// same object as the preferences it announces.
struct FakeController : ISlotController, JuceKorvaneLib::Performance::Testing::NullPerformanceManager
{
    struct Applied
    {
        // The name is copied out of the descriptor, because tests pass descriptors that are local
        // variables.
        uint32_t id;
        ParamValue value;
        std::string name;
    };
    std::vector<Applied> applied;
    std::vector<std::string> timings;

    JuceKorvaneLib::Performance::IPerformanceManager* GetPerformanceManager() override { return this; }
    void OnMainSlotPreferenceApplied(uint32_t id, const ParamValue& value, const ParamDescriptor& d) override
    {
        applied.push_back({id, value, d.mName});
    }
    // Only the name is kept: the tests count the timed loads and check how the name starts, while
    // the measured value differs from run to run.
    void SetNamedValue(const std::string& name, const std::string&, float) override { timings.push_back(name); }
};

// Instrument 901: VST "Cutoff" (pref file), "Wave" (3 items), "Drive";
// internal "MIDI Channel" (pref file), "Blob" (data, pref file), "Plain".
// Instrument 902: one VST parameter and one internal parameter.
void DescribeInstruments()
{
    // The store outlives each fixture, so the second and later tests find instrument 901 and
    // return early instead of describing it twice. Instrument 902 is made in the same pass and
    // needs no check of its own.
    auto& store = InstrumentParamDescArray::Get();
    if (store.HasInstrumentParamDesc(kInstrument))
        return;
    InstrumentParamDesc& set = store.CreateInstrumentParamDesc(kInstrument);
    const uint32_t pref = SavedInPrefFile;
    AddParam(set, InstrumentParamDesc::List::Vst, MakeFloatDescriptor("Cutoff", 0.25f, pref));
    // The descriptor holds a pointer to its items, so the list is made inside the set, where it
    // lives on after this function returns.
    ItemList& items = set.NewItemList();
    items.mNames = {"Saw", "Square", "Noise"};
    ParamDescriptor wave = MakeFloatDescriptor("Wave", 0.0f, SavedInPreset);
    wave.mIsDiscrete = true;
    wave.mItemList = &items;
    wave.mUnit = "ms-s";
    AddParam(set, InstrumentParamDesc::List::Vst, wave);
    AddParam(set, InstrumentParamDesc::List::Vst, MakeFloatDescriptor("Drive", 0.5f, SavedInPreset));
    // Internal parameters get ids from 0x80000000 in the order they are added: "MIDI Channel" is
    // 0x80000000, "Blob" 0x80000001 and "Plain" 0x80000002. The tests rely on these numbers, so a
    // new entry belongs at the end.
    AddParam(set, InstrumentParamDesc::List::Internal, MakeFloatDescriptor("MIDI Channel", 0.0f, pref));
    ParamDescriptor blob = MakeFloatDescriptor("Blob", 0.0f, pref);
    blob.mDefaultValue.SetData("xy", 2);
    AddParam(set, InstrumentParamDesc::List::Internal, blob);
    AddParam(set, InstrumentParamDesc::List::Internal, MakeFloatDescriptor("Plain", 0.125f, SavedInPreset));

    InstrumentParamDesc& other = store.CreateInstrumentParamDesc(kOtherInstrument);
    AddParam(other, InstrumentParamDesc::List::Vst, MakeFloatDescriptor("Level", 0.8f, SavedInPreset));
    AddParam(other, InstrumentParamDesc::List::Internal, MakeFloatDescriptor("State", 0.0f, SavedInPreset));
}

class SlotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        DescribeInstruments();
        // mkdtemp writes the final name over the X's, so it needs a modifiable string that stays
        // alive during the call.
        std::string pattern = (fs::temp_directory_path() / "qv_slot_XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        fs::create_directories(root / "tmp");
    }
    void TearDown() override { fs::remove_all(root); }

    LogCapture log;
    fs::path root;
    FakeController controller;
    ParameterNotifier notifier;
    Steinberg::Vst::ParameterContainer container;
    // Declared last because it is given pointers to the three members before it: members are
    // destroyed in reverse order, so the slot goes first.
    MainSlot slot{&controller, &notifier, &container, false};
};

TEST_F(SlotTest, LoadBuildsParameterObjectsFromDescriptors)
{
    ASSERT_TRUE(slot.LoadInstrument(kInstrument));
    ASSERT_EQ(slot.GetVstParamCount(), 3u);
    ASSERT_EQ(container.getParameterCount(), 3);
    const VstParam* wave = slot.GetVstParam(1);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->getInfo().id, 1u);
    EXPECT_EQ(wave->GetName(), "Wave");
    // A discrete parameter has one step fewer than it has items: "Wave" has three, so its step
    // count is 2.
    EXPECT_EQ(wave->getInfo().stepCount, 2);
    EXPECT_EQ(wave->GetItemCount(), 3u);
    EXPECT_EQ(slot.GetVstParam(0)->GetValue().GetFloat(), 0.25f);
    // The valid indices are 0 to 2; one past the end gives null.
    EXPECT_EQ(slot.GetVstParam(3), nullptr);

    ASSERT_EQ(slot.GetInternalParamCount(), 3u);
    const InternalParam* channel = slot.GetInternalParam(0x80000000u);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(static_cast<uint32_t>(channel->GetId()), 0x80000000u);
    // Internal parameters are found by plain index as well as by id: 1 reaches the same "Blob" as
    // 0x80000001.
    EXPECT_EQ(slot.GetInternalParam(1)->GetValue().GetSize(), 2u); // data default copied
    EXPECT_EQ(slot.GetInternalParam(0x80000002u)->GetValue().GetFloat(), 0.125f);
    // Taking the default from the descriptor does not count as a change.
    EXPECT_FALSE(slot.GetInternalParam(0x80000002u)->IsChanged());
    EXPECT_EQ(slot.GetInternalParam(0x80000003u), nullptr);
    EXPECT_EQ(slot.GetInternalParams().size(), 3u);
    ASSERT_EQ(controller.timings.size(), 1u);
    // rfind from position 0 can match only at the start, so this is a prefix check that leaves the
    // rest of the name open.
    EXPECT_EQ(controller.timings[0].rfind("Reload params ", 0), 0u);
}

TEST_F(SlotTest, SameInstrumentKeepsObjectsOtherInstrumentRebuilds)
{
    slot.LoadInstrument(kInstrument);
    InternalParam* plain = slot.GetInternalParam(0x80000002u);
    // 0.9 differs from the default of 0.125, so a rebuild during the next load would show in the
    // value as well as in the pointer.
    plain->SetValue(ParamValue(0.9f), 2, kNotifyNever);
    slot.LoadInstrument(kInstrument);
    EXPECT_EQ(slot.GetInternalParam(0x80000002u), plain);
    EXPECT_EQ(plain->GetValue().GetFloat(), 0.9f);
    // The second load of the same instrument adds no timing, which shows that it left before the
    // rebuilding.
    EXPECT_EQ(controller.timings.size(), 1u);

    // From here on `plain` is not used any more, since this load replaces the internal parameters.
    slot.LoadInstrument(kOtherInstrument);
    EXPECT_EQ(slot.GetVstParamCount(), 1u);
    EXPECT_EQ(slot.GetInternalParamCount(), 1u);
    EXPECT_EQ(slot.GetVstParam(0)->GetName(), "Level");
    EXPECT_EQ(controller.timings.size(), 2u);
}

TEST_F(SlotTest, InstrumentZeroEmptiesTheContainerAndIsStillTimed)
{
    slot.LoadInstrument(kInstrument);
    // Instrument 0 stands for none: the old parameters go, nothing takes their place, and the load
    // still leaves a second timing.
    slot.LoadInstrument(0);
    EXPECT_EQ(container.getParameterCount(), 0);
    EXPECT_EQ(slot.GetInternalParamCount(), 0u);
    EXPECT_EQ(controller.timings.size(), 2u);
    EXPECT_EQ(std::as_const(slot).GetInstrumentId(), 0u);
}

TEST_F(SlotTest, PreferencesAppliedOnlyToPrefFileParameters)
{
    // Shares the fixture's container, which is still empty because the fixture's own slot loads
    // nothing in this test.
    MainSlot prefSlot(&controller, &notifier, &container, true);
    Preferences writer;
    writer.SetFilePath(root.string() + "/");
    writer.SetFloat("Cutoff", 0.75f);       // VST, pref file
    writer.SetFloat("Drive", 0.1f);         // exists, not pref file: ignored
    writer.SetFloat("Unknown", 0.3f);       // not in the set: ignored
    writer.SetFloat("MIDI Channel", 0.5f);  // internal, pref file
    writer.SetData("Blob", "abcd", 4);      // data, pref file
    ASSERT_TRUE(writer.Save());
    // Has to come before LoadInstrument, which reads the preference file itself in a slot made
    // with `loadsPreferences`. The path must equal the writer's.
    prefSlot.GetPreferences().SetFilePath(root.string() + "/");

    Testing::RecordingListener listener;
    notifier.AddListener(0, &listener);
    ASSERT_TRUE(prefSlot.LoadInstrument(kInstrument));

    EXPECT_EQ(prefSlot.GetVstParam(0)->GetValue().GetFloat(), 0.75f);
    EXPECT_TRUE(prefSlot.GetVstParam(0)->IsChanged()); // announced by the re-notification later
    // The new value only sets the changed flag; no listener is called while the instrument loads.
    EXPECT_TRUE(listener.calls.empty());
    // "Drive" keeps its default of 0.5 although the file holds 0.1.
    EXPECT_EQ(prefSlot.GetVstParam(2)->GetValue().GetFloat(), 0.5f);
    EXPECT_EQ(prefSlot.GetInternalParam(0x80000000u)->GetValue().GetFloat(), 0.5f);
    EXPECT_EQ(prefSlot.GetInternalParam(0x80000001u)->GetValue().GetString(), "abcd");

    // Five values were written and three arrive: "Drive" is not a preference-file parameter, and
    // "Unknown" has no descriptor.
    ASSERT_EQ(controller.applied.size(), 3u);
    EXPECT_EQ(controller.applied[0].id, 0u);
    EXPECT_EQ(controller.applied[0].name, "Cutoff");
    EXPECT_EQ(controller.applied[1].id, 0x80000000u);
    EXPECT_EQ(controller.applied[1].value.GetFloat(), 0.5f);
    EXPECT_EQ(controller.applied[2].name, "Blob");
    EXPECT_TRUE(controller.applied[2].value.IsData());
}

// The controller reaches a slot's parameter building and preference hooks
// through the slot interface.
TEST_F(SlotTest, TheSlotInterfaceReachesTheMainSlotsParameterAndPreferenceHooks)
{
    ASSERT_TRUE(slot.LoadInstrument(kInstrument));
    // MainSlot declares these hooks protected, but access is checked against the type used in the
    // call, so they can be reached through an ISlot reference.
    ISlot& asSlot = slot;

    // Emptied first, so that the three parameters counted below can only come from the direct
    // call.
    container.removeAll();
    asSlot.CreateVstParams();
    ASSERT_EQ(container.getParameterCount(), 3);
    EXPECT_EQ(slot.GetVstParamCount(), 3u);

    const ParamDescriptor cutoff = MakeFloatDescriptor("Cutoff", 0.25f, SavedInPrefFile);
    const ParamDescriptor blob = MakeFloatDescriptor("Blob", 0.0f, SavedInPrefFile);
    ParamValue bytes;
    bytes.SetData("xy", 2);
    // The hook takes a bare float, and the controller receives it wrapped in a ParamValue, as it
    // does for data.
    asSlot.OnFloatPreferenceApplied(0, 0.75f, cutoff);
    asSlot.OnDataPreferenceApplied(0x80000001u, bytes, blob);
    ASSERT_EQ(controller.applied.size(), 2u);
    EXPECT_EQ(controller.applied[0].id, 0u);
    EXPECT_EQ(controller.applied[0].name, "Cutoff");
    EXPECT_EQ(controller.applied[0].value.GetFloat(), 0.75f);
    EXPECT_EQ(controller.applied[1].id, 0x80000001u);
    EXPECT_EQ(controller.applied[1].name, "Blob");
    EXPECT_EQ(controller.applied[1].value.GetString(), "xy");
}

TEST_F(SlotTest, ApplyFailsWhenNamedParameterHasNoObject)
{
    // Without a container the VST parameters have no objects.
    MainSlot bare(&controller, &notifier, nullptr, false);
    bare.LoadInstrument(kInstrument);
    bare.SetFloatPreference("MIDI Channel", 0.25f);
    // The descriptors know "Cutoff", but without a container no object exists to take the value,
    // so applying reports failure instead of skipping it.
    bare.SetFloatPreference("Cutoff", 0.5f);
    EXPECT_FALSE(bare.ApplyPreferences());
    EXPECT_EQ(bare.GetInternalParam(0x80000000u)->GetValue().GetFloat(), 0.25f); // applied before stays
}

TEST_F(SlotTest, PreferenceAccessorsForwardToTheStore)
{
    slot.SetFloatPreference("a", 1.0f);
    slot.SetFloatPreference("b", 2.0f);
    // Setting an existing name replaces its value in place: "a" stays first with 3, and the list
    // still has two entries.
    slot.SetFloatPreference("a", 3.0f);
    const auto floats = slot.GetFloatPreferences();
    ASSERT_EQ(floats.size(), 2u);
    EXPECT_EQ(floats[0], std::make_pair(std::string("a"), 3.0f));
    slot.SetStringValue("skin", "dark");
    std::string s = "untouched";
    // A missing name returns false and leaves the output alone, so a caller can fill in its
    // default beforehand.
    EXPECT_FALSE(slot.GetStringValue("none", s));
    EXPECT_EQ(s, "untouched");
    EXPECT_TRUE(slot.GetStringValue("skin", s));
    EXPECT_EQ(s, "dark");
    slot.SetFloatValue("GUI Size", 1.5f);
    float f = 0.0f;
    EXPECT_TRUE(slot.GetFloatValue("GUI Size", f));
    EXPECT_EQ(f, 1.5f);
}

TEST_F(SlotTest, SwapExchangesParameterListsBetweenSets)
{
    Steinberg::Vst::ParameterContainer other;
    MainSlot set1(&controller, &notifier, &other, true);
    slot.LoadInstrument(kInstrument);
    set1.LoadInstrument(kOtherInstrument);
    slot.SwapParamLists(set1);
    // The slots trade the pointers to their containers, so the parameter objects themselves stay
    // where they are.
    EXPECT_EQ(slot.GetParameterContainer(), &other);
    EXPECT_EQ(slot.GetVstParam(0)->GetName(), "Level");
    EXPECT_EQ(slot.GetInternalParamCount(), 1u);
    EXPECT_EQ(set1.GetVstParamCount(), 3u);
}

TEST(SlotSetTest, SetChoiceByThread)
{
    struct Case
    {
        bool loaderThread;
        bool hasPresetManager;
        int32_t loaderSet;
        int32_t expected;
    };
    // The loader's set counts only on a marked thread and with a preset manager; in the other
    // cases the answer is 0. The third row shows that a marked thread gets the given set, here 0,
    // and not a fixed 1.
    const Case cases[] = {
        {false, true, 1, 0}, {true, true, 1, 1}, {true, true, 0, 0}, {true, false, 1, 0}, {false, false, 1, 0},
    };
    for (const Case& c : cases)
    {
        auto run = [&c] {
            if (c.loaderThread)
            {
                // The mark lasts as long as this object, and the return value is computed before
                // it is destroyed.
                SlotSets::ScopedLoaderThread mark;
                return SlotSets::SelectCurrentSet(c.hasPresetManager, c.loaderSet);
            }
            return SlotSets::SelectCurrentSet(c.hasPresetManager, c.loaderSet);
        };
        // A new thread for each case starts without a mark. get() waits for it, so the reference
        // to `c` stays valid.
        EXPECT_EQ(std::async(std::launch::async, run).get(), c.expected);
    }
    // The mark belongs to its thread only.
    SlotSets::ScopedLoaderThread mark;
    EXPECT_TRUE(SlotSets::IsLoaderThread());
    EXPECT_FALSE(std::async(std::launch::async, [] { return SlotSets::IsLoaderThread(); }).get());
    // The same arguments would give 1 on this marked thread; the new thread has no mark and gets
    // 0.
    EXPECT_EQ(std::async(std::launch::async, [] { return SlotSets::SelectCurrentSet(true, 1); }).get(), 0);
}

// Holds one slot in two sets and ignores the slot index. The arguments of SelectCurrentSet are
// fixed, so the calling thread alone decides: 1 with the loader mark, 0 without. The slot pointers
// must be set before use.
struct TwoSetHolder : ISlotsHolder
{
    MainSlot* slots[2];
    SlotInfo infos[2];
    uint32_t GetSlotCount() const override { return 1; }
    int32_t GetCurrentSetIndex() const override { return SlotSets::SelectCurrentSet(true, 1); }
    std::pair<ISlot*, SlotInfo*> GetSlot(uint32_t, uint32_t set) override { return {slots[set], &infos[set]}; }
    std::pair<const ISlot*, const SlotInfo*> GetSlot(uint32_t, uint32_t set) const override
    {
        return {slots[set], &infos[set]};
    }
};

TEST_F(SlotTest, HandleOfCurrentSetFollowsLoaderThread)
{
    Steinberg::Vst::ParameterContainer other;
    MainSlot set1(&controller, &notifier, &other, true);
    TwoSetHolder holder;
    holder.slots[0] = &slot;
    holder.slots[1] = &set1;
    // The set index is worked out when the lambda runs, on the thread that runs it, so the same
    // code gives two different handles below.
    auto handleOnThisThread = [&] {
        return MakeSlotHandle(holder, &notifier, 0, static_cast<uint32_t>(holder.GetCurrentSetIndex()));
    };
    SlotHandle message = handleOnThisThread();
    EXPECT_EQ(message.mSlot, &slot);
    EXPECT_EQ(message.mSlotInfo, &holder.infos[0]);
    EXPECT_EQ(message.mNotifiers, &notifier);
    EXPECT_EQ(message.mSetIndex, 0);
    SlotHandle loader = std::async(std::launch::async, [&] {
                          SlotSets::ScopedLoaderThread mark;
                          return handleOnThisThread();
                      }).get();
    EXPECT_EQ(loader.mSlot, &set1);
    EXPECT_EQ(loader.mSetIndex, 1);
    const TwoSetHolder& constHolder = holder;
    // Set 1 is passed explicitly on an unmarked thread: the handle follows the index it is given,
    // and only GetCurrentSetIndex looks at the thread.
    ConstSlotHandle readOnly = MakeSlotHandle(constHolder, &notifier, 0, 1);
    EXPECT_EQ(readOnly.mSlot, &set1);
}

} // namespace
} // namespace Korvane::WrapperLib

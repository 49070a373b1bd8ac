// What the mapping manager shows on its parameter selectors: the target's
// name after an assignment, the macro's name, the defined and mapped states,
// the map-assign switch and the hardware controls' indicators.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "wrapperlib/Macros/ParamSelector.h"
#include "wrapperlib/Macros/tests/MappingTestSupport.h"
#include "wrapperlib/Midi/ControllerMidiAssignments.h"
#include "wrapperlib/Params/ParameterDescriptors.h"

namespace Korvane::WrapperLib {
namespace {

using Testing::InstrumentBuilder;
using Testing::MappingTestController;

// A macro of two mappings, a hardware control driving a plain mapped
// control, which drives a two-item switch, a bipolar parameter or a plain
// float.
struct WireInstrument
{
    int32_t id = Testing::NextInstrumentId();
    uint32_t cutoff, toggle, bend, macro, macroName, hw, plain, assignMode;

    // The names tie the parameters together: a source gives the name of its first mapping
    // parameter and the number of its mappings, and each mapping parameter names its source in
    // return, so both sides must change together.
    WireInstrument()
    {
        InstrumentBuilder b(id);
        cutoff = b.Vst(InstrumentBuilder::Float("Cutoff", 0.5f));
        toggle = b.Vst(b.Discrete("Toggle", 2));
        bend = b.Vst(InstrumentBuilder::Float("Bend"));
        macro = b.Vst(InstrumentBuilder::Source("__Macro1", "Macro1_Mapped1", 2));
        hw = b.Vst(InstrumentBuilder::Source("HWCtrl0", "__HW_Mapped__0", 1));
        plain = b.Vst(InstrumentBuilder::Source("Ctl0", "__Mapped__0", 1));
        b.Vst(b.Discrete("Macro Edited", 2));
        assignMode = b.Vst(InstrumentBuilder::Float("MapAssignModeOn"));
        b.Vst(InstrumentBuilder::Float("CurrentMapAssignTargetParamId", -1.0f));
        ParamDescriptor name = InstrumentBuilder::Float("Macro1Name");
        // A null buffer of size 16 makes an empty name, so the macro starts out under its default
        // display name.
        name.mDefaultValue.SetData(nullptr, 16);
        name.SetMappingFlag(IsMacroNameParam, true);
        macroName = b.Internal(name);
        // Names count from 1: j = 0 gives "Macro1_Mapped1", the first mapping that the macro's
        // source names above.
        for (int j = 0; j < 2; ++j)
            b.Internal(InstrumentBuilder::MappingParam("Macro1_Mapped" + std::to_string(j + 1), "__Macro1"));
        // Companions count from 0, unlike the names. Each envelope gets two points, because
        // starting the mappings throws on an envelope of one point.
        for (int j = 0; j < 2; ++j)
            b.MappingCompanions("__Macro1", j, 2);
        b.Internal(InstrumentBuilder::MappingParam("__HW_Mapped__0", "HWCtrl0"));
        b.Internal(InstrumentBuilder::MappingParam("__Mapped__0", "Ctl0"));
    }
};

// Built on the first call and then shared, so the tests of this fixture use one instrument id and
// the same parameter ids.
const WireInstrument& TheWireInstrument()
{
    static const WireInstrument instrument;
    return instrument;
}

// A selector with every signal it receives, by signal name.
struct Watched
{
    // The signals are connected once the selector exists, so nothing emitted during its
    // construction is recorded. The callbacks hold this object's address, so a Watched has to stay
    // where it was created.
    Watched(ParamMappingMgr& mgr, const std::string& param, int32_t index, bool prefix = false)
    {
        ParamSelectorSettings settings;
        settings.mParamName = param;
        settings.mMappingIndex = index;
        settings.mShowPrefix = prefix;
        // The index becomes part of the selector's own name: "Ctl0" with 3 gives "Ctl03",
        // "__Macro1" with -1 gives "__Macro1-1".
        selector = std::make_unique<ParamSelector>(param + std::to_string(index), mgr, settings);
        auto record = [this](const char* name) { return [this, name](int v) { seen[name].push_back(v); }; };
        selector->mSetParamDefinedSignal.connect(record("SetParamDefined"));
        selector->mSetAssociatedMacroDefinedSignal.connect(record("SetAssociatedMacroDefined"));
        selector->mSetNbDiscretizationStepsSignal.connect(record("SetNbDiscretizationSteps"));
        selector->mSetBipolarSignal.connect(record("SetBipolar"));
        selector->mEnableClickSignal.connect(record("EnableClick"));
    }
    // Gives the latest value of a signal, or -100 if it has not fired since the last clear. The
    // lookup uses find so that asking adds no key, which the count() checks in the tests rely on.
    int Last(const std::string& signal) const
    {
        const auto it = seen.find(signal);
        return it == seen.end() || it->second.empty() ? -100 : it->second.back();
    }
    std::unique_ptr<ParamSelector> selector;
    std::map<std::string, std::vector<int>> seen;
};

class MacroWire : public ::testing::Test
{
protected:
    // The mapping file has to be written before the manager starts. Listing Ctl0 as a destination
    // of the hardware family gives the chain from HWCtrl0 through Ctl0 to a final target.
    void SetUp() override
    {
        resources.WriteMapping(R"(<rootnode>
          <param name="__HW_Mapped__" dest_slot="current"><dest name="Ctl0"/><dest name="Cutoff"/></param>
          <param name="__Mapped__" dest_slot="current"><dest name="Toggle"/><dest name="Bend"/><dest name="Cutoff"/></param>
          </rootnode>)");
        mgr = &Testing::StartMappings(*controller, in.id);
        // The instrument's bipolar list (its product id is the instrument id).
        mgr->mInstrumentMappingData.at(static_cast<std::size_t>(in.id)).mBipolars = {"Bend"};
    }
    // Selectors are locals of the test bodies, so they are gone before the manager terminates, and
    // the controller is released later still.
    void TearDown() override { mgr->Terminate(); }

    void Set(uint32_t id, float v)
    {
        ParamValue value(v);
        controller->SetParamValue(2, id, value);
    }

    // Declared first so that it is destroyed last, after the controller and the resources.
    juce::ScopedJuceInitialiser_GUI juce;
    const WireInstrument& in = TheWireInstrument();
    Testing::TempResources resources;
    // The false adopts the reference that the new object starts with; adding another would keep
    // the controller alive after the test.
    Steinberg::IPtr<MappingTestController> controller{new MappingTestController, false};
    ParamMappingMgr* mgr = nullptr;
};

TEST_F(MacroWire, AssignmentShowsTheTargetOnTheSelectorsOfItsIndex)
{
    Watched mapped(*mgr, "Ctl0", 0);
    Watched other(*mgr, "Ctl0", 3);
    struct Case
    {
        const char* target;
        std::string text;
        int defined;
    };
    // The order matters: Toggle replaces a target that is already set, and "-" then releases it,
    // which must blank the text and send 0.
    for (const Case& c : {Case{"Cutoff", "Cutoff", 1}, Case{"Toggle", "Toggle", 1}, Case{"-", "", 0}})
    {
        mgr->AssignTargetByName("Ctl0", c.target, 0, 0);
        EXPECT_EQ(mapped.selector->GetText(), c.text) << c.target;
        EXPECT_EQ(mapped.Last("SetParamDefined"), c.defined) << c.target;
        EXPECT_EQ(mapped.selector->IsParamDefined(), c.defined == 1) << c.target;
    }
    // A mirror's selectors of another index still follow an update for
    // every index (filter -1), never one for index 0.
    EXPECT_EQ(other.seen.count("SetParamDefined"), 0u);
    mgr->AssignTargetByName("Ctl0", "Bend", 0, 0);
    mgr->UpdateSelectorNames(static_cast<int32_t>(in.plain), static_cast<int32_t>(in.bend), -1);
    EXPECT_EQ(other.selector->GetText(), "Bend");
    EXPECT_EQ(other.Last("SetParamDefined"), 1);
}

TEST_F(MacroWire, MacroSelectorsShowTheNameAndTheMappedState)
{
    // Index -1 stands for the macro itself and not one of its mappings, so the text is the macro's
    // name and its state arrives as SetAssociatedMacroDefined.
    Watched opener(*mgr, "__Macro1", -1);
    const auto macro = static_cast<int32_t>(in.macro);
    mgr->UpdateSelectorNames(macro, -1, -1);
    EXPECT_EQ(opener.selector->GetText(), "__Macro1");  // the default display name
    EXPECT_EQ(opener.Last("SetAssociatedMacroDefined"), 0);

    // The user's name shows as soon as it is written, then a mapping: the
    // mapped state follows.
    ParamValue name;
    // Six bytes: the five letters and the terminating zero.
    name.SetData("Sweep", 6);
    controller->SetParamValue(2, in.macroName, name);
    EXPECT_EQ(opener.selector->GetText(), "Sweep");
    // The second mapping is used while the first stays free, so one target at either place has to
    // count as mapped.
    mgr->AssignTargetByName("__Macro1", "Cutoff", 1, 0);
    mgr->UpdateSelectorNames(macro, -1, -1);
    EXPECT_EQ(opener.Last("SetAssociatedMacroDefined"), 1);
    mgr->AssignTargetByName("__Macro1", "-", 1, 0);
    mgr->UpdateSelectorNames(macro, -1, -1);
    EXPECT_EQ(opener.Last("SetAssociatedMacroDefined"), 0);
}

TEST_F(MacroWire, MapAssignModeShowsEverySourceAsDefined)
{
    // The hardware family is in the summary (plain mapped controls are not).
    Watched plain(*mgr, "HWCtrl0", 0);
    Watched notInSummary(*mgr, "Ctl0", 0);
    // Starts from a released control; if it were already defined, the 1 expected below would prove
    // nothing.
    mgr->AssignTargetByName("HWCtrl0", "-", 0, 0);
    ASSERT_FALSE(plain.selector->IsParamDefined());
    // Drops the signals of the release, so the exact lists below show one signal for each switch
    // of the mode.
    plain.seen.clear();
    Set(in.assignMode, 1.0f);
    EXPECT_EQ(plain.seen["SetParamDefined"], std::vector<int>{1});
    Set(in.assignMode, 0.0f);
    EXPECT_EQ(plain.seen["SetParamDefined"], (std::vector<int>{1, 0}));
    EXPECT_EQ(notInSummary.seen.count("SetParamDefined"), 0u);
}

TEST_F(MacroWire, HardwareIndicatorsFollowTheTargetOfTheTarget)
{
    struct Case
    {
        const char* second;  // what the plain control drives
        bool midi;
        // Expected last values: steps is 0 for a target without discrete steps, and click is -100
        // when EnableClick is not sent.
        int steps, bipolar, click;
    };
    const Case cases[] = {
        {"Toggle", true, 2, 0, 1},
        {"Bend", true, 0, 1, 1},
        {"Cutoff", true, 0, 0, 1},
        // Without a MIDI controller only the clearing happens.
        {"Toggle", false, 0, 0, -100},
    };
    // The controller hands its manager its MIDI configurations and its
    // descriptor proxy for the three slots.
    ASSERT_EQ(mgr->mMidiAssignmentManager, &controller->GetMidiConfigManager());
    ASSERT_EQ(mgr->mParamDescProxy->GetSlotNb(), 3u);
    for (const Case& c : cases)
    {
        Watched hw(*mgr, "HWCtrl0", 0);
        // 20 assigns a controller number and -1 leaves none. This comes before the update, whose
        // result depends on it.
        controller->GetMidiConfigManager().SetMIDICCAssigned(static_cast<int32_t>(in.hw), c.midi ? 20 : -1, 0,
                                                             false);
        mgr->AssignTargetByName("HWCtrl0", "Ctl0", 0, 0);
        mgr->AssignTargetByName("Ctl0", c.second, 0, 0);
        // The assignments may send signals too; clearing here leaves those of the indicator update
        // alone.
        hw.seen.clear();
        mgr->UpdateHardwareMappingIndicators();
        EXPECT_EQ(hw.Last("SetNbDiscretizationSteps"), c.steps) << c.second << c.midi;
        EXPECT_EQ(hw.Last("SetBipolar"), c.bipolar) << c.second << c.midi;
        EXPECT_EQ(hw.Last("EnableClick"), c.click) << c.second << c.midi;
        // For Bend the recorded values start with 0 and end with 1, so an indicator left from an
        // earlier target cannot remain.
        EXPECT_EQ(hw.seen["SetBipolar"].front(), 0) << "cleared first";
    }
}

TEST_F(MacroWire, SlotResetBlanksTheSelectorsButKeepsThem)
{
    Watched plain(*mgr, "Ctl0", 0);
    mgr->AssignTargetByName("Ctl0", "Cutoff", 0, 0);
    ASSERT_EQ(plain.selector->GetText(), "Cutoff");
    mgr->ResetSlot(0, false);
    EXPECT_EQ(plain.selector->GetText(), "");
    // The list is keyed by the source's parameter id. The selector entered it without any call
    // from this test, and the reset must leave it there; at() throws if the key is gone.
    EXPECT_EQ(mgr->mSlotMappings[0].mParamSelectors.at(static_cast<int32_t>(in.plain)).size(), 1u);
}

} // namespace
} // namespace Korvane::WrapperLib

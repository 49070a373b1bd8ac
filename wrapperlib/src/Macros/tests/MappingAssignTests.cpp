// Assigning, moving and releasing mapping targets with undo, the refit of a
// macro, macro generation, slot selection through the reserved control
// parameters, and the repairs of a slot load, through a real controller.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "wrapperlib/Macros/tests/MappingTestSupport.h"
#include "wrapperlib/Midi/OutputHWManager.h"
#include "wrapperlib/VST3/VuvivUIBuilder.h"
#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/Params/UndoSystem.h"
#include "wrapperlib/Params/tests/LogCapture.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/IPresetParamWrapper.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "basictools/CException.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstevents.h"

namespace Korvane::WrapperLib {
namespace {

using Testing::InstrumentBuilder;
using Testing::LogCapture;
using Testing::MappingTestController;

constexpr std::size_t kAssignPoints = 4;
constexpr int kMappings = 3;

// Two macros of three mappings (with companions and 4-point envelopes), a
// hardware control, four plain targets, the macro names, "Macro Edited" (two
// macros), the slot selection controls and the part buttons.
struct AssignInstrument
{
    int32_t id = Testing::NextInstrumentId();
    uint32_t cutoff, resonance, drive, toggle, toggle2, hw, edited, tab, split, assignMode, buttons, learnSelection;
    uint32_t macro[2], name[2], map[2][kMappings], hwMap;
    uint32_t firstCompanion[2][kMappings];

    AssignInstrument()
    {
        InstrumentBuilder b(id);
        cutoff = b.Vst(InstrumentBuilder::Float("Cutoff", 0.5f));
        resonance = b.Vst(InstrumentBuilder::Float("Resonance", 0.2f));
        drive = b.Vst(InstrumentBuilder::Float("Drive", 0.4f));
        toggle = b.Vst(b.Discrete("Toggle", 2));
        toggle2 = b.Vst(b.Discrete("Toggle2", 2));
        for (int m = 0; m < 2; ++m)
            macro[m] = b.Vst(InstrumentBuilder::Source("__Macro" + std::to_string(m + 1),
                                                       "Macro" + std::to_string(m + 1) + "_Mapped1", kMappings));
        hw = b.Vst(InstrumentBuilder::Source("HWCtrl0", "__HW_Mapped__0", 1));
        edited = b.Vst(b.Discrete("Macro Edited", 2));
        tab = b.Vst(b.Discrete("MapControllerTab", 3));
        split = b.Vst(InstrumentBuilder::Float("SplitPointMode"));
        assignMode = b.Vst(InstrumentBuilder::Float("MapAssignModeOn"));
        buttons = b.Vst(InstrumentBuilder::Float("ControllerTabSelect1"));
        b.Vst(InstrumentBuilder::Float("ControllerTabSelect2"));
        b.Vst(InstrumentBuilder::Float("ControllerTabSelect3"));
        b.Vst(InstrumentBuilder::Float("CurrentMapAssignTargetParamId", -1.0f));
        for (int m = 0; m < 2; ++m)
        {
            ParamDescriptor d = InstrumentBuilder::Float("Macro" + std::to_string(m + 1) + "Name");
            d.mDefaultValue.SetData(nullptr, 16);
            d.SetMappingFlag(IsMacroNameParam, true);
            name[m] = b.Internal(d);
        }
        for (int m = 0; m < 2; ++m)
            for (int j = 0; j < kMappings; ++j)
                map[m][j] = b.Internal(InstrumentBuilder::MappingParam(
                    "Macro" + std::to_string(m + 1) + "_Mapped" + std::to_string(j + 1),
                    "__Macro" + std::to_string(m + 1)));
        for (int m = 0; m < 2; ++m)
            for (int j = 0; j < kMappings; ++j)
            {
                firstCompanion[m][j] = static_cast<uint32_t>(b.Set().GetInternalParamCount()) | kInternalParamBit;
                b.MappingCompanions("__Macro" + std::to_string(m + 1), j, kAssignPoints);
            }
        hwMap = b.Internal(InstrumentBuilder::MappingParam("__HW_Mapped__0", "HWCtrl0"));
        learnSelection = b.Internal(InstrumentBuilder::Float("CurrentParamIdSelectedForMidiCCAssignment", -1.0f));
    }
    int32_t Amount(int m, int j) const { return static_cast<int32_t>(firstCompanion[m][j]); }
    int32_t Base(int m, int j) const { return Amount(m, j) + 1; }
    int32_t Total(int m, int j) const { return Amount(m, j) + 2; }
    int32_t Min(int m, int j) const { return Amount(m, j) + 3; }
    int32_t Max(int m, int j) const { return Amount(m, j) + 4; }
    int32_t Points(int m, int j) const { return Amount(m, j) + 5; }
    int32_t X(int m, int j, int k) const { return Points(m, j) + 1 + k; }
    int32_t Y(int m, int j, int k) const { return Points(m, j) + 1 + static_cast<int>(kAssignPoints) + k; }
};

const AssignInstrument& TheAssignInstrument()
{
    static const AssignInstrument instrument;
    return instrument;
}

// Records the values written to one parameter.
class ValueRecorder : public IParamListener
{
public:
    void ParamChangedNotification(uint32_t, const ParamValue& value, int32_t) override
    {
        int32_t v = 0;
        if (value.IsData() && value.GetSize() >= 4)
            std::memcpy(&v, value.GetDataPointer(), 4);
        values.push_back(v);
    }
    std::vector<int32_t> values;
};

// A preset browser stand-in that accepts every hardware part selection.
class AcceptingPeers : public IMappingSlotPeers
{
public:
    bool HandleHardwarePartSelection(uint32_t, uint32_t partIndex) override
    {
        parts.push_back(partIndex);
        return true;
    }
    std::vector<uint32_t> parts;
};

class Assignment : public ::testing::Test
{
protected:
    void SetUp() override
    {
        resources.WriteMapping(R"(<rootnode><param name="__HW_Mapped__" dest_slot="current">
            <dest name="Cutoff"/><dest name="-"/><dest name="__Macro1"/><dest name="Resonance"/></param>
          <defaultmappingmacro name="">
            <macro name="Bright"><dest name="Cutoff"/></macro>
            <macro name="Dark"><dest name="Cutoff" min="0.2" max="0.8"/></macro>
          </defaultmappingmacro></rootnode>)");
        mgr = &Testing::StartMappings(*controller, in.id);
        // Every user action is its own undo step.
        controller->GetUndoSystemImpl().SetClock([this] { return now; });
        Tick();
    }
    void TearDown() override { mgr->Terminate(); }

    void Tick() { now += 10'000'000'000; }
    float Value(int32_t id) { return controller->GetFloatParamValue(static_cast<uint32_t>(id)); }
    void Set(int32_t id, float v, int32_t source = 2)
    {
        ParamValue value(v);
        controller->SetParamValue(source, static_cast<uint32_t>(id), value);
    }
    int32_t Stored(uint32_t mappingParam) { return mgr->GetAssignedTarget(static_cast<int32_t>(mappingParam), -2); }
    int32_t Macro(int m) const { return static_cast<int32_t>(in.macro[m]); }
    int32_t Id(uint32_t id) const { return static_cast<int32_t>(id); }

    const AssignInstrument& in = TheAssignInstrument();
    Testing::TempResources resources;
    Steinberg::IPtr<MappingTestController> controller{new MappingTestController, false};
    ParamMappingMgr* mgr = nullptr;
    int64_t now = 0;
};

TEST_F(Assignment, AssignGivesTheNeutralCurveAndKeepsTheTargetValue)
{
    Set(in.Amount(0, 1), 0.3f, 8);
    Set(in.Min(0, 1), 0.4f, 8);
    mgr->SelectMacro(0);
    mgr->SetMapping(Macro(0), Id(in.cutoff), 1);
    EXPECT_EQ(Stored(in.map[0][1]), Id(in.cutoff));
    EXPECT_EQ(mgr->mSlotMappings[0].mFamilies.at("Macro1_Mapped").mTargetParamIds[1], Id(in.cutoff));
    EXPECT_FLOAT_EQ(Value(in.Amount(0, 1)), 1.0f);
    EXPECT_FLOAT_EQ(Value(in.Min(0, 1)), 0.0f);
    EXPECT_FLOAT_EQ(Value(in.Max(0, 1)), 1.0f);
    EXPECT_FLOAT_EQ(Value(in.Total(0, 1)), 0.5f);
    EXPECT_FLOAT_EQ(Value(in.Y(0, 1, 1)), 1.0f);
    EXPECT_FLOAT_EQ(Value(in.Points(0, 1)), 1.0f / kAssignPoints);
    // the refit puts the macro where the target keeps its value
    EXPECT_FLOAT_EQ(Value(Macro(0)), 0.5f);
    EXPECT_FLOAT_EQ(Value(in.cutoff), 0.5f);
    EXPECT_TRUE(mgr->IsParamListened(Id(in.cutoff)));
    EXPECT_TRUE(mgr->IsMappedToMacro(Id(in.hw)) == false);
    uint32_t number = 0;
    EXPECT_TRUE(mgr->GetMacroIndexOfParam(Macro(1), number));
    EXPECT_EQ(number, 2u);
}

TEST_F(Assignment, IndexRulesAndMirrors)
{
    // -1 stands for the only mapping of a mirror; a macro refuses it
    mgr->SetMapping(Macro(0), Id(in.cutoff), -1);
    mgr->SetMapping(Macro(0), Id(in.cutoff), kMappings);
    for (int j = 0; j < kMappings; ++j)
        EXPECT_EQ(Stored(in.map[0][j]), -1);
    mgr->SetMapping(Id(in.hw), Id(in.resonance), -1);
    EXPECT_EQ(Stored(in.hwMap), Id(in.resonance));
    EXPECT_TRUE(mgr->IsMappedToPlainParam(Id(in.hw)));
    // releasing a mirror's plain target leaves its value and records its base
    Set(Id(in.resonance), 0.7f, 0);
    mgr->SetMapping(Id(in.hw), -1, 0);
    EXPECT_EQ(Stored(in.hwMap), -1);
    EXPECT_FLOAT_EQ(Value(in.resonance), 0.7f);
    EXPECT_FLOAT_EQ(mgr->GetOrAddBaseValue(Id(in.resonance), -5.0f), 0.7f);
}

TEST_F(Assignment, AControlOrAMacroIsFoundWithItsNameAndTarget)
{
    // A hardware control that drives nothing has no name and no target.
    auto hw = mgr->FindMappingOfParam(Id(in.hw), false);
    ASSERT_TRUE(hw.has_value());
    EXPECT_EQ(hw->target, -1);
    EXPECT_EQ(hw->name, "");
    mgr->SetMapping(Id(in.hw), Id(in.resonance), -1);
    hw = mgr->FindMappingOfParam(Id(in.hw), false);
    ASSERT_TRUE(hw.has_value());
    EXPECT_EQ(hw->target, Id(in.resonance));
    EXPECT_FALSE(hw->name.empty());
    EXPECT_EQ(hw->name, mgr->GetMappedDisplayName(Id(in.hw), false));
    // A macro gives its first target.
    mgr->SelectMacro(0);
    mgr->SetMapping(Macro(0), Id(in.cutoff), 0);
    const auto macro = mgr->FindMappingOfParam(Macro(0), true);
    ASSERT_TRUE(macro.has_value());
    EXPECT_EQ(macro->target, Id(in.cutoff));
    EXPECT_EQ(macro->name, mgr->GetMappedDisplayName(Macro(0), true));
    // A plain parameter is no mapping.
    EXPECT_FALSE(mgr->FindMappingOfParam(Id(in.resonance), false).has_value());
}

TEST_F(Assignment, TheKeyboardShowsAControlByItsMappingOrAsUnassigned)
{
    // No controllers file: the keyboard integration over this controller.
    controller->CreateOutputMidiManager();
    controller->LoadOutputMidiControllers("", "");
    OutputHWManager* keyboard = controller->GetOutputHWManager();
    ASSERT_NE(keyboard, nullptr);
    int64_t t = 0;
    keyboard->SetClock([&t] { return t; });
    const auto shown = [&](int32_t id, float value) {
        t += 5'000'000'000;
        keyboard->AdvanceTimers();
        keyboard->ShowParameterChange(id, value, 74, false, true);
        t += 33'000'000;
        keyboard->AdvanceTimers();
        return controller->GetHardwareStatusText();
    };
    EXPECT_EQ(shown(Id(in.hw), 0.5f), "Unassigned 63");
    mgr->SetMapping(Id(in.hw), Id(in.resonance), -1);
    Set(Id(in.resonance), 0.25f);
    std::string name;
    std::string text;
    ASSERT_TRUE(controller->DescribeParamForKeyboard(in.resonance, 0.25f, name, text));
    EXPECT_EQ(shown(Id(in.hw), 0.9f), mgr->GetMappedDisplayName(Id(in.hw), false) + " " + text);
    EXPECT_EQ(shown(Id(in.resonance), 0.25f), name + " " + text) << "a plain parameter: its own name";
}

TEST_F(Assignment, ATargetIsDrivenByOneMacroMappingOnly)
{
    mgr->SelectMacro(1);
    mgr->SetMapping(Macro(1), Id(in.drive), 0);
    ASSERT_EQ(Stored(in.map[1][0]), Id(in.drive));
    mgr->SelectMacro(0);
    mgr->SetMapping(Macro(0), Id(in.drive), 2);
    EXPECT_EQ(Stored(in.map[0][2]), Id(in.drive));
    EXPECT_EQ(Stored(in.map[1][0]), -1);
    // the same target again on the same mapping stays mapped
    mgr->SetMapping(Macro(0), Id(in.drive), 2);
    EXPECT_EQ(Stored(in.map[0][2]), Id(in.drive));
}

TEST_F(Assignment, UndoAndRedoGoThroughTheControllersHistory)
{
    UndoSystem& undo = controller->GetUndoSystemImpl();
    mgr->SelectMacro(0);
    Tick();
    mgr->SetMapping(Macro(0), Id(in.cutoff), 0);
    Tick();
    mgr->SetMapping(Macro(0), Id(in.resonance), 0);
    Tick();
    const int steps = undo.GetCurrentIndex();
    // The step is named after the targets as the macro panel shows them.
    EXPECT_EQ(undo.GetTransactionName(steps), "__Macro1 : Cutoff --> Resonance");
    EXPECT_EQ(undo.GetTransactionName(steps - 1), "__Macro1 :  --> Cutoff");  // no target before: empty
    // setting the same target again records nothing
    mgr->SetMapping(Macro(0), Id(in.resonance), 0);
    Tick();
    EXPECT_EQ(undo.GetCurrentIndex(), steps);
    ASSERT_TRUE(undo.CanUndo());
    undo.Undo();
    Tick();
    EXPECT_EQ(Stored(in.map[0][0]), Id(in.cutoff));
    undo.Undo();
    Tick();
    EXPECT_EQ(Stored(in.map[0][0]), -1);
    undo.Redo();
    Tick();
    EXPECT_EQ(Stored(in.map[0][0]), Id(in.cutoff));
    undo.Redo();
    EXPECT_EQ(Stored(in.map[0][0]), Id(in.resonance));
    // the replays recorded nothing of their own
    EXPECT_FALSE(undo.CanRedo());
}

TEST_F(Assignment, RefitPlacesTheMacro)
{
    const struct
    {
        float lo, hi, total, points;
        float amount, macro;
    } cases[] = {
        {0.2f, 0.6f, 0.4f, 1.0f / kAssignPoints, 0.7f, 0.5f},
        {0.3f, 0.3f, 0.3f, 1.0f / kAssignPoints, 0.5f, 1.0f}, // min equal to max: t = 1
        // no active segment reaches t: the macro stays inside 0..1
        {0.2f, 0.6f, 0.4f, 0.0f, 0.7f, 0.0f},
    };
    mgr->SelectMacro(0);
    mgr->SetMapping(Macro(0), Id(in.cutoff), 0);
    for (const auto& c : cases)
    {
        Set(in.Min(0, 0), c.lo, 8);
        Set(in.Max(0, 0), c.hi, 8);
        Set(in.Total(0, 0), c.total, 8);
        Set(in.Points(0, 0), c.points, 8);
        Set(Macro(0), 0.9f, 8);
        mgr->RefitMacro(0, 0);
        EXPECT_NEAR(Value(in.Amount(0, 0)), c.amount, 1e-6f) << c.lo << " " << c.hi << " " << c.points;
        EXPECT_NEAR(Value(Macro(0)), c.macro, 1e-6f) << c.lo << " " << c.hi << " " << c.points;
    }
}

TEST_F(Assignment, EnvelopeSplitsThroughAPointOffItsLine)
{
    const MappingEnvelopeParams env = mgr->mSlotMappings[0].mFamilies.at("Macro1_Mapped").mEnvelopes[0];
    Set(in.Points(0, 0), 1.0f / kAssignPoints, 8);
    Set(in.X(0, 0, 1), 1.0f, 8);
    Set(in.Y(0, 0, 1), 1.0f, 8);
    EXPECT_FALSE(mgr->EnsureEnvelopePassesThrough(env, 0.5f, 0.5f)); // on the line
    EXPECT_TRUE(mgr->EnsureEnvelopePassesThrough(env, 0.25f, 0.75f));
    EXPECT_FLOAT_EQ(Value(in.Points(0, 0)), 2.0f / kAssignPoints);
    EXPECT_FLOAT_EQ(Value(in.X(0, 0, 1)), 0.25f);
    EXPECT_FLOAT_EQ(Value(in.Y(0, 0, 1)), 0.75f);
    EXPECT_FLOAT_EQ(Value(in.X(0, 0, 2)), 1.0f);
    EXPECT_FLOAT_EQ(Value(in.Y(0, 0, 2)), 1.0f);
}

TEST_F(Assignment, SelectedMacroFollowsMacroEdited)
{
    const struct
    {
        float value;
        uint32_t index;
    } cases[] = {{0.0f, 0}, {0.49f, 0}, {0.5f, 1}, {1.0f, 1}};
    for (const auto& c : cases)
    {
        Set(Id(in.edited), c.value, 8);
        EXPECT_EQ(mgr->GetSelectedMacroIndex(), c.index) << c.value;
    }
    mgr->SelectMacro(1);
    EXPECT_FLOAT_EQ(Value(in.edited), 1.0f);
}

TEST_F(Assignment, AssignToSelectedMacroTakesTheFirstFreeMappingAfterTheLastUsed)
{
    mgr->SelectMacro(0);
    mgr->SetMapping(Macro(0), Id(in.cutoff), 1);
    mgr->AssignToSelectedMacro(Id(in.drive));
    EXPECT_EQ(Stored(in.map[0][2]), Id(in.drive));
    EXPECT_EQ(Stored(in.map[0][0]), -1);
    // already assigned: nothing moves; full: nothing happens
    mgr->AssignToSelectedMacro(Id(in.cutoff));
    EXPECT_EQ(Stored(in.map[0][1]), Id(in.cutoff));
    mgr->AssignToSelectedMacro(Id(in.resonance));
    EXPECT_EQ(Stored(in.map[0][0]), -1);
    EXPECT_TRUE(mgr->AssignTargetByName("__Macro1", "Resonance", 0, 0));
    EXPECT_EQ(Stored(in.map[0][0]), Id(in.resonance));
    EXPECT_FALSE(mgr->AssignTargetByName("__Macro1", "Empty", 0, 0));
    EXPECT_EQ(Stored(in.map[0][0]), -1);
    EXPECT_FALSE(mgr->AssignTargetByName("NoSuchSource", "Cutoff", 0, 0));
}

// A parameter picked in the editor while a control is being assigned: a
// control on a plain parameter drives the picked one from then on and the
// assignment ends; a control on a macro adds the pick to the selected macro.
TEST_F(Assignment, APickedParameterGoesToTheControlBeingAssigned)
{
    const auto published = controller->GetReservedSlotParamId(MappingReserved::kCurrentMapAssignTargetParamId, 0);
    ASSERT_TRUE(published.has_value());
    const struct
    {
        const char* controlTarget;
        int32_t hwAfter;
        int32_t macroMappingAfter;
        bool assigning;
    } cases[] = {
        {"Cutoff", Id(in.resonance), -1, false},
        {"__Macro1", Macro(0), Id(in.resonance), true},
    };
    for (const auto& c : cases)
    {
        mgr->SetMapping(Macro(0), -1, 0);
        mgr->SelectMacro(0);
        Set(Id(in.resonance), 0.7f, 0);
        ASSERT_TRUE(mgr->AssignTargetByName("HWCtrl0", c.controlTarget, 0, 0)) << c.controlTarget;
        mgr->StartMapAssign("HWCtrl0");
        ASSERT_TRUE(mgr->mMapAssignMode) << c.controlTarget;
        controller->SetLastSelectedParameterId(Id(in.resonance), false, false);
        EXPECT_EQ(Stored(in.hwMap), c.hwAfter) << c.controlTarget;
        EXPECT_EQ(Stored(in.map[0][0]), c.macroMappingAfter) << c.controlTarget;
        EXPECT_EQ(mgr->mMapAssignMode, c.assigning) << c.controlTarget;
        EXPECT_FLOAT_EQ(Value(in.resonance), 0.7f) << c.controlTarget;
        if (!c.assigning)
        {
            EXPECT_FLOAT_EQ(Value(static_cast<int32_t>(*published)), static_cast<float>(Id(in.resonance)));
        }
        mgr->SetMapAssignMode(false);
    }
}

// A control driven by a macro takes the value of the parameter it is given,
// so that the next turn of the macro starts from there.
TEST_F(Assignment, AControlDrivenByAMacroTakesThePickedParametersValue)
{
    mgr->SelectMacro(0);
    mgr->SetMapping(Macro(0), Id(in.hw), 0);
    ASSERT_TRUE(mgr->AssignTargetByName("HWCtrl0", "Cutoff", 0, 0));
    Set(Id(in.resonance), 0.7f, 0);
    mgr->StartMapAssign("HWCtrl0");
    ASSERT_TRUE(mgr->mMapAssignMode);
    controller->SetLastSelectedParameterId(Id(in.resonance), false, false);
    EXPECT_EQ(Stored(in.hwMap), Id(in.resonance));
    EXPECT_EQ(Stored(in.map[0][0]), Id(in.hw));
    EXPECT_FLOAT_EQ(Value(in.hw), 0.7f);
    EXPECT_FLOAT_EQ(Value(in.resonance), 0.7f);
    EXPECT_FALSE(mgr->mMapAssignMode);
}

TEST_F(Assignment, GenerateMacrosNamesTheMacros)
{
    EXPECT_TRUE(mgr->GenerateMacros(0, std::nullopt));
    for (int m = 0; m < 2; ++m)
        EXPECT_EQ(controller->GetParamInterface(in.name[m]).GetValue().GetString(),
                  ParamMappingMgr::DefaultMacroName(static_cast<std::size_t>(m)));
    EXPECT_EQ(ParamMappingMgr::DefaultMacroName(4), "Macro 5");
    LogCapture log;
    EXPECT_FALSE(mgr->GenerateMacros(0, 2));
    EXPECT_EQ(log.Count("Trying to generate macro at 2"), 1);
    EXPECT_EQ(mgr->mCurrentSlot, 0u);
}

// The controller hands a rename to the manager as it stores the name.
TEST_F(Assignment, RenamingAMacroNamesItsParameter)
{
    mgr->mSlotMappings[0].mMacroNames.assign(2, "");
    ParamValue text;
    text.SetData("Wobble", 6);
    controller->SetParamValue(2, in.name[1], text);
    EXPECT_EQ(mgr->mSlotMappings[0].mMacroNames[1], "Wobble");
    EXPECT_EQ(mgr->GetMappedDisplayName(Macro(1), true), "Wobble");
    EXPECT_EQ(controller->GetParamInterface(in.macro[1]).GetName(), "Wobble");
    // an empty name shows the default display name
    text.SetData(nullptr, 16);
    controller->SetParamValue(2, in.name[1], text);
    EXPECT_EQ(mgr->GetMappedDisplayName(Macro(1), true), "__Macro2");
}

TEST_F(Assignment, FixMacroRangesRemapsOnlyRangesOutside01)
{
    LogCapture log;
    CLog::GetInstance().SetCategoryLevel("gui", kLogWarning);
    mgr->SelectMacro(0);
    mgr->SetMapping(Macro(0), Id(in.cutoff), 0);
    EXPECT_FALSE(mgr->FixMacroRanges(0, 0));
    EXPECT_EQ(log.Count("No changes."), 1);
    Set(in.Min(0, 0), -0.1f, 8);
    EXPECT_TRUE(mgr->FixMacroRanges(0, 0));
    EXPECT_EQ(log.Count("Unmap - remap parameter at idx 0"), 1);
    EXPECT_FLOAT_EQ(Value(in.Min(0, 0)), 0.0f);
    EXPECT_EQ(Stored(in.map[0][0]), Id(in.cutoff));

    // The preset manager repairs every macro of the current preset.
    controller->UsePlainBrowser();
    Set(in.Min(0, 0), -0.1f, 8);
    EXPECT_TRUE(controller->GetPresetManager()->UpdateMacroMappings());
    EXPECT_FLOAT_EQ(Value(in.Min(0, 0)), 0.0f);
    EXPECT_EQ(Stored(in.map[0][0]), Id(in.cutoff));
    EXPECT_FALSE(controller->GetPresetManager()->UpdateMacroMappings());
}

// A change made by the keyboard's part controls moves no mapping: the
// control that drives the parameter keeps its value once, then follows again.
TEST_F(Assignment, APartControlChangeLeavesTheMappingsOnce)
{
    mgr->SetMapping(Id(in.hw), Id(in.cutoff), 0);
    const int32_t widget = controller->RegisterController(-1, nullptr);
    Set(Id(in.cutoff), 0.3f, widget);
    ASSERT_FLOAT_EQ(Value(Id(in.hw)), 0.3f);
    mgr->mPartEditMark = true;
    Set(Id(in.cutoff), 0.6f, widget);
    EXPECT_FLOAT_EQ(Value(Id(in.hw)), 0.3f);
    EXPECT_FALSE(mgr->mPartEditMark);
    Set(Id(in.cutoff), 0.8f, widget);
    EXPECT_FLOAT_EQ(Value(Id(in.hw)), 0.8f);
}

// The keyboard's part controls hold the mark only for their own change: a
// change made afterwards, with a part button still held, moves the mappings.
TEST_F(Assignment, AChangeAfterAPartControlMovesTheMappings)
{
    mgr->SetMapping(Id(in.hw), Id(in.cutoff), 0);
    const int32_t widget = controller->RegisterController(-1, nullptr);
    Set(static_cast<int32_t>(in.buttons) + 1, 1.0f, widget);
    ASSERT_TRUE(mgr->mSlotMappings[1].mPartButtonHeld);
    controller->SetPartOctaveOrTranspose(1, 1, false);
    EXPECT_FALSE(mgr->mPartEditMark);
    Set(Id(in.cutoff), 0.6f, widget);
    EXPECT_FLOAT_EQ(Value(Id(in.hw)), 0.6f);
}

TEST_F(Assignment, MapControllerTabSelectsTheSlot)
{
    const struct
    {
        float value;
        uint32_t slot;
    } cases[] = {{0.5f, 1}, {1.0f, 2}, {0.33333334f, 1}, {0.0f, 0}};
    for (const auto& c : cases)
    {
        Set(Id(in.tab), c.value, 2);
        EXPECT_EQ(mgr->mSelectedSlot, c.slot) << c.value;
        EXPECT_EQ(mgr->mCurrentSlot, c.slot) << c.value;
    }
    // change sources 4 and 8 and a suspended manager do nothing
    Set(Id(in.tab), 1.0f, 4);
    Set(Id(in.tab), 1.0f, 8);
    mgr->mSuspended = true;
    Set(Id(in.tab), 0.9f, 2);
    mgr->mSuspended = false;
    EXPECT_EQ(mgr->mSelectedSlot, 0u);
    // source 5 carries the held state of part button 1
    Set(Id(in.tab), 0.8f, 5);
    EXPECT_TRUE(mgr->mSlotMappings[0].mPartButtonHeld);
    EXPECT_FLOAT_EQ(Value(in.split), 1.0f);
}

TEST_F(Assignment, PartButtons)
{
    AcceptingPeers peers;
    mgr->mSlotPeers = &peers;
    std::unique_ptr<JuceKorvaneLib::IPresetManager> presets =
        std::make_unique<JuceKorvaneLib::IPresetManager>(nullptr);
    presets->SetPresetBrowserController(std::make_unique<JuceKorvaneLib::PresetBrowserController>("", &*presets));
    mgr->mPresetManager = presets.get();
    const int32_t b1 = Id(in.buttons);
    // a release without a press does nothing at all
    ValueRecorder tabWrites;
    controller->RegisterController(Id(in.tab), &tabWrites);
    Set(b1 + 1, 0.0f, 2);
    EXPECT_TRUE(tabWrites.values.empty());
    // press and release of part button 2 selects part 1
    Set(b1 + 1, 1.0f, 2);
    EXPECT_FLOAT_EQ(Value(in.split), 1.0f);
    Set(b1 + 1, 0.0f, 2);
    EXPECT_EQ(peers.parts, (std::vector<uint32_t>{1}));
    EXPECT_EQ(mgr->mSelectedSlot, 1u);
    EXPECT_FLOAT_EQ(Value(in.split), 0.0f);
    // buttons 2 and 3 together select nothing
    Set(b1 + 1, 1.0f, 2);
    Set(b1 + 2, 1.0f, 2);
    EXPECT_TRUE(mgr->mBothPartButtonsHeld);
    Set(b1 + 1, 0.0f, 2);
    Set(b1 + 2, 0.0f, 2);
    EXPECT_FALSE(mgr->mBothPartButtonsHeld);
    EXPECT_EQ(peers.parts.size(), 1u);
    // a press while map-assign mode is on is only logged
    Set(Id(in.assignMode), 1.0f, 2);
    Set(b1 + 2, 1.0f, 2);
    EXPECT_FALSE(mgr->mSlotMappings[2].mPartButtonHeld);
    controller->UnregisterController(Id(in.tab), &tabWrites);
    mgr->mPresetManager = nullptr;
}

// The host's events of one block: one note-on of the given key.
class OneNoteOn : public Steinberg::Vst::IEventList
{
public:
    explicit OneNoteOn(Steinberg::int16 key)
    {
        mEvent.type = Steinberg::Vst::Event::kNoteOnEvent;
        mEvent.noteOn = {0, key, 0.0f, 0.8f, 0, -1};
    }
    Steinberg::int32 PLUGIN_API getEventCount() override { return 1; }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override
    {
        if (index != 0)
            return Steinberg::kInvalidArgument;
        e = mEvent;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event&) override { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    Steinberg::Vst::Event mEvent{};
};

// A key played while a part button is held (the split point being set)
// turns the button's release into no part selection; a key played with no
// button held changes nothing.
TEST_F(Assignment, AKeyPlayedWhileAPartButtonIsHeldSelectsNoPart)
{
    AcceptingPeers peers;
    mgr->mSlotPeers = &peers;
    std::unique_ptr<JuceKorvaneLib::IPresetManager> presets =
        std::make_unique<JuceKorvaneLib::IPresetManager>(nullptr);
    presets->SetPresetBrowserController(std::make_unique<JuceKorvaneLib::PresetBrowserController>("", &*presets));
    mgr->mPresetManager = presets.get();
    const int32_t b1 = Id(in.buttons);
    OneNoteOn key(60);
    Steinberg::Vst::ProcessData block{};
    block.inputEvents = &key;
    auto play = [&] {
        ASSERT_EQ(controller->process(block), Steinberg::kResultOk);
        controller->DrainAudioThreadChanges();
    };

    Set(b1 + 1, 1.0f, 2);
    play();
    EXPECT_TRUE(mgr->mKeyPressedWhileHeld);
    EXPECT_EQ(mgr->mHeldKeys, std::vector<int32_t>{60});
    Set(b1 + 1, 0.0f, 2);
    EXPECT_TRUE(peers.parts.empty());
    EXPECT_FALSE(mgr->mKeyPressedWhileHeld);
    EXPECT_TRUE(mgr->mHeldKeys.empty());

    play();
    EXPECT_FALSE(mgr->mKeyPressedWhileHeld);
    EXPECT_TRUE(mgr->mHeldKeys.empty());
    Set(b1 + 1, 1.0f, 2);
    Set(b1 + 1, 0.0f, 2);
    EXPECT_EQ(peers.parts, (std::vector<uint32_t>{1}));
    mgr->mPresetManager = nullptr;
}

TEST_F(Assignment, APartButtonSelectsOnlyAPartTheLoadedPresetHolds)
{
    // The manager's own peers: the preset manager's browser controller and
    // the part display.
    std::unique_ptr<JuceKorvaneLib::IPresetManager> presets =
        std::make_unique<JuceKorvaneLib::IPresetManager>(nullptr);
    presets->SetPresetBrowserController(std::make_unique<JuceKorvaneLib::PresetBrowserController>("", &*presets));
    mgr->mPresetManager = presets.get();
    std::vector<uint32_t> shown;
    mgr->SetPartDisplay([&shown](uint32_t slot) { shown.push_back(slot); });
    const int32_t b1 = Id(in.buttons);
    auto press = [&](int32_t button) {
        Set(b1 + button, 1.0f, 2);
        Set(b1 + button, 0.0f, 2);
    };
    // A preset without parts: part button 2 is refused.
    press(1);
    EXPECT_EQ(mgr->mSelectedSlot, 0u);
    EXPECT_TRUE(shown.empty());
    // With part 1 filled it is taken: the slot changes, the browser hears
    // it and the keyboard shows it; part 2 stays refused while empty.
    JuceKorvaneLib::PresetDataId part1;
    part1.mInstrumentId = 66;
    presets->GetCurrentPreset().mChildren = {part1, JuceKorvaneLib::PresetDataId{}};
    press(1);
    EXPECT_EQ(mgr->mSelectedSlot, 1u);
    EXPECT_EQ(presets->FindPresetBrowserController()->GetSelectedSlot(), 1u);
    EXPECT_EQ(shown, (std::vector<uint32_t>{1}));
    press(2);
    EXPECT_EQ(mgr->mSelectedSlot, 1u);
    mgr->SetPartDisplay(nullptr);
    mgr->mPresetManager = nullptr;
}

TEST_F(Assignment, BaseValuesReachOtherThreadsAsASnapshot)
{
    mgr->SelectMacro(0);
    mgr->SetMapping(Macro(0), Id(in.cutoff), 0);
    Set(Id(in.drive), 0.6f, 0);
    std::vector<std::pair<int32_t, float>> copy;
    std::thread reader([&] { mgr->CopyBaseValues(copy); });
    reader.join();
    EXPECT_EQ(copy, mgr->mBaseValues);
}

// A preset manager with a browser stand-in, handed to the mapping manager.
struct TestPresets
{
    explicit TestPresets(ParamMappingMgr& mgr) : mgr(mgr)
    {
        presets->SetPresetBrowserController(std::make_unique<JuceKorvaneLib::PresetBrowserController>("", &*presets));
        mgr.mPresetManager = presets.get();
    }
    ~TestPresets() { mgr.mPresetManager = nullptr; }
    JuceKorvaneLib::PresetDataId& Id() { return presets->GetCurrentPreset().mId; }
    ParamMappingMgr& mgr;
    std::unique_ptr<JuceKorvaneLib::IPresetManager> presets =
        std::make_unique<JuceKorvaneLib::IPresetManager>(nullptr);
};

// The controller's own reactions to the reserved controls listen beside the
// mapping manager's registration: a change still reaches the manager's
// reaction once. A tab change to another slot reloads that slot once (the
// same value again is no change at all); a part button refused during a
// mapping assignment logs once per press and per release, whatever the source.
TEST_F(Assignment, ReservedControlsReachTheManagerOncePerChange)
{
    controller->RegisterReservedParamReactions();
    controller->UsePlainBrowser();
    TestPresets presets(*mgr);
    Testing::LogCapture log;
    CLog::GetInstance().SetCategoryLevel("gui", kLogNotice);
    CLog::GetInstance().SetCategoryLevel("timing", kLogInfo);
    const struct
    {
        float value;
        uint32_t slot;
        int loads;
    } tabs[] = {{0.5f, 1, 1}, {0.5f, 1, 0}, {1.0f, 2, 1}, {0.33333334f, 1, 1}, {0.0f, 0, 1}};
    for (const auto& c : tabs)
    {
        log.lines.clear();
        Set(Id(in.tab), c.value, 2);
        EXPECT_EQ(mgr->mSelectedSlot, c.slot) << c.value;
        EXPECT_EQ(log.Count("LoadCurrentSlot " + std::to_string(c.slot) + " Mappings"), c.loads) << c.value;
    }

    Set(Id(in.assignMode), 1.0f, 2);
    ASSERT_TRUE(mgr->mMapAssignMode);
    const char* refused = "Cannot process hw event to select slot : mapping in progress";
    log.lines.clear();
    int expected = 0;
    for (const int32_t source : {2, 5})
        for (int32_t button = 0; button < 3; ++button)
            for (const float v : {1.0f, 0.0f})
            {
                Set(Id(in.buttons) + button, v, source);
                EXPECT_EQ(log.Count(refused), ++expected) << "source " << source << " button " << button << " " << v;
            }
}

TEST_F(Assignment, OlderMultiPresetsHaveTheirPartTargetsMoved)
{
    const struct
    {
        const char* version;
        int32_t stored;
        int32_t firstWrite;
    } cases[] = {
        {"5.1.9", 60005, 1000005}, {"5.1.9", 125000, 2005000}, {"", 60005, 1000005},
        {"5.2.0", 60005, 60005}, // only written back
        {"5.2.0", 3000000, -1},  // no slot 3: unmapped
    };
    TestPresets presets(*mgr);
    presets.Id().mMode = 1;
    // the hardware family addresses the current slot, 0
    const uint32_t p = in.hwMap;
    for (const auto& c : cases)
    {
        presets.Id().mVintrixVersionLast = c.version;
        ParamValue data;
        data.SetData(&c.stored, sizeof c.stored);
        controller->SetParamValue(2, p, data);
        ValueRecorder writes;
        controller->RegisterController(Id(p), &writes);
        mgr->LoadCurrentSlot(2, false, false, false, 0, std::nullopt);
        controller->UnregisterController(Id(p), &writes);
        ASSERT_FALSE(writes.values.empty()) << c.version << " " << c.stored;
        EXPECT_EQ(writes.values.front(), c.firstWrite) << c.version << " " << c.stored;
        // these parts do not exist in a single-slot controller: unmapped at the end
        EXPECT_EQ(Stored(p), -1);
    }
    // a part-locked preset is left alone
    presets.Id().mVintrixVersionLast = "5.1.9";
    presets.Id().mTransientFlag2 = true;
    const int32_t stored = 60005;
    ParamValue data;
    data.SetData(&stored, sizeof stored);
    controller->SetParamValue(2, p, data);
    ValueRecorder writes;
    controller->RegisterController(Id(p), &writes);
    mgr->LoadCurrentSlot(2, false, false, false, 0, std::nullopt);
    controller->UnregisterController(Id(p), &writes);
    EXPECT_EQ(writes.values, (std::vector<int32_t>{60005, -1}));
}

TEST_F(Assignment, DefaultMacrosTakeATargetFromAnotherMacro)
{
    TestPresets presets(*mgr);
    presets.Id().mInstrumentId = in.id;
    LogCapture log;
    CLog::GetInstance().SetCategoryLevel("macro", kLogError);
    Set(Id(in.cutoff), 0.9f, 0);
    mgr->LoadCurrentSlot(4, false, true, false, 0, std::nullopt);
    EXPECT_EQ(Stored(in.map[0][0]), -1);
    EXPECT_EQ(Stored(in.map[1][0]), Id(in.cutoff));
    EXPECT_EQ(Stored(in.map[1][1]), -1);
    EXPECT_GE(log.Count("Safety handling of parameters shared between multiple macros"), 1);
    EXPECT_EQ(controller->GetParamInterface(in.name[0]).GetValue().GetString(), "Bright");
    EXPECT_EQ(controller->GetParamInterface(in.name[1]).GetValue().GetString(), "Dark");
    // the range holds the target's present value: 0.2 .. 0.9
    EXPECT_FLOAT_EQ(Value(in.Min(1, 0)), 0.2f);
    EXPECT_FLOAT_EQ(Value(in.Max(1, 0)), 0.9f);
    EXPECT_NEAR(Value(in.cutoff), 0.9f, 1e-6f);
}

TEST_F(Assignment, DefaultTargetListSkipsSeparatorsAndMacros)
{
    const std::vector<DefaultTargetItem> items = mgr->GetDefaultTargetList("HWCtrl0", false);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].mParamName, "Cutoff");
    EXPECT_EQ(items[0].mDisplayText, "Cutoff");
    EXPECT_EQ(items[1].mParamName, "Resonance");
    EXPECT_EQ(items[1].mSlot, 0);
    EXPECT_TRUE(mgr->GetDefaultTargetList("Cutoff", false).empty()) << "not mappable";
    EXPECT_TRUE(mgr->GetDefaultTargetList("Nothing", false).empty());
}

TEST_F(Assignment, SelectSlotOfAMultiWithAnEmptyPart)
{
    TestPresets presets(*mgr);
    presets.Id().mInstrumentId = 60;
    presets.Id().mMode = 1;
    presets.Id().mInstrumentPart1 = in.id;
    JuceKorvaneLib::PresetDataId part1;
    part1.mInstrumentId = in.id;
    presets.presets->GetCurrentPreset().mChildren = {part1, JuceKorvaneLib::PresetDataId()};
    mgr->mReady = true;
    int loads = 0;
    mgr->SelectSlot(2, [&loads] { ++loads; });
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(mgr->mSelectedSlot, 1u);
    EXPECT_EQ(mgr->mCurrentSlot, 1u);
    EXPECT_NEAR(Value(in.tab), 0.33333334f, 1e-7f);
    mgr->mReady = false;
}

TEST(MappingDescription, EnvelopeOfOnePointIsRefused)
{
    const int32_t id = Testing::NextInstrumentId();
    InstrumentBuilder b(id);
    b.Vst(InstrumentBuilder::Source("__Macro1", "Macro1_Mapped1", 1 + 1));
    b.Vst(b.Discrete("Macro Edited", 1));
    b.Internal(InstrumentBuilder::MappingParam("Macro1_Mapped1", "__Macro1"));
    b.Internal(InstrumentBuilder::MappingParam("Macro1_Mapped2", "__Macro1"));
    b.MappingCompanions("__Macro1", 0, 1);
    b.MappingCompanions("__Macro1", 1, 1);
    Testing::TempResources resources;
    resources.WriteMapping("<rootnode/>");
    Steinberg::IPtr<MappingTestController> controller{new MappingTestController, false};
    EXPECT_THROW(Testing::StartMappings(*controller, id), CException);
    controller->GetParamMappingMgr().Terminate();
}

// The point table of an envelope holds 32 points: a full table is read, a
// 33rd point is refused while the slot is built.
TEST(MappingDescription, EnvelopeHoldsAtMostThirtyTwoPoints)
{
    for (const std::size_t points : {kMaxEnvelopePoints, kMaxEnvelopePoints + 1})
    {
        SCOPED_TRACE(points);
        const int32_t id = Testing::NextInstrumentId();
        InstrumentBuilder b(id);
        b.Vst(InstrumentBuilder::Source("__Macro1", "Macro1_Mapped1", 2));
        b.Vst(b.Discrete("Macro Edited", 1));
        b.Internal(InstrumentBuilder::MappingParam("Macro1_Mapped1", "__Macro1"));
        b.Internal(InstrumentBuilder::MappingParam("Macro1_Mapped2", "__Macro1"));
        const int32_t points0 = static_cast<int32_t>(b.Set().GetInternalParamCount() + 5) |
                                static_cast<int32_t>(kInternalParamBit);
        b.MappingCompanions("__Macro1", 0, points);
        b.MappingCompanions("__Macro1", 1, points);
        Testing::TempResources resources;
        resources.WriteMapping("<rootnode/>");
        Steinberg::IPtr<MappingTestController> controller{new MappingTestController, false};
        if (points > kMaxEnvelopePoints)
        {
            try
            {
                Testing::StartMappings(*controller, id);
                ADD_FAILURE() << "a 33rd point was stored";
            }
            catch (const std::out_of_range& e)
            {
                EXPECT_STREQ(e.what(), "invalid array<T, N> subscript");
            }
        }
        else
        {
            ParamMappingMgr& mgr = Testing::StartMappings(*controller, id);
            const MappingEnvelopeParams& e = mgr.mSlotMappings[0].mFamilies.at("Macro1_Mapped").mEnvelopes.at(0);
            EXPECT_EQ(e.mPointXCount, kMaxEnvelopePoints);
            EXPECT_EQ(e.mPointYCount, kMaxEnvelopePoints);
            EXPECT_EQ(e.mPointXParamIds[kMaxEnvelopePoints - 1], points0 + static_cast<int32_t>(kMaxEnvelopePoints));
            EXPECT_EQ(e.mPointYParamIds[kMaxEnvelopePoints - 1], points0 + static_cast<int32_t>(2 * kMaxEnvelopePoints));
        }
        controller->GetParamMappingMgr().Terminate();
    }
}

// A parameter belongs to the part of its block's single id; one outside every
// part belongs to none (-1), so loading or copying into the first part leaves
// it alone. The preset manager's wrapper lists a part's parameters by it.
TEST(PresetParamParts, AParameterBelongsToThePartOfItsSingleId)
{
    const int32_t instrument = Testing::NextInstrumentId();
    InstrumentBuilder b(instrument);
    ParamDescriptor first = InstrumentBuilder::Float("Part1 Cutoff", 0.5f);
    first.mSingleId = 0;
    ParamDescriptor second = InstrumentBuilder::Float("Part2 Cutoff", 0.5f);
    second.mSingleId = 1;
    const auto outside = static_cast<int32_t>(b.Vst(InstrumentBuilder::Float("Level", 0.5f)));
    const auto one = static_cast<int32_t>(b.Vst(first));
    const auto two = static_cast<int32_t>(b.Vst(second));
    Steinberg::IPtr<MappingTestController> controller{new MappingTestController, false};
    controller->LoadTestInstrument(instrument);
    controller->UsePlainBrowser();
    JuceKorvaneLib::IPresetParamWrapper* wrapper = controller->GetPresetManager()->GetPresetParamWrapper();
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetParamPart(outside), -1);
    EXPECT_EQ(wrapper->GetParamPart(one), 0);
    EXPECT_EQ(wrapper->GetParamPart(two), 1);
    EXPECT_EQ(wrapper->GetPartParamIds(0, 0), (std::vector<int32_t>{one}));
    EXPECT_EQ(wrapper->GetPartParamIds(1, 0), (std::vector<int32_t>{two}));
    EXPECT_EQ(wrapper->GetPartParamIds(-1, 0), (std::vector<int32_t>{outside}));
}

// In map-assign mode the widget of a control shows itself selected when the
// control drives the chosen parameter, except a control that drives a plain
// parameter, unless that control is the map-assign target.
TEST_F(Assignment, TheMapAssignSelectionLeavesOutAControlOnAPlainParameter)
{
    Set(Id(in.assignMode), 1.0f);
    struct Case
    {
        const char* what;
        int32_t driven;
        int32_t chosen;
        int32_t mapTarget;
        bool selected;
    };
    const Case cases[] = {
        {"drives the chosen plain parameter", Id(in.resonance), Id(in.resonance), -1, false},
        {"the same as the map-assign target", Id(in.resonance), Id(in.resonance), Id(in.hw), true},
        {"the same while another is the target", Id(in.resonance), Id(in.resonance), Macro(1), false},
        {"drives the chosen macro", Macro(0), Macro(0), -1, true},
        {"drives another parameter", Macro(0), Id(in.resonance), Id(in.hw), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mgr->SetMapping(Id(in.hw), c.driven, -1);
        int32_t driven = -1;
        ASSERT_TRUE(mgr->FindMappingOfParam(Id(in.hw), driven));
        ASSERT_EQ(driven, c.driven);
        mgr->mMapAssignTargetParamId = c.mapTarget;
        MidiAssignableOverlay overlay;
        overlay.macroOverlay = true;
        VuvivGuiParamController widget(*controller, in.hw, nullptr, nullptr, mgr);
        widget.SetOverlay(&overlay);
        Set(Id(in.learnSelection), static_cast<float>(c.chosen));
        EXPECT_EQ(overlay.selectedForAssignment, c.selected);
        widget.SetOverlay(nullptr);
    }
}

} // namespace
} // namespace Korvane::WrapperLib

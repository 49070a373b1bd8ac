// The mappings of the macros and hardware controls in a controller built in
// this program with the product's description, as preset loads reach them:
// the mapping manager reads the loaded preset (its versions, its stored
// targets) and places the macros where the targets keep their values.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <juce_events/juce_events.h>

#include "wrapperlib/KorvaneProcessor/ProcessorHandler.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "wrapperlib/Macros/ParamMappingMgr.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "stubengine/ControllerRig.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/RawVst3.h"
#include "testhost/TestEnv.h"
#include "testsupport/WaitFor.h"

namespace {

using Korvane::JuceKorvaneLib::PresetData;
using Korvane::JuceKorvaneLib::PresetLoadRequest;
using Korvane::TestSupport::WaitFor;
using Korvane::WrapperLib::BaseController;
using Korvane::WrapperLib::InstrumentParamDescArray;
using Korvane::WrapperLib::ParamMappingMgr;
using Korvane::WrapperLib::ParamValue;
using Korvane::WrapperLib::PresetManager;
using stubengine::LogLines;
using stubengine::OnMessageThread;

constexpr std::chrono::milliseconds kLongEnough{10000}; // generous: never a speed check

std::string TargetBytes(int32_t target) { return std::string(reinterpret_cast<const char*>(&target), 4); }

class PresetMappings : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testhost::UseTempProgramData(); }
    void SetUp() override
    {
        // The engine's output is 0.25 times its value of "Vcf_Cutoff".
        testhost::SetStubEngine("mode=constant;value=0.25;block=512;level_param=Vcf_Cutoff");
        rig = std::make_unique<stubengine::ControllerRig>();
        ASSERT_TRUE(rig->Start(48000.0, 512));
        ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
        folder = testhost::MakeTempFolder("presetmappings");
    }
    void TearDown() override
    {
        rig.reset();
        testhost::SetStubEngine("");
    }

    BaseController& Controller() { return rig->Controller(); }
    ParamMappingMgr& Mappings() { return Controller().GetParamMappingMgr(); }
    uint32_t Id(const std::string& name)
    {
        const auto id = InstrumentParamDescArray::Get().GetParamIdFromName(Controller().GetSlotInstrumentId(0), name);
        EXPECT_TRUE(id.has_value()) << name;
        return id.value_or(0);
    }
    // Read on the message thread, where the mappings change.
    float Value(const std::string& name)
    {
        float v = -1.0f;
        OnMessageThread([&] { v = Controller().GetFloatParamValue(Id(name)); });
        return v;
    }
    int32_t StoredTarget(const std::string& mappingParam)
    {
        int32_t target = 0;
        OnMessageThread([&] { target = Mappings().GetAssignedTarget(static_cast<int32_t>(Id(mappingParam)), -2); });
        return target;
    }

    // Writes `preset` as a preset file and loads it as the preset browser
    // does (asynchronously, into the loading set).
    void Load(PresetData preset, const std::string& name)
    {
        preset.mId.mName = name;
        preset.mId.mPack = "Tests";
        const std::filesystem::path path = folder / name;
        ASSERT_TRUE(PresetData::WritePresetFile(path, preset));
        PresetManager* manager = Controller().GetPresetManager();
        ASSERT_NE(manager, nullptr);
        PresetLoadRequest request;
        request.path = path.wstring();
        request.slot = 0;
        request.readOption = 1;
        request.setIndex = 1;
        manager->RequestPresetLoad(request);
        ASSERT_TRUE(WaitFor([&] { return stubengine::IsLoaded(*manager, path.wstring()); }, kLongEnough)) << name;
    }

    // The current preset without any macro assignment.
    PresetData WithoutMacroAssignments()
    {
        PresetData preset = Controller().GetCurrentPresetData();
        for (auto it = preset.mDataParameters.begin(); it != preset.mDataParameters.end();)
            it = it->first.rfind("Macro", 0) == 0 && it->first.find("_Mapped") != std::string::npos
                     ? preset.mDataParameters.erase(it)
                     : std::next(it);
        for (int i = 1; i <= 4; ++i)
            preset.mParameters["__Macro" + std::to_string(i)] = 0.0f;
        return preset;
    }

    // A preset without macro assignments, with the cutoff at 0.65 and the
    // resonance at 0.2, loaded.
    void LoadUnassigned()
    {
        PresetData preset = WithoutMacroAssignments();
        preset.mParameters["Vcf_Cutoff"] = 0.65f;
        preset.mParameters["Vcf_Resonance"] = 0.2f;
        Load(preset, "Unassigned");
    }

    std::unique_ptr<stubengine::ControllerRig> rig;
    std::filesystem::path folder;
};

TEST_F(PresetMappings, TheInstanceHandsItsPresetManagerToTheMappings)
{
    ASSERT_NE(Controller().GetPresetManager(), nullptr);
    // Handed over when the mappings are set up, before the start-up
    // selection; read on the message thread.
    const auto handed = [&] {
        bool same = false;
        OnMessageThread([&] { same = Mappings().mPresetManager == Controller().GetPresetManager(); });
        return same;
    };
    EXPECT_TRUE(WaitFor(handed, kLongEnough));
}

// The instance starts on its default preset, and its macros and controls
// take that preset's mappings from the start: a default preset that holds
// its first macro's mappings cleared starts with them cleared, where one
// without mappings starts on the default destinations.
TEST_F(PresetMappings, TheStartUpSelectionReadsTheDefaultPreset)
{
    PresetData preset = WithoutMacroAssignments();
    ASSERT_GT(StoredTarget("Macro1_Mapped1"), -1) << "the default destinations at start-up";
    preset.mId.mName = "Start";
    preset.mId.mPack = "Tests";
    for (int j = 1; j <= 3; ++j)
        preset.mDataParameters["Macro1_Mapped" + std::to_string(j)] = TargetBytes(-1);
    const std::filesystem::path path = Korvane::JuceKorvaneLib::GetDefaultPresetPath("");
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    ASSERT_TRUE(PresetData::WritePresetFile(path, preset)) << path;
    struct Remove
    {
        std::filesystem::path file;
        ~Remove()
        {
            std::error_code ignored;
            std::filesystem::remove(file, ignored);
        }
    } remove{path};

    rig.reset();
    rig = std::make_unique<stubengine::ControllerRig>();
    ASSERT_TRUE(rig->Start(48000.0, 512));
    ASSERT_TRUE(WaitFor([&] { return Mappings().mSlotSelections.load() > 0; }, kLongEnough));
    OnMessageThread([&] {
        EXPECT_EQ(Controller().GetPresetManager()->GetCurrentPreset().mId.mName, "Start");
        EXPECT_EQ(Mappings().mPresetManager, Controller().GetPresetManager());
    });
    for (int j = 1; j <= 3; ++j)
        EXPECT_EQ(StoredTarget("Macro1_Mapped" + std::to_string(j)), -1) << j;
}

// A preset without macro assignments takes the default destinations, and
// each macro is placed where its targets keep the preset's values: the load
// does not change the sound. "Brightness" drives the cutoff over 0.3..1 and
// the resonance over 0..0.4; 0.65 and 0.2 both sit at the middle.
TEST_F(PresetMappings, DefaultAssignmentPlacesTheMacroWhereTheTargetsKeepTheirValues)
{
    LoadUnassigned();
    EXPECT_EQ(StoredTarget("Macro1_Mapped1"), static_cast<int32_t>(Id("Vcf_Cutoff")));
    EXPECT_EQ(StoredTarget("Macro1_Mapped2"), static_cast<int32_t>(Id("Vcf_Resonance")));
    EXPECT_NEAR(Value("__Macro1"), 0.5f, 1e-4f);
    EXPECT_NEAR(Value("Vcf_Cutoff"), 0.65f, 1e-4f);
    EXPECT_NEAR(Value("Vcf_Resonance"), 0.2f, 1e-4f);
    // The macro moves both from there over their whole ranges.
    OnMessageThread([&] {
        ParamValue top(1.0f);
        Controller().SetParamValue(2, Id("__Macro1"), top);
    });
    EXPECT_NEAR(Value("Vcf_Cutoff"), 1.0f, 1e-4f);
    EXPECT_NEAR(Value("Vcf_Resonance"), 0.4f, 1e-4f);
}

// The stub engine's value of a parameter: what the blocks so far sent it.
float EngineValue(BaseController& controller, uint32_t id)
{
    Korvane::WrapperLib::ProcessorHandler* handler = controller.GetProcessorsManager()->GetCurrentHandler(0);
    const auto& d = controller.GetParamDescriptor(id, 0);
    float v = -1.0f;
    EXPECT_TRUE(handler != nullptr && d.mProcessorParamIndex >= 0 &&
                handler->GetParameter(static_cast<uint32_t>(d.mProcessorParamIndex), &v));
    return v;
}

// The engine value the processor handler makes of `value` of parameter `id`.
float EngineValueOf(BaseController& controller, uint32_t id, float value)
{
    Korvane::Processor::ParameterPacket packet{};
    Korvane::WrapperLib::ProcessorHandler* handler = controller.GetProcessorsManager()->GetCurrentHandler(0);
    EXPECT_TRUE(handler != nullptr && handler->CreateParameterPacket(controller.GetParamDescriptor(id, 0), value, packet))
        << value;
    return packet.value;
}

// A host change of a macro reaches its targets in the engine within the
// block that carries it, before the message thread hears of it: "Brightness"
// drives the cutoff over 0.3..1, and the engine's output, 0.25 times its
// cutoff, follows (one engine block later, as the rebufferizer hands it on).
// A change whose target packets would not fit in the block record moves no
// target there, and says so once.
TEST_F(PresetMappings, AHostMacroChangeMovesItsTargetsInTheSameBlock)
{
    LoadUnassigned();
    ASSERT_EQ(StoredTarget("Macro1_Mapped1"), static_cast<int32_t>(Id("Vcf_Cutoff")));
    // What the controller's tick does: the audio thread's next block takes it.
    OnMessageThread([&] { Mappings().PublishEngineMappings(); });
    const uint32_t macro = Id("__Macro1");
    const uint32_t cutoff = Id("Vcf_Cutoff");
    ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
    float before = EngineValue(Controller(), cutoff);
    ASSERT_NEAR(before, EngineValueOf(Controller(), cutoff, 0.65f), 1e-4f);

    struct Case
    {
        double macro;
        int points;    // of the block's change of the macro, all at that value
        float cutoff;  // the engine's cutoff after the block
    };
    const Case cases[] = {
        {1.0, 1, 1.0f},
        {0.0, 1, 0.3f},
        {0.5, 3, 0.65f},
        // 16,400 target packets do not fit in the record: the cutoff stays.
        {1.0, 16400, 0.65f},
    };
    LogLines log({{"process", kLogError}});
    for (const Case& c : cases)
    {
        testhost::ParameterChanges changes;
        for (int k = 0; k < c.points; ++k)
            changes.Add(macro, 0, c.macro);
        const float expected = EngineValueOf(Controller(), cutoff, c.cutoff);
        // The message thread hears of the change only after the block.
        ASSERT_EQ(rig->Process(512, nullptr, &changes), Steinberg::kResultOk);
        EXPECT_NEAR(EngineValue(Controller(), cutoff), expected, 1e-4f) << c.macro << " " << c.points;
        // Each change moves the sound (but the one that overflows).
        if (c.points < 16384)
        {
            EXPECT_GT(std::abs(expected - before), 1e-3f) << c.macro;
        }
        before = expected;
        ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
        EXPECT_NEAR(rig->Output(0)[0], 0.25f * expected, 1e-4f) << c.macro << " " << c.points;
    }
    EXPECT_TRUE(WaitFor(
        [&] { return log.Count("too many param messages in input, overflow, mappable param __Macro1 ignored") == 1; },
        kLongEnough));
}

// Records the targets written to a mapping parameter (on the message thread).
class TargetRecorder : public Korvane::WrapperLib::IParamListener
{
public:
    void ParamChangedNotification(uint32_t, const ParamValue& value, int32_t) override
    {
        int32_t v = 0;
        if (value.IsData() && value.GetSize() >= 4)
            std::memcpy(&v, value.GetDataPointer(), 4);
        std::lock_guard<std::mutex> lock(mutex);
        values.push_back(v);
    }
    bool Saw(int32_t target)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::find(values.begin(), values.end(), target) != values.end();
    }

private:
    std::mutex mutex;
    std::vector<int32_t> values;
};

// Multi presets saved before 5.2.0 stored the targets of their parts in the
// old id layout (60,000 ids a slot): a load rewrites them in the present one
// (1,000,000 a slot) for the families aimed at the main slot, here the
// hardware controls, before their default destinations apply. A target
// beyond the three slots is dropped; a macro family, aimed at any slot, is
// left alone (and its target, which names no parameter here, is dropped).
TEST_F(PresetMappings, LoadsRepairTheTargetsOfOlderVersions)
{
    struct Case
    {
        const char* mapping;
        const char* version;
        int32_t stored;
        int32_t repaired; // 0: the old-layout reading of `stored` is never written
        const char* line; // a log line the load writes, or none
    };
    const Case cases[] = {
        {"__HW_Mapped__0", "5.1.9", 60005, 1000005, nullptr},
        {"__HW_Mapped__0", "", 125000, 2005000, nullptr},
        {"__HW_Mapped__0", "5.2.0", 60005, 0, nullptr},
        {"__HW_Mapped__0", "5.2.0", 3000000, 0, "Incorrect mapped id 3000000 on slot 0 mapping_family __HW_Mapped__ idx 0"},
        {"Macro1_Mapped8", "5.1.9", 60005, 0, "Mapped Param Id not found 60005"},
    };
    const auto osc = static_cast<int32_t>(Id("Osc1_Param1"));
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string what =
            std::string(c.mapping) + " version '" + c.version + "' " + std::to_string(c.stored);
        PresetData preset = Controller().GetCurrentPresetData();
        preset.mId.mMode = 1;
        preset.mId.mVintrixVersionLast = c.version;
        preset.mDataParameters[c.mapping] = TargetBytes(c.stored);
        const uint32_t param = Id(c.mapping);
        TargetRecorder written;
        OnMessageThread([&] { Controller().RegisterController(static_cast<int32_t>(param), &written); });
        LogLines log({{"common", kLogError}});
        Load(preset, "Older " + std::to_string(++n));
        OnMessageThread([&] { Controller().UnregisterController(static_cast<int32_t>(param), &written); });
        const int32_t oldLayout = c.stored / 60000 * 1000000 + c.stored % 60000;
        EXPECT_EQ(written.Saw(oldLayout), c.repaired != 0) << what;
        if (c.line != nullptr)
        {
            EXPECT_EQ(log.Count(c.line), 1) << what;
        }
        // The hardware control takes its default destination in the end.
        EXPECT_EQ(StoredTarget(c.mapping), c.mapping[0] == '_' ? osc : -1) << what;
    }
}

// "Automap" (the editor's reload of the main slot with the default
// destinations) takes back what the user assigned: the macros drive their
// default targets again.
TEST_F(PresetMappings, AutomapBringsBackTheDefaultDestinations)
{
    const auto macro = static_cast<int32_t>(Id("__Macro1"));
    const auto volume = static_cast<int32_t>(Id("Osc1_Volume"));
    const auto cutoff = static_cast<int32_t>(Id("Vcf_Cutoff"));
    ASSERT_EQ(StoredTarget("Macro1_Mapped1"), cutoff);
    OnMessageThread([&] { Mappings().SetMapping(macro, volume, 0); });
    ASSERT_EQ(StoredTarget("Macro1_Mapped1"), volume);
    OnMessageThread([&] { Mappings().LoadCurrentSlot(2, true, true, false, 0, std::nullopt); });
    EXPECT_EQ(StoredTarget("Macro1_Mapped1"), cutoff);
    EXPECT_EQ(StoredTarget("Macro1_Mapped2"), static_cast<int32_t>(Id("Vcf_Resonance")));
}

// The preset manager's macro operations, as the sound-design macro reset
// asks them, reach the mapping manager: a part's mapping of one macro is read
// again with its default destinations, and a generated macro takes its
// default name; a macro index beyond the main slot's macros changes nothing.
TEST_F(PresetMappings, ThePresetManagerReloadsAndGeneratesMacrosThroughTheMappings)
{
    PresetManager* manager = Controller().GetPresetManager();
    ASSERT_NE(manager, nullptr);
    const auto macro = static_cast<int32_t>(Id("__Macro1"));
    const auto volume = static_cast<int32_t>(Id("Osc1_Volume"));
    const auto cutoff = static_cast<int32_t>(Id("Vcf_Cutoff"));
    OnMessageThread([&] { Mappings().SetMapping(macro, volume, 0); });
    ASSERT_EQ(StoredTarget("Macro1_Mapped1"), volume);
    bool reloaded = false;
    OnMessageThread([&] { reloaded = manager->LoadMacroMapping(0, 0); });
    EXPECT_TRUE(reloaded);
    EXPECT_EQ(StoredTarget("Macro1_Mapped1"), cutoff);

    const uint32_t name = Id("Macro1_Name");
    auto nameOfMacro1 = [&] {
        std::string text;
        OnMessageThread([&] { text = Controller().GetParamInterface(name).GetValue().GetString(); });
        return text;
    };
    OnMessageThread([&] {
        ParamValue custom;
        custom.SetData("Custom", 6);
        Controller().SetParamValue(2, name, custom);
    });
    ASSERT_EQ(nameOfMacro1(), "Custom");
    bool generated = true;
    OnMessageThread([&] { generated = manager->GenerateMacro(1, 7); });
    EXPECT_FALSE(generated);
    EXPECT_EQ(nameOfMacro1(), "Custom");
    OnMessageThread([&] { generated = manager->GenerateMacro(1, 0); });
    EXPECT_TRUE(generated);
    EXPECT_EQ(nameOfMacro1(), "Brightness");
}

// The controller tells whether any of its macros drives a parameter: the
// default destinations do, none once every mapping is cleared, one again.
TEST_F(PresetMappings, TheControllerTellsWhetherAnyMacroIsEdited)
{
    LoadUnassigned();
    auto edited = [&] {
        bool answer = false;
        OnMessageThread([&] { answer = Controller().IsAnyMacroEdited(); });
        return answer;
    };
    EXPECT_TRUE(edited());
    OnMessageThread([&] {
        const int32_t none = -1;
        for (int m = 1; m <= 4; ++m)
        {
            const std::string macro = "Macro" + std::to_string(m);
            const uint64_t count = Controller().GetParamDescriptor(Id("__" + macro), 0).mNbMapping;
            for (uint64_t j = 1; j <= count; ++j)
            {
                ParamValue cleared;
                cleared.SetData(&none, sizeof none);
                Controller().SetParamValue(Korvane::WrapperLib::MappingSource::kEdit,
                                           Id(macro + "_Mapped" + std::to_string(j)), cleared);
            }
        }
    });
    ASSERT_EQ(StoredTarget("Macro1_Mapped1"), -1);
    EXPECT_FALSE(edited());
    OnMessageThread([&] {
        Mappings().SetMapping(static_cast<int32_t>(Id("__Macro3")), static_cast<int32_t>(Id("Vcf_Cutoff")), 0);
    });
    EXPECT_TRUE(edited());
}

// A hardware control moved from the editor moves its target, shows the name
// its mapping gives it again, marks the current preset modified and goes
// into the undo history: one step back puts the target back.
TEST_F(PresetMappings, AControlMovedFromTheEditorIsAnEditOfItsTarget)
{
    LoadUnassigned();
    PresetManager* manager = Controller().GetPresetManager();
    ASSERT_NE(manager, nullptr);
    const uint32_t control = Id("HardwareControl0");
    ASSERT_EQ(StoredTarget("__HW_Mapped__0"), static_cast<int32_t>(Id("Osc1_Param1")));
    const float before = Value("Osc1_Param1");
    const float moved = before < 0.5f ? 0.9f : 0.1f;
    std::string name;
    OnMessageThread([&] {
        name = Controller().GetParamInterface(control).GetName();
        Controller().SetParamDisplayName(control, "stale");
        const int32_t widget = Controller().RegisterController(-1, nullptr);
        ParamValue v(moved);
        Controller().SetParamValue(widget, control, v);
    });
    EXPECT_NEAR(Value("Osc1_Param1"), moved, 1e-6f);
    EXPECT_TRUE(manager->IsModified());
    std::string shown;
    std::string step;
    OnMessageThread([&] {
        shown = Controller().GetParamInterface(control).GetName();
        auto& undo = Controller().GetUndoSystemImpl();
        step = undo.GetTransactionName(undo.GetTransactionCount());
    });
    EXPECT_EQ(shown, name);
    // The history's last step (the move may join the load's step) names the target.
    EXPECT_NE(step.find("Osc1 Param1"), std::string::npos) << step;
    OnMessageThread([&] { Controller().GetUndoSystemImpl().Undo(); });
    EXPECT_NEAR(Value("Osc1_Param1"), before, 1e-6f);
}

} // namespace

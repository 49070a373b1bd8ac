// The product controller with a fixture actions file beside the instrument
// description, built in this program as the plug-in module builds it, on the
// stub engine: host edits of a forced and of a proxied parameter read back
// from the host, a locked parameter through a preset load, and the poly
// limiter's value in the engine while the host keeps the user's item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "wrapperlib/KorvaneProcessor/ProcessorHandler.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Remote/RemoteController.h"
#include "wrapperlib/VST3/ControllerConsoleHost.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "QuirvelController.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/Slots/MainSlot.h"
#include "wrapperlib/actions/EngineCache.h"
#include "stubengine/ControllerRig.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/TestEnv.h"
#include "testsupport/WaitFor.h"
#include "unitsim/usb/VirtualUsbWire.h"

using namespace Korvane;
using Korvane::Quirvel::QuirvelController;
using Korvane::TestSupport::WaitFor;
using namespace std::chrono_literals;

namespace {

constexpr const char* kForced = "Osc1_Opt3";
// A macro destination: the macro mapping writes it back when it changes.
constexpr const char* kForcedMacroDest = "Osc_Glide";
constexpr const char* kProxyA = "Osc1_FineTune";
// An internal parameter: a proxy mirrors one host parameter into internal ones.
constexpr const char* kProxyB = "Dice_Seed";
constexpr const char* kLocked = "Vcf_Resonance";
// Not carried by presets: it stays as it is through a load.
constexpr const char* kLockSwitch = "Seq_IsRunning";
// A linked group of two internal parameters, the first its master.
constexpr const char* kLinkedMaster = "Seq_Autom_Val_0";
constexpr const char* kLinkedOther = "Seq_Autom_Val_1";
// The poly limiter watches internal parameters only: an internal discrete
// engine parameter with the items "0" to "3" stands for a polyphony here.
constexpr const char* kPoly = "Shp1_Step_Slope_0";

// The program's resources folder, where the controller looks for the
// product's files: <program folder>/../Resources.
std::filesystem::path ResourcesFolder()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "Resources";
}

std::filesystem::path ActionsFile()
{
    return ResourcesFolder() / "Quirvel V_actions.xml";
}

// The product controller, recording which slots it finished setting up
// and whether a GUI counted as being built then, and, for every value the
// mappings set while they select a slot, whether it was marked as the
// mappings' own initialisation.
struct SetUpRecordingQuirvel : QuirvelController
{
    std::vector<uint32_t> setUpSlots;
    std::vector<bool> guiBuildingAtSetUp;
    std::vector<bool> selectionEditsAsInitialisation;
    void AfterSlotProcessorsSetUp(uint32_t slot) override
    {
        setUpSlots.push_back(slot);
        guiBuildingAtSetUp.push_back(IsGuiBuilding());
    }
    bool SetParamValue(int32_t source, uint32_t id, WrapperLib::ParamValue& value) override
    {
        if (mParamMappingMgr.IsSelectingSlot() && IsMessageThread())
            selectionEditsAsInitialisation.push_back(mMappingInitialisation);
        return QuirvelController::SetParamValue(source, id, value);
    }
    void ClearSlotInstrument(uint32_t set) { GetSlot(0, set).second->mInstrumentId = 0; }
};

class ProductActionsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        testhost::UseTempProgramData();
        // No unit: an empty folder for the virtual USB link.
        usbFolder = new std::filesystem::path(testhost::MakeTempFolder("product-actions-usb"));
        ::setenv(UnitSim::VirtualUsb::kFolderVariable, usbFolder->c_str(), 1);
        // The engine's first parameter is the poly parameter, so its engine
        // value can be read back.
        testhost::SetStubEngine(std::string("mode=constant;value=0.5;block=512;level_param=") + kPoly);
        const std::string product = JuceKorvaneLib::GetProductDisplayName(66, true);
        // Each test runs in a process of its own, several at once: the file
        // is written beside its name and renamed into place, and stays (it
        // lives in this program's own bundle), so no process ever reads it
        // missing or half written.
        const std::filesystem::path part =
            ActionsFile().string() + "." + std::to_string(static_cast<long>(::getpid())) + ".part";
        std::ofstream(part) << "<root syntax_version=\"1\">\n"
                                     << "  <param_forcer val=\"0.25\"><multiple_params param=\"" << kForced
                                     << "\"/><multiple_params param=\"" << kForcedMacroDest
                                     << "\"/></param_forcer>\n"
                                     << "  <proxy_param><multiple_params param=\"" << kProxyA
                                     << "\"/><multiple_params param=\"" << kProxyB << "\"/></proxy_param>\n"
                                     << "  <preset_parameters_lock lock=\"" << kLockSwitch << "\"><param name=\""
                                     << kLocked << "\"/></preset_parameters_lock>\n"
                                     << "  <param_linked><param name=\"" << kLinkedMaster
                                     << "\" master=\"1\"/><param name=\"" << kLinkedOther << "\"/></param_linked>\n"
                                     << "  <poly_limiter><instrument name=\"" << product << "\" poly_param=\""
                                     << kPoly << "\" max_voices=\"2\"/></poly_limiter>\n"
                                     << "  <engine_cache max_count=\"2\" smooth_transition=\"1\" wait_for_async_load=\"1\" "
                                     << "transition_kind=\"switch_at_first_note\"><instrument name=\"Quirvel V\" "
                                     << "min_count=\"1\" max_count=\"2\"/></engine_cache>\n"
                                     << "  <quirvel_wheels vst_modwheel_param=\"VST3_CtrlModWheel\" "
                                     << "hw_modwheel_param=\"Mod_Wheel\" vst_pitchwheel_param=\"VST3_PitchBend\" "
                                     << "hw_pitchwheel_param=\"Pitch_Wheel\"/>\n"
                                     << "</root>\n";
        std::filesystem::rename(part, ActionsFile());
    }
    static void TearDownTestSuite()
    {
        testhost::SetStubEngine("");
        std::error_code ec;
        std::filesystem::remove_all(*usbFolder, ec);
        delete usbFolder;
        usbFolder = nullptr;
    }

    void SetUp() override
    {
        recorder = new SetUpRecordingQuirvel();
        controller = recorder;
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        ASSERT_TRUE(rig->Start(48000.0, 512));
        ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
    }
    void TearDown() override { rig.reset(); }

    uint32_t Id(const std::string& name)
    {
        const auto local = WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(
            controller->GetSlotInstrumentId(0), name);
        EXPECT_TRUE(local.has_value()) << name;
        return local.value_or(0);
    }
    // What a host does: the edit controller's input, then its read-back.
    void HostSet(const std::string& name, double value)
    {
        stubengine::OnMessageThread([&] { controller->setParamNormalized(Id(name), value); });
    }
    double HostGet(const std::string& name) { return controller->getParamNormalized(Id(name)); }
    // An internal parameter, set as the editor sets one and read back.
    void InternalSet(const std::string& name, float value)
    {
        const uint32_t id = Id(name);
        stubengine::OnMessageThread([&] {
            WrapperLib::ParamValue v(value);
            controller->SetParamValue(WrapperLib::ActionSource::kInternal, id, v);
        });
    }
    float InternalGet(const std::string& name) { return controller->GetFloatParamValue(Id(name)); }
    // Writes `preset` as a preset file of that name (each load reads another
    // file, as a browser's do) and loads it as the preset browser does.
    void LoadAsTheBrowserDoes(JuceKorvaneLib::PresetData preset, const std::string& name)
    {
        WrapperLib::PresetManager* manager = controller->GetPresetManager();
        ASSERT_NE(manager, nullptr);
        static const std::filesystem::path folder = testhost::MakeTempFolder("product-actions-presets");
        preset.mId.mName = name;
        preset.mId.mPack = "Tests";
        const std::filesystem::path path = folder / name;
        ASSERT_TRUE(JuceKorvaneLib::PresetData::WritePresetFile(path, preset));
        JuceKorvaneLib::PresetLoadRequest request;
        request.path = path.wstring();
        request.slot = 0;
        request.readOption = 1;
        request.setIndex = 1;
        manager->RequestPresetLoad(request);
        ASSERT_TRUE(WaitFor([&] { return stubengine::IsLoaded(*manager, request.path); }, 10000ms));
        stubengine::OnMessageThread([] {});
    }

    static std::filesystem::path* usbFolder;
    QuirvelController* controller = nullptr;
    SetUpRecordingQuirvel* recorder = nullptr;
    std::unique_ptr<stubengine::ControllerRig> rig;
};

std::filesystem::path* ProductActionsTest::usbFolder = nullptr;

TEST_F(ProductActionsTest, ActionsFileIsReadWhenTheSlotIsSetUp)
{
    WrapperLib::MainSlot& slot = controller->GetMainSlot();
    // Forcer, proxy and the product's wheels in the actions (the
    // engine-cache settings and the limiter are kept apart), the lock in its
    // own list (read twice, one set).
    EXPECT_EQ(slot.GetActions().actions.size(), 3u);
    EXPECT_EQ(slot.GetActions().presetParametersLocks.size(), 1u);
    EXPECT_EQ(slot.GetActions().linkedParams.size(), 1u);
    ASSERT_NE(slot.GetPolyLimiter(0), nullptr);
    EXPECT_EQ(slot.GetPolyLimiter(0)->GetMaxVoices(), 2);
    // The engine-cache settings reached the engine hosting: preset loads
    // take the swap road.
    ASSERT_NE(slot.GetEngineCache(), nullptr);
    EXPECT_TRUE(controller->HasEngineCache());
    EXPECT_EQ(controller->GetProcessorsManager()->GetTransitionKind(), 1u);
    ASSERT_NE(controller->GetPresetManager(), nullptr);
    EXPECT_TRUE(controller->GetPresetManager()->IsSwapRoad());
}

// The engine cache's wait setting reaches the engine hosting, and every
// block the audio thread runs carries it to the engine transitions.
TEST_F(ProductActionsTest, EngineCacheWaitSettingReachesTheEngineHostAndItsBlocks)
{
    ASSERT_NE(controller->GetMainSlot().GetEngineCache(), nullptr);
    EXPECT_TRUE(controller->GetMainSlot().GetEngineCache()->GetWaitForAsyncLoad());
    WrapperLib::ProcessorsManager* manager = controller->GetProcessorsManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->GetWaitForAsyncLoad());
    ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
    EXPECT_TRUE(controller->GetSlotTransitionState().mWaitForAsyncLoad);
    // The block's copy follows the setting.
    manager->SetWaitForAsyncLoad(false);
    ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
    EXPECT_FALSE(controller->GetSlotTransitionState().mWaitForAsyncLoad);
}

// The console's smooth transitions, switched off and on again, come back to
// what the actions file's engine cache names (switch at the first note,
// waiting for asynchronous loads), not to the automatic default.
TEST_F(ProductActionsTest, ConsoleSmoothTransitionComesBackToTheEngineCacheSettings)
{
    WrapperLib::ProcessorsManager* manager = controller->GetProcessorsManager();
    ASSERT_NE(manager, nullptr);
    WrapperLib::RemoteController console(std::make_unique<WrapperLib::ControllerConsoleHost>(*controller),
                                         "qv-actions-console-" + std::to_string(static_cast<long>(::getpid())));
    EXPECT_EQ(console.Execute("smooth_preset_transition off"), "Successfully disabled smooth preset transition");
    EXPECT_EQ(manager->GetTransitionKind(), 0u);
    EXPECT_FALSE(manager->GetWaitForAsyncLoad());
    EXPECT_EQ(console.Execute("smooth_preset_transition on"), "Successfully enabled smooth preset transition");
    EXPECT_EQ(manager->GetTransitionKind(), 1u);
    EXPECT_TRUE(manager->GetWaitForAsyncLoad());
}

TEST_F(ProductActionsTest, HostEditsOfForcedAndProxiedParametersReadBack)
{
    // The forced parameters snap back under host automation, also one that
    // the macro mapping writes back (once: no endless answer).
    for (const char* forced : {kForced, kForcedMacroDest})
        for (const double value : {0.8, 0.1})
        {
            SCOPED_TRACE(std::string(forced) + " " + std::to_string(value));
            HostSet(forced, value);
            EXPECT_NEAR(HostGet(forced), 0.25, 1e-6);
        }
    // The proxies mirror each other both ways; the host reads its own back.
    HostSet(kProxyA, 0.7);
    EXPECT_FLOAT_EQ(InternalGet(kProxyB), 0.7f);
    EXPECT_NEAR(HostGet(kProxyA), 0.7, 1e-6);
    InternalSet(kProxyB, 0.2f);
    EXPECT_NEAR(HostGet(kProxyA), 0.2, 1e-6);
    EXPECT_FLOAT_EQ(InternalGet(kProxyB), 0.2f);
}

// The product's own element of the actions file mirrors the wheels both
// ways, except for host automation.
TEST_F(ProductActionsTest, WheelsAreMirroredBetweenThePlugInAndTheUnit)
{
    InternalSet("Mod_Wheel", 0.6f);
    EXPECT_NEAR(HostGet("VST3_CtrlModWheel"), 0.6, 1e-6);
    InternalSet("VST3_PitchBend", 0.75f);
    EXPECT_FLOAT_EQ(InternalGet("Pitch_Wheel"), 0.75f);
    HostSet("VST3_CtrlModWheel", 0.3);
    EXPECT_FLOAT_EQ(InternalGet("Mod_Wheel"), 0.6f);
}

// A lock that puts a value back leaves the loaded preset modified; one that
// is off leaves the preset as loaded.
TEST_F(ProductActionsTest, LockedParameterKeepsItsValueThroughAPresetLoad)
{
    struct Case
    {
        const char* preset;
        float lockSwitch;
        double expected;
        bool modified;
    };
    for (const Case c : {Case{"Locked", 1.0f, 0.3, true}, Case{"Unlocked", 0.0f, 0.9, false}})
    {
        SCOPED_TRACE(c.preset);
        JuceKorvaneLib::PresetData preset = controller->GetCurrentPresetData();
        preset.mParameters[kLocked] = 0.9f;
        HostSet(kLocked, 0.3);
        InternalSet(kLockSwitch, c.lockSwitch);
        LoadAsTheBrowserDoes(preset, c.preset);
        EXPECT_NEAR(HostGet(kLocked), c.expected, 1e-6);
        EXPECT_EQ(controller->GetPresetManager()->IsModified(), c.modified);
    }
}

// A preset that holds the members of a linked group apart: after the load
// the group hears its master again and the others follow it.
TEST_F(ProductActionsTest, LinkedParametersFollowTheirMasterAfterAPresetLoad)
{
    InternalSet(kLinkedMaster, 0.8f);
    ASSERT_FLOAT_EQ(InternalGet(kLinkedOther), 0.8f);
    JuceKorvaneLib::PresetData preset = controller->GetCurrentPresetData();
    preset.mParameters[kLinkedOther] = 0.2f;
    LoadAsTheBrowserDoes(preset, "Linked");
    EXPECT_FLOAT_EQ(InternalGet(kLinkedMaster), 0.8f);
    EXPECT_FLOAT_EQ(InternalGet(kLinkedOther), 0.8f);
}

TEST_F(ProductActionsTest, EngineReceivesTheLimitedPolyWhileTheHostKeepsTheUserItem)
{
    WrapperLib::ProcessorHandler* handler = controller->GetProcessorsManager()->GetCurrentHandler(0);
    ASSERT_NE(handler, nullptr);
    const WrapperLib::ParamDescriptor& d = controller->GetParamDescriptor(Id(kPoly));
    // The engine value of an item as the engine set-up scales it.
    auto engineValueOf = [&](float normalized) {
        Processor::ParameterPacket packet{};
        EXPECT_TRUE(handler->CreateParameterPacket(d, normalized, packet));
        return packet.value;
    };
    struct Case
    {
        float user;    // items "0" to "3"
        float engine;  // at most "2"
    };
    for (const Case c : {Case{1.0f, 2.0f / 3.0f}, Case{0.75f, 2.0f / 3.0f}, Case{0.5f, 0.5f}, Case{0.25f, 0.25f}})
    {
        SCOPED_TRACE(c.user);
        // The edit path: the engine has the value after the next block.
        InternalSet(kPoly, c.user);
        ASSERT_EQ(rig->Process(512), Steinberg::kResultOk);
        float engine = -1.0f;
        ASSERT_TRUE(handler->GetParameter(0, &engine));
        EXPECT_FLOAT_EQ(engine, engineValueOf(c.engine));
        EXPECT_FLOAT_EQ(InternalGet(kPoly), c.user);
        // The engine set-up sends the limited value too.
        ASSERT_TRUE(handler->SetParameter(d, 0.0f));
        stubengine::OnMessageThread([&] { EXPECT_TRUE(controller->UpdateSlotInstruments()); });
        engine = -1.0f;
        ASSERT_TRUE(handler->GetParameter(0, &engine));
        EXPECT_FLOAT_EQ(engine, engineValueOf(c.engine));
        EXPECT_FLOAT_EQ(InternalGet(kPoly), c.user);
    }
}

// The start-up sets up the slots' engines; a set-up of slot 0's handle sets
// up every slot that holds an instrument (here slot 0), calls the completion
// while the values go out and reports the slot afterwards. A handle of a
// slot this product does not hold sets nothing up and still reports it.
TEST_F(ProductActionsTest, SlotEngineSetUpReportsEachSlot)
{
    stubengine::OnMessageThread([&] {
        EXPECT_FALSE(recorder->setUpSlots.empty());
        EXPECT_EQ(recorder->setUpSlots.front(), 0u);
    });
    int completions = 0;
    WrapperLib::SlotSendNotification done;
    done.context = &completions;
    done.function = [](void* c) { ++*static_cast<int*>(c); };
    done.enabled = true;
    struct Case
    {
        uint32_t slot;
        bool bound;
    };
    for (const Case c : {Case{0, true}, Case{2, false}})
    {
        SCOPED_TRACE(c.slot);
        completions = 0;
        stubengine::OnMessageThread([&] {
            recorder->setUpSlots.clear();
            WrapperLib::SlotHandle handle = controller->GetSlotHandleForSet(0, 0);
            handle.mSlotId = static_cast<int32_t>(c.slot);
            EXPECT_TRUE(controller->SetUpSlotProcessors(handle, done));
            EXPECT_EQ(recorder->setUpSlots, std::vector<uint32_t>{c.slot});
        });
        if (c.bound)
            EXPECT_GT(completions, 0);
        else
            EXPECT_EQ(completions, 0);
    }
}

// An instance with an opening preset sets its engine up as the preset is
// applied, once, and the engine holds the preset's values from the start.
TEST_F(ProductActionsTest, AnOpeningPresetSetsTheEngineUpOnceWithItsValues)
{
    JuceKorvaneLib::PresetData opening;
    stubengine::OnMessageThread([&] { opening = controller->GetCurrentPresetData(); });
    opening.mId.mName = "Opening Set-Up";
    opening.mId.mPack = "Tests";
    ASSERT_EQ(opening.mParameters.count(kPoly), 1u);
    opening.mParameters[kPoly] = 0.25f;
    const stubengine::OpeningPresetFile openingFile(opening);
    ASSERT_TRUE(openingFile.Written()) << openingFile.Path();

    auto* fresh = new SetUpRecordingQuirvel();
    stubengine::ControllerRig freshRig(fresh);
    ASSERT_TRUE(freshRig.Start(48000.0, 512));
    std::string shown;
    std::vector<uint32_t> setUps;
    stubengine::OnMessageThread([&] {
        shown = fresh->GetPresetManager()->GetCurrentPreset().mId.mName;
        setUps = fresh->setUpSlots;
    });
    EXPECT_EQ(shown, "Opening Set-Up");
    EXPECT_EQ(setUps, std::vector<uint32_t>{0u}) << "the start set the engine up more than once";
    WrapperLib::ProcessorHandler* handler = fresh->GetProcessorsManager()->GetCurrentHandler(0);
    ASSERT_NE(handler, nullptr);
    Processor::ParameterPacket packet{};
    ASSERT_TRUE(handler->CreateParameterPacket(fresh->GetParamDescriptor(Id(kPoly)), 0.25f, packet));
    float engine = -1.0f;
    ASSERT_TRUE(handler->GetParameter(0, &engine));
    EXPECT_FLOAT_EQ(engine, packet.value);
}

// The start's engine set-up counts as a GUI build (display-name changes
// then restart nothing in the host); one made later does not. The values
// that the start's own selection of the mappings' slot sets are marked as
// the mappings' initialisation, those of a later selection are not.
TEST_F(ProductActionsTest, TheStartsSlotSetUpAndMappingSelectionAreMarkedWhileTheyRun)
{
    stubengine::OnMessageThread([&] {
        ASSERT_FALSE(recorder->guiBuildingAtSetUp.empty());
        for (const bool building : recorder->guiBuildingAtSetUp)
            EXPECT_TRUE(building);
        EXPECT_FALSE(controller->IsGuiBuilding());
        // (A selection that follows the start's choice of the MIDI
        // controller comes before it and is no initialisation.)
        const auto& edits = recorder->selectionEditsAsInitialisation;
        EXPECT_GT(std::count(edits.begin(), edits.end(), true), 0) << "no value of the start's selection was marked";

        recorder->guiBuildingAtSetUp.clear();
        EXPECT_TRUE(controller->UpdateSlotInstruments());
        ASSERT_FALSE(recorder->guiBuildingAtSetUp.empty());
        for (const bool building : recorder->guiBuildingAtSetUp)
            EXPECT_FALSE(building);

        recorder->selectionEditsAsInitialisation.clear();
        controller->GetParamMappingMgr().SelectSlot(0, {});
        for (const bool marked : recorder->selectionEditsAsInitialisation)
            EXPECT_FALSE(marked);
    });
}

// A slot set whose slot 0 holds no instrument gets no engine: the set-up
// answers true, calls no completion and still reports the slot.
TEST_F(ProductActionsTest, ASlotWithoutAnInstrumentGetsNoEngine)
{
    int completions = 0;
    WrapperLib::SlotSendNotification done;
    done.context = &completions;
    done.function = [](void* c) { ++*static_cast<int*>(c); };
    done.enabled = true;
    stubengine::OnMessageThread([&] {
        recorder->ClearSlotInstrument(1);
        recorder->setUpSlots.clear();
        EXPECT_TRUE(controller->SetUpSlotProcessors(controller->GetSlotHandleForSet(0, 1), done));
        EXPECT_EQ(recorder->setUpSlots, std::vector<uint32_t>{0u});
    });
    EXPECT_EQ(completions, 0);
}

// The product holds one slot, in two sets: a further index has no slot, and
// giving it an instrument is refused without a change. Slot 0 is marked
// changing; on the swap road (a transition mode, as this actions file sets)
// it also gets its incoming engine, of the main processor, for the
// instrument given.
TEST_F(ProductActionsTest, SlotInstrumentsOfTheOneSlotProduct)
{
    ASSERT_EQ(controller->GetSlotCount(), 1u);
    for (const uint32_t set : {0u, 1u})
    {
        EXPECT_NE(controller->GetSlot(0, set).first, nullptr) << set;
        for (const uint32_t slot : {1u, 2u, 3u})
        {
            const auto [object, info] = controller->GetSlot(slot, set);
            EXPECT_EQ(object, nullptr) << slot << " " << set;
            EXPECT_EQ(info, nullptr) << slot << " " << set;
        }
    }
    WrapperLib::ProcessorsManager* manager = controller->GetProcessorsManager();
    ASSERT_NE(manager, nullptr);
    const WrapperLib::ProcessorDescriptor* main = WrapperLib::ProcessorDescriptors::Get().FindMainDescriptor();
    ASSERT_NE(main, nullptr);
    WrapperLib::SlotInfo& live = *controller->GetSlot(0, 0).second;
    const int32_t product = live.mInstrumentId;
    const uint64_t params = controller->GetSlot(0, 0).first->GetVstParamCount();
    struct Case
    {
        const char* what;
        uint32_t slot;
        int32_t instrument;
        uint32_t transition;
        bool result;
        uint8_t changed;
        bool engine;
    };
    const Case cases[] = {
        {"slot 1", 1, product, 1, false, 0, false},
        {"slot 3", 3, product, 1, false, 0, false},
        {"slot 0, same instrument, no transition", 0, product, 0, true, 0, false},
        {"slot 0, another instrument, no transition", 0, product + 1, 0, true, 1, false},
        {"slot 0 on the swap road", 0, product, 1, true, 1, true},
    };
    const uint32_t kind = manager->GetTransitionKind();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        live.mChanged = 0;
        manager->SetTransitionKind(c.transition);
        bool result = !c.result;
        stubengine::OnMessageThread([&] { result = controller->SetSlotInstrument(c.slot, c.instrument); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(live.mChanged, c.changed);
        EXPECT_EQ(live.mInstrumentId, product);
        EXPECT_EQ(controller->GetSlot(0, 0).first->GetVstParamCount(), params);
        WrapperLib::ProcessorSlot& incoming = manager->Incoming()[0];
        EXPECT_EQ(incoming.mHandler != nullptr, c.engine);
        if (c.engine) {
            EXPECT_EQ(incoming.mProcessorId, main->mIndex);
        }
        stubengine::OnMessageThread([&] { controller->ReleaseSlotEngine(0); });
    }
    live.mChanged = 0;
    manager->SetTransitionKind(kind);
}

} // namespace

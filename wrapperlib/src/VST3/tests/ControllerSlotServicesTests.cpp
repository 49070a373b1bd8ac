// The controller's factories of its companion objects, the reading of
// another instrument's description, the reload of the main slot's engine,
// the slot-set commit of the reserved ids and the end of the parameters'
// listeners and the preference parameters' store at terminate.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "wrapperlib/KorvaneProcessor/Description/ContentLoader.h"
#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "wrapperlib/Params/Preferences.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/VST3/MessageThread.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/Params/tests/LogCapture.h"
#include "ControllerTestSupport.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/Resources.h"
#include "basictools/SystemTools.h"
#include "testsupport/TempFolder.h"

namespace Korvane::WrapperLib {
namespace {

using namespace testsupport;
namespace fs = std::filesystem;

// Counts the description readers it makes, and installs a recording
// keyboard manager in place of the real one.
class FactoryCountingController : public TestController
{
public:
    int loadersMade = 0;
    int32_t lastLoaderInstrument = -1;
    std::vector<std::string> keyboardLog;
    bool recordingKeyboard = false;

    std::unique_ptr<ContentLoader> CreateContentLoader(int32_t instrumentId, int32_t kind,
                                                       std::vector<std::string> names) override
    {
        ++loadersMade;
        lastLoaderInstrument = instrumentId;
        return BaseController::CreateContentLoader(instrumentId, kind, std::move(names));
    }
    void CreateOutputHWManager() override
    {
        if (!recordingKeyboard)
            return BaseController::CreateOutputHWManager();
        SetOutputHWManager(std::make_unique<FakeKeyboard>(&keyboardLog));
    }
};

class SlotServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = TestSupport::MakeTempFolder("qv-slotservices");
        mPreviousResources = Resources::GetInstance().GetResourcesFolder();
        Resources::GetInstance().SetResourcesFolder(mFolder);
        mController = new FactoryCountingController();
    }
    void TearDown() override
    {
        mController->release();
        Resources::GetInstance().SetResourcesFolder(mPreviousResources);
        fs::remove_all(mFolder);
    }
    std::string Write(uint32_t instrument, const std::string& text)
    {
        const std::string path = mFolder + "/" + JuceKorvaneLib::GetProductDisplayName(instrument, false) + ".xml";
        std::ofstream(path) << text;
        return path;
    }

    std::string mFolder;
    std::string mPreviousResources;
    FactoryCountingController* mController = nullptr;
};

// Another instrument's description names the processors of the plug-in's own.
constexpr const char* kGoodDescription =
    "<rootnode>\n<processor instance=\"slotsvc\" libname=\"engine\" libpath=\".\" libpath64=\".\"/>\n"
    "<vst><param name=\"VST3_CtrlAllSoundsOff\"/><param name=\"VST3_CtrlAllNotesOff\"/>"
    "<param name=\"Level\"/></vst><internal/></rootnode>\n";

// Found, read once per process through the controller's reader factory;
// missing or unreadable files are answered as not loaded.
TEST_F(SlotServicesTest, AnotherInstrumentsDescriptionIsReadOnce)
{
    constexpr uint32_t kReadable = 67;
    constexpr uint32_t kBroken = 68;
    constexpr uint32_t kMissing = 69;
    Testing::LogCapture log;
    if (ProcessorDescriptors::Get().GetDescriptorByName("slotsvc").mIndex < 0)
        ProcessorDescriptors::Get().AddDescriptor("/x/libengine.so", "slotsvc", false);

    const std::string missingName = JuceKorvaneLib::GetProductDisplayName(kMissing, false) + ".xml";
    EXPECT_EQ(mController->LoadInstrumentDescription(kMissing), std::make_pair(false, missingName));
    EXPECT_EQ(mController->loadersMade, 0);

    const std::string good = Write(kReadable, kGoodDescription);
    EXPECT_EQ(mController->LoadInstrumentDescription(kReadable), std::make_pair(true, good));
    EXPECT_EQ(mController->loadersMade, 1);
    EXPECT_EQ(mController->lastLoaderInstrument, static_cast<int32_t>(kReadable));
    const auto level = InstrumentParamDescArray::Get().GetParamIdFromName(kReadable, "Level");
    ASSERT_TRUE(level.has_value());
    // Its parameters are not offered for MIDI assignment.
    EXPECT_FALSE(InstrumentParamDescArray::Get().GetInstrumentParamDesc(kReadable).GetDescriptor(*level).HasFlag(
        MidiAssignable));
    // Read already: no second reader.
    EXPECT_EQ(mController->LoadInstrumentDescription(kReadable), std::make_pair(true, good));
    EXPECT_EQ(mController->loadersMade, 1);

    const std::string broken = Write(kBroken, "<other/>");
    EXPECT_EQ(mController->LoadInstrumentDescription(kBroken), std::make_pair(false, broken));
    EXPECT_EQ(log.Count("The parameter file '" + broken + "' has not been parsed correctly"), 1);
}

// The preset manager makes another product's parameters known by reading its
// description through the controller; product 0 and a missing file make
// nothing known.
TEST_F(SlotServicesTest, ThePresetManagerPreparesAProductsDescription)
{
    constexpr int32_t kReadable = 70;
    constexpr int32_t kMissing = 71;
    if (ProcessorDescriptors::Get().GetDescriptorByName("slotsvc").mIndex < 0)
        ProcessorDescriptors::Get().AddDescriptor("/x/libengine.so", "slotsvc", false);
    PresetManager manager(mController);
    EXPECT_FALSE(manager.PrepareProductDescription(0));
    EXPECT_FALSE(manager.PrepareProductDescription(kMissing));
    EXPECT_EQ(mController->loadersMade, 0);
    Write(kReadable, kGoodDescription);
    EXPECT_TRUE(manager.PrepareProductDescription(kReadable));
    EXPECT_EQ(mController->lastLoaderInstrument, kReadable);
    EXPECT_TRUE(InstrumentParamDescArray::Get().GetParamIdFromName(kReadable, "Level").has_value());
}

// The instrument description is the one file a controller cannot do without:
// when no folder holds it, the lookup's miss is a warning, while the optional
// actions description's miss stays an information line.
TEST(ControllerDescriptionLookup, AMissingInstrumentDescriptionIsLoggedAsAWarning)
{
    Testing::LogCapture log;
    CLog::GetInstance().SetCategoryLevel("description", kLogInfo);
    const std::string base = BaseController::ProductNameFromModulePath(GetDyLibFullPath());
    ASSERT_FALSE(base.empty());
    auto* controller = new TestController();
    controller->release();

    const std::string miss = "[CONF] File not found on ";
    std::vector<std::string> description, actions;
    for (const std::string& line : log.lines)
    {
        if (line.find(miss) == std::string::npos)
            continue;
        if (line.find(base + "_actions.xml") != std::string::npos)
            actions.push_back(line);
        else if (line.find(base + ".xml") != std::string::npos)
            description.push_back(line);
    }
    ASSERT_EQ(description.size(), 1u) << log.All();
    EXPECT_NE(description[0].find("| warning |"), std::string::npos) << description[0];
    ASSERT_EQ(actions.size(), 1u) << log.All();
    EXPECT_NE(actions[0].find("| info    |"), std::string::npos) << actions[0];
}

// The keyboard manager that the controller installs when the keyboard link
// comes up is the one its factory makes.
TEST_F(SlotServicesTest, TheKeyboardManagerComesFromTheFactory)
{
    mController->recordingKeyboard = true;
    mController->CreateOutputMidiManager();
    mController->LoadOutputMidiControllers(QV_PRODUCT_CONTROLLERS_FILE);
    ASSERT_NE(dynamic_cast<FakeKeyboard*>(mController->GetOutputHWManager()), nullptr);

    // The default factory replaces the manager by a real one.
    mController->recordingKeyboard = false;
    mController->CreateOutputHWManager();
    ASSERT_NE(mController->GetOutputHWManager(), nullptr);
    EXPECT_EQ(dynamic_cast<FakeKeyboard*>(mController->GetOutputHWManager()), nullptr);
}

// A controller whose processors manager can be switched to a transition
// mode, with reserved-id tables that can be emptied.
class EngineSwapController : public TestController
{
public:
    void UseProcessorsManager(uint32_t transitionKind)
    {
        mProcessorsManager = std::make_unique<ProcessorsManager>();
        mProcessorsManager->SetTransitionKind(transitionKind);
    }
    void ForgetReservedIds() { mReservedIds[0] = CreateReservedIdTables(0); }
};

// The reload of the main slot's engine refills the loading set's reserved
// ids of slot 0, and only with a processors manager in a transition mode.
TEST(MainSlotReloadTest, RefillsTheMainSlotsReservedIdsOnlyForAnEngineSwap)
{
    static std::atomic<int32_t> next{3700};
    FixtureInstrument instrument(next);
    auto [discrete, vst, internal] = instrument.Adders();
    vst(Float("Cutoff", 0.5f));
    const uint32_t mono = vst(Float("Mono", 0.0f));
    struct Case
    {
        const char* what;
        bool manager;
        uint32_t transition;
        uint32_t slot;
        bool refilled;
    };
    const Case cases[] = {
        {"no processors manager", false, 0, 0, false},
        {"no transition mode", true, 0, 0, false},
        {"a part slot", true, 1, 1, false},
        {"an engine swap of the main slot", true, 1, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto* controller = new EngineSwapController();
        controller->Load(instrument.id);
        controller->ForgetReservedIds();
        if (c.manager)
            controller->UseProcessorsManager(c.transition);
        EXPECT_TRUE(controller->ReloadMainSlotProcessor(c.slot, instrument.id, 0));
        const std::optional<uint32_t> id = controller->GetReservedSlotParamId(8, 0);  // "Mono"
        EXPECT_EQ(id.has_value(), c.refilled);
        if (c.refilled)
        {
            EXPECT_EQ(*id, mono);
        }
        controller->release();
    }
}

// A parameters modifier that keeps only the reserved ids.
class ReservedIdsOnlyModifier : public IParametersModifier
{
public:
    void OnPreviewModeChanged(bool) override {}
    void RefreshPackSamplesFolders() override {}
    bool IsSlotUsed(uint32_t) const override { return true; }
    int32_t GetSlotInstrumentId(uint32_t) const override { return 0; }
    ReservedIdTables& Set(int set) { return mReservedIds[set]; }
};

// A modifier that does not read parameters answers no data and no value,
// and leaves a pending mark as it is.
TEST(ParametersModifierTest, TheInterfacesOwnReadsAnswerNoData)
{
    ReservedIdsOnlyModifier modifier;
    IParametersModifier& reads = modifier;
    uint32_t size = 7;
    const void* data = &size;
    bool changed = true;
    reads.GetSlotParamData(kInternalParamBit, size, data, changed);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(changed);
    size = 7;
    data = &size;
    reads.GetSlotParamData(kInternalParamBit, size, data);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(data, nullptr);
    changed = true;
    EXPECT_EQ(reads.GetParamFloatAndChanged(0, changed), -1.0f);
    EXPECT_TRUE(changed);
    EXPECT_EQ(reads.GetFloatParamValue(0), -1.0f);
    EXPECT_FALSE(reads.GetFloatValueInSlot(0, SlotHandle{}).has_value());
}

// Committing a slot's loaded set moves that slot's rows of all four tables
// between the sets, and only when the load went into the other set.
TEST(ReservedIdCommitTest, TheCommitOfALoadedSetExchangesOnlyThatSlotsRows)
{
    ReservedIdsOnlyModifier modifier;
    IParametersModifier& owner = modifier;
    EXPECT_EQ(modifier.Set(0).mSetIndex, 0);
    EXPECT_EQ(modifier.Set(1).mSetIndex, 1);
    // Set 0 knows kind 2 of slots 0 and 1 in every family, set 1 other ids.
    for (int set = 0; set < 2; ++set)
        for (uint32_t slot = 0; slot < 2; ++slot)
        {
            const int32_t id = static_cast<int32_t>(slot * 1000000 + 10 + static_cast<uint32_t>(set));
            ReservedIdTables& t = modifier.Set(set);
            t.mSlotReservedIds[slot * kSlotReservedParamCount + 2] = id;
            t.mReservedVstIds[slot * kReservedVstParamCount + 2] = id;
            t.mReservedInternalIds[slot * kReservedInternalParamCount + 2] = id;
            t.mMidiControllerIds[slot * kMidiControllerParamCount * kMidiControllerEntryCount + 2] =
                static_cast<uint32_t>(id);
        }
    auto ids = [&modifier](int set, uint32_t slot) {
        const ReservedIdTables& t = modifier.Set(set);
        return std::vector<std::optional<uint32_t>>{GetReservedSlotParamId(t, 2, slot),
                                                    GetReservedVstParamId(t, 2, slot),
                                                    GetReservedInternalParamId(t, 2, slot),
                                                    GetMidiControllerParamId(t, slot, 0, 2)};
    };
    auto all = [](uint32_t id) { return std::vector<std::optional<uint32_t>>(4, id); };

    owner.CommitSlotSet(1, 0);  // loaded in place: nothing moves
    EXPECT_EQ(ids(0, 1), all(1000010));
    EXPECT_EQ(ids(1, 1), all(1000011));

    owner.CommitSlotSet(1, 1);
    EXPECT_EQ(ids(0, 1), all(1000011));
    EXPECT_EQ(ids(1, 1), all(1000010));
    EXPECT_EQ(ids(0, 0), all(10));  // the other slot stays
    EXPECT_EQ(ids(1, 0), all(11));
    EXPECT_EQ(modifier.Set(0).mSetIndex, 0);
}

// Hears one parameter.
struct TerminateWatcher : IParamListener
{
    int heard = 0;
    void ParamChangedNotification(uint32_t, const ParamValue&, int32_t) override { ++heard; }
};

// At terminate every listener forgets the instance's notifier, so that one
// going away afterwards has nothing left to leave, and no change reaches it.
TEST(ControllerNotifierTest, TerminateLetsEveryListenerGo)
{
    static std::atomic<int32_t> next{3790};
    FixtureInstrument instrument(next);
    const uint32_t level = instrument.made.Vst(Float("Level", 0.5f));
    auto* controller = new TestController();
    controller->Load(instrument.id);
    TerminateWatcher watcher;
    controller->Listen(level, &watcher);
    ASSERT_NE(watcher.GetNotifier(level), nullptr);
    ParameterNotifier* notifier = watcher.GetNotifier(level);

    controller->terminate();
    EXPECT_EQ(watcher.GetNotifier(level), nullptr);
    EXPECT_TRUE(notifier->IsClosed());
    notifier->Notify(level, ParamValue(0.25f), 2);
    EXPECT_EQ(watcher.heard, 0);
    Testing::LogCapture log;
    controller->release();
    EXPECT_FALSE(log.Contains("could not find listener")) << log.All();
}

// A lookup that misses names the slot's instrument GUI among its lines; a
// data parameter answers its value read as a float, with its pending mark.
TEST(ControllerParamAccessTest, AMissedLookupAndTheFloatReadOfADataParameter)
{
    static std::atomic<int32_t> next{3797};
    FixtureInstrument instrument(next);
    ParamDescriptor curve = Float("Curve", 0.0f);
    const std::array<uint8_t, 8> points{};
    curve.mDefaultValue.SetData(points.data(), points.size());
    const uint32_t data = instrument.made.Internal(curve);
    auto* controller = new TestController();
    controller->Load(instrument.id);

    Testing::LogCapture log;
    EXPECT_EQ(controller->FindParamInterface(7777), nullptr);
    EXPECT_TRUE(log.Contains("\n[LOG] ## inSlotData.mSlotInfo->mInstrumentUI = ")) << log.All();

    bool changed = false;
    ParamValue value;
    const std::array<uint8_t, 8> moved{1, 2, 3, 4, 5, 6, 7, 8};
    value.SetData(moved.data(), moved.size());
    controller->SetParamValue(kPresetLoading, data, value);  // leaves the pending mark
    EXPECT_EQ(controller->GetParamFloatAndChanged(data, changed), 0.0f);
    EXPECT_TRUE(changed);
    changed = false;
    EXPECT_EQ(controller->GetParamFloatAndChanged(7777, changed), -1.0f);
    EXPECT_FALSE(changed);
    controller->release();
}

// The reads of one parameter: its bytes and size when it holds data, its
// float in a given slot when it holds a float, the internal data without the
// pending mark, and the read-only lookup, which answers the same object; -1,
// an unknown id and the other kind answer nothing.
TEST(ControllerParamAccessTest, TheDataAndFloatReadsOfAParameter)
{
    static std::atomic<int32_t> next{3798};
    FixtureInstrument instrument(next);
    const uint32_t level = instrument.made.Vst(Float("Level", 0.25f));
    ParamDescriptor curve = Float("Curve", 0.0f);
    const std::array<uint8_t, 6> points{9, 8, 7, 6, 5, 4};
    curve.mDefaultValue.SetData(points.data(), points.size());
    const uint32_t data = instrument.made.Internal(curve);
    auto* controller = new TestController();
    controller->Load(instrument.id);
    const SlotHandle slot = controller->GetSlotHandleForSet(0, 0);
    const uint32_t none = static_cast<uint32_t>(-1);
    Testing::LogCapture log;

    const auto bytes = controller->GetParamData(data);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_EQ(bytes->second, points.size());
    EXPECT_TRUE(std::equal(points.begin(), points.end(), static_cast<const uint8_t*>(bytes->first)));
    EXPECT_EQ(controller->GetFloatValueInSlot(level, slot), std::optional<float>(0.25f));
    for (const uint32_t id : {level, none, 7777u})
        EXPECT_FALSE(controller->GetParamData(id).has_value()) << id;
    for (const uint32_t id : {data, 7777u})
        EXPECT_FALSE(controller->GetFloatValueInSlot(id, slot).has_value()) << id;

    uint32_t size = 0;
    const void* address = nullptr;
    controller->GetSlotParamData(data, size, address);
    EXPECT_EQ(size, points.size());
    EXPECT_EQ(address, bytes->first);
    controller->GetSlotParamData(level, size, address);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(address, nullptr);

    const TestController& readOnly = *controller;
    const ConstSlotHandle constSlot = readOnly.GetSlotHandle(0);
    EXPECT_EQ(readOnly.FindParamInSlot(level, constSlot), controller->FindParamInSlot(level, slot));
    EXPECT_EQ(readOnly.FindParamInSlot(data, constSlot), controller->FindParamInSlot(data, slot));
    EXPECT_EQ(readOnly.FindParamInSlot(7777u, constSlot), nullptr);
    EXPECT_TRUE(log.Contains("Param not found (wrong id) ")) << log.All();
    controller->release();
}

// A controller of its own Save light.
class SaveLightController : public TestController
{
public:
    int refreshes = 0;
    void RefreshHardwareSaveLight() override { ++refreshes; }
};

// A change of the current preset reaches the Save light refresh of the
// controller that has its own; the preset manager's flag is read through the
// parameter manager, false without a manager.
TEST(ControllerPresetManagerTest, TheSaveLightRefreshAndThePresetManagersFlag)
{
    auto* controller = new SaveLightController();
    const IParamManager& params = *controller;
    EXPECT_FALSE(params.IsPresetManagerFlagSet());
    controller->UsePresetManager<FakeBrowser>();
    PresetManager& presets = *controller->GetPresetManager();
    presets.NotifyCurrentPresetChanged();
    EXPECT_EQ(controller->refreshes, 1);
    EXPECT_FALSE(params.IsPresetManagerFlagSet());
    presets.SetControllerFlagB(1);
    EXPECT_TRUE(params.IsPresetManagerFlagSet());
    presets.SetControllerFlagB(0);
    EXPECT_FALSE(params.IsPresetManagerFlagSet());
    controller->release();
}

// A controller with its message listener, in a process without a message
// loop.
class ListeningController : public TestController
{
public:
    ListeningController() { mMessageListener = std::make_unique<BaseControllerMessageListener>(this); }
};

// Without a message loop a controller message from another thread is
// carried out at once on that thread: posted, nothing would ever run it.
TEST(ControllerMessageTest, WithoutAMessageLoopAMessageRunsOnTheCallingThread)
{
    ASSERT_EQ(MessageThread::GetMode(), MessageThread::Mode::kNone);
    auto* controller = new ListeningController();
    Testing::LogCapture log;
    std::thread other([&] {
        controller->PostControllerMessage(BaseControllerMessageListener::kUnsupportedSampleRate, 3, 0.0f);
    });
    other.join();
    EXPECT_TRUE(log.Contains("Unsupported Sample Rate: the engine runs between ")) << log.All();
    controller->release();
}

// The actions file found beside the others is both main slots' actions
// file, also when the instrument description is missing.
TEST(ControllerDescriptionFilesTest, TheActionsFileIsTheSlotsOwnWithoutADescription)
{
    Resources& resources = Resources::GetInstance();
    resources.EnsureInitialized();
    const std::string kept = resources.GetResourcesFolder();
    const std::string folder = TestSupport::MakeTempFolder("qv-actions-only") + "/";
    std::ofstream(folder + "Probe_actions.xml") << "<?xml version=\"1.0\"?><rootnode/>";
    resources.SetResourcesFolder(folder);
    auto* controller = new TestController();
    controller->FindDescriptionFiles("Probe.vst3");
    resources.SetResourcesFolder(kept);
    for (uint32_t set : {0u, 1u})
        EXPECT_EQ(std::filesystem::path(controller->MainSlotActionsFile(set)),
                  std::filesystem::path(folder + "Probe_actions.xml"))
            << set;
    controller->release();
}

// Processing starts only for an instrument with its CPU meter: the lookup
// of "CPU" fails for one without it, naming the parameter.
TEST(ControllerProcessingTest, AnInstrumentWithoutItsCpuMeterStartsNoProcessing)
{
    static std::atomic<int32_t> next{3799};
    FixtureInstrument instrument(next);
    instrument.made.Vst(Float("Level", 0.5f));
    auto* controller = new TestController();
    controller->Load(instrument.id);
    try
    {
        controller->RunInitProcessing();
        ADD_FAILURE() << "processing started without the CPU meter";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_EQ(std::string(e.what()), "ParamInterface for reserved internal CPU not found");
    }
    controller->release();
}

// A controller whose loading set holds the same instrument as the playing one.
class TwoSetController : public TestController
{
public:
    void LoadBothSets(int32_t instrumentId)
    {
        Load(instrumentId);
        mMainSlot1.LoadInstrument(static_cast<uint32_t>(instrumentId));
    }
    void SetApplyingPresetData(bool on) { mApplyingPresetData = on; }
    BaseParameter& InSet(uint32_t set, uint32_t id) { return *FindParamInSlot(id, GetSlotHandleForSet(0, set)); }
};

// Before a loaded set becomes current, the values the preset does not carry
// come over from the playing set (the state-only ones unless a host state is
// being applied), and a load-optimised value that did not change stops being
// pending.
TEST(KeepUnloadedSlotValuesTest, TheLoadingSetKeepsWhatThePresetDoesNotCarry)
{
    static std::atomic<int32_t> next{3900};
    FixtureInstrument instrument(next);
    auto [discrete, vst, internal] = instrument.Adders();
    (void)discrete;
    const uint32_t unsaved = vst(Float("Unsaved", 0.0f, 0));
    const uint32_t stateOnly = vst(Float("StateOnly", 0.0f, SavedInState));
    const uint32_t inPreset = vst(Float("InPreset", 0.0f, SavedInPreset));
    const uint32_t unsavedInternal = internal(Float("UnsavedInternal", 0.0f, 0));
    const uint32_t same = vst(Float("OptimisedSame", 0.0f, SavedInPreset | OptimizeLoad));
    const uint32_t moved = vst(Float("OptimisedMoved", 0.0f, SavedInPreset | OptimizeLoad));

    for (const bool applyingState : {false, true})
    {
        SCOPED_TRACE(applyingState ? "host state" : "preset");
        auto* controller = new TwoSetController();
        controller->LoadBothSets(instrument.id);
        auto set = [&](uint32_t s, uint32_t id, float v, bool pending) {
            controller->InSet(s, id).SetValue(ParamValue(v), kHostState, kNotifyNever);
            controller->InSet(s, id).SetChanged(pending);
        };
        for (const uint32_t id : {unsaved, stateOnly, inPreset, unsavedInternal})
        {
            set(0, id, 0.25f, true);
            set(1, id, 0.75f, false);
        }
        set(0, same, 0.5f, false);
        set(1, same, 0.5f, true);
        set(0, moved, 0.5f, false);
        set(1, moved, 0.6f, true);

        controller->SetApplyingPresetData(applyingState);
        controller->KeepUnloadedSlotValues(0);
        controller->SetApplyingPresetData(false);

        EXPECT_EQ(controller->InSet(1, unsaved).GetValue().GetFloat(), 0.25f);
        EXPECT_TRUE(controller->InSet(1, unsaved).IsChanged());
        EXPECT_EQ(controller->InSet(1, unsavedInternal).GetValue().GetFloat(), 0.25f);
        EXPECT_EQ(controller->InSet(1, stateOnly).GetValue().GetFloat(), applyingState ? 0.75f : 0.25f);
        EXPECT_EQ(controller->InSet(1, inPreset).GetValue().GetFloat(), 0.75f);
        EXPECT_FALSE(controller->InSet(1, same).IsChanged());
        EXPECT_TRUE(controller->InSet(1, moved).IsChanged());
        // The playing set is left as it was.
        EXPECT_EQ(controller->InSet(0, unsaved).GetValue().GetFloat(), 0.25f);
        controller->release();
    }
}

// At terminate every preference parameter of the slot is kept in the
// preference file as it stands, also one that a host state set (which
// stores nothing at once). The editor's size is kept only once the user
// chose one: without a stored size the editor fits the display.
TEST(ControllerPreferencesTest, TerminateKeepsThePreferenceParametersAsTheyStand)
{
    struct Case
    {
        const char* name;
        bool chooseSize;
    };
    for (const Case c : {Case{"no size chosen", false}, Case{"a size chosen", true}})
    {
        SCOPED_TRACE(c.name);
        static std::atomic<int32_t> next{3820};
        FixtureInstrument instrument(next);
        const uint32_t channel = instrument.made.Internal(Float("Input Channel", 0.0f, SavedInState | SavedInPrefFile));
        const uint32_t size = instrument.made.Internal(Float("GUI Size", 1.0f, SavedInState | SavedInPrefFile));
        const std::string folder = TestSupport::MakeTempFolder("qv-terminate-prefs");
        fs::create_directories(folder + "/tmp");
        auto* controller = new TestController();
        controller->Load(instrument.id);
        controller->UsePreferenceFolder(folder);
        controller->MarkInitialised();
        ParamValue restored(0.75f);
        controller->SetParamValue(kHostState, channel, restored);
        if (c.chooseSize)
        {
            ParamValue chosen(0.5f);
            controller->SetParamValue(kInternal, size, chosen);
        }
        controller->terminate();
        controller->release();

        Preferences reread;
        reread.SetFilePath(folder + "/");
        ASSERT_TRUE(reread.Load());
        const Preferences::FloatList floats = reread.GetFloats();
        std::map<std::string, float> stored(floats.begin(), floats.end());
        ASSERT_EQ(stored.count("Input Channel"), 1u);
        EXPECT_FLOAT_EQ(stored["Input Channel"], 0.75f);
        EXPECT_EQ(stored.count("GUI Size"), c.chooseSize ? 1u : 0u);
        if (c.chooseSize)
        {
            EXPECT_FLOAT_EQ(stored["GUI Size"], 0.5f);
        }
    }
}

} // namespace
} // namespace Korvane::WrapperLib

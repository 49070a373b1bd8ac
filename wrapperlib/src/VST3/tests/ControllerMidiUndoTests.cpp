// The controller's MIDI learn, the reactions to the reserved parameters of
// the controller keyboards, the undo recording of parameter changes, the NKS
// key colours and the stand-alone application link, on a real controller
// whose main slot holds a small test instrument.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/ReservedParamIds.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/VST3/BaseControllerUndo.h"
#include "wrapperlib/VST3/HostStateChunk.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "wrapperlib/Params/tests/LogCapture.h"
#include "ControllerTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "testsupport/NksRecordingHost.h"
#include "testsupport/TempFolder.h"
#include "public.sdk/source/common/memorystream.h"
#include "../../Midi/tests/CapturingMidiPort.h"
#include "wrapperlib/Midi/ControllerItemWriters.h"
#include "wrapperlib/Midi/OutputHWManager.h"
#include "wrapperlib/Midi/TSE3Browser.h"
#include "wrapperlib/Midi/Controllers/SysexBrowserTree.h"
#include "wrapperlib/Midi/Controllers/SysexComponent.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3ParamScreens.h"
#include "basictools/Resources.h"
#include "basictools/XmlTools.h"

namespace Korvane::WrapperLib {
namespace {

using namespace testsupport;
using Steinberg::tresult;

class ControllerTest : public ::testing::Test
{
protected:
    ControllerTest()
    {
        static std::atomic<int32_t> next{3100};
        FixtureInstrument instrument(next);
        mInstrument = instrument.id;
        auto [discrete, vst, internal] = instrument.Adders();
        mCutoff = vst(Float("Cutoff", 0.5f));
        mResonance = vst(Float("Resonance", 0.0f));
        ParamDescriptor frequency = Float("Frequency", 0.0f);
        frequency.mUnit = "Hz-kHz";
        frequency.mMapping = MappingTools::MappingHolder(20.0f, 20020.0f, 1, 1.0f);
        mFrequency = vst(frequency);
        mWave = vst(discrete(Float("Wave"), {"Sine", "Saw", "Square", "Noise"}));
        mAutomationOnly = vst(Float("Expression", 0.0f, SavedInState | MidiAssignable));
        mBrowse = vst(Control("Browse Preset", 64.0f / 127.0f));
        mUndoButton = vst(Control("HardwareUndoControl"));
        mRedoButton = vst(Control("HardwareRedoControl"));
        mMapTab = vst(Control("MapControllerTab"));
        mNoteChannels = vst(Control("MPE_NoteChannelsNb", 1.0f));
        mSplitMode = vst(Control("Split Mode"));
        mSplitPoint = vst(Control("Split Point", 0.5f));
        mTempo = vst(Control("StandaloneTempoExternalSync"));
        ParamDescriptor bpm = Float("StandaloneTempo", 0.0f);
        bpm.mMapping = MappingTools::MappingHolder(20.0f, 300.0f, 1, 1.0f);
        mBpm = vst(bpm);
        mLock = vst(Control("MIDI Controller Lock"));
        mFilterMode = internal(Control("Hardware TastrelMk2 Filter Mode", 0.5f));
        mLearn = internal(Control("MIDI Assign"));
        mSelected = internal(Control("CurrentParamIdSelectedForMidiCCAssignment", -1.0f));
        ParamDescriptor record = Control("ParamIdMidiAssignmentChanged");
        const std::array<uint8_t, 24> empty{};
        record.mDefaultValue.SetData(empty.data(), empty.size());
        mRecord = internal(record);
        mChannel = internal(discrete(Control("MIDI Channel"), {"All", "1", "2", "3"}));
        mMidiController =
            internal(discrete(Control("MIDI Controller"), {"None", "Generic MIDI Controller", "Pocklet mkII",
                                                           "Tastrelmk3", "Keyline 10 Pro"}));
        // One program-change parameter per MIDI channel, in channel order.
        for (int c = 0; c < 16; ++c)
        {
            ParamDescriptor program = Control("VST_ProgramChange_" + std::to_string(c));
            program.mVstFlags = VstFlags::kIsProgramChange;
            const uint32_t id = vst(program);
            if (c == 0)
                mProgramChange = id;
        }
        ParamDescriptor display = Control("Hardware Display");
        display.mDefaultValue.SetData(nullptr, 64);
        mDisplay = internal(display);
        mSoftConnect = internal(Control("HardwareSendSoftConnect"));
        mTransfer1 = internal(Control("SlotTransfer1_Cutoff"));
        mTransfer2 = internal(Control("SlotTransfer2_Cutoff"));
        mOctave1 = internal(discrete(Control("Slot1_TransposeOctave", 0.5f), {"-2", "-1", "0", "+1", "+2"}));
        std::vector<std::string> channels, notes;
        for (int c = 1; c <= 16; ++c)
            channels.push_back("Ch " + std::to_string(c));
        for (int n = 0; n < 128; ++n)
            notes.push_back("N" + std::to_string(n));
        mChannel2 = internal(discrete(Control("Slot2_MidiChannel"), channels));
        mLowNote2 = internal(discrete(Control("Slot2_LowNote"), notes));
        // The keys of the on-screen keyboard, one parameter per MIDI note.
        for (int n = 1; n <= 128; ++n)
        {
            const uint32_t key = internal(Control("KeyboardNote" + std::to_string(n)));
            if (n == 1)
                mKeys = key;
        }
        ParamDescriptor controllerName = Float("MidiControllerName", 0.0f, SavedInState);
        controllerName.mDefaultValue.SetData(nullptr, 32);
        mControllerName = internal(controllerName);
        mOctMinus = vst(Control("Oct Minus"));
        mOctPlus = vst(Control("Oct Plus"));
        mTransposePlus = vst(Control("TransposePlus"));
        mTransposeMinus = vst(Control("TransposeMinus"));
        mMono = vst(Control("Mono"));
        mMonoInput = vst(Control("MonoInput"));
        mMonoOutput = vst(Control("MonoOutput"));
        mSlotActive = vst(Control("SlotActive1"));
        vst(Control("SlotActive2"));
        // The keyboard's undo and redo lights: off, lit, pressed.
        mUndoLed = internal(discrete(Control("HardwareUndoLEDControl"), {"Off", "On", "Pressed"}));
        mRedoLed = internal(discrete(Control("HardwareRedoLEDControl"), {"Off", "On", "Pressed"}));
        // Controller messages reach the plug-in through helper parameters
        // from this index on (channel x 130 + controller).
        instrument.set.SetFirstMIDIHelper(kFirstHelper);
        mController = new TestController();
        mController->Load(mInstrument);
        mController->setComponentHandler(&mHandler);
        // Every test starts with a recorded history allowed at once.
        mController->GetUndoSystemImpl().SetClock([this] { return mNow; });
    }
    ~ControllerTest() override
    {
        mController->setComponentHandler(nullptr);
        mController->release();
    }

    void Set(int32_t source, uint32_t id, float value)
    {
        ParamValue v(value);
        mController->SetParamValue(source, id, v);
    }
    float Value(uint32_t id) { return mController->GetFloatParamValue(id); }
    // A current configuration "Mine" whose controller 74 on channel 0 moves
    // the cutoff once it picks the value up.
    void AssignHookedCutoffToCC74()
    {
        ControllerMidiAssignments& midi = mController->GetMidiConfigManager();
        MidiAssignmentConfig mine;
        mine.SetName("Mine", false);
        mine.AssignCC(74, 0, static_cast<int32_t>(mCutoff), false, false);
        mine.SetTakeoverMode(74, 0, JuceKorvaneLib::kTakeoverHook);
        midi.AddOrReplaceConfig({"Mine", false}, mine, false);
        midi.SetCurrentMidiConfigName({"Mine", false});
    }
    // How many mapping pages the keyboard was asked to show.
    static long Pagings(const std::vector<std::string>& log)
    {
        return std::count_if(log.begin(), log.end(), [](const std::string& line) { return line.rfind("bank ", 0) == 0; });
    }
    std::array<int32_t, 3> Record()
    {
        const ParamValue& v = mController->GetParamInterface(mRecord).GetValue();
        std::array<int32_t, 3> r{};
        std::memcpy(r.data(), v.GetDataPointer(), sizeof r);
        return r;
    }
    // The names of the usage events of a category the instance recorded.
    std::vector<std::string> UsageEvents(const std::string& category)
    {
        std::vector<std::string> names;
        const nlohmann::json& usage = mController->GetPresetManager()->GetUsageData();
        if (usage.contains("Events"))
            for (const auto& e : usage["Events"])
                if (e.value("Category", "") == category)
                    names.push_back(e.value("Event", ""));
        return names;
    }
    void UseControllerModel(const std::string& name)
    {
        auto out = std::make_unique<OutputMidiManager>();
        out->Definitions().push_back({"Generic MIDI Controller", 0, {}, {}, {}});
        out->Definitions().push_back({"Pocklet mkII", 0, {"Pocklet mkII MIDI"}, {}, {}});
        out->Definitions().push_back({"Nibdeck", 0, {}, {}, {}});
        out->Definitions().push_back({"Tastrel Essential mk3", 0, {}, {}, {}});
        out->SetCurrentControllerName(name);
        mController->SetOutputMidiManager(std::move(out));
    }

    // The current preset becomes a multi of that instrument with two parts.
    JuceKorvaneLib::PresetData& MakeCurrentPresetAMulti(int32_t instrument)
    {
        JuceKorvaneLib::PresetData& preset = mController->GetPresetManager()->GetCurrentPreset();
        preset.mId.mMode = 1;
        preset.mId.mInstrumentId = instrument;
        preset.mChildren.resize(2);
        preset.mChildren[0].mInstrumentId = 66;
        preset.mChildren[1].mInstrumentId = 66;
        return preset;
    }

    static constexpr int32_t kFirstHelper = 2000;
    tresult SendCC(int32_t controller, int32_t channel, double value)
    {
        return mController->setParamNormalized(static_cast<Steinberg::Vst::ParamID>(kFirstHelper + channel * 130 + controller),
                                               value);
    }
    int32_t mInstrument = 0;
    uint32_t mCutoff = 0, mResonance = 0, mFrequency = 0, mWave = 0, mAutomationOnly = 0, mBrowse = 0;
    uint32_t mUndoButton = 0, mRedoButton = 0, mMapTab = 0, mNoteChannels = 0, mSplitMode = 0, mSplitPoint = 0;
    uint32_t mTempo = 0, mBpm = 0, mLearn = 0, mSelected = 0, mRecord = 0, mChannel = 0, mMidiController = 0, mLock = 0;
    uint32_t mFilterMode = 0, mProgramChange = 0, mDisplay = 0, mSoftConnect = 0, mTransfer1 = 0, mTransfer2 = 0;
    uint32_t mOctave1 = 0, mKeys = 0, mControllerName = 0, mOctMinus = 0, mOctPlus = 0, mTransposePlus = 0;
    uint32_t mTransposeMinus = 0, mMono = 0, mMonoInput = 0, mMonoOutput = 0, mSlotActive = 0;
    uint32_t mChannel2 = 0, mLowNote2 = 0, mUndoLed = 0, mRedoLed = 0;
    int64_t mNow = 50'000'000'000;
    FakeHandler mHandler;
    TestController* mController = nullptr;
};

// ------------------------------------------------------------- MIDI learn

// The manager's preferences are the main slot's: a value set through it is
// in the preference file at once, and a name never set reads as absent.
TEST_F(ControllerTest, PreferencesOfTheManagerAreKeptInThePreferenceFile)
{
    const std::string folder = TestSupport::MakeTempFolder("qv-prefs");
    std::filesystem::create_directories(folder + "/tmp");
    mController->UsePreferenceFolder(folder);
    mController->UsePresetManager<FakeBrowser>();
    PresetManager& manager = *mController->GetPresetManager();

    float number = 7.0f;
    std::string text = "kept";
    EXPECT_FALSE(manager.GetPreference("StartTutoOnLaunch", number));
    EXPECT_FALSE(manager.GetTextPreference("SoundDesign_export_folder_path", text));
    EXPECT_EQ(number, 7.0f);
    EXPECT_EQ(text, "kept");

    manager.SetPreference("StartTutoOnLaunch", 1.0f);
    manager.SetTextPreference("SoundDesign_export_folder_path", "/data/exports");
    ASSERT_TRUE(manager.GetPreference("StartTutoOnLaunch", number));
    ASSERT_TRUE(manager.GetTextPreference("SoundDesign_export_folder_path", text));
    EXPECT_EQ(number, 1.0f);
    EXPECT_EQ(text, "/data/exports");

    Preferences reread;
    reread.SetFilePath(folder + "/");
    ASSERT_TRUE(reread.Load());
    float storedNumber = 0.0f;
    std::string storedText;
    ASSERT_TRUE(reread.GetGuiFloat("StartTutoOnLaunch", storedNumber));
    ASSERT_TRUE(reread.GetGuiString("SoundDesign_export_folder_path", storedText));
    EXPECT_EQ(storedNumber, 1.0f);
    EXPECT_EQ(storedText, "/data/exports");
}

TEST_F(ControllerTest, LearningMovesAnAssignmentAndTheSamePairSendsNothing)
{
    ASSERT_TRUE(mController->SetMidiLearnActive(true));
    EXPECT_TRUE(mController->IsMidiLearnActive());
    mController->SetLastSelectedParameterId(static_cast<int32_t>(mCutoff), false, false);
    EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), static_cast<int32_t>(mCutoff));
    mController->LearnMidiController(74, 0);
    EXPECT_EQ(mController->GetParamAssignedToController(74, 0, false), static_cast<int32_t>(mCutoff));
    EXPECT_EQ(Record(), (std::array<int32_t, 3>{static_cast<int32_t>(mCutoff), 74, 0}));
    EXPECT_EQ(mHandler.Count(Steinberg::Vst::kMidiCCAssignmentChanged), 1);

    // The same pair again: nothing is sent.
    mController->LearnMidiController(74, 0);
    EXPECT_EQ(mHandler.Count(Steinberg::Vst::kMidiCCAssignmentChanged), 1);

    // The control moves to another parameter: the old one is unassigned
    // first without telling the host, then the new one with.
    struct Changes : MidiConfigManager::IListener
    {
        std::vector<std::pair<int32_t, int32_t>> seen;
        void AssignmentChanged(int32_t id, int32_t cc, int32_t, float, float, bool) override { seen.emplace_back(id, cc); }
    } changes;
    mController->GetMidiConfigManager().AddListener(&changes);
    mController->SetLastSelectedParameterId(static_cast<int32_t>(mResonance), false, false);
    mController->LearnMidiController(74, 0);
    EXPECT_EQ(changes.seen, (std::vector<std::pair<int32_t, int32_t>>{{-1, 74},
                                                                      {static_cast<int32_t>(mResonance), 74}}));
    EXPECT_EQ(mController->GetParamAssignedToController(74, 0, false), static_cast<int32_t>(mResonance));
    EXPECT_EQ(mHandler.Count(Steinberg::Vst::kMidiCCAssignmentChanged), 2);
    mController->GetMidiConfigManager().RemoveListener(&changes);

    // Picking with unassign removes the assignments and publishes (id, -1, -1).
    mController->SetLastSelectedParameterId(static_cast<int32_t>(mResonance), true, false);
    EXPECT_EQ(mController->GetParamAssignedToController(74, 0, false), -1);
    EXPECT_EQ(Record(), (std::array<int32_t, 3>{static_cast<int32_t>(mResonance), -1, -1}));

    // Picking "MIDI Assign" while learning clears the selection.
    mController->SetLastSelectedParameterId(static_cast<int32_t>(mLearn), false, false);
    EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), -1);
}

// The editor's MIDI toolbar deletes the current configuration through the
// manager's interface: the parameter selected for learning is let go.
TEST_F(ControllerTest, ADeletedConfigurationTakesTheLearnSelectionWithIt)
{
    JuceKorvaneLib::IMidiAssignmentManager& manager = mController->GetMidiConfigManager();
    ASSERT_TRUE(mController->SetMidiLearnActive(true));
    mController->SetLastSelectedParameterId(static_cast<int32_t>(mCutoff), false, false);
    ASSERT_EQ(manager.GetSelectedParameter(), static_cast<int32_t>(mCutoff));
    struct Selections : MidiConfigManager::IListener
    {
        std::vector<int32_t> seen;
        void SelectedParameterChanged(int32_t id, bool) override { seen.push_back(id); }
    } selections;
    manager.AddListener(&selections);
    // The editor finds the learn switch through the manager.
    EXPECT_EQ(manager.GetMidiAssignParamId(), static_cast<int32_t>(mLearn));
    static_cast<MidiConfigManager&>(manager).DeleteConfig({manager.GetCurrentMidiConfigName(), false});
    manager.RemoveListener(&selections);
    EXPECT_EQ(manager.GetSelectedParameter(), -1);
    EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), -1);
    EXPECT_EQ(selections.seen, (std::vector<int32_t>{-1}));
    mController->SetMidiLearnActive(false);
}

// The editor reaches an assignment's takeover mode through the manager's
// interface; a mode that is none of the modes, or a controller the
// configuration does not assign, changes nothing.
TEST_F(ControllerTest, TheManagerSetsAnAssignmentsTakeoverMode)
{
    AssignHookedCutoffToCC74();
    JuceKorvaneLib::IMidiAssignmentManager& manager = mController->GetMidiConfigManager();
    const struct
    {
        int32_t mode, cc;
        bool result;
        int32_t after;
    } cases[] = {
        {JuceKorvaneLib::kTakeoverScale, 74, true, JuceKorvaneLib::kTakeoverScale},
        {JuceKorvaneLib::kTakeoverGlobal + 1, 74, false, JuceKorvaneLib::kTakeoverScale},
        {-1, 74, false, JuceKorvaneLib::kTakeoverScale},
        {JuceKorvaneLib::kTakeoverKnob, 75, false, JuceKorvaneLib::kTakeoverScale},
        {JuceKorvaneLib::kTakeoverNone, 74, true, JuceKorvaneLib::kTakeoverNone},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(manager.SetMidiAssignmentTakeoverMode(c.mode, c.cc, 0, false), c.result) << c.mode << " " << c.cc;
        EXPECT_EQ(manager.GetMidiConfig(false).GetCCAssignment(74, 0).takeover, c.after) << c.mode << " " << c.cc;
    }
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Mine");
}

// An instrument without the reserved parameters of MIDI learn: the manager's
// queries of them fail with the missing parameter's name.
TEST(ControllerMidiLearnParameters, QueriesOfMissingReservedParametersThrow)
{
    static std::atomic<int32_t> next{3900};
    FixtureInstrument instrument(next);
    auto [discrete, vst, internal] = instrument.Adders();
    vst(Float("Cutoff", 0.5f));
    Steinberg::IPtr<TestController> controller{new TestController, false};
    controller->Load(instrument.id);
    const JuceKorvaneLib::IMidiAssignmentManager& manager = controller->GetMidiConfigManager();
    const struct
    {
        std::function<int32_t()> query;
        const char* text;
    } cases[] = {
        {[&] { return manager.GetAssignmentParamId(); },
         "ParamInterface for reserved internal ParamIdMidiAssignmentChanged not found"},
        {[&] { return manager.GetSelectedParameter(); },
         "ParamInterface for reserved internal CurrentParamIdSelectedForMidiCCAssignment not found"},
    };
    for (const auto& c : cases)
    {
        try
        {
            c.query();
            ADD_FAILURE() << c.text;
        }
        catch (const std::out_of_range& e)
        {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    // The learn switch is optional: without it the query answers none.
    EXPECT_EQ(manager.GetMidiAssignParamId(), -1);
}

// The editor's assignment list edits through the manager's interface: the
// controller publishes each change as its assignment record and tells the
// host when the edit asks for it.
TEST_F(ControllerTest, AnAssignmentEditThroughTheManagerPublishesItsRecord)
{
    JuceKorvaneLib::IMidiAssignmentManager& manager = mController->GetMidiConfigManager();
    const auto cutoff = static_cast<int32_t>(mCutoff);
    ASSERT_TRUE(manager.SetMIDICCAssigned(cutoff, 21, 3, false, false));
    EXPECT_EQ(mController->GetParamAssignedToController(21, 3, false), cutoff);
    EXPECT_EQ(Record(), (std::array<int32_t, 3>{cutoff, 21, 3}));
    EXPECT_EQ(mHandler.Count(Steinberg::Vst::kMidiCCAssignmentChanged), 0);
    ASSERT_TRUE(manager.SetMIDICCAssigned(cutoff, -1, 3, false, true));
    EXPECT_EQ(mController->GetParamAssignedToController(21, 3, false), -1);
    EXPECT_EQ(Record(), (std::array<int32_t, 3>{cutoff, -1, -1}));
    EXPECT_EQ(mHandler.Count(Steinberg::Vst::kMidiCCAssignmentChanged), 1);
    // A refused change publishes nothing.
    EXPECT_FALSE(manager.SetMIDICCAssigned(cutoff, -1, 3, false, true));
    EXPECT_EQ(mHandler.Count(Steinberg::Vst::kMidiCCAssignmentChanged), 1);
}

// The assignment list's range, relative and editable edits reach the
// controller through the manager's interface: it prepares the configuration
// for editing before the manager stores the edit, so an edit of a factory
// configuration lands in a modified user copy even where the edit finds no
// entry to change. The range and relative edits are announced; the editable
// flag is not.
TEST_F(ControllerTest, RangeRelativeAndEditableEditsPrepareTheConfigurationFirst)
{
    JuceKorvaneLib::IMidiAssignmentManager& manager = mController->GetMidiConfigManager();
    const auto cutoff = static_cast<int32_t>(mCutoff);
    JuceKorvaneLib::MidiAssignmentConfig generic;
    generic.SetName("Generic", true);
    generic.AssignCC(21, 3, cutoff, false, false);
    manager.AddOrReplaceConfig({"Generic", true}, generic, false);

    struct Heard : MidiConfigManager::IListener
    {
        std::vector<std::string> seen;
        void MinMaxChanged(int32_t cc, int32_t, float, float, bool) override { seen.push_back("range " + std::to_string(cc)); }
        void RelativeChanged(int32_t cc, bool) override { seen.push_back("relative " + std::to_string(cc)); }
        void EditableChanged(int32_t cc, int32_t, bool) override { seen.push_back("editable " + std::to_string(cc)); }
    } heard;
    struct Case
    {
        const char* what;
        int32_t cc;
        std::function<void()> edit;
        std::function<bool(const MidiAssignmentConfig&)> stored;
        std::vector<std::string> announced;
    };
    const std::vector<Case> cases = {
        {"range", 21, [&] { manager.SetMIDICCMinMax(0.5f, 1.0f, 21, 3, false); },
         [](const MidiAssignmentConfig& c) { return c.GetMin(21, 3) > 0.5f && c.GetMin(21, 3) < 0.51f; },
         {"range 21"}},
        {"relative", 21, [&] { manager.SetMIDICCRelative(true, 21, 3, false); },
         [](const MidiAssignmentConfig& c) { return c.IsRelative(21, 3); }, {"relative 21"}},
        {"editable", 21, [&] { EXPECT_TRUE(manager.SetMIDICCEditable(true, 21, 3, false)); },
         [](const MidiAssignmentConfig& c) { return c.IsEditable(21, 3); }, {}},
        {"range without an entry", 22, [&] { manager.SetMIDICCMinMax(0.5f, 1.0f, 22, 3, false); },
         [](const MidiAssignmentConfig& c) { return !c.HasCCEntry(22, 3); }, {}},
        {"relative without an entry", 22, [&] { manager.SetMIDICCRelative(true, 22, 3, false); },
         [](const MidiAssignmentConfig& c) { return !c.HasCCEntry(22, 3); }, {}},
        {"editable without an entry", 22, [&] { EXPECT_FALSE(manager.SetMIDICCEditable(true, 22, 3, false)); },
         [](const MidiAssignmentConfig& c) { return !c.HasCCEntry(22, 3); }, {}},
    };
    manager.AddListener(&heard);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        manager.SetCurrentMidiConfigName({"Generic", true});
        ASSERT_TRUE(manager.GetMidiConfig(false).factory);
        ASSERT_FALSE(manager.GetMidiConfig(false).modified);
        heard.seen.clear();
        c.edit();
        const MidiAssignmentConfig& working = manager.GetMidiConfig(false);
        EXPECT_FALSE(working.factory);
        EXPECT_TRUE(working.modified);
        EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Generic");
        EXPECT_TRUE(c.stored(working));
        EXPECT_EQ(heard.seen, c.announced);
    }
    manager.RemoveListener(&heard);
}

// Deleting the current configuration through the manager's interface (the
// toolbar's delete) changes the mapping: the host is told.
TEST_F(ControllerTest, DeletingTheCurrentConfigurationTellsTheHost)
{
    JuceKorvaneLib::IMidiAssignmentManager& manager = mController->GetMidiConfigManager();
    const auto cutoff = static_cast<int32_t>(mCutoff);
    JuceKorvaneLib::MidiAssignmentConfig mine;
    mine.SetName("Mine", false);
    mine.AssignCC(21, 3, cutoff, false, false);
    manager.AddOrReplaceConfig({"Mine", false}, mine, false);
    manager.SetCurrentMidiConfigName({"Mine", false});
    ASSERT_EQ(mController->GetParamAssignedToController(21, 3, false), cutoff);
    const int before = mHandler.Count(Steinberg::Vst::kMidiCCAssignmentChanged);
    manager.DeleteConfig({"Mine", false});
    EXPECT_FALSE(manager.ConfigExists({"Mine", false}));
    EXPECT_NE(manager.GetCurrentMidiConfigName(), "Mine");
    EXPECT_EQ(mHandler.Count(Steinberg::Vst::kMidiCCAssignmentChanged), before + 1);
}

TEST_F(ControllerTest, ControllersLearnedThroughTheHelpersDriveTheParameter)
{
    UndoSystem& undo = mController->GetUndoSystemImpl();
    // The audio processing reads the assignments and the learning state
    // from the same table: while learning it passes controllers over too.
    const MidiAssignmentTable& audio = mController->GetMidiConfigManager().GetAudioAssignments();
    MidiAssignmentTable::Entry heard;
    mController->SetMidiLearnActive(true);
    EXPECT_TRUE(audio.IsLearning());
    mController->SetLastSelectedParameterId(static_cast<int32_t>(mResonance), false, false);
    EXPECT_EQ(SendCC(21, 3, 0.9), Steinberg::kResultOk);
    EXPECT_EQ(mController->GetParamAssignedToController(21, 3, false), static_cast<int32_t>(mResonance));
    ASSERT_TRUE(audio.Find(21, 3, heard));
    EXPECT_EQ(heard.paramId, static_cast<int32_t>(mResonance));
    EXPECT_FLOAT_EQ(Value(mResonance), 0.0f);  // learning only
    mController->SetMidiLearnActive(false);
    EXPECT_FALSE(audio.IsLearning());
    mNow += 1'000'000'000;
    EXPECT_EQ(SendCC(21, 3, 0.25), Steinberg::kResultOk);
    EXPECT_FLOAT_EQ(Value(mResonance), 0.25f);
    // Another channel is another control.
    EXPECT_EQ(SendCC(21, 4, 0.75), Steinberg::kResultOk);
    EXPECT_FLOAT_EQ(Value(mResonance), 0.25f);
    // The controller's change is an undo entry.
    ASSERT_EQ(undo.GetTransactionCount(), 1);
    mNow += 1'000'000'000;
    undo.Undo();
    EXPECT_FLOAT_EQ(Value(mResonance), 0.0f);
    // A narrowed range scales the control.
    mController->SetMIDICCMinMax(0.5f, 1.0f, 21, 3, false);
    ASSERT_TRUE(audio.Find(21, 3, heard));
    EXPECT_EQ(heard.minimum, 64);
    EXPECT_EQ(heard.maximum, 127);
    mNow += 1'000'000'000;
    SendCC(21, 3, 0.0);
    EXPECT_NEAR(Value(mResonance), 64.0f / 127.0f, 1e-6f);
    // The audio side computes the same value from the same assignment.
    EXPECT_NEAR(ProcessDataManager::ControllerValue(heard, 0.0f, 0.0f), Value(mResonance), 1e-6f);
    // An assignment is announced with its range as the configuration holds
    // it (a new one spans the whole range), as an unassignment is.
    ASSERT_TRUE(mController->SetMIDICCAssigned(static_cast<int32_t>(mCutoff), 22, 3, false, false));
    float range[2] = {};
    std::memcpy(range, static_cast<const uint8_t*>(mController->GetParamInterface(mRecord).GetValue().GetDataPointer()) + 12,
                sizeof range);
    EXPECT_FLOAT_EQ(range[0], 0.0f);
    EXPECT_FLOAT_EQ(range[1], 1.0f);
}

// The controller's own road: a control takes over by its mode, an NRPN of
// the configuration drives its parameter, and a project's configuration text
// is untrusted: one that cannot be read leaves the configuration as it was,
// entries out of range are skipped.
// An RPN or NRPN of the controller keyboard's configuration sets its
// parameter by the value mode of the keyboard: the plain 14-bit data, or a
// signed value scaled into the parameter's range; a value outside the range
// sets nothing.
// A control of the current controller follows the parameter learned for its
// number: learning CC 7 gives its control action that parameter and knob
// takeover, unlearning takes both back.
TEST_F(ControllerTest, AControllersControlFollowsTheParameterLearnedForIt)
{
    auto output = std::make_unique<OutputMidiManager>(nullptr, nullptr, false);
    XmlDocument doc(R"(<rootnode><defaultcontroller name="Knobs"/>
        <controller name="Knobs" midiname="Keys MIDI" substr="1" openoutput="0">
          <actions type="set_value" version="2"><control control="7" itemid="1"/></actions>
        </controller></rootnode>)",
                    false, "test");
    ASSERT_TRUE(output->LoadMIDIControllers(doc.mRoot, "cfg.xml", [](const std::string&) { return -1; }));
    OutputMidiManager& out = *output;
    mController->SetOutputMidiManager(std::move(output));
    ASSERT_EQ(out.GetCurrentControllerName(), "Knobs");
    const auto control = [&] { return out.GetCurrentController().mControlActions.at(7).mParamId; };
    EXPECT_EQ(control(), -1);

    ASSERT_TRUE(mController->SetMidiLearnActive(true));
    mController->SetLastSelectedParameterId(static_cast<int32_t>(mCutoff), false, false);
    mController->LearnMidiController(7, 0);
    EXPECT_EQ(control(), static_cast<int32_t>(mCutoff));
    EXPECT_EQ(mController->GetMidiConfigManager().GetMidiConfig(false).GetCCAssignment(7, 0).takeover, 4);

    mController->SetLastSelectedParameterId(static_cast<int32_t>(mCutoff), true, false);
    EXPECT_EQ(control(), -1);
}

TEST_F(ControllerTest, ParamNumbersOfTheKeyboardsConfigurationSetTheirParameter)
{
    struct SignedOutput : OutputMidiManager
    {
        int32_t mode = 0;
        int32_t GetRpnValueMode() const override { return mode; }
    };
    auto output = std::make_unique<SignedOutput>();
    SignedOutput& out = *output;
    mController->SetOutputMidiManager(std::move(output));
    MidiAssignmentConfig& keyboard = mController->GetMidiConfigManager().GetWorkingConfig(true);
    keyboard.SetName("Keyboard", true);
    keyboard.AssignRPN(130, 0, static_cast<int32_t>(mCutoff), false, true);
    struct Case
    {
        int32_t mode;
        int32_t msb, lsb;  // data entry
        float value;       // of "Cutoff" afterwards
    };
    const std::vector<Case> cases = {
        {0, 10, 0, 0.15625f},          // 1280 / 8192
        {1, 10, 0, 1280.0f / 16383.0f},
        {1, 127, 127, 1.0f},
        {0, 64, 0, 0.5f},              // -1: below the range, unchanged
        {2, 10, 0, 0.5f},              // no such mode
    };
    Testing::LogCapture log;
    CLog::GetInstance().SetCategoryLevel("midi", kLogNotice);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.msb) + " " + std::to_string(c.lsb));
        Set(kInternal, mCutoff, 0.5f);
        out.mode = c.mode;
        SendCC(99, 0, 1 / 127.0);
        SendCC(98, 0, 2 / 127.0);
        SendCC(6, 0, c.msb / 127.0);
        SendCC(38, 0, c.lsb / 127.0);
        EXPECT_NEAR(Value(mCutoff), c.value, 1e-6f);
    }
    EXPECT_TRUE(log.Contains("midi NRPN 130 val 0.15625"));
}

// The data entry that completes an RPN or NRPN message is that message
// only: it sets the parameter the message names, also while MIDI learn is on
// (and is not learned itself), and one that names no parameter is refused. A
// data entry that completes nothing is an ordinary controller.
TEST_F(ControllerTest, ACompletedParamNumberMessageIsThatMessageOnly)
{
    struct PlainOutput : OutputMidiManager
    {
        int32_t GetRpnValueMode() const override { return 1; }
    };
    mController->SetOutputMidiManager(std::make_unique<PlainOutput>());
    MidiAssignmentConfig& keyboard = mController->GetMidiConfigManager().GetWorkingConfig(true);
    keyboard.SetName("Keyboard", true);
    keyboard.AssignRPN(130, 0, static_cast<int32_t>(mCutoff), false, true);
    auto nrpn = [this](int32_t msb, int32_t lsb, int32_t dataMsb) {
        SendCC(99, 0, msb / 127.0);
        SendCC(98, 0, lsb / 127.0);
        SendCC(6, 0, dataMsb / 127.0);
        return SendCC(38, 0, 0.0);
    };

    Set(kInternal, mCutoff, 0.5f);
    EXPECT_EQ(nrpn(1, 2, 127), Steinberg::kResultOk);
    EXPECT_NEAR(Value(mCutoff), 16256.0f / 16383.0f, 1e-6f);
    // A number that no configuration takes.
    EXPECT_EQ(nrpn(1, 3, 10), Steinberg::kResultFalse);

    // While learning: the message drives its parameter, the selected
    // parameter learns no data-entry controller.
    ASSERT_TRUE(mController->SetMidiLearnActive(true));
    mController->SetLastSelectedParameterId(static_cast<int32_t>(mResonance), false, false);
    EXPECT_EQ(nrpn(1, 2, 64), Steinberg::kResultOk);
    EXPECT_NEAR(Value(mCutoff), 8192.0f / 16383.0f, 1e-6f);
    EXPECT_NE(mController->GetMidiConfigManager().GetMidiConfig(false).GetCCAssignment(38, 0).paramId,
              static_cast<int32_t>(mResonance));
    ASSERT_TRUE(mController->SetMidiLearnActive(false));

    // Data entry alone: assigned like any controller.
    ASSERT_TRUE(mController->SetMIDICCAssigned(static_cast<int32_t>(mResonance), 6, 0, false, false));
    EXPECT_EQ(SendCC(6, 0, 0.25), Steinberg::kResultOk);
    EXPECT_NEAR(Value(mResonance), 0.25f, 1e-6f);
}

// On the synth instruments, a single preset's parameter that a controller
// was learned to is not offered to the host for that controller: the host
// would record it in its own automation. Parameters that no preset keeps,
// unassigned controllers and every controller while learning are offered.
TEST(SynthInstrumentMidiMapping, AControllerLearnedToAPresetParameterIsNotOfferedToTheHost)
{
    int32_t synth = -1;
    for (const int32_t candidate : {50, 60, 1})
        if (!InstrumentParamDescArray::Get().HasInstrumentParamDesc(candidate))
        {
            synth = candidate;
            break;
        }
    if (synth == -1)
        GTEST_SKIP() << "the synth instrument ids are taken in this program";
    std::atomic<int32_t> next{synth};
    FixtureInstrument instrument(next);
    ASSERT_EQ(instrument.id, synth);
    auto [discrete, vst, internal] = instrument.Adders();
    const uint32_t cutoff = vst(Float("Cutoff", 0.5f));
    const uint32_t expression = vst(Float("Expression", 0.0f, SavedInState | MidiAssignable));
    internal(Control("MIDI Assign"));
    internal(Control("CurrentParamIdSelectedForMidiCCAssignment", -1.0f));
    ParamDescriptor record = Control("ParamIdMidiAssignmentChanged");
    const std::array<uint8_t, 24> empty{};
    record.mDefaultValue.SetData(empty.data(), empty.size());
    internal(record);
    constexpr int32_t kHelpers = 2000;
    instrument.set.SetFirstMIDIHelper(kHelpers);
    Steinberg::IPtr<TestController> controller{new TestController, false};
    controller->Load(synth);
    ASSERT_TRUE(controller->SetMIDICCAssigned(static_cast<int32_t>(cutoff), 21, 0, false, false));
    ASSERT_TRUE(controller->SetMIDICCAssigned(static_cast<int32_t>(expression), 22, 0, false, false));
    Steinberg::Vst::ParamID id = 0;
    // Without a preset manager every controller is offered.
    EXPECT_EQ(controller->getMidiControllerAssignment(0, 0, 21, id), Steinberg::kResultOk);
    controller->UsePresetManager<FakeBrowser>();
    const struct
    {
        int16_t cc;
        bool learning;
        tresult expected;
    } cases[] = {
        {21, false, Steinberg::kResultFalse},
        {22, false, Steinberg::kResultOk},
        {23, false, Steinberg::kResultOk},
        {21, true, Steinberg::kResultOk},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(controller->SetMidiLearnActive(c.learning));
        id = 0;
        EXPECT_EQ(controller->getMidiControllerAssignment(0, 0, c.cc, id), c.expected) << c.cc << " " << c.learning;
        if (c.expected == Steinberg::kResultOk)
        {
            EXPECT_EQ(id, static_cast<Steinberg::Vst::ParamID>(kHelpers + c.cc)) << c.cc;
        }
    }
    controller->SetMidiLearnActive(false);
}

TEST_F(ControllerTest, TakeoverNrpnAndProjectTextsOnTheControllersRoad)
{
    ControllerMidiAssignments& midi = mController->GetMidiConfigManager();
    const auto cutoff = static_cast<int32_t>(mCutoff);
    const auto resonance = static_cast<int32_t>(mResonance);
    MidiAssignmentConfig mine;
    mine.SetName("Mine", false);
    mine.AssignCC(74, 0, cutoff, false, false);
    mine.SetTakeoverMode(74, 0, JuceKorvaneLib::kTakeoverHook);
    mine.AssignRPN(300, 0, resonance, false, true);
    midi.AddOrReplaceConfig({"Mine", false}, mine, false);
    midi.SetCurrentMidiConfigName({"Mine", false});

    struct Step
    {
        double cc;
        float expected;
    };
    for (const Step& s : {Step{0.2, 0.5f}, Step{0.4, 0.5f}, Step{0.6, 0.6f}, Step{0.3, 0.3f}})
    {
        mNow += 1'000'000'000;
        EXPECT_EQ(SendCC(74, 0, s.cc), Steinberg::kResultOk);
        EXPECT_NEAR(Value(mCutoff), s.expected, 1e-6f) << s.cc;
    }
    for (const auto& [cc, byte] : std::vector<std::pair<int32_t, int>>{{99, 2}, {98, 44}, {38, 0}, {6, 64}})
    {
        mNow += 1'000'000'000;
        SendCC(cc, 0, byte / 127.0);
    }
    EXPECT_NEAR(Value(mResonance), 8192.0f / 16383.0f, 1e-5f);

    const std::string unreadable[] = {"<rootnode><midiconfig", "<?xml version=\"1.0\"?><rootnode/>",
                                      std::string(MidiConfigManager::kMaxDocumentBytes + 1, ' ')};
    for (const std::string& text : unreadable)
    {
        EXPECT_NO_THROW(mController->RestoreMidiConfiguration(text));
        EXPECT_EQ(midi.GetCurrentMidiConfigName(), "Mine");
        EXPECT_EQ(mController->GetParamAssignedToController(74, 0, false), cutoff);
    }
    const std::string r = std::to_string(resonance);
    mController->RestoreMidiConfiguration(
        "<?xml version=\"1.0\"?><rootnode><midiconfig name=\"Hostile\">"
        "<assignment controller=\"74\" paramid=\"" + r + "\" channel=\"99\"/>"
        "<assignment controller=\"75\" paramid=\"" + r + "\" channel=\"0\" min=\"nan\"/>"
        "<assignment controller=\"300\" paramid=\"" + r + "\" channel=\"0\"/>"
        "<assignment controller=\"76\" paramid=\"" + r + "\" channel=\"0\"/></midiconfig></rootnode>");
    EXPECT_EQ(midi.GetCurrentMidiConfigName(), "Hostile");
    EXPECT_EQ(midi.GetMidiConfig(false).GetCCAssignments().size(), 1u);
    EXPECT_EQ(mController->GetParamAssignedToController(76, 0, false), resonance);
    EXPECT_EQ(mController->GetParamAssignedToController(74, 0, false), -1);
    EXPECT_EQ(mController->GetParamAssignedToController(75, 0, false), -1);
}

// Every value of an assigned control tells where the control stands, also
// while a takeover still holds the parameter where it is; that position
// marks no preset modified.
TEST_F(ControllerTest, AnAssignedControlTellsWhereItStands)
{
    AssignHookedCutoffToCC74();
    mController->UsePresetManager<FakeBrowser>();
    auto& presets = *mController->GetPresetManager();
    presets.SetModified(false);

    const BaseParameter& cutoff = mController->GetParamInterface(mCutoff);
    EXPECT_EQ(SendCC(74, 0, 0.2), Steinberg::kResultOk);
    EXPECT_NEAR(Value(mCutoff), 0.5f, 1e-6f);
    ASSERT_FALSE(cutoff.GetHardwareValue().IsData());
    EXPECT_NEAR(cutoff.GetHardwareValue().GetFloat(), 0.2f, 1e-6f);
    EXPECT_FALSE(presets.IsModified());
    mNow += 1'000'000'000;
    EXPECT_EQ(SendCC(74, 0, 0.6), Steinberg::kResultOk);
    EXPECT_NEAR(cutoff.GetHardwareValue().GetFloat(), 0.6f, 1e-6f);
}

// On a controller that displays values, each value of an assigned control
// takes the editor's help line off the parameter it was showing, also before
// a takeover picks the value up; a controller without a display leaves it.
TEST_F(ControllerTest, AControlOnADisplayingControllerClearsTheEditorsParameterDisplay)
{
    AssignHookedCutoffToCC74();
    auto out = std::make_unique<OutputMidiManager>();
    for (const uint32_t flags : {0u, static_cast<uint32_t>(kFlagDisplayValues)})
    {
        MidiControllerDesc desc;
        desc.mName = flags == 0 ? "Plain" : "Shows values";
        desc.mFlags = flags;
        out->GetControllers().push_back(desc);
    }
    OutputMidiManager& manager = *out;
    mController->SetOutputMidiManager(std::move(out));
    struct Case
    {
        const char* controller;
        double cc;
        int clears;
    };
    // 0.2 leaves the hooked parameter at 0.5; 0.5 picks it up.
    for (const Case& c : {Case{"Plain", 0.2, 0}, Case{"Shows values", 0.2, 1}, Case{"Shows values", 0.5, 1}})
    {
        SCOPED_TRACE(std::string(c.controller) + " " + std::to_string(c.cc));
        manager.SetCurrentControllerName(c.controller);
        mController->editorDisplayClears = 0;
        mNow += 1'000'000'000;
        EXPECT_EQ(SendCC(74, 0, c.cc), Steinberg::kResultOk);
        EXPECT_EQ(mController->editorDisplayClears, c.clears);
    }
}

TEST_F(ControllerTest, LearningOffOrNothingSelectedAssignsNothing)
{
    Set(kInternal, mSelected, static_cast<float>(mCutoff));
    mController->LearnMidiController(20, 1);  // learning is off
    EXPECT_EQ(mController->GetParamAssignedToController(20, 1, false), -1);
    mController->SetMidiLearnActive(true);
    Set(kInternal, mSelected, -1.0f);
    mController->LearnMidiController(20, 1);  // nothing selected
    EXPECT_EQ(mController->GetParamAssignedToController(20, 1, false), -1);
    EXPECT_TRUE(mHandler.restarts.empty());
    // 12.7 reads as the id 12.
    Set(kInternal, mSelected, 12.7f);
    EXPECT_EQ(mController->MIDICCAssignmentParamChanged(), 12);
}

TEST_F(ControllerTest, LiveAsNativeVst3HostIsNotAskedToRestart)
{
    mController->SetHost(1, 0, "");
    ASSERT_TRUE(mController->SetMIDICCAssigned(static_cast<int32_t>(mCutoff), 5, 2, false, true));
    EXPECT_EQ(Record(), (std::array<int32_t, 3>{static_cast<int32_t>(mCutoff), 5, 2}));
    EXPECT_TRUE(mHandler.restarts.empty());
    // Live through the VST2 wrapper is told.
    mController->SetHost(1, 0, "VST2 Wrapper");
    ASSERT_TRUE(mController->SetMIDICCAssigned(static_cast<int32_t>(mResonance), 6, 2, false, true));
    EXPECT_EQ(mHandler.Count(Steinberg::Vst::kMidiCCAssignmentChanged), 1);
}

TEST_F(ControllerTest, WhileLearningOnlyTheMidiControllerChoiceReacts)
{
    mController->SetMidiLearnActive(true);
    Set(kInternal, mChannel, 0.5f);  // would ask the host to re-read the mapping
    EXPECT_EQ(mController->GetMidiChannelSetting(), 0);
    mController->SetMidiLearnActive(false);
    Set(kInternal, mChannel, 0.5f);
    EXPECT_EQ(mController->GetMidiChannelSetting(), 2);
    EXPECT_EQ(mHandler.Count(Steinberg::Vst::kMidiCCAssignmentChanged), 1);
    // The same index again asks nothing.
    Set(kInternal, mChannel, 0.6f);
    EXPECT_EQ(mHandler.Count(Steinberg::Vst::kMidiCCAssignmentChanged), 1);
}

// ------------------------------------------------- keyboard knobs and buttons

// The last-value and toggle tables of the keyboard knobs and buttons belong
// to the process, shared by every instance: a test that runs again in one
// process (a repeated run) gives them an id they have not seen.
uint32_t UnseenKnobId()
{
    static std::atomic<uint32_t> next{0x7FFF0001};
    return next++;
}

TEST_F(ControllerTest, AnEncoderTurnMovesItsParameterAndAnItemParameterByOneItemAtLeast)
{
    const struct
    {
        uint32_t id;
        float start;
        int32_t delta;
        float second;
        float end;
    } cases[] = {
        {mCutoff, 0.5f, 10, 0.0f, 0.5f + 10.0f / 127.0f},
        {mCutoff, 0.5f, -3, 0.5f, 0.5f - 2.5f / 127.0f},
        {mCutoff, 0.99f, 10, 0.0f, 1.0f},  // within the range
        {mCutoff, 0.01f, -10, 0.0f, 0.0f},
        // four items, a quarter of the range each: one detent is one item,
        // wherever in its quarter the value stands
        {mWave, 0.24f, 1, 0.0f, 0.49f},
        {mWave, 0.5f, -1, 0.0f, 0.25f},
        {mWave, 0.0f, 60, 0.0f, 60.0f / 127.0f},  // a larger step stays as it is
    };
    for (const auto& c : cases)
    {
        Set(kHostAutomation, c.id, c.start);
        mController->ApplyEncoderTurn(static_cast<int32_t>(c.id), c.delta, c.second);
        EXPECT_NEAR(Value(c.id), c.end, 1e-5f) << c.id << " from " << c.start << " by " << c.delta;
    }
    EXPECT_EQ(mController->GetParamInterface(mWave).GetItemCount(), 4u);
    mController->ApplyEncoderTurn(-1, 5, 0.0f);  // no parameter: nothing
}

TEST_F(ControllerTest, BrowseStepsOfGenericKnobs)
{
    UseControllerModel("Generic MIDI Controller");
    const uint32_t knob = UnseenKnobId();  // any id: absolute knobs only compare values
    const std::vector<std::pair<float, int32_t>> steps = {
        {0.3f, 0},  // first message: no step
        {0.4f, 1}, {0.2f, -1}, {0.2f, -1}, {0.7f, 1}, {0.7f, 1},
    };
    for (const auto& [value, step] : steps)
        EXPECT_EQ(mController->GetBrowseStep(knob, value).step, step) << value;
}

TEST_F(ControllerTest, BrowseStepsOfRelativeEncoders)
{
    UseControllerModel("Tastrel Essential mk3");
    Set(kInternal, mBrowse, 0.2f);
    EXPECT_EQ(mController->GetBrowseStep(mBrowse, 65.0f / 127.0f), (BrowseStep{1, 0.0f}));
    EXPECT_FLOAT_EQ(Value(mBrowse), 64.0f / 127.0f);  // back to the centre
    EXPECT_EQ(mController->GetBrowseStep(mBrowse, 60.0f / 127.0f), (BrowseStep{-1, 0.0f}));
    Set(kInternal, mBrowse, 0.2f);
    EXPECT_FALSE(mController->GetBrowseStep(mBrowse, 64.0f / 127.0f).IsMove());
    EXPECT_FALSE(mController->GetBrowseStep(mBrowse, 0.0f).IsMove());
    EXPECT_FLOAT_EQ(Value(mBrowse), 0.2f);  // no step, no reset
}

TEST_F(ControllerTest, PocklettDetentsMakeOneStepInFive)
{
    UseControllerModel("Pocklet mkII");
    std::vector<int32_t> steps;
    for (int i = 0; i < 5; ++i)
        steps.push_back(mController->AccelerateBrowseStep(3).step);
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 0, 0, 0, 1}));
    steps.clear();
    for (int i = 0; i < 3; ++i)
        steps.push_back(mController->AccelerateBrowseStep(1).step);
    // A turn to the left starts a new count.
    for (int i = 0; i < 5; ++i)
        steps.push_back(mController->AccelerateBrowseStep(-1).step);
    EXPECT_EQ(steps, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 0, -1}));
    // Other models pass the step on, limited to one.
    UseControllerModel("Generic MIDI Controller");
    EXPECT_EQ(mController->AccelerateBrowseStep(5).step, 1);
    EXPECT_EQ(mController->AccelerateBrowseStep(-5).step, -1);
}

TEST_F(ControllerTest, NibdeckButtonsToggleOnlyUnderBitwig)
{
    UseControllerModel("Nibdeck");
    mController->SetHost(0, 10, "");
    const uint32_t button = UnseenKnobId();
    std::vector<float> values;
    for (float v : {1.0f, 0.0f, 1.0f, 0.0f})
        values.push_back(mController->ToggleButtonValue(button, v));
    EXPECT_EQ(values, (std::vector<float>{1.0f, 0.0f, 1.0f, 0.0f}));
    values.clear();
    for (float v : {0.0f, 0.0f, 0.0f})
        values.push_back(mController->ToggleButtonValue(button, v));
    EXPECT_EQ(values, (std::vector<float>{1.0f, 0.0f, 1.0f}));
    mController->SetHost(0, 4, "");
    EXPECT_EQ(mController->ToggleButtonValue(button, 0.3f), 0.3f);
}

TEST_F(ControllerTest, NudgeMovesListsAtLeastOneItem)
{
    struct Case
    {
        const char* what;
        uint32_t id;
        float start;
        BrowseStep step;
        float expected;
    };
    const std::vector<Case> cases = {
        {"list up from 0", mWave, 0.0f, {1, 0.0f}, 0.25f},
        {"list down from 0.5", mWave, 0.5f, {-1, 0.0f}, 0.25f},
        {"list down at the bottom", mWave, 0.0f, {-1, 0.0f}, 0.0f},
        {"continuous up", mResonance, 0.0f, {1, 0.0f}, 1.0f / 127.0f},
        {"continuous with an amount", mResonance, 0.5f, {0, 12.7f}, 0.6f},
        {"continuous at the top", mResonance, 1.0f, {3, 0.0f}, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Set(kInternal, c.id, c.start);
        mController->NudgeParamValue(static_cast<int32_t>(c.id), c.step);
        EXPECT_NEAR(Value(c.id), c.expected, 1e-6f);
    }
    mController->NudgeParamValue(-1, {1, 0.0f});  // nothing for no parameter
}

TEST_F(ControllerTest, MapControllerTabShortAndLongPress)
{
    std::vector<std::string> log;
    mController->SetOutputHWManager(std::make_unique<FakeKeyboard>(&log));
    mController->UsePresetManager<FakeBrowser>();
    // A short press pages the mapping banks.
    Set(kMidiCC, mMapTab, 1.0f);
    Set(kMidiCC, mMapTab, 0.0f);
    EXPECT_EQ(Pagings(log), 1);
    // A long press pages when the timer fires, not again at the release, and
    // clears the mark; the timer firing again changes nothing.
    Set(kMidiCC, mMapTab, 1.0f);
    mController->HandleTimer(BaseControllerMessageListener::kMapButtonLongPressTimer);
    EXPECT_TRUE(mController->IsKeyboardStartupDone());
    EXPECT_EQ(Pagings(log), 2);
    mController->HandleTimer(BaseControllerMessageListener::kMapButtonLongPressTimer);
    Set(kMidiCC, mMapTab, 0.0f);
    EXPECT_EQ(Pagings(log), 2);
    EXPECT_FALSE(mController->IsKeyboardStartupDone());
    // From the host or the editor nothing happens.
    Set(kHostAutomation, mMapTab, 1.0f);
    Set(kHostAutomation, mMapTab, 0.0f);
    EXPECT_EQ(Pagings(log), 2);
    // The Tastrel Essential shows why a single preset has no parts to edit.
    UseControllerModel("Tastrel Essential mk3");
    log.clear();
    Set(kMidiCC, mMapTab, 1.0f);
    Set(kMidiCC, mMapTab, 0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"No Part|Long press to edit"}));
}

// ------------------------------------------- bank select and program change

// Bank select opens a playlist (MSB) and a song (LSB), a program change loads
// the preset of its number, on the channel the instrument listens to; on
// another channel bank select does nothing and a program change is an
// ordinary parameter change. Every controller message tells the browser that
// MIDI input arrived.
TEST_F(ControllerTest, BankSelectAndProgramChangeChooseOnTheInstrumentsChannel)
{
    FakeBrowser& browser = mController->UsePresetManager<FakeBrowser>();
    std::vector<JuceKorvaneLib::PresetDataId> list(3);
    list[0].mName = "Glass";
    list[1].mName = "Brass";
    list[2].mName = "Reed";
    browser.SetResultList(list);
    struct Case
    {
        const char* what;
        int32_t setting;  // item of "MIDI Channel": 0 all, n channel n
        int32_t channel;  // of the messages, 0-based
        int32_t program;
        std::vector<std::string> selections;
        std::vector<std::string> loads;
    };
    const std::vector<Case> cases = {
        {"all channels", 0, 5, 2, {"playlist 5", "song 3"}, {"Reed@2"}},
        {"its own channel", 2, 1, 0, {"playlist 5", "song 3"}, {"Glass@0"}},
        {"a number past the list", 0, 0, 9, {"playlist 5", "song 3"}, {}},
        {"another channel", 2, 4, 1, {}, {}},
        {"channel 1 against 3", 3, 0, 1, {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Set(kInternal, mChannel, (static_cast<float>(c.setting) + 0.5f) / 4.0f);
        browser.selections.clear();
        browser.loads.clear();
        const int32_t activity = browser.GetMidiActivityCount();
        const auto events = [&] { return UsageEvents("Preset"); };
        const size_t eventsBefore = events().size();
        const uint32_t program = mProgramChange + static_cast<uint32_t>(c.channel);
        const float before = Value(program);
        EXPECT_EQ(SendCC(0, c.channel, 5 / 127.0), Steinberg::kResultOk);
        EXPECT_EQ(SendCC(32, c.channel, 3 / 127.0), Steinberg::kResultOk);
        const double number = c.program / 127.0;
        EXPECT_EQ(mController->setParamNormalized(program, number), Steinberg::kResultOk);
        EXPECT_EQ(browser.selections, c.selections);
        EXPECT_EQ(browser.loads, c.loads);
        EXPECT_EQ(browser.GetMidiActivityCount(), activity + 2);
        const bool chosen = !c.selections.empty();
        // Each choice is a usage event of the instance.
        const std::vector<std::string> all = events();
        const std::vector<std::string> added(all.begin() + static_cast<std::ptrdiff_t>(eventsBefore), all.end());
        const std::vector<std::string> expected =
            chosen ? std::vector<std::string>{"CC MSB", "CC LSB", "CC Program Change"} : std::vector<std::string>{};
        EXPECT_EQ(added, expected);
        // A consumed program change keeps no value; an ordinary one does.
        EXPECT_FLOAT_EQ(Value(program), chosen ? before : static_cast<float>(number));
    }
}

// A host event while a preset loads is refused and logged, and loads
// nothing; once the load ends the same program change loads its preset.
TEST_F(ControllerTest, HostEventsDuringAPresetLoadAreRefused)
{
    FakeBrowser& browser = mController->UsePresetManager<FakeBrowser>();
    std::vector<JuceKorvaneLib::PresetDataId> list(2);
    list[0].mName = "Glass";
    list[1].mName = "Brass";
    browser.SetResultList(list);
    Testing::LogCapture log;
    CLog::GetInstance().SetCategoryLevel("parameters", kLogInfo);
    PresetManager& manager = *mController->GetPresetManager();
    manager.SetPresetLoading(true, 1);
    EXPECT_EQ(mController->setParamNormalized(mProgramChange, 1 / 127.0), Steinberg::kResultFalse);
    EXPECT_EQ(SendCC(0, 0, 4 / 127.0), Steinberg::kResultFalse);
    EXPECT_EQ(mController->setParamNormalized(mCutoff, 0.9), Steinberg::kResultFalse);
    EXPECT_EQ(log.Count("Preset is loading : do not process host event."), 3);
    EXPECT_TRUE(browser.loads.empty());
    EXPECT_TRUE(browser.selections.empty());
    EXPECT_FLOAT_EQ(Value(mCutoff), 0.5f);
    manager.SetPresetLoading(false, 1);
    EXPECT_EQ(mController->setParamNormalized(mProgramChange, 1 / 127.0), Steinberg::kResultOk);
    EXPECT_EQ(browser.loads, (std::vector<std::string>{"Brass@1"}));
}

// The announcement of a preset load's values ends the preset manager's
// loading state, and host events are taken again; another announcement
// leaves the load as it is.
TEST_F(ControllerTest, TheAnnouncementOfALoadsValuesEndsTheLoad)
{
    mController->UsePresetManager<FakeBrowser>();
    PresetManager& manager = *mController->GetPresetManager();
    manager.SetPresetLoading(true, 0);
    mController->RenotifyParamsAfterLoad(0, kInternal);
    EXPECT_TRUE(manager.IsPresetLoading());
    EXPECT_TRUE(manager.IsLoadInProgress());
    EXPECT_EQ(mController->setParamNormalized(mCutoff, 0.9), Steinberg::kResultFalse);
    mController->RenotifyParamsAfterLoad(0, kPresetLoading);
    EXPECT_FALSE(manager.IsPresetLoading());
    EXPECT_FALSE(manager.IsLoadInProgress());
    EXPECT_EQ(mController->setParamNormalized(mCutoff, 0.9), Steinberg::kResultOk);
}

// The decoding lines of RPN and NRPN bytes are debug lines and their bytes
// that nobody takes are not reported; the other controllers' lines and the
// bank selections are logged above that.
TEST_F(ControllerTest, RpnBytesAreLoggedAtDebugLevel)
{
    mController->UsePresetManager<FakeBrowser>();
    Testing::LogCapture log;
    CLog::GetInstance().SetCategoryLevel("midi", kLogInfo);
    for (const int32_t controller : {98, 99, 6, 38, 100, 101, 21, 0})
        SendCC(controller, 0, 1 / 127.0);
    for (const int32_t controller : {6, 38, 98, 99, 100, 101})
        EXPECT_EQ(log.Count("midi cc " + std::to_string(controller) + " chan"), 0) << controller;
    EXPECT_EQ(log.Count("midi cc 21 chan 0"), 1);
    // Of the controllers nobody is assigned to, only controller 21 says so.
    EXPECT_EQ(log.Count(" not assigned"), 1);
    EXPECT_EQ(log.Count(" Param midi " + std::to_string(kFirstHelper + 21) + " not assigned"), 1);
    EXPECT_EQ(log.Count("Midi message catch to select a playlist 0 chan 0"), 1);
    CLog::GetInstance().SetCategoryLevel("midi", kLogDebug);
    SendCC(6, 0, 1 / 127.0);
    EXPECT_EQ(log.Count("midi cc 6 chan 0"), 1);
}

// The host taking over a parameter lets the controllers assigned to it go,
// each with its line; a parameter without a controller logs none, and a
// marker without a controller (a configuration file's assignment that names
// none) has no helper to let go.
TEST_F(ControllerTest, AHostWriteLetsTheControllersOfItsParameterGo)
{
    MidiAssignmentConfig& working = mController->GetMidiConfigManager().GetWorkingConfig(false);
    working.AssignCC(-1, -1, static_cast<int32_t>(mResonance), false, false);
    working.SetNonExclusive(-1, -1, true);
    ASSERT_TRUE(mController->SetMIDICCAssigned(static_cast<int32_t>(mCutoff), 21, 3, false, false));
    ASSERT_TRUE(mController->SetMIDICCAssigned(static_cast<int32_t>(mResonance), 22, 5, false, false));
    Testing::LogCapture log;
    CLog::GetInstance().SetCategoryLevel("midi", kLogInfo);
    EXPECT_EQ(mController->setParamNormalized(mCutoff, 0.8), Steinberg::kResultOk);
    const std::string prefix = "Korvane::WrapperLib::BaseController::setParamNormalized[";
    EXPECT_EQ(log.Count(prefix), 1);
    EXPECT_EQ(log.Count("] Unassigned param id " + std::to_string(mCutoff) + " cc 21 chan 3"), 1);
    EXPECT_FLOAT_EQ(Value(mCutoff), 0.8f);
    EXPECT_EQ(mController->setParamNormalized(mAutomationOnly, 0.4), Steinberg::kResultOk);
    EXPECT_EQ(log.Count(prefix), 1);
    EXPECT_EQ(mController->setParamNormalized(mResonance, 0.3), Steinberg::kResultOk);
    EXPECT_EQ(log.Count(prefix), 2);
    EXPECT_EQ(log.Count("] Unassigned param id " + std::to_string(mResonance) + " cc 22 chan 5"), 1);
    EXPECT_EQ(log.Count(" cc -1 "), 0);
    // The assignment itself stays: the controller drives the parameter again.
    EXPECT_EQ(SendCC(21, 3, 0.25), Steinberg::kResultOk);
    EXPECT_FLOAT_EQ(Value(mCutoff), 0.25f);
}

TEST_F(ControllerTest, MpeNoteChannelCount)
{
    const std::vector<std::pair<float, int32_t>> cases = {{1.0f, 15}, {0.0f, 1}, {0.5f, 8}, {0.999f, 15}};
    for (const auto& [value, channels] : cases)
    {
        Set(kInternal, mNoteChannels, value);
        EXPECT_EQ(mController->GetMpeSettings().noteChannels, channels) << value;
    }
    // Each change of the setting asked the host to re-read the mapping.
    EXPECT_EQ(mHandler.Count(Steinberg::Vst::kMidiCCAssignmentChanged), 3);
}

TEST_F(ControllerTest, TheEditInProgressIsHeldOnlyWhileTheHostPerformsIt)
{
    // The host sees the edit in progress while it performs it.
    struct EditSpy : FakeHandler
    {
        TestController* controller = nullptr;
        std::vector<std::pair<uint32_t, int32_t>> seen;
        tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue) override
        {
            seen.emplace_back(id, controller->GetEditInProgress());
            return Steinberg::kResultOk;
        }
    } spy;
    spy.controller = mController;
    mController->setComponentHandler(&spy);
    EXPECT_EQ(mController->GetEditInProgress(), -1);
    mController->MarkInitialised();
    Set(kInternal, mCutoff, 0.8f);
    mController->setComponentHandler(&mHandler);
    ASSERT_FALSE(spy.seen.empty());
    EXPECT_EQ(spy.seen.back(), (std::pair<uint32_t, int32_t>{mCutoff, static_cast<int32_t>(mCutoff)}));
    EXPECT_EQ(mController->GetEditInProgress(), -1);
}

TEST_F(ControllerTest, KeyboardUndoAndRedoButtonsActOnRelease)
{
    std::vector<std::string> log;
    mController->SetOutputHWManager(std::make_unique<FakeKeyboard>(&log));
    Set(kFirstAvailable, mCutoff, 0.8f);
    mNow += 1'000'000'000;
    Set(kMidiCC, mUndoButton, 1.0f);  // press: light only
    EXPECT_FLOAT_EQ(Value(mCutoff), 0.8f);
    Set(kMidiCC, mUndoButton, 0.0f);  // release: undo
    EXPECT_FLOAT_EQ(Value(mCutoff), 0.5f);
    Set(kHostAutomation, mRedoButton, 0.0f);  // never from the host
    EXPECT_FLOAT_EQ(Value(mCutoff), 0.5f);
    Set(kMidiCC, mRedoButton, 1.0f);
    Set(kMidiCC, mRedoButton, 0.0f);
    EXPECT_FLOAT_EQ(Value(mCutoff), 0.8f);
    EXPECT_EQ(log, (std::vector<std::string>{"undo on", "undo off", "redo off", "redo on", "redo off"}));
}

// A keyboard manager made while the history holds steps lights its undo and
// redo buttons at once, before any further change of the history.
TEST_F(ControllerTest, ANewKeyboardManagerLightsItsUndoButtonsFromTheHistory)
{
    UndoSystem& undo = mController->GetUndoSystemImpl();
    Set(kFirstAvailable, mCutoff, 0.8f);
    mNow += 1'000'000'000;
    Set(kFirstAvailable, mCutoff, 0.3f);
    undo.Undo();
    ASSERT_TRUE(undo.CanUndo());
    ASSERT_TRUE(undo.CanRedo());
    // Lights left in another state by an earlier manager.
    Set(kInternal, mUndoLed, 0.0f);
    Set(kInternal, mRedoLed, 1.0f);
    mController->SetUpOutputHWManager();
    ASSERT_NE(mController->GetOutputHWManager(), nullptr);
    EXPECT_FLOAT_EQ(Value(mUndoLed), 0.5f);
    EXPECT_FLOAT_EQ(Value(mRedoLed), 0.5f);
    // Registered with the history: the next change reaches it.
    undo.Undo();
    EXPECT_FLOAT_EQ(Value(mUndoLed), 0.0f);
    EXPECT_FLOAT_EQ(Value(mRedoLed), 0.5f);
}

// A "Tastrel Essential mk3" that starts browsing filters brings the hidden
// preset browser up (its library page) once, and asks for its refresh.
TEST_F(ControllerTest, BrowsingFiltersFromTheTastrelOpensTheHiddenBrowserOnce)
{
    FakeBrowser& browser = mController->UsePresetManager<FakeBrowser>();
    BrowserPage page;  // never on the screen
    browser.SetBrowserComponent(&page);
    UseControllerModel("Tastrel Essential mk3");
    mController->SetUpOutputHWManager();
    OutputHWManager* keyboard = mController->GetOutputHWManager();
    ASSERT_NE(keyboard, nullptr);
    const int32_t refreshes = browser.GetRefreshRequestCount();
    keyboard->SetBrowsingMode(true);
    EXPECT_EQ(page.opened, 1);
    EXPECT_EQ(browser.GetRefreshRequestCount(), refreshes + 1);
    EXPECT_EQ(keyboard->GetTSE3Browser().GetStateId(), TSE3Browser::kBrowsingFilters);
    keyboard->SetBrowsingMode(true);  // already browsing: nothing
    EXPECT_EQ(page.opened, 1);
    // Off and on again: opened again while still hidden.
    keyboard->SetBrowsingMode(false);
    keyboard->SetBrowsingMode(true);
    EXPECT_EQ(page.opened, 2);
    browser.SetBrowserComponent(nullptr);
}

// A keyboard manager made while a preset is loaded keeps a copy of that
// preset's record as the last preset shown, parameters and all.
TEST_F(ControllerTest, ANewKeyboardManagerKeepsACopyOfTheLoadedPreset)
{
    mController->UsePresetManager<FakeBrowser>();
    JuceKorvaneLib::PresetData& current = mController->GetPresetManager()->GetCurrentPreset();
    current.mId.mName = "Dusk";
    current.mParameters["Cutoff"] = 0.3f;
    UseControllerModel("Tastrel Essential mk3");
    mController->SetUpOutputHWManager();
    OutputHWManager* keyboard = mController->GetOutputHWManager();
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->GetLastPresetData().mId.mName, "Dusk");
    EXPECT_EQ(keyboard->GetLastPresetData().mParameters, current.mParameters);
}

// The editor's preset browser that a "Tastrel Essential mk3" brings up
// hears its library page asked for and then its refresh: it records that
// it is not visible (the search bar then takes the focus) and opens its
// explore page.
TEST_F(ControllerTest, TheBrowserATastrelBringsUpIsRefreshedAfterItsLibraryPage)
{
    FakeBrowser& browser = mController->UsePresetManager<FakeBrowser>();
    JuceKorvaneLib::PresetBrowser widget("Preset Browser", *mController->GetPresetManager());
    std::vector<std::string> pages;
    std::vector<boost::signals2::scoped_connection> wires;
    for (const char* name : {"OpenGuiPageLibrary", "OpenGuiPageExplore"})
    {
        JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(widget.GetSignal(name, entry)) << name;
        wires.emplace_back(boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue)->connect([&pages, name] {
            pages.push_back(name);
        }));
    }
    browser.SetBrowserComponent(&widget);
    widget.skipSearchFocus = true;
    UseControllerModel("Tastrel Essential mk3");
    mController->SetUpOutputHWManager();
    OutputHWManager* keyboard = mController->GetOutputHWManager();
    ASSERT_NE(keyboard, nullptr);
    keyboard->SetBrowsingMode(true);
    EXPECT_EQ(pages, (std::vector<std::string>{"OpenGuiPageLibrary", "OpenGuiPageExplore"}));
    EXPECT_FALSE(widget.skipSearchFocus);
    browser.SetBrowserComponent(nullptr);
}

// The edit screen of a "Tastrel mk3" follows its four keyboard parameters
// as actions of the controller: each is asked for by id with the screen's
// relay, whose changes reach the screen.
TEST(KeyboardScreenParams, TheEditScreenFollowsItsKeyboardParametersAsControllerActions)
{
    static std::atomic<int32_t> next{3300};
    FixtureInstrument instrument(next);
    auto [discrete, vst, internal] = instrument.Adders();
    std::vector<uint32_t> ids;
    for (const char* name : {"Low 1", "High 1", "Low 2", "High 2"})
        ids.push_back(vst(Float(name)));
    internal(Control("Hardware Display"));
    struct ActionsController : TestController
    {
        std::vector<uint32_t> followed;
        BaseParameter& GetParamInterfaceForAction(uint32_t id, IParamListener& action) override
        {
            followed.push_back(id);
            return TestController::GetParamInterfaceForAction(id, action);
        }
    };
    Steinberg::IPtr<ActionsController> controller{new ActionsController, false};
    controller->Load(instrument.id);

    const std::string resources = TestSupport::MakeTempFolder("qv-kbscreens");
    std::filesystem::create_directories(resources + "/controllers/browser");
    std::ofstream(resources + "/controllers/browser/Tastrel mk3-generated.xml")
        << "<rootnode><syxcomponents><ts3_browser title=\"Browser\">"
           "<ts3_edit_preset title=\"Edit\" keyboard_params=\"Low 1;High 1;Low 2;High 2\"/>"
           "</ts3_browser></syxcomponents></rootnode>";
    Resources::GetInstance().SetResourcesFolder(resources + "/");
    auto out = std::make_unique<OutputMidiManager>();
    out->Definitions().push_back({"Tastrel mk3", 0, {}, {}, {}});
    out->SetCurrentControllerName("Tastrel mk3");
    controller->SetOutputMidiManager(std::move(out));
    controller->SetUpOutputHWManager();
    OutputHWManager* keyboard = controller->GetOutputHWManager();
    ASSERT_NE(keyboard, nullptr);
    const bool built = keyboard->BuildSysexBrowser("Tastrel mk3", false);
    Resources::GetInstance().SetResourcesFolder("");
    ASSERT_TRUE(built);
    ASSERT_NE(keyboard->GetSysexBrowser(), nullptr);
    EXPECT_EQ(controller->followed, ids);

    auto* tree = dynamic_cast<SysexBrowserTree*>(keyboard->GetSysexTree());
    ASSERT_NE(tree, nullptr);
    std::function<SysexComponent*(SysexComponent&)> find = [&](SysexComponent& c) -> SysexComponent* {
        if (c.GetName() == "Edit")
            return &c;
        for (const auto& child : c.GetChildren())
            if (SysexComponent* found = find(*child))
                return found;
        return nullptr;
    };
    auto* edit = dynamic_cast<TS3EditPresetScreen*>(find(tree->GetRoot()));
    ASSERT_NE(edit, nullptr);
    ParamValue half(0.5f);
    controller->SetParamValue(kHostAutomation, ids[1], half);
    EXPECT_EQ(edit->GetKeyboardValue(1), 64);
}

// ------------------------------------------------------------ undo recording

TEST_F(ControllerTest, WhichChangesAreRecorded)
{
    UndoSystem& undo = mController->GetUndoSystemImpl();
    struct Case
    {
        const char* what;
        int32_t source;
        uint32_t id;
        float value;
        bool recorded;
    };
    const std::vector<Case> cases = {
        {"host automation", kHostAutomation, mCutoff, 0.1f, false},
        {"editor", kFirstAvailable, mCutoff, 0.2f, true},
        {"MIDI CC", kMidiCC, mCutoff, 0.3f, true},
        {"engine", kInternalAudioEngine, mCutoff, 0.4f, true},
        {"internal", kInternal, mCutoff, 0.45f, false},
        {"hardware value", kHardwareValue, mCutoff, 0.5f, false},
        {"same value", kFirstAvailable, mCutoff, 0.45f, false},
        {"not kept in presets", kFirstAvailable, mAutomationOnly, 0.6f, false},
        {"a keyboard control", kMidiCC, mBrowse, 0.1f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        mNow += 1'000'000'000;
        const int before = undo.GetTransactionCount();
        Set(c.source, c.id, c.value);
        EXPECT_EQ(undo.GetTransactionCount() - before, c.recorded ? 1 : 0);
    }
}

TEST_F(ControllerTest, ARefusedValueIsNotRecorded)
{
    UndoSystem& undo = mController->GetUndoSystemImpl();
    const float before = Value(mCutoff);
    mNow += 1'000'000'000;
    const int transactions = undo.GetTransactionCount();
    // Bytes for a float parameter: the change is refused, so no history entry.
    ParamValue bytes;
    const char text[] = "abc";
    bytes.SetData(text, sizeof(text));
    EXPECT_FALSE(mController->SetParamValue(kFirstAvailable, mCutoff, bytes));
    EXPECT_EQ(undo.GetTransactionCount(), transactions);
    EXPECT_EQ(Value(mCutoff), before);
    // The next real edit still records, from the value the parameter holds.
    mNow += 1'000'000'000;
    Set(kFirstAvailable, mCutoff, before == 0.7f ? 0.3f : 0.7f);
    EXPECT_EQ(undo.GetTransactionCount(), transactions + 1);
}

// The name shows each value as the host does: its value text (decimals by
// the value's size) and its unit label (a switching unit reads in its first).
TEST_F(ControllerTest, AnEditsNameReadsTheHostsValueTextAndUnitLabel)
{
    UndoSystem& undo = mController->GetUndoSystemImpl();
    Set(kFirstAvailable, mFrequency, 0.0125f);
    mNow += 1'000'000'000;
    Set(kFirstAvailable, mFrequency, 0.5f);
    ASSERT_EQ(undo.GetTransactionCount(), 2);
    EXPECT_EQ(undo.GetTransactionName(1), "Frequency : 20.0 Hz > 270 Hz");
    EXPECT_EQ(undo.GetTransactionName(2), "Frequency : 270 Hz > 10020 Hz");
}

TEST_F(ControllerTest, EditsAreUndoneAndNamed)
{
    UndoSystem& undo = mController->GetUndoSystemImpl();
    Set(kFirstAvailable, mCutoff, 0.25f);
    mNow += 50'000'000;
    Set(kFirstAvailable, mCutoff, 0.75f);  // within 120 ms: merged
    mNow += 1'000'000'000;
    Set(kFirstAvailable, mWave, 0.5f);
    ASSERT_EQ(undo.GetTransactionCount(), 2);
    EXPECT_EQ(undo.GetTransactionName(1), "Cutoff : 0.500 > 0.750");
    EXPECT_EQ(undo.GetTransactionName(2), "Wave : Sine > Square");
    mNow += 1'000'000'000;
    undo.Undo();
    EXPECT_FLOAT_EQ(Value(mWave), 0.0f);
    undo.Undo();
    EXPECT_FLOAT_EQ(Value(mCutoff), 0.5f);
    // The echoes of the steps are not recorded.
    EXPECT_EQ(undo.GetTransactionCount(), 2);
    undo.GoTo(2);
    EXPECT_FLOAT_EQ(Value(mCutoff), 0.75f);
    EXPECT_FLOAT_EQ(Value(mWave), 0.5f);
    // Disabling with a clear empties the history.
    mController->SetUndoEnabled(false, true);
    EXPECT_EQ(undo.GetTransactionCount(), 0);
    mNow += 5'000'000'000;
    Set(kFirstAvailable, mCutoff, 0.1f);
    EXPECT_EQ(undo.GetTransactionCount(), 0);
}

// What a widget reads while it hears the values an undo or redo step puts
// back: the controller reports a state change, so that the widget does not
// combine them into writes of its own; the edit itself and what follows the
// step are no state change.
TEST_F(ControllerTest, AnUndoOrRedoStepIsAStateChangeWhileItReplays)
{
    struct Widget : IParamListener
    {
        BaseController* controller = nullptr;
        std::vector<bool> stateChanging;
        void ParamChangedNotification(uint32_t, const ParamValue&, int32_t) override
        {
            stateChanging.push_back(controller->IsStateChanging());
        }
    } widget;
    widget.controller = mController;
    mController->RegisterController(static_cast<int32_t>(mCutoff), &widget);
    UndoSystem& undo = mController->GetUndoSystemImpl();
    Set(kFirstAvailable, mCutoff, 0.25f);
    ASSERT_EQ(undo.GetTransactionCount(), 1);
    mNow += 1'000'000'000;
    undo.Undo();
    ASSERT_FLOAT_EQ(Value(mCutoff), 0.5f);
    EXPECT_FALSE(mController->IsStateChanging());
    mNow += 1'000'000'000;
    undo.Redo();
    ASSERT_FLOAT_EQ(Value(mCutoff), 0.25f);
    EXPECT_FALSE(mController->IsStateChanging());
    EXPECT_EQ(widget.stateChanging, (std::vector<bool>{false, true, true}));
}

// Blocked is what widgets must not answer with writes of their own: an
// editor being built, and a state change (here an undo step replaying).
TEST_F(ControllerTest, TheControllerIsBlockedWhileAnEditorIsBuiltOrAStateChanges)
{
    EXPECT_FALSE(mController->IsBlocked());
    mController->SetGuiBuilding(true);
    EXPECT_TRUE(mController->IsBlocked());
    mController->SetGuiBuilding(false);
    EXPECT_FALSE(mController->IsBlocked());
    struct Widget : IParamListener
    {
        BaseController* controller = nullptr;
        std::vector<bool> blocked;
        void ParamChangedNotification(uint32_t, const ParamValue&, int32_t) override
        {
            blocked.push_back(controller->IsBlocked());
        }
    } widget;
    widget.controller = mController;
    mController->RegisterController(static_cast<int32_t>(mCutoff), &widget);
    Set(kFirstAvailable, mCutoff, 0.25f);
    mNow += 1'000'000'000;
    mController->GetUndoSystemImpl().Undo();
    EXPECT_EQ(widget.blocked, (std::vector<bool>{false, true}));
    EXPECT_FALSE(mController->IsBlocked());
}

// ---------------------------------------------------------------- NKS keys

TEST_F(ControllerTest, SplitKeyColours)
{
    TestSupport::NksRecordingHost host;
    mController->GetNKSHostNotifier().SetNksHost(&host);
    mController->UpdateNKSKeyColours(-1);
    EXPECT_EQ(host.KeyColours(), std::vector<int>(128, 16));
    // The split point's change reaches the colours through the reactions.
    Set(kInternal, mSplitMode, 1.0f);
    EXPECT_EQ(host.KeyColours()[63], 1);
    EXPECT_EQ(host.KeyColours()[64], 6);
    Set(kInternal, mSplitPoint, 0.25f);
    EXPECT_EQ(host.KeyColours()[31], 1);
    EXPECT_EQ(host.KeyColours()[32], 6);
    mController->GetNKSHostNotifier().SetNksHost(nullptr);
}

TEST_F(ControllerTest, NksVendorCallsOfTheHost)
{
    struct Case
    {
        int32_t opcode;
        int64_t size;
        int32_t handled;
        std::vector<uint8_t> reply;
    };
    const std::vector<Case> cases = {
        {0x4E49000C, 0, 1, {3, 0, 0, 0}},
        {0x4E49001C, 0, 1, {1}},
        {0x4E690020, 0, 1, {8, 0, 0, 0, 0, 0, 0, 0, 1}},
        {0x4E690016, 0, 1, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x4E490099, 0, 0, {}},
        {0x12340014, 0, 0, {}},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> reply(16, 0xEE);
        EXPECT_EQ(mController->OnNKSVendorCall(c.opcode, c.size, reply.data()), c.handled) << std::hex << c.opcode;
        EXPECT_TRUE(std::equal(c.reply.begin(), c.reply.end(), reply.begin())) << std::hex << c.opcode;
    }
    int32_t compact = 2;
    EXPECT_FALSE(mController->GetNKSHostNotifier().WasViewModeReceived());
    EXPECT_EQ(mController->OnNKSVendorCall(0x6E69000D, 4, &compact), 1);
    EXPECT_TRUE(mController->GetNKSHostNotifier().WasViewModeReceived());
    // Without the "Pocklet 3" configuration the performance page is empty
    // and the writer refuses the document; with it the document is written.
    Steinberg::IPtr<Steinberg::MemoryStream> bytes = Steinberg::owned(new Steinberg::MemoryStream());
    EXPECT_EQ(mController->WriteNKSMetadata(nullptr), 1);
    EXPECT_EQ(mController->WriteNKSMetadata(bytes), 1);
    EXPECT_EQ(bytes->getSize(), 0);
    MidiAssignmentConfig pocklet;
    pocklet.SetName("Pocklet 3", true);
    pocklet.AssignCC(71, 0, static_cast<int32_t>(mResonance), false, false);
    pocklet.AssignCC(74, 0, static_cast<int32_t>(mCutoff), false, false);
    mController->GetMidiConfigManager().AddOrReplaceConfig({"Pocklet 3", true}, pocklet, false);
    const auto performance = mController->GetNKSPerformanceParams();
    EXPECT_EQ(performance, (std::vector<std::pair<uint32_t, std::string>>{{mCutoff, "Cutoff"}, {mResonance, "Resonance"}}));
    EXPECT_EQ(mController->WriteNKSMetadata(bytes), 0);
    EXPECT_GT(bytes->getSize(), 0);
    // The dump writes the tree and shows it as a menu at the mouse.
    std::vector<std::string> shown;
    const JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner runner(
        [&shown](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            const std::function<void(const juce::PopupMenu&, const std::string&)> walk =
                [&](const juce::PopupMenu& m, const std::string& indent) {
                    for (juce::PopupMenu::MenuItemIterator it(m); it.next();)
                    {
                        const auto& item = it.getItem();
                        shown.push_back(indent + item.text.toStdString() +
                                        (item.subMenu ? std::string() : " #" + std::to_string(item.itemID)));
                        if (item.subMenu)
                            walk(*item.subMenu, indent + "  ");
                    }
                };
            walk(menu, "");
            return 0;
        });
    const std::string dump = mController->DumpNKSNavigation(::testing::TempDir());
    EXPECT_EQ(dump.rfind("# PERFORMANCE\n--- " + std::to_string(mCutoff) + " Cutoff\n", 0), 0u) << dump;
    EXPECT_NE(dump.find("# GROUPS\n# Master\n=== Main\n----- 0 Cutoff\n"), std::string::npos) << dump;
    ASSERT_GE(shown.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 5),
              (std::vector<std::string>{"Performance", "  " + std::to_string(mCutoff) + " Cutoff #1",
                                        "  " + std::to_string(mResonance) + " Resonance #2", "Master", "  0 Cutoff #3"}));
}

// -------------------------------------------------------- stand-alone link

struct App : JuceKorvaneLib::IStandaloneHostApp
{
    std::vector<std::pair<int32_t, std::string>> messages;
    void OnPluginMessage(int32_t type, const void* data, std::size_t size) override
    {
        std::string text;
        if (data != nullptr && (type == 1 || type == 2 || type == 5 || type == 6))
            text = static_cast<const char*>(data);
        else if (data != nullptr && (type == 17 || type == 18 || type == 10))
            text = std::to_string(*static_cast<const int32_t*>(data));
        else if (data != nullptr && (type == 4 || type == 14))
            text = std::to_string(*static_cast<const uint8_t*>(data));
        else if (data != nullptr && type == 16 && size == sizeof(JuceKorvaneLib::StandaloneList<int32_t>))
        {
            // The list's count, then its first integer.
            const auto* list = static_cast<const JuceKorvaneLib::StandaloneList<int32_t>*>(data);
            text = std::to_string(list->count) + ":" + std::to_string(list->items[0]);
        }
        else if (data != nullptr && type == 13 && size == sizeof(JuceKorvaneLib::StandaloneList<JuceKorvaneLib::StandaloneHostNotifier::Record>))
        {
            const auto* list = static_cast<const JuceKorvaneLib::StandaloneList<JuceKorvaneLib::StandaloneHostNotifier::Record>*>(data);
            text = std::to_string(list->count) + ":" + std::string(list->items[0].data());
        }
        messages.emplace_back(type, text);
    }
    int Count(int32_t type) const
    {
        return static_cast<int>(std::count_if(messages.begin(), messages.end(),
                                              [type](const auto& m) { return m.first == type; }));
    }
};

// What was kept while no application was attached reaches it with its
// length: a kept number its 4 bytes, a kept text its characters and end, a
// message without data none.
TEST_F(ControllerTest, KeptStandaloneMessagesReachTheApplicationWithTheirSize)
{
    struct SizedApp : JuceKorvaneLib::IStandaloneHostApp
    {
        std::map<int32_t, std::pair<std::size_t, std::string>> got;
        void OnPluginMessage(int32_t type, const void* data, std::size_t size) override
        {
            got[type] = {size, data != nullptr ? std::string(static_cast<const char*>(data), size) : std::string()};
        }
    };
    JuceKorvaneLib::StandaloneHostNotifier& link = mController->GetStandaloneNotifier();
    link.SendInt(10, 0x01020304);
    link.SendText(3, "abc");
    link.OpenAudioSettings();
    SizedApp app;
    link.JuceKorvaneLib::StandaloneHostNotifier::SetHost(&app);
    ASSERT_EQ(app.got.count(10), 1u);
    EXPECT_EQ(app.got[10].first, sizeof(int32_t));
    int32_t value = 0;
    std::memcpy(&value, app.got[10].second.data(), sizeof value);
    EXPECT_EQ(value, 0x01020304);
    EXPECT_EQ(app.got[3], (std::pair<std::size_t, std::string>{4, std::string("abc", 4)}));
    EXPECT_EQ(app.got[0], (std::pair<std::size_t, std::string>{0, ""}));
    link.ClearHost();
}

TEST_F(ControllerTest, StandaloneMessagesBeforeAndAfterAttach)
{
    mController->SetSampleRates(44100.0f, 96000.0f);
    JuceKorvaneLib::StandaloneHostNotifier& link = mController->GetStandaloneNotifier();
    link.SendSampleRateRange(44100, 96000);
    link.SendByte(4, 0);
    link.SendByte(4, 1);
    link.SendPortName(1, "Lost Port");  // a name waits for nobody
    link.SendIntegers({7, 8});
    App app;
    // The application attaches through the notifier it was given: the
    // controller's own attach runs.
    link.SetHost(&app);
    // The range twice (replay and the controller's attach), type 4 once with
    // the second byte, the integer list once, no port name.
    EXPECT_EQ(app.Count(17), 2);
    EXPECT_EQ(app.Count(18), 2);
    EXPECT_EQ(app.Count(4), 1);
    EXPECT_EQ(app.Count(1), 0);
    EXPECT_EQ(app.Count(16), 1);
    EXPECT_NE(std::find(app.messages.begin(), app.messages.end(), std::make_pair(4, std::string("1"))),
              app.messages.end());
    EXPECT_NE(std::find(app.messages.begin(), app.messages.end(), std::make_pair(16, std::string("2:7"))),
              app.messages.end());
    EXPECT_TRUE(link.CachedIntegers().empty());
    EXPECT_EQ(link.GetCachedCount(), 0u);
    // Records go as a list too, once attached at once.
    JuceKorvaneLib::StandaloneHostNotifier::Record record{};
    std::strcpy(record.data(), "first");
    link.SendRecords({record, record, record});
    EXPECT_NE(std::find(app.messages.begin(), app.messages.end(), std::make_pair(13, std::string("3:first"))),
              app.messages.end());
    // Attached: messages go at once; cleared: they wait again.
    app.messages.clear();
    link.SendPortName(1, "Now");
    EXPECT_EQ(app.messages, (std::vector<std::pair<int32_t, std::string>>{{1, "Now"}}));
    link.ClearHost();
    link.SendPortName(1, "");
    EXPECT_EQ(link.GetCachedCount(), 1u);
}

TEST_F(ControllerTest, StandalonePortOpenedSelectsTheMidiController)
{
    UseControllerModel("");
    mController->OnStandaloneMessage(0, "Pocklet mkII MIDI");
    EXPECT_FLOAT_EQ(Value(mMidiController), 0.5f);  // item 2 of 5
    Set(kInternal, mMidiController, 0.0f);
    mController->OnStandaloneMessage(0, "Unknown Port");
    EXPECT_FLOAT_EQ(Value(mMidiController), 0.0f);
    // External sync follows the tempo message, only when it changes.
    JuceKorvaneLib::StandaloneTempo tempo{120.0f, 1};
    char bytes[5];
    std::memcpy(bytes, &tempo.bpm, 4);
    bytes[4] = static_cast<char>(tempo.externalSync);
    mController->OnStandaloneMessage(3, bytes);
    EXPECT_FLOAT_EQ(Value(mTempo), 1.0f);
    // The tempo itself goes to the slot's tempo parameter, through its mapping.
    const float normalized =
        static_cast<float>(mController->GetParamDescriptor(mBpm, 0).mMapping.ToNormalized(120.0f));
    EXPECT_GT(normalized, 0.0f);
    EXPECT_FLOAT_EQ(Value(mBpm), normalized);
}

// ---------------------------------- keyboard browsing and controller choice

TEST_F(ControllerTest, ControllerNamesMatchItemsWithoutTheirSizeInAnyCase)
{
    FakeBrowser& browser = mController->UsePresetManager<FakeBrowser>();
    struct Case
    {
        const char* name;
        float value;  // of "MIDI Controller", 5 items
    };
    const std::vector<Case> cases = {
        {"Pocklet mkII", 0.5f},
        {"POCKLET mkii", 0.5f},
        {"Tastrel 49 mk3", 0.75f},      // " 49 " goes, the rest is compared in capitals
        {"Keyline 10 Pro", 1.0f},       // a 0 is not a size: kept
        {"Keyline Pro", 0.0f},          // no such item: back to the first
        {"Generic MIDI Controller", 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Set(kInternal, mMidiController, 0.5f);
        mController->SelectMidiControllerByName(c.name);
        EXPECT_FLOAT_EQ(Value(mMidiController), c.value);
        EXPECT_EQ(browser.GetMidiControllerName(), c.name);  // unchanged for the browser
    }
}

// With no controller connected, the controller the preferences keep (their
// text "MidiController") is chosen when it is a generic one; any other name,
// or none, gives the default one.
TEST(ControllerMidiChoice, WithoutAConnectedControllerAKeptGenericOneIsChosen)
{
    struct Case
    {
        const char* kept;
        float value;  // of "MIDI Controller", 4 items
    };
    for (const Case c : {Case{"Generic 9 Knobs", 1.0f / 3.0f}, Case{"Generic 9 Knobs + 9 Faders", 2.0f / 3.0f},
                         Case{"Pocklet mkII", 0.0f}, Case{"", 0.0f}})
    {
        SCOPED_TRACE(c.kept);
        static std::atomic<int32_t> next{3860};
        FixtureInstrument instrument(next);
        auto [discrete, vst, internal] = instrument.Adders();
        const uint32_t choice = internal(discrete(
            Control("MIDI Controller"),
            {"Generic MIDI Controller", "Generic 9 Knobs", "Generic 9 Knobs + 9 Faders", "Pocklet mkII"}));
        auto* controller = new TestController();
        controller->Load(instrument.id);
        auto out = std::make_unique<OutputMidiManager>();
        out->Definitions().push_back({"Pocklet mkII", 0, {"Pocklet mkII MIDI"}, {}, {}});
        controller->SetOutputMidiManager(std::move(out));
        controller->SetSlotTextPreference("MidiController", c.kept, 0);
        ParamValue start(1.0f);
        controller->SetParamValue(kInternal, choice, start);
        controller->ShowChosenMidiController();
        EXPECT_FLOAT_EQ(controller->GetFloatParamValue(choice), c.value);
        controller->release();
    }
}

// A project keeps the name of its MIDI controller; restoring it chooses that
// controller again, under the name its model goes by now. The stand-alone
// application keeps its own choice.
TEST_F(ControllerTest, AHostStateChoosesTheMidiControllerItNames)
{
    FakeBrowser& browser = mController->UsePresetManager<FakeBrowser>();
    mController->MarkInitialised();
    struct Case
    {
        const char* stored;
        const char* host;
        const char* chosen;  // as the browser hears it
        float value;         // of "MIDI Controller", 5 items
    };
    const std::vector<Case> cases = {
        {"Pocklet MKII", "", "Pocklet mkII", 0.5f},
        {"Generic MIDI Controller", "", "Generic MIDI Controller", 0.25f},
        {"Tastrel 49", "", "Tastrel", 0.0f},      // no such item here: none
        {"Tastrel 3", "", "Tastrel mk3", 0.0f},
        {"Pocklet MKII", "Standalone Korvane", "unchanged", 0.75f},
        {"", "", "unchanged", 0.75f},            // the state names none
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.stored) + " / " + c.host);
        mController->SetHost(0, 0, c.host);
        std::string bytes = c.stored;
        bytes.resize(32, '\0');
        ParamValue name;
        name.SetData(bytes.data(), bytes.size());
        mController->SetParamValue(kInternal, mControllerName, name);
        Steinberg::MemoryStream stream;
        ASSERT_EQ(mController->getState(&stream), Steinberg::kResultOk);
        Set(kInternal, mMidiController, 0.75f);
        browser.SetMidiControllerName("unchanged");
        Steinberg::int64 position = 0;
        stream.seek(0, Steinberg::IBStream::kIBSeekSet, &position);
        ASSERT_EQ(mController->setState(&stream), Steinberg::kResultOk);
        mController->WaitForPostedHostCalls();
        EXPECT_FLOAT_EQ(Value(mMidiController), c.value);
        EXPECT_EQ(browser.GetMidiControllerName(), c.chosen);
    }
}

// The MIDI configuration travels with the host's project: a state brings
// its own back, a state without one brings back the configuration the user's
// files name as the default, and a preset applied on the same road (not a
// host state) leaves the configuration alone.
TEST_F(ControllerTest, AHostStateBringsItsMidiConfigurationOrTheDefaultOne)
{
    mController->UsePresetManager<FakeBrowser>();
    mController->MarkInitialised();
    const std::string folder = TestSupport::MakeTempFolder("qv-statemidi");
    const std::string file = folder + "/user.prefmidi.xml";
    std::ofstream(file) << "<?xml version=\"1.0\"?><rootnode version=\"2\">"
                           "<defaultmidiconfig name=\"Remembered\" factory=\"0\"/>"
                           "<midiconfig name=\"Remembered\"><assignment controller=\"20\" paramid=\""
                        << mCutoff << "\" channel=\"0\"/></midiconfig>"
                           "<midiconfig name=\"Other\"><assignment controller=\"21\" paramid=\""
                        << mResonance << "\" channel=\"0\"/></midiconfig></rootnode>";
    ControllerMidiAssignments& midi = mController->GetMidiConfigManager();
    ASSERT_TRUE(midi.LoadMIDIConfigs(file, false));
    ASSERT_EQ(midi.GetCurrentMidiConfigName(), "Remembered");

    midi.SetCurrentMidiConfigName({"Other", false});
    Steinberg::MemoryStream withConfig;
    ASSERT_EQ(mController->getState(&withConfig), Steinberg::kResultOk);
    JuceKorvaneLib::PresetData preset;
    Steinberg::int64 position = 0;
    withConfig.seek(0, Steinberg::IBStream::kIBSeekSet, &position);
    ASSERT_EQ(HostStateChunk::ReadState(&withConfig, preset), Steinberg::kResultOk);
    ASSERT_EQ(preset.mDataParameters.count(HostStateChunk::kReservedMidiConfig), 1u);
    JuceKorvaneLib::PresetData without = preset;
    without.mDataParameters.erase(HostStateChunk::kReservedMidiConfig);
    Steinberg::MemoryStream withoutConfig;
    ASSERT_TRUE(HostStateChunk::WritePresetToStream(withoutConfig, without));

    midi.SetCurrentMidiConfigName({"Remembered", false});
    ASSERT_TRUE(mController->setStateFromPresetData(preset, false));
    EXPECT_EQ(midi.GetCurrentMidiConfigName(), "Remembered");

    withConfig.seek(0, Steinberg::IBStream::kIBSeekSet, &position);
    ASSERT_EQ(mController->setState(&withConfig), Steinberg::kResultOk);
    mController->WaitForPostedHostCalls();
    EXPECT_EQ(midi.GetCurrentMidiConfigName(), "Other");
    EXPECT_EQ(mController->GetParamAssignedToController(21, 0, false), static_cast<int32_t>(mResonance));

    withoutConfig.seek(0, Steinberg::IBStream::kIBSeekSet, &position);
    ASSERT_EQ(mController->setState(&withoutConfig), Steinberg::kResultOk);
    mController->WaitForPostedHostCalls();
    EXPECT_EQ(midi.GetCurrentMidiConfigName(), "Remembered");
    EXPECT_EQ(mController->GetParamAssignedToController(20, 0, false), static_cast<int32_t>(mCutoff));
}

// A host state whose preset uses an instrument the preset loader refuses
// is not restored: the instance keeps the preset it plays.
TEST_F(ControllerTest, AHostStateOfARefusedInstrumentIsNotRestored)
{
    mController->UsePresetManager<FakeBrowser>();
    mController->MarkInitialised();
    PresetManager& manager = *mController->GetPresetManager();
    JuceKorvaneLib::PresetLoader* loader = manager.GetPresetLoader();
    ASSERT_NE(loader, nullptr);
    JuceKorvaneLib::PresetDataId& current = manager.GetCurrentPreset().mId;
    current.mName = "Saved";
    current.mPack = "Bank";
    current.mInstrumentId = 66;
    Steinberg::MemoryStream stream;
    ASSERT_EQ(mController->getState(&stream), Steinberg::kResultOk);
    const auto restore = [&] {
        manager.GetCurrentPreset().mId.mName = "Playing";
        Steinberg::int64 position = 0;
        stream.seek(0, Steinberg::IBStream::kIBSeekSet, &position);
        EXPECT_EQ(mController->setState(&stream), Steinberg::kResultOk);
        mController->WaitForPostedHostCalls();
        return manager.GetCurrentPreset().mId.mName;
    };
    loader->SetForbiddenInstruments({66});
    EXPECT_EQ(restore(), "Playing");
    loader->SetForbiddenInstruments({});
    EXPECT_EQ(restore(), "Saved");
}

// A host state selects the mapping slot again once it is in place, with the
// restored values kept, and leaves the mapping manager neither held nor
// keeping values.
TEST_F(ControllerTest, AHostStateSelectsTheMappingSlotAgain)
{
    mController->UsePresetManager<FakeBrowser>();
    mController->MarkInitialised();
    ParamMappingMgr& mapping = mController->GetParamMappingMgr();
    Steinberg::MemoryStream stream;
    ASSERT_EQ(mController->getState(&stream), Steinberg::kResultOk);
    const uint32_t selections = mapping.mSlotSelections.load();
    Steinberg::int64 position = 0;
    stream.seek(0, Steinberg::IBStream::kIBSeekSet, &position);
    ASSERT_EQ(mController->setState(&stream), Steinberg::kResultOk);
    mController->WaitForPostedHostCalls();
    EXPECT_EQ(mapping.mSlotSelections.load(), selections + 1);
    EXPECT_FALSE(mapping.mSuspended);
    EXPECT_FALSE(mapping.mKeepRestoredValues);
}

// A restored state is marked as one (and its preset stays editable): the
// part selection and lock of a multi conversion do not come with it.
TEST_F(ControllerTest, ARestoredStateIsMarkedAsAHostStateOnly)
{
    mController->UsePresetManager<FakeBrowser>();
    mController->MarkInitialised();
    JuceKorvaneLib::PresetData& current = mController->GetPresetManager()->GetCurrentPreset();
    Steinberg::MemoryStream saved;
    ASSERT_EQ(mController->getState(&saved), Steinberg::kResultOk);
    Steinberg::int64 position = 0;
    // The state as it was saved, written by an instrument of another version.
    const auto stateOfVersion = [&](const std::string& version, Steinberg::MemoryStream& stream) {
        saved.seek(0, Steinberg::IBStream::kIBSeekSet, &position);
        JuceKorvaneLib::PresetData preset;
        HostStateChunk::ReadPresetFromStream(preset, saved);
        preset.mId.mInstrumentVersion = version;
        ASSERT_TRUE(HostStateChunk::WritePresetToStream(stream, preset));
        stream.seek(0, Steinberg::IBStream::kIBSeekSet, &position);
    };
    Steinberg::MemoryStream stream;
    stateOfVersion("1.2.3", stream);
    current.mId.mTransientFlag1 = true;  // as a conversion to a multi leaves it
    current.mId.mTransientFlag2 = true;
    ASSERT_EQ(mController->setState(&stream), Steinberg::kResultOk);
    mController->WaitForPostedHostCalls();
    const JuceKorvaneLib::PresetDataId& restored = mController->GetPresetManager()->GetCurrentPreset().mId;
    EXPECT_TRUE(restored.mExtraFlag);
    EXPECT_FALSE(restored.mTransientFlag1);
    EXPECT_FALSE(restored.mTransientFlag2);
    EXPECT_FALSE(restored.IsEditLocked());
    // A restored state carries its own instrument version, not that of the
    // state restored before it (the first one had none before it).
    EXPECT_EQ(restored.mExtraText, "1.2.3");
    Steinberg::MemoryStream newer;
    stateOfVersion("2.0.0", newer);
    ASSERT_EQ(mController->setState(&newer), Steinberg::kResultOk);
    mController->WaitForPostedHostCalls();
    EXPECT_EQ(mController->GetPresetManager()->GetCurrentPreset().mId.mExtraText, "2.0.0");
    // A chunk read into another preset takes the version of the host state.
    JuceKorvaneLib::PresetData aside;
    stream.seek(0, Steinberg::IBStream::kIBSeekSet, &position);
    ASSERT_EQ(mController->readState(&stream, aside), Steinberg::kResultOk);
    EXPECT_EQ(aside.mId.mInstrumentVersion, "1.2.3");
    EXPECT_EQ(aside.mId.mExtraText, "2.0.0");
}

// A state saved with a modified preset comes back modified, on the
// controller keyboard too.
TEST_F(ControllerTest, AModifiedStateShowsModifiedOnTheKeyboard)
{
    mController->UsePresetManager<FakeBrowser>();
    mController->MarkInitialised();
    std::vector<std::string> log;
    mController->SetOutputHWManager(std::make_unique<FakeKeyboard>(&log));
    PresetManager* manager = mController->GetPresetManager();
    manager->SetModified(true);
    Steinberg::MemoryStream stream;
    ASSERT_EQ(mController->getState(&stream), Steinberg::kResultOk);
    manager->SetModified(false);
    mController->GetOutputHWManager()->SetPresetDirty(false);
    Steinberg::int64 position = 0;
    stream.seek(0, Steinberg::IBStream::kIBSeekSet, &position);
    ASSERT_EQ(mController->setState(&stream), Steinberg::kResultOk);
    mController->WaitForPostedHostCalls();
    EXPECT_TRUE(manager->IsModified());
    EXPECT_TRUE(mController->GetOutputHWManager()->IsPresetDirty());
}

// A preset sent to the unit converted goes through the product's converter
// of versioned presets, as a load does; one sent as it is does not.
TEST_F(ControllerTest, APresetSentConvertedGoesThroughTheProductsConverter)
{
    mController->UsePresetManager<FakeBrowser>();
    struct Counting : VersionnedPresetConverter
    {
        mutable int calls = 0;
        mutable unsigned slot = 99;
        bool Convert(SlotParamContext& context) const override
        {
            ++calls;
            slot = context.slot;
            return false;
        }
    } counting;
    mController->converter = &counting;
    JuceKorvaneLib::PresetData preset = mController->GetPresetManager()->GetCurrentPreset();
    std::vector<JuceKorvaneLib::FileToExport> resources;
    mController->PrepareToSendToHardware(preset, resources, false);
    EXPECT_EQ(counting.calls, 0);
    mController->PrepareToSendToHardware(preset, resources, true);
    EXPECT_EQ(counting.calls, 1);
    EXPECT_EQ(counting.slot, 0u);
    mController->converter = nullptr;
}

// The octave and transpose buttons of the keyboard are usage events of the
// instance, each under its own name.
TEST_F(ControllerTest, OctaveAndTransposeButtonsAreUsageEvents)
{
    mController->UsePresetManager<FakeBrowser>();
    const auto hardwareEvents = [&] { return UsageEvents("HW"); };
    Set(kMidiCC, mOctMinus, 1.0f);
    Set(kMidiCC, mOctPlus, 1.0f);
    Set(kMidiCC, mTransposePlus, 1.0f);
    Set(kMidiCC, mTransposeMinus, 1.0f);
    Set(kMidiCC, mOctPlus, 0.0f);    // released
    Set(kInternal, mOctPlus, 1.0f);  // not from the keyboard
    EXPECT_EQ(hardwareEvents(),
              (std::vector<std::string>{"Oct Minus", "Oct Plus", "Transpose Plus", "Transpose Minus"}));
}

// The services the slots, presets and editor ask of the controller.
TEST_F(ControllerTest, MonoSlotActivityListsAndParameterNames)
{
    struct MonoCase
    {
        bool input, output;
        float mono, monoInput, monoOutput;
    };
    for (const MonoCase& c : std::vector<MonoCase>{
             {true, false, 0.0f, 1.0f, 0.0f}, {true, true, 1.0f, 1.0f, 1.0f}, {false, true, 0.0f, 0.0f, 1.0f}})
    {
        EXPECT_TRUE(mController->SetMonoInputOutput(c.input, c.output));
        EXPECT_FLOAT_EQ(Value(mMono), c.mono);
        EXPECT_FLOAT_EQ(Value(mMonoInput), c.monoInput);
        EXPECT_FLOAT_EQ(Value(mMonoOutput), c.monoOutput);
    }
    // A part slot is active while it holds an instrument.
    Testing::LogCapture log;
    CLog::GetInstance().SetCategoryLevel("audio_engine", kLogNotice);
    mController->SetSlotActive(2, 66);
    EXPECT_FLOAT_EQ(Value(mSlotActive + 1), 1.0f);
    EXPECT_TRUE(log.Contains("[Controller] set param SlotActive to 66 on slot 2"));
    Set(kInternal, mSlotActive, 1.0f);
    mController->SetSlotActive(1, 0);
    EXPECT_FLOAT_EQ(Value(mSlotActive), 0.0f);
    // With one slot there is no part slot to mark: nothing is written.
    Set(kInternal, mSlotActive, 0.5f);
    Set(kInternal, mSlotActive + 1, 0.5f);
    mController->ActivatePartSlots();
    EXPECT_FLOAT_EQ(Value(mSlotActive), 0.5f);
    EXPECT_FLOAT_EQ(Value(mSlotActive + 1), 0.5f);

    Set(kInternal, mMidiController, 0.5f);
    mController->ResetMidiControllerParam();
    EXPECT_FLOAT_EQ(Value(mMidiController), 0.0f);

    const std::optional<ParamListInfo> wave = mController->GetParamListInfo(mWave);
    ASSERT_TRUE(wave.has_value());
    EXPECT_TRUE(wave->isList);
    EXPECT_EQ(wave->itemCount, 4u);
    EXPECT_EQ(wave->name, "Wave");
    const std::optional<ParamListInfo> cutoff = mController->GetParamListInfo(mCutoff);
    ASSERT_TRUE(cutoff.has_value());
    EXPECT_FALSE(cutoff->isList);
    EXPECT_FALSE(mController->GetParamListInfo(999999).has_value());
    EXPECT_EQ(mController->GetSlotGUIErrorText(0), "");  // no editor built

    const std::string folder = TestSupport::MakeTempFolder("qv-paramnames");
    const std::string file = folder + "/names.xml";
    EXPECT_FALSE(mController->ExportParamNames(file, 3));
    ASSERT_TRUE(mController->ExportParamNames(file, 0));
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("<param name=\"Cutoff\" display_name=\"Cutoff\"/>"), std::string::npos);
}

TEST_F(ControllerTest, BrowserModesSetTheControllerLock)
{
    FakeBrowser& browser = mController->UsePresetManager<FakeBrowser>();
    struct Case
    {
        int32_t mode;
        float start;
        float lock;
    };
    for (const Case& c : {Case{2, 0.0f, 1.0f}, Case{1, 1.0f, 0.0f}, Case{0, 1.0f, 0.0f}, Case{5, 1.0f, 1.0f}})
    {
        SCOPED_TRACE(c.mode);
        Set(kInternal, mLock, c.start);
        mController->SetBrowserMode(c.mode);
        EXPECT_FLOAT_EQ(Value(mLock), c.lock);
        EXPECT_EQ(browser.GetBrowserMode(), c.mode);
    }
}

// The output manager over two controllers: "Plain" opens no port, "Keys"
// names a port that is not there.
OutputMidiManager& UsePlainAndKeysControllers(TestController& controller)
{
    const std::string folder = TestSupport::MakeTempFolder("qv-plainkeys");
    const std::string file = folder + "/controllers.prefmidi.xml";
    std::ofstream(file) << R"(<rootnode><defaultcontroller name="Plain"/>
        <controller name="Plain" midiname="Nothing" openoutput="0"/>
        <controller name="Keys" midiname="No Such Keys MIDI"/></rootnode>)";
    controller.CreateOutputMidiManager();
    controller.LoadOutputMidiControllers(file);
    return *controller.GetOutputMidiManager();
}

// The controllers file is read against the instrument's parameters: an
// action that sends the item of a discrete parameter counts its item names,
// and an action with one controller item per value must list as many items
// as the parameter has values, else the file is refused.
TEST_F(ControllerTest, ControllerActionsCountTheItemsOfTheirDiscreteParameter)
{
    struct Case
    {
        const char* what;
        const char* action;
        bool read;
    };
    const Case cases[] = {
        {"the item sent", R"(<action type="set_value" version="2" param="Wave" senddiscreteval="1" itemid="5"/>)", true},
        {"one item per value", R"(<action type="set_led" version="1" param="Wave"><item itemid="1"/><item itemid="2"/>)"
                               R"(<item itemid="3"/><item all_items_off="1"/></action>)", true},
        {"too few items", R"(<action type="set_led" version="1" param="Wave"><item itemid="1"/><item itemid="2"/>)"
                          R"(</action>)", false},
        {"the item of a parameter without items",
         R"(<action type="set_value" version="2" param="Cutoff" senddiscreteval="1" itemid="5"/>)", false},
    };
    const std::string folder = TestSupport::MakeTempFolder("qv-itemcounts");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string file = folder + "/controllers.prefmidi.xml";
        std::ofstream(file) << R"(<rootnode><defaultcontroller name="Pads"/>)"
                            << R"(<controller name="Pads" midiname="Nothing" openoutput="0">)" << c.action
                            << "</controller></rootnode>";
        mController->CreateOutputMidiManager();
        mController->LoadOutputMidiControllers(file);
        OutputMidiManager& out = *mController->GetOutputMidiManager();
        const auto& actions = out.FindController("Pads").mParamActions;
        EXPECT_EQ(!actions.empty(), c.read);
        if (c.read)
        {
            const auto wave = actions.find(static_cast<int32_t>(mWave));
            ASSERT_NE(wave, actions.end());
            // Only the action that sends the item keeps the count.
            EXPECT_EQ(wave->second.mDiscreteValueCount, wave->second.mItems.empty() ? 4 : 0);
        }
    }
}

// A control of the keyboard that shows its parameter's value takes over as a
// knob while it is assigned, on every channel, also where the audio thread
// reads the assignments, whatever the host's takeover choice.
TEST_F(ControllerTest, AnAssignedFeedbackControlTakesOverAsAKnobForTheAudioThreadToo)
{
    const std::string file = TestSupport::MakeTempFolder("qv-feedback") + "/controllers.prefmidi.xml";
    std::ofstream(file) << R"(<rootnode><defaultcontroller name="Knobs"/>)"
                        << R"(<controller name="Knobs" midiname="Nothing" openoutput="0">)"
                        << R"(<actions type="set_value" version="2"><control control="21" itemid="3"/></actions>)"
                        << "</controller></rootnode>";
    mController->CreateOutputMidiManager();
    mController->LoadOutputMidiControllers(file);
    ASSERT_TRUE(mController->GetOutputMidiManager()->SelectControllerByName("Knobs"));
    ControllerMidiAssignments& manager = mController->GetMidiConfigManager();
    manager.SetGlobalTakeoverMode(JuceKorvaneLib::kTakeoverHook);
    const MidiAssignmentTable& audio = manager.GetAudioAssignments();
    ASSERT_TRUE(mController->SetMIDICCAssigned(static_cast<int32_t>(mCutoff), 21, 0, false, false));
    ASSERT_TRUE(mController->SetMIDICCAssigned(static_cast<int32_t>(mResonance), 21, 3, false, false));
    ASSERT_TRUE(mController->SetMIDICCAssigned(static_cast<int32_t>(mFrequency), 22, 0, false, false));
    struct Case
    {
        int32_t cc;
        int32_t channel;
        int32_t mode;
    };
    for (const Case& c : {Case{21, 0, JuceKorvaneLib::kTakeoverKnob}, Case{21, 3, JuceKorvaneLib::kTakeoverKnob},
                          Case{22, 0, JuceKorvaneLib::kTakeoverHook}})
    {
        SCOPED_TRACE(c.cc * 100 + c.channel);
        MidiAssignmentTable::Entry e;
        ASSERT_TRUE(audio.Find(c.cc, c.channel, e));
        EXPECT_EQ(e.takeoverMode, c.mode);
        EXPECT_EQ(manager.GetMidiAssignment(c.cc, c.channel, true).takeover, c.mode);
    }
    // Without its channel 0 assignment the control is a plain one again.
    ASSERT_TRUE(mController->SetMIDICCAssigned(static_cast<int32_t>(mCutoff), -1, -1, false, false));
    MidiAssignmentTable::Entry e;
    ASSERT_TRUE(audio.Find(21, 3, e));
    EXPECT_EQ(e.takeoverMode, JuceKorvaneLib::kTakeoverHook);
}

// A controller whose port is not there leaves the browser in the plug-in's
// mode and the lock control off: the output manager tells the controller
// that no controller port is open.
TEST_F(ControllerTest, AControllerWithoutItsPortClearsTheLock)
{
    FakeBrowser& browser = mController->UsePresetManager<FakeBrowser>();
    OutputMidiManager& out = UsePlainAndKeysControllers(*mController);
    Set(kInternal, mLock, 1.0f);
    browser.SetBrowserMode(2);
    out.SelectControllerByName("Keys");
    EXPECT_EQ(out.GetCurrentControllerName(), "Keys");
    EXPECT_FLOAT_EQ(Value(mLock), 0.0f);
    EXPECT_EQ(browser.GetBrowserMode(), 0);
}

// Choosing a controller drops the browser's pending browsing state (the
// shown result and the filter being browsed) before it is told the new one.
TEST_F(ControllerTest, ChoosingAControllerResetsTheBrowsingStateBeforeNamingIt)
{
    FakeBrowser& browser = mController->UsePresetManager<FakeBrowser>();
    OutputMidiManager& out = UsePlainAndKeysControllers(*mController);
    browser.SetShownResultIndex(3);
    browser.controllerEvents.clear();
    out.SelectControllerByName("Keys");
    EXPECT_EQ(browser.controllerEvents, (std::vector<std::string>{"reset shown", "controller Keys"}));
    EXPECT_EQ(browser.GetFilterSelection(), -1);
}

TEST_F(ControllerTest, ControllerLockTakesThePortAndLetsItGoLater)
{
    FakeBrowser& browser = mController->UsePresetManager<FakeBrowser>();
    std::vector<std::pair<int, std::function<void()>>> delayed;
    mController->SetDelayedCallRunner([&](int ms, std::function<void()> run) { delayed.emplace_back(ms, std::move(run)); });
    UseControllerModel("Pocklet mkII");
    OutputMidiManager& out = *mController->GetOutputMidiManager();
    ASSERT_TRUE(out.OpenControllerPort("Pocklet mkII"));
    Set(kMidiCC, mLock, 1.0f);
    EXPECT_EQ(out.GetOutputPort()->GetLockState(), 2);
    EXPECT_EQ(browser.GetBrowserMode(), 2);
    EXPECT_FLOAT_EQ(Value(mMidiController), 0.5f);  // the controller chosen again
    // The release unlocks 50 ms later only.
    Set(kMidiCC, mLock, 0.0f);
    EXPECT_EQ(out.GetOutputPort()->GetLockState(), 2);
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_EQ(delayed[0].first, 50);
    delayed[0].second();
    EXPECT_EQ(out.GetOutputPort()->GetLockState(), 1);
    // A lock that fails puts the browser back in the plug-in's mode and the
    // lock control off.
    out.GetOutputPort()->SetLockState(2);
    Set(kMidiCC, mLock, 1.0f);
    EXPECT_EQ(browser.GetBrowserMode(), 0);
    EXPECT_FLOAT_EQ(Value(mLock), 0.0f);
}

TEST_F(ControllerTest, NextMappingPageShowsBanksAndPositions)
{
    std::vector<std::string> log;
    auto keyboard = std::make_unique<FakeKeyboard>(&log);
    FakeKeyboard& kb = *keyboard;
    mController->SetOutputHWManager(std::move(keyboard));
    // Without a preset manager nothing pages.
    mController->NextMappingPage();
    EXPECT_TRUE(log.empty());
    mController->UsePresetManager<FakeBrowser>();
    // The next page follows the slot that the mapping manager addresses,
    // wherever it was chosen.
    ParamMappingMgr& mapping = mController->GetParamMappingMgr();
    for (const uint32_t slot : {0u, 1u, 2u})
    {
        mapping.mSelectedSlot = slot;
        mController->NextMappingPage();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"bank 0", "position 1", "bank 0", "position 2", "bank 1",
                                             "first position"}));
    // While the keyboard's browser shows its own page, only the bank changes.
    log.clear();
    kb.browserState = OutputHWManager::kBrowserStateOwnPage;
    mController->NextMappingPage();
    EXPECT_EQ(log, (std::vector<std::string>{"bank 1"}));
}

TEST_F(ControllerTest, NextMappingPageOfAMultiSelectsAPart)
{
    FakeBrowser& browser = mController->UsePresetManager<FakeBrowser>();
    JuceKorvaneLib::PresetData& preset = MakeCurrentPresetAMulti(60);
    // The mapping manager addresses the part that the tab selects (the
    // manager of this fixture is not started, so the test moves it).
    ParamMappingMgr& mapping = mController->GetParamMappingMgr();
    EXPECT_EQ(mController->NextMappingPage(), 0);
    EXPECT_EQ(browser.GetSelectedPart(), 1);
    EXPECT_NEAR(Value(mMapTab), 0.33333334f, 1e-6f);
    mapping.mSelectedSlot = 1;
    mController->NextMappingPage();
    EXPECT_EQ(browser.GetSelectedPart(), 2);
    EXPECT_NEAR(Value(mMapTab), 0.6666667f, 1e-6f);
    // A browser that handles the page itself answers for it.
    browser.pageAnswer = 7;
    mapping.mSelectedSlot = 2;
    EXPECT_EQ(mController->NextMappingPage(), 7);
    EXPECT_EQ(browser.GetSelectedPart(), 2);
    EXPECT_EQ(browser.pages, (std::vector<int32_t>{1, 2, 0}));
    // One part missing: not a multi for the keyboard, the browser is not asked.
    preset.mChildren[1].mInstrumentId = 0;
    mController->NextMappingPage();
    EXPECT_EQ(browser.pages.size(), 3u);
}

TEST(ControllerKeyboard, NextMappingPageWithoutTheMapButtonChangesNothing)
{
    static std::atomic<int32_t> next{3900};
    const int32_t instrument = NewInstrumentId(next);
    InstrumentParamDesc& set = InstrumentParamDescArray::Get().CreateInstrumentParamDesc(instrument);
    set.AddDescriptor(InstrumentParamDesc::List::Vst, Float("Cutoff", 0.5f), 0);
    auto* controller = new TestController();
    controller->Load(instrument);
    std::vector<std::string> log;
    controller->SetOutputHWManager(std::make_unique<FakeKeyboard>(&log));
    FakeBrowser& browser = controller->UsePresetManager<FakeBrowser>();
    EXPECT_EQ(controller->NextMappingPage(), 0);
    EXPECT_EQ(controller->GetParamMappingMgr().mSelectedSlot, 0u);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(browser.pages.empty());
    controller->release();
}

TEST_F(ControllerTest, BrowsedPresetsGoToTheKeyboardOrTheBrowser)
{
    std::vector<std::string> log;
    auto keyboard = std::make_unique<FakeKeyboard>(&log);
    FakeKeyboard& kb = *keyboard;
    mController->SetOutputHWManager(std::move(keyboard));
    mController->ApplyBrowsedPreset(true);  // no preset manager: nothing
    EXPECT_FALSE(mController->IsBrowseApplied());
    FakeBrowser& browser = mController->UsePresetManager<FakeBrowser>();
    JuceKorvaneLib::PresetDataId a, b;
    a.mName = "Glass";
    b.mName = "Brass";
    browser.SetResultList({a, b});
    browser.SetShownResultIndex(1);
    struct Case
    {
        const char* what;
        bool keyboardTakes;
        bool storeMode;
        int32_t viewKind;
        std::vector<std::string> loads;
        std::vector<std::string> offers;
    };
    const std::vector<Case> cases = {
        {"keyboard declines", false, false, 0, {"Brass@1"}, {"offered Brass"}},
        {"keyboard takes", true, false, 0, {}, {"offered Brass"}},
        {"store showing another view", false, true, 3, {}, {}},
        {"store showing its results", false, true, JuceKorvaneLib::PresetBrowserController::kStoreResultsView,
         {"Brass@1"}, {"offered Brass"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        browser.loads.clear();
        log.clear();
        kb.takesPresets = c.keyboardTakes;
        browser.SetStoreMode(c.storeMode);
        browser.SetCurrentViewKind(c.viewKind);
        mController->ApplyBrowsedPreset(false);
        EXPECT_EQ(browser.loads, c.loads);
        EXPECT_EQ(log, c.offers);
    }
    EXPECT_FALSE(mController->IsBrowseApplied());
    // The browse timer applies it and marks it applied.
    browser.SetStoreMode(false);
    browser.loads.clear();
    kb.takesPresets = false;
    mController->HandleTimer(BaseControllerMessageListener::kBrowsedPresetTimer);
    EXPECT_EQ(browser.loads, (std::vector<std::string>{"Brass@1"}));
    EXPECT_TRUE(mController->IsBrowseApplied());
}

TEST_F(ControllerTest, PresetNameGoesToTheKeyboardAndTheBrowser)
{
    std::vector<std::string> log;
    mController->SetOutputHWManager(std::make_unique<FakeKeyboard>(&log));
    try
    {
        mController->SendPresetNameToKeyboard();
        ADD_FAILURE() << "no browser: the call must fail";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "The preset Browser Controller hasn't been created yet");
    }
    FakeBrowser& browser = mController->UsePresetManager<FakeBrowser>();
    JuceKorvaneLib::PresetDataId& id = mController->GetPresetManager()->GetCurrentPreset().mId;
    id.mName.clear();
    id.mPack = "Factory";
    mController->SendPresetNameToKeyboard();  // no name: nothing shown
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(browser.GetPresetDisplay().empty());
    id.mName = "Warm Pad";
    mController->SendPresetNameToKeyboard();
    EXPECT_EQ(log, (std::vector<std::string>{"loaded preset"}));
    EXPECT_EQ(browser.GetPresetDisplay(), (std::vector<std::string>{"Warm Pad", "Factory"}));
}

// A listener taken off an unknown parameter: the error names the id, its
// index, the place and the operation that was asked, with the label of the
// id that operation takes.
TEST_F(ControllerTest, UnregisteringFromAnUnknownParameterNamesTheOperation)
{
    struct Widget : IParamListener
    {
        void ParamChangedNotification(uint32_t, const ParamValue&, int32_t) override {}
    } widget;
    constexpr int32_t kUnknown = 0x7654321;
    struct Case
    {
        bool change;
        const char* label;
        const char* function;
    };
    const Case cases[] = {
        {false, "inParamId", "Korvane::WrapperLib::BaseController::UnregisterController"},
        {true, "inOldParamId", "Korvane::WrapperLib::BaseController::ChangeRegisteredController"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.function);
        Testing::LogCapture log;
        if (c.change)
            mController->ChangeRegisteredController(&widget, kUnknown, -1);
        else
            mController->UnregisterController(kUnknown, &widget);
        const std::string id = std::to_string(kUnknown);
        EXPECT_TRUE(log.Contains(std::string("[LOG] ## ") + c.label + " = " + id)) << log.All();
        EXPECT_TRUE(log.Contains(std::string("[LOG] ## InternalParamIds::GetParamIndex(") + c.label + ") = " + id +
                                 "BaseControllerParams.cpp:"))
            << log.All();
        EXPECT_TRUE(log.Contains(std::string(" [ ") + c.function + " ] ")) << log.All();
    }
}

// A controller whose "Resonance" follows every edit of "Cutoff" at half its
// value.
class LinkingController : public TestController
{
public:
    uint32_t from = 0, to = 0;
    void GetLinkedParamChanges(int32_t slot, uint32_t id, std::vector<std::pair<uint32_t, float>>& out,
                               float value) override
    {
        if (slot == 0 && id == from)
            out.emplace_back(to, value * 0.5f);
    }
};

// An edit sets the parameters linked to it, with the same source; not while
// a part button of the keyboard is held.
TEST_F(ControllerTest, AnEditSetsItsLinkedParameters)
{
    auto* linking = new LinkingController();
    linking->Load(mInstrument);
    linking->from = mCutoff;
    linking->to = mResonance;
    struct Watcher : IParamListener
    {
        std::vector<int32_t> sources;
        void ParamChangedNotification(uint32_t, const ParamValue&, int32_t source) override
        {
            sources.push_back(source);
        }
    } watcher;
    linking->Listen(mResonance, &watcher);
    ParamValue v(0.8f);
    linking->SetParamValue(kMidiCC, mCutoff, v);
    EXPECT_FLOAT_EQ(linking->GetFloatParamValue(mResonance), 0.4f);
    EXPECT_EQ(watcher.sources, (std::vector<int32_t>{kMidiCC}));
    linking->HoldPartButton(1, true);
    ParamValue w(0.2f);
    linking->SetParamValue(kMidiCC, mCutoff, w);
    EXPECT_FLOAT_EQ(linking->GetFloatParamValue(mResonance), 0.4f);
    linking->HoldPartButton(1, false);
    linking->release();
}

// The keyboard's Save light follows the preset manager: a new current preset
// takes the manager's modified mark, and a finished load arms the light.
TEST_F(ControllerTest, TheKeyboardSaveLightFollowsThePresetManager)
{
    std::vector<std::string> log;
    auto keyboard = std::make_unique<FakeKeyboard>(&log);
    FakeKeyboard& kb = *keyboard;
    mController->SetOutputHWManager(std::move(keyboard));
    mController->UsePresetManager<FakeBrowser>();
    auto* manager = mController->GetPresetManager();
    manager->SetModified(true);
    manager->SendPresetManagerMessage(JuceKorvaneLib::IPresetManager::kMessageCurrentPresetChanged);
    EXPECT_TRUE(kb.IsPresetDirty());
    manager->SetModified(false);
    manager->SendPresetManagerMessage(JuceKorvaneLib::IPresetManager::kMessageCurrentPresetChanged);
    EXPECT_FALSE(kb.IsPresetDirty());
    manager->SetPresetLoading(true, 0);
    EXPECT_FALSE(kb.IsPresetDirty());
    manager->SetPresetLoading(false, 0);
    EXPECT_TRUE(kb.IsPresetDirty());
}

TEST_F(ControllerTest, LongPressOfTheTastrelOnAMultiPromptsForTheSplit)
{
    std::vector<std::string> log;
    mController->SetOutputHWManager(std::make_unique<FakeKeyboard>(&log));
    mController->UsePresetManager<FakeBrowser>();
    UseControllerModel("Tastrel Essential mk3");
    MakeCurrentPresetAMulti(1);
    Set(kMidiCC, mMapTab, 1.0f);
    mController->HandleTimer(BaseControllerMessageListener::kMapButtonLongPressTimer);
    EXPECT_EQ(log, (std::vector<std::string>{"prompt Split point setting|Press a key to set split\nOr release button to edit"}));
    EXPECT_EQ(Pagings(log), 0);
    // The release of a long press on a multi selects part 0.
    log.clear();
    Set(kMidiCC, mMapTab, 0.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"part 0", "split 0"}));
}

// While a part button of the keyboard is held, an edit toggles the edited
// parameter's transfer to that part once, and the keyboard names it.
TEST_F(ControllerTest, AnEditWhileAPartButtonIsHeldTogglesItsTransferOnce)
{
    std::vector<std::string> log;
    mController->SetOutputHWManager(std::make_unique<FakeKeyboard>(&log));
    const auto edit = [&](const std::vector<float>& values) {
        mController->BeginEdit(kFirstAvailable, mCutoff);
        for (float v : values)
            Set(kFirstAvailable, mCutoff, v);
        mController->EndEdit(kFirstAvailable, mCutoff);
    };
    edit({0.7f});
    EXPECT_EQ(Value(mTransfer1), 0.0f) << "no part button is held";
    EXPECT_TRUE(log.empty());

    // Part 1 held: one toggle for the whole drag.
    mController->HoldPartButton(1, true);
    edit({0.8f, 0.9f, 1.0f});
    EXPECT_EQ(Value(mTransfer1), 1.0f);
    EXPECT_EQ(Value(mTransfer2), 0.0f);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.back(), "text Cutoff:\nPart 1 Off kept");
    // A drag ending at 1.0 reads "On".
    edit({1.0f});
    EXPECT_EQ(Value(mTransfer1), 0.0f);
    EXPECT_EQ(log.back(), "text Cutoff:\nPart 1 On kept");

    // Both parts held: each toggles.
    mController->HoldPartButton(2, true);
    edit({1.0f});
    EXPECT_EQ(Value(mTransfer1), 1.0f);
    EXPECT_EQ(Value(mTransfer2), 1.0f);
    EXPECT_EQ(log.back(), "text Cutoff:\nPart 1 & 2 : On kept");

    // With "Live" held, and for a preset load, nothing is transferred.
    const std::size_t shown = log.size();
    mController->HoldPartButton(0, true);
    edit({0.2f});
    mController->HoldPartButton(0, false);
    Set(kPresetLoading, mCutoff, 0.4f);
    EXPECT_EQ(Value(mTransfer1), 1.0f);
    EXPECT_EQ(Value(mTransfer2), 1.0f);
    EXPECT_EQ(log.size(), shown);
    // A parameter without a transfer parameter shows nothing.
    Set(kFirstAvailable, mResonance, 0.5f);
    EXPECT_EQ(log.size(), shown);
}

// The octave of a part stepped from the keyboard: the part's screen shows
// the new octave and, with accessibility on, it is said.
TEST_F(ControllerTest, APartsOctaveStepIsShownAndSaid)
{
    std::vector<std::string> log;
    mController->SetOutputHWManager(std::make_unique<FakeKeyboard>(&log));
    std::vector<std::string> announced;
    mController->SetAnnouncer([&announced](const std::string& text) { announced.push_back(text); });
    const bool accessibility = BaseController::IsAccessibilityEnabled();
    BaseController::SetAccessibilityEnabled(true);
    mController->SetPartOctaveOrTranspose(1, 1, false);
    BaseController::SetAccessibilityEnabled(accessibility);
    EXPECT_NEAR(Value(mOctave1), 0.7f, 1e-6f);
    EXPECT_EQ(log, std::vector<std::string>{"text Part 1 Oct:\n+1 kept"});
    EXPECT_EQ(announced, std::vector<std::string>{"Octave Part 1 +1"});
    // Part 2 has no octave parameter here: nothing moves, nothing is shown.
    mController->SetPartOctaveOrTranspose(2, 1, false);
    EXPECT_EQ(log.size(), 1u);
}

// A part's MIDI channel and a key range's item stepped from the keyboard move
// by whole items, clamped to their lists, to the value of their new item
// (index / (count - 1)); the part's channel screen shows that item, the range
// screen is refreshed. What the instrument lacks stays as it is.
TEST_F(ControllerTest, PartChannelsAndKeyRangesStepByWholeItems)
{
    std::vector<std::string> log;
    auto keyboard = std::make_unique<FakeKeyboard>(&log);
    FakeKeyboard& kb = *keyboard;
    mController->SetOutputHWManager(std::move(keyboard));
    struct Case
    {
        const char* what;
        float from;
        int32_t step;
        float to;
        const char* shown;
    };
    const Case channels[] = {
        {"down past the first", 2.0f / 15.0f, -5, 0.0f, "channel 2 Ch 1"},
        {"up past the last", 14.0f / 15.0f, 3, 1.0f, "channel 2 Ch 16"},
        {"from the middle of an item", 5.5f / 16.0f, 1, 6.0f / 15.0f, "channel 2 Ch 7"},
    };
    for (const Case& c : channels)
    {
        Set(kInternal, mChannel2, c.from);
        log.clear();
        mController->StepPartMidiChannel(2, c.step);
        EXPECT_FLOAT_EQ(Value(mChannel2), c.to) << c.what;
        EXPECT_EQ(log, std::vector<std::string>{c.shown}) << c.what;
    }
    // Part 1 has no channel here, and there is no part 3.
    log.clear();
    mController->StepPartMidiChannel(1, 1);
    mController->StepPartMidiChannel(3, 1);
    EXPECT_TRUE(log.empty());
    EXPECT_FLOAT_EQ(Value(mChannel2), 6.0f / 15.0f);

    // The range item the keyboard edits: 2 is part 2's start.
    kb.rangeItem = 2;
    Set(kInternal, mLowNote2, 36.0f / 127.0f);
    log.clear();
    mController->StepPartNoteRange(-12);
    EXPECT_FLOAT_EQ(Value(mLowNote2), 24.0f / 127.0f);
    EXPECT_EQ(log, std::vector<std::string>{"ranges"});
    for (const int32_t item : {0, 4, -1})  // part 1's start is absent here; no such items
    {
        kb.rangeItem = item;
        log.clear();
        mController->StepPartNoteRange(1);
        EXPECT_TRUE(log.empty()) << item;
    }
    EXPECT_FLOAT_EQ(Value(mLowNote2), 24.0f / 127.0f);
}

// A keyboard note holds its key's parameter at velocity 100 until its
// release; a registered controller that changes the MIDI channel releases
// the keys still held, the host changing it does not.
TEST_F(ControllerTest, KeyboardNotesHoldTheirKeyUntilReleasedOrTheChannelChanges)
{
    constexpr float kVelocity100 = 100.0f / 127.0f;
    mController->PlayKeyboardNote(60, true, false);
    mController->PlayKeyboardNote(64, true, false);
    EXPECT_NEAR(Value(mKeys + 60), kVelocity100, 1e-6f);
    mController->PlayKeyboardNote(64, false, true);
    EXPECT_EQ(Value(mKeys + 64), 0.0f);
    // Notes outside the 128 keys touch no other parameter.
    mController->PlayKeyboardNote(128, true, false);
    mController->PlayKeyboardNote(-1, true, false);
    EXPECT_EQ(Value(mKeys + 127), 0.0f);

    Set(kHostAutomation, mChannel, 1.0f / 3.0f);
    EXPECT_NEAR(Value(mKeys + 60), kVelocity100, 1e-6f) << "the host's channel change released the key";
    Set(kFirstAvailable, mChannel, 2.0f / 3.0f);
    EXPECT_EQ(Value(mKeys + 60), 0.0f) << "a controller's channel change left the key held";
}

TEST_F(ControllerTest, BrowsingAndValidatingFromTheKeyboard)
{
    std::vector<std::string> log;
    auto keyboard = std::make_unique<FakeKeyboard>(&log);
    FakeKeyboard& kb = *keyboard;
    mController->SetOutputHWManager(std::move(keyboard));
    FakeBrowser& browser = mController->UsePresetManager<FakeBrowser>();
    JuceKorvaneLib::PresetDataId glass, brass, unnamed;
    glass.mName = "Glass";
    glass.mInstrumentId = 66;
    brass.mName = "Brass";
    brass.mInstrumentId = 66;
    unnamed.mInstrumentId = 66;
    browser.SetResultList({glass, brass, unnamed});

    struct Case
    {
        int32_t step;
        int32_t shown;
        const char* selected;
    };
    // Moves stay inside the list; a result without a name is shown, not selected.
    for (const Case& c : {Case{1, 0, "Glass"}, Case{1, 1, "Brass"}, Case{5, 2, "Brass"}, Case{0, 2, "Brass"},
                          Case{-1, 1, "Brass"}})
    {
        SCOPED_TRACE(c.step);
        mController->BrowsePreset({c.step, 0.0f});
        EXPECT_EQ(browser.GetShownResultIndex(), c.shown);
        EXPECT_EQ(browser.GetSelectedPreset().mName, c.selected);
    }
    // Pressing only holds; the release loads what is shown.
    mController->ValidatePreset(true);
    EXPECT_TRUE(browser.IsValidating());
    EXPECT_TRUE(browser.loads.empty());
    mController->ValidatePreset(false);
    EXPECT_FALSE(browser.IsValidating());
    EXPECT_EQ(browser.loads, (std::vector<std::string>{"Brass@1"}));

    // The part edited already holds it: nothing is loaded, the keyboard says so.
    JuceKorvaneLib::PresetData& current = mController->GetPresetManager()->GetCurrentPreset();
    current.mChildren = {brass};
    browser.SelectPart(1);
    browser.loads.clear();
    mController->ValidatePreset(false);
    EXPECT_TRUE(browser.loads.empty());
    EXPECT_EQ(log, (std::vector<std::string>{"no change"}));
    // The stand-alone browsing of the keyboard loads it all the same.
    kb.standalone = true;
    mController->ValidatePreset(false);
    EXPECT_EQ(browser.loads, (std::vector<std::string>{"Brass@1"}));
    // In direct mode the browser goes back to the current preset.
    browser.SetDirectMode(true);
    current.mId.mName = "Current";
    mController->ValidatePreset(false);
    EXPECT_EQ(browser.GetSelectedPreset().mName, "Current");
}

TEST_F(ControllerTest, TheChosenControllerSetsTheBrowserOptions)
{
    FakeBrowser& browser = mController->UsePresetManager<FakeBrowser>();
    UseControllerModel("");
    mController->GetOutputMidiManager()->Definitions()[1].options = 2 | 128 | 512;  // "Pocklet mkII"
    Set(kInternal, mMidiController, 0.5f);
    EXPECT_EQ(browser.GetMidiControllerName(), "Pocklet mkII");
    EXPECT_EQ(browser.GetControllerOptions(), (std::array<bool, 7>{true, false, false, false, false, false, true}));
    EXPECT_EQ(browser.GetTypeFilterAllEntry(), std::make_pair(true, false));
    EXPECT_FLOAT_EQ(Value(mFilterMode), 1.0f);  // shift not held
    // A controller without those bits clears them and leaves the filter mode.
    Set(kInternal, mFilterMode, 0.5f);
    Set(kInternal, mMidiController, 0.25f);
    EXPECT_EQ(browser.GetMidiControllerName(), "Generic MIDI Controller");
    EXPECT_EQ(browser.GetControllerOptions(), (std::array<bool, 7>{}));
    EXPECT_FLOAT_EQ(Value(mFilterMode), 0.5f);
}

// ------------------------------------------------ the MIDI controller port

// A MIDI output whose ports never open.
struct ClosedPorts : OutputMidiManager
{
    int attempts = 0;
    bool OpenControllerPort(const std::string&) override
    {
        ++attempts;
        return false;
    }
};

TEST_F(ControllerTest, AFailingPortAsksForTheEditorOnlyWhereItShould)
{
    struct Case
    {
        const char* what;
        uint32_t options;
        int32_t hostKind;
        std::size_t queued;
    };
    const std::vector<Case> cases = {
        {"warning asked", 0x200, 0, 1},
        {"no warning asked", 0x004, 0, 0},
        {"host kind 7", 0x200, 7, 0},
        {"host kind 11", 0x200, 11, 0},
        {"other host kinds", 0x3FF, 5, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto out = std::make_unique<ClosedPorts>();
        out->Definitions().push_back({"Pocklet 3", c.options, {"Pocklet 3 MIDI"}, {}, {}});
        out->SetCurrentControllerName("Pocklet 3");
        mController->SetOutputMidiManager(std::move(out));
        mController->SetHost(c.hostKind, 0, "");
        const std::size_t before = mController->GetQueuedEditorActionCount();
        mController->OpenMidiControllerPort("Pocklet 3");
        EXPECT_EQ(mController->GetQueuedEditorActionCount() - before, c.queued);
    }
}

TEST_F(ControllerTest, PortsOpenOnlyFromTheMessageThread)
{
    UseControllerModel("Pocklet mkII");
    mController->GetOutputMidiManager()->Definitions()[1].options = 0x200;
    std::thread other([&] { mController->OpenMidiControllerPort("Pocklet mkII"); });
    other.join();
    EXPECT_EQ(mController->GetOutputMidiManager()->GetOutputPort(), nullptr);
    EXPECT_EQ(mController->GetQueuedEditorActionCount(), 1u);  // a failure like any other
    mController->OpenMidiControllerPort("Pocklet mkII");
    EXPECT_NE(mController->GetOutputMidiManager()->GetOutputPort(), nullptr);
    EXPECT_EQ(mController->GetQueuedEditorActionCount(), 1u);
}

TEST_F(ControllerTest, ClosingTextOnlyForThePocklet3)
{
    for (const char* model : {"Pocklet 3", "Pocklet mkII", ""})
    {
        SCOPED_TRACE(model);
        std::vector<std::string> log;
        mController->SetOutputHWManager(std::make_unique<FakeKeyboard>(&log));
        UseControllerModel(model);
        mController->SendClosingTextToKeyboard();
        EXPECT_EQ(log, std::string(model) == "Pocklet 3" ? std::vector<std::string>{"text _Q kept"}
                                                         : std::vector<std::string>{});
    }
}

// Choosing another controller says goodbye to a "Pocklet 3" that is left,
// as closing the plug-in does; other controllers that are left get nothing.
TEST_F(ControllerTest, AControllerLeftForAnotherGetsTheClosingText)
{
    for (const char* model : {"Pocklet 3", "Pocklet mkII"})
    {
        SCOPED_TRACE(model);
        std::vector<std::string> log;
        // The output manager as the controller makes it, over its link.
        mController->CreateOutputMidiManager();
        ASSERT_NE(mController->GetOutputMidiManager(), nullptr);
        mController->GetOutputMidiManager()->SetCurrentControllerName(model);
        mController->SetOutputHWManager(std::make_unique<FakeKeyboard>(&log));
        MidiControllerDesc next;
        next.mName = "Generic MIDI Controller";
        mController->GetOutputMidiManager()->SetCurrentController(next, {}, {}, {});
        ASSERT_EQ(mController->GetOutputMidiManager()->GetCurrentControllerName(), "Generic MIDI Controller");
        EXPECT_EQ(log, std::string(model) == "Pocklet 3" ? std::vector<std::string>{"text _Q kept"}
                                                         : std::vector<std::string>{});
    }
}


// ------------------------------------------------ the keyboard's output

// A controller whose output MIDI manager finds one Tastrel keyboard among the
// system's outputs and opens ports that keep every message as bytes.
class KeyboardController : public TestController
{
public:
    using Sent = std::vector<std::vector<uint8_t>>;
    std::shared_ptr<Sent> sent = std::make_shared<Sent>();
    // The buffers handed to the ports' block send, one entry per message.
    std::shared_ptr<Sent> blocks = std::make_shared<Sent>();

    // The main slot's preference of the controller chosen last.
    std::string KeptController() const
    {
        std::string name;
        mMainSlot0.GetStringValue("MidiController", name);
        return name;
    }

    struct Port : IMidiOutputPort
    {
        std::shared_ptr<Sent> sent;
        std::shared_ptr<Sent> blocks;
        bool LockPort() override { return true; }
        bool UnlockPort() override { return true; }
        bool SendMessageNow(const juce::MidiMessage& m) override
        {
            sent->emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize());
            return true;
        }
        bool SendBlockNow(const juce::MidiBuffer& buffer) override
        {
            for (const juce::MidiMessageMetadata m : buffer)
                blocks->emplace_back(m.data, m.data + m.numBytes);
            return true;
        }
        bool SendSoftDisconnect() override { return true; }
        bool CanSpeak() override { return true; }
        int GetLockState() override { return 1; }
    };
    struct Factory : IMidiOutputPortFactory
    {
        std::shared_ptr<Sent> sent;
        std::shared_ptr<Sent> blocks;
        std::unique_ptr<IMidiOutputPort> OpenPortByIdentifier(const std::string&) override { return nullptr; }
        std::unique_ptr<IMidiOutputPort> OpenPort(int index) override
        {
            if (index != 0)
                return nullptr;
            auto port = std::make_unique<Port>();
            port->sent = sent;
            port->blocks = blocks;
            return port;
        }
        std::string GetPortBusyMessage(const std::string& name) override { return name; }
    };
    struct Output : OutputMidiManager
    {
        Output(Host* host, std::unique_ptr<IMidiOutputPortFactory> factory)
            : OutputMidiManager(host, std::move(factory), false)
        {
        }
        std::vector<std::string> GetAvailableOutputDevices() const override { return {"Tastrel Essential mk3 MIDI"}; }
    };
    std::unique_ptr<OutputMidiManager> MakeOutputMidiManager(OutputMidiManager::Host* host) override
    {
        auto factory = std::make_unique<Factory>();
        factory->sent = sent;
        factory->blocks = blocks;
        return std::make_unique<Output>(host, std::move(factory));
    }
};

// What the preset browser tells the keyboard goes to the connected Tastrel:
// the part about to be added.
TEST_F(ControllerTest, TheBrowsersPartNoticesReachTheTastrelKeyboard)
{
    auto* controller = new KeyboardController();
    controller->Load(mInstrument);
    FakeBrowser& browser = controller->UsePresetManager<FakeBrowser>();
    controller->CreateOutputMidiManager();
    controller->LoadOutputMidiControllers(QV_PRODUCT_CONTROLLERS_FILE);
    ASSERT_NE(controller->GetOutputHWManager(), nullptr);
    OutputHWManager& keyboard = *controller->GetOutputHWManager();
    controller->GiveBrowserKeyboard(browser);
    const JuceKorvaneLib::KeyboardBrowseHooks& hooks = browser.GetKeyboardBrowseHooks();
    ASSERT_TRUE(hooks.showPart && hooks.updatePartLeds && hooks.showPreset && hooks.refresh);

    browser.SelectPart(2);
    hooks.showPart(2);
    EXPECT_EQ(keyboard.GetPartActionText(), "Adding Part 2");
    EXPECT_EQ(keyboard.GetTSE3Browser().GetStateId(), TSE3Browser::kAddingOrReplacingPart);
    // The instrument has no part LED: telling the keyboard to update it
    // changes nothing.
    hooks.updatePartLeds();
    EXPECT_EQ(keyboard.GetControlledPartLED(), 0);
    // A keyboard without a screen tree shows no preset it is handed.
    const std::string text = keyboard.GetCurrentText();
    JuceKorvaneLib::PresetDataId other;
    other.mName = "Elsewhere";
    hooks.showPreset(other);
    EXPECT_EQ(keyboard.GetCurrentText(), text);
    controller->release();
}

TEST_F(ControllerTest, TheTastrelKeyboardShowsTheLoadedPresetAndStepsPresetsFromItsEncoder)
{
    auto* controller = new KeyboardController();
    controller->Load(mInstrument);
    FakeBrowser& browser = controller->UsePresetManager<FakeBrowser>();
    controller->GetPresetManager()->GetCurrentPreset().mId.mName = "Night Drive";
    controller->GetPresetManager()->GetCurrentPreset().mId.mPack = "Factory";
    controller->CreateOutputMidiManager();
    controller->LoadOutputMidiControllers(QV_PRODUCT_CONTROLLERS_FILE);
    OutputMidiManager& out = *controller->GetOutputMidiManager();
    ASSERT_NE(controller->GetOutputHWManager(), nullptr);
    OutputHWManager& keyboard = *controller->GetOutputHWManager();
    int64_t now = 0;
    keyboard.SetClock([&now] { return now; });
    // The keyboard found among the system's outputs is chosen at start-up,
    // kept as the controller chosen last, and the browser follows it.
    EXPECT_EQ(out.GetCurrentControllerName(), "Tastrel Essential mk3");
    ASSERT_TRUE(out.HasOpenPort());
    EXPECT_TRUE(keyboard.IsBound());
    EXPECT_EQ(browser.GetMidiControllerName(), "Tastrel Essential mk3");
    EXPECT_EQ(controller->KeptController(), "Tastrel Essential mk3");
    ASSERT_FALSE(controller->sent->empty());  // the init actions: connect first
    const MidiControllerDesc& tastrel = out.GetCurrentController();
    {
        Testing::CapturingMidiPort expected;
        Connect(expected, tastrel.mInitActions.at(0), 1.0f, out);
        EXPECT_EQ(Testing::Hex(controller->sent->front()), Testing::Hex(expected.Messages().at(0)));
    }

    // A preset load: the name goes out as the display writer's frames.
    controller->sent->clear();
    controller->SendPresetNameToKeyboard();
    while (out.IsSendTimerRunning())
        out.OnSendTimer();
    const MidiControllerAction& lcd = tastrel.mParamActions.at(static_cast<int32_t>(mDisplay));
    ASSERT_EQ(controller->sent->size(), 3u);  // screen, header, buttons
    const ParamValue& shown = controller->GetParamInterface(mDisplay).GetValue();
    Testing::CapturingMidiPort expected;
    DisplayString(expected, lcd, shown, out);
    EXPECT_EQ(Testing::Hex(controller->sent->back()), Testing::Hex(expected.Messages().at(0)));
    const std::string first(controller->sent->front().begin(), controller->sent->front().end());
    EXPECT_NE(first.find("Night Drive"), std::string::npos);

    // Three encoder steps: the last preset shown is loaded 300 ms later.
    std::vector<JuceKorvaneLib::PresetDataId> results(4);
    for (size_t i = 0; i < results.size(); ++i)
    {
        results[i].mName = "Preset " + std::to_string(i);
        results[i].mInstrumentId = mInstrument;
    }
    browser.SetResultList(results);
    for (int i = 0; i < 3; ++i)
    {
        now += 50'000'000;
        keyboard.AdvanceTimers();
        ParamValue step(65.0f / 127.0f);
        controller->SetParamValue(kMidiCC, mBrowse, step);
    }
    EXPECT_TRUE(browser.loads.empty());
    now += 299'000'000;
    keyboard.AdvanceTimers();
    EXPECT_TRUE(browser.loads.empty());
    now += 1'000'000;
    keyboard.AdvanceTimers();
    EXPECT_EQ(browser.loads, (std::vector<std::string>{"Preset 2@2"}));

    // Learned RPN and NRPN actions reach the actions' writers, but the output
    // manager keeps its RPN output switched off: nothing leaves the port and
    // nothing is logged for them, in either conversion mode.
    EXPECT_TRUE(out.IsRpnOutputMuted());
    {
        Testing::LogCapture log;
        CLog::GetInstance().SetCategoryLevel("midi", kLogNotice);
        controller->sent->clear();
        controller->blocks->clear();
        for (const int32_t type : {kActionRpn, kActionNrpn})
        {
            MidiControllerAction action;
            action.mType = type;
            action.mVersion = 1;
            action.mParamId = static_cast<int32_t>(mCutoff);
            action.mItemId = 5 + 16384;
            out.ExecuteAction(action, 0.5f);
            Testing::CapturingMidiPort direct;
            controller->SendParamNumberAction(type == kActionNrpn, direct, action, 0.5f);
            EXPECT_TRUE(direct.Messages().empty());
        }
        EXPECT_TRUE(controller->sent->empty());
        EXPECT_TRUE(controller->blocks->empty());
        EXPECT_FALSE(log.Contains("==> MSB"));
    }

    // A learned control moves Cutoff: the keyboard, which displays values,
    // shows its name and value as a knob's parameter screen.
    MidiAssignmentConfig mine;
    mine.SetName("Mine", false);
    mine.AssignCC(74, 0, static_cast<int32_t>(mCutoff), false, false);
    mine.SetTakeoverMode(74, 0, JuceKorvaneLib::kTakeoverKnob);
    controller->GetMidiConfigManager().AddOrReplaceConfig({"Mine", false}, mine, false);
    controller->GetMidiConfigManager().SetCurrentMidiConfigName({"Mine", false});
    now += 5'000'000'000;
    keyboard.AdvanceTimers();
    ASSERT_EQ(controller->ApplyMidiAssignment(74, 0, 1.0f), BaseController::MidiAssignmentResult::kApplied);
    const ParamValue& screen = controller->GetParamInterface(mDisplay).GetValue();
    const std::string payload(static_cast<const char*>(screen.GetDataPointer()), screen.GetSize());
    ASSERT_FALSE(payload.empty());
    EXPECT_EQ(payload[0], 0x14);
    EXPECT_EQ(payload.substr(1, 8), std::string("\x01") + "Cutoff" + std::string(1, '\0'));

    // The refresh puts the same name and value on the editor's status line
    // and, with the accessibility switch on, says the name; the keyboard's
    // return to its screen clears the line.
    std::vector<std::string> announced;
    controller->SetAnnouncer([&announced](const std::string& text) { announced.push_back(text); });
    const bool accessibility = BaseController::IsAccessibilityEnabled();
    BaseController::SetAccessibilityEnabled(true);
    now += 33'000'000;
    keyboard.AdvanceTimers();
    BaseController::SetAccessibilityEnabled(accessibility);
    EXPECT_EQ(controller->GetHardwareStatusText().rfind("Cutoff ", 0), 0u) << controller->GetHardwareStatusText();
    EXPECT_EQ(announced, std::vector<std::string>{"Cutoff"});
    now += 2'000'000'000;
    keyboard.AdvanceTimers();
    EXPECT_EQ(controller->GetHardwareStatusText(), "");
    controller->release();
}

// An instrument that explains a parameter by its tooltip number: a control
// of the keyboard that moves it writes the number into "TOOLTIP_UPDATE", and
// the text the instrument leaves in "TOOLTIP_TEXT" becomes the value shown on
// the keyboard and on the editor's status line. A list parameter shows its
// item, and a parameter without a tooltip number its plain value.
TEST_F(ControllerTest, AKeyboardControlShowsTheInstrumentsTooltipTextForItsParameter)
{
    InstrumentParamDesc& set = InstrumentParamDescArray::Get().GetInstrumentParamDesc(mInstrument);
    TestInstrument made{set};
    ParamDescriptor drive = Float("Drive", 0.0f);
    drive.mTooltipNumber = 7;
    const uint32_t driveId = made.Vst(drive);
    ParamDescriptor tone = Float("Tone", 0.0f);
    tone.mTooltipNumber = 8;
    const uint32_t toneId = made.Vst(made.Discrete(tone, {"Cold", "Warm"}));
    const uint32_t update = made.Vst(Control("TOOLTIP_UPDATE"));
    ParamDescriptor reply = Control("TOOLTIP_TEXT");
    reply.mDefaultValue.SetData(nullptr, 256);
    const uint32_t text = made.Internal(reply);

    auto* controller = new KeyboardController();
    controller->Load(mInstrument);
    controller->UsePresetManager<FakeBrowser>();
    controller->CreateOutputMidiManager();
    controller->LoadOutputMidiControllers(QV_PRODUCT_CONTROLLERS_FILE);
    ASSERT_EQ(controller->GetOutputMidiManager()->GetCurrentControllerName(), "Tastrel Essential mk3");
    OutputHWManager& keyboard = *controller->GetOutputHWManager();
    EXPECT_TRUE(keyboard.IsReady()) << "the keyboard's screens were built for the controller chosen";
    int64_t now = 0;
    keyboard.SetClock([&now] { return now; });
    struct Case
    {
        const char* what;
        uint32_t param;
        bool asksTooltip;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"tooltip text", driveId, true, "Drive Soft knee"},
        {"a list parameter", toneId, false, "Tone Warm"},
        {"no tooltip number", mCutoff, false, "Cutoff "},
    };
    int32_t cc = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        now += 5'000'000'000;
        keyboard.AdvanceTimers();
        ++cc;
        MidiAssignmentConfig mine;
        mine.SetName("Mine", false);
        mine.AssignCC(cc, 0, static_cast<int32_t>(c.param), false, false);
        controller->GetMidiConfigManager().AddOrReplaceConfig({"Mine", false}, mine, false);
        controller->GetMidiConfigManager().SetCurrentMidiConfigName({"Mine", false});
        ParamValue cleared(0.0f);
        controller->SetParamValue(kInternal, update, cleared);
        ASSERT_EQ(controller->ApplyMidiAssignment(cc, 0, 1.0f), BaseController::MidiAssignmentResult::kApplied);
        EXPECT_EQ(controller->GetParamInterface(update).GetValue().GetFloat(), c.asksTooltip ? 7.0f : 0.0f)
            << "the number asked for";
        if (c.asksTooltip)
        {
            // the instrument answers with its text
            const std::string answer = "Soft knee";
            ParamValue replied;
            replied.SetData(answer.c_str(), answer.size() + 1);
            controller->SetParamValue(kInternal, text, replied);
        }
        now += 33'000'000;
        keyboard.AdvanceTimers();
        EXPECT_EQ(controller->GetHardwareStatusText().substr(0, c.status.size()), c.status)
            << controller->GetHardwareStatusText();
        now += 2'000'000'000;
        keyboard.AdvanceTimers();
        EXPECT_EQ(controller->GetHardwareStatusText(), "") << "cleared when the keyboard goes back";
    }
    controller->release();
}

// Records the selections an undo step asks of the browser, and whether the
// preset manager was marked as applying an undo step at that moment.
struct UndoSelectionBrowser : FakeBrowser
{
    using FakeBrowser::FakeBrowser;
    std::vector<std::string> events;
    bool RestorePlaylistItem(const std::string& uuid) override
    {
        events.push_back("restore " + uuid + (GetPresetManager().IsApplyingUndo() ? " (undo)" : ""));
        return true;
    }
    void OnPresetSelected(const std::string& text, int32_t kind) override
    {
        events.push_back("selected " + text + " kind " + std::to_string(kind) +
                         (GetPresetManager().IsApplyingUndo() ? " (undo)" : ""));
    }
};

TEST_F(ControllerTest, UndoingAPresetLoadSelectsItsPlaylistEntryWhileMarkedAsAnUndoStep)
{
    UndoSelectionBrowser& browser = mController->UsePresetManager<UndoSelectionBrowser>();
    PresetManager& manager = *mController->GetPresetManager();
    JuceKorvaneLib::PresetData before = manager.GetCurrentPresetData();
    before.mId.mName = "Before";
    JuceKorvaneLib::PresetData after = before;
    after.mId.mName = "After";
    PresetUndoableChange change(manager, before, after, false, 0, "key-before", "key-after", std::string());
    EXPECT_EQ(change.GetName(), "Preset Load : After");

    EXPECT_TRUE(change.Undo());
    EXPECT_TRUE(change.Redo());
    EXPECT_EQ(browser.events, (std::vector<std::string>{"restore key-before (undo)", "selected key-before kind 3 (undo)",
                                                       "restore key-after (undo)", "selected key-after kind 3 (undo)"}));
    EXPECT_FALSE(manager.IsApplyingUndo());

    // A selection the user makes is not marked.
    browser.events.clear();
    browser.SelectPresetByText("key-user", JuceKorvaneLib::PresetBrowserController::kSelectPlaylistKey, false);
    EXPECT_EQ(browser.events, (std::vector<std::string>{"restore key-user"}));
}

} // namespace
} // namespace Korvane::WrapperLib

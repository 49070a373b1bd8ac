// The current preset shown modified after an edit, in the product's
// controller built in this program on the stub engine, with its editor
// built: the preset toolbar of the editor shows the preset's name with the
// modified marker once a widget, the host or a MIDI control changes a value
// that the preset keeps, and not for the edits that leave the preset as it
// is (an unchanged value from a widget, the engine's own changes, a
// parameter that never marks the preset). A preset load clears the mark and
// starts the MIDI takeover over: the controls must catch the loaded values
// again. A fresh instance, its opening preset loaded as it starts, is shown
// unmodified until an edit, and what a slot selection off the message thread
// posts there is applied as part of it. Also: the edits reported back to the host for its
// own writes of the wheel helpers, and a re-notification of all slots asked
// by a module.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QuirvelController.h"
#include "QuirvelPresetBrowserController.h"
#include "jucekorvanelib/Midi/MidiAssignmentConfig.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetFolders.h"
#include "wrapperlib/Macros/MacroContentPanel.h"
#include "wrapperlib/Macros/ParamMappingMgr.h"
#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "pluginterfaces/gui/iplugview.h"
#include "stubengine/ControllerRig.h"
#include "StubEngineSuite.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/HostEdits.h"
#include "testhost/RawVst3.h"
#include "testhost/TestEnv.h"
#include "testsupport/DisplayEnvironment.h"
#include "testsupport/WaitFor.h"

using namespace Korvane;
using Korvane::Quirvel::QuirvelController;
using Korvane::TestSupport::WaitFor;
using namespace std::chrono_literals;

namespace {

const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment();

constexpr const char* kCutoff = "Vcf_Cutoff";
// Kept in the preference file, never in a preset's modified state.
constexpr const char* kTakeoverPreference = "MIDITakeOverMode";
constexpr const char* kPresetB = "Modified Test Pad";
constexpr int32_t kControl = 74;

// What a preset toolbar of the editor hears of the preset manager and
// shows. Message thread only.
struct ToolbarDisplay : JuceKorvaneLib::IPresetManager::IListener
{
    JuceKorvaneLib::IPresetManager* manager = nullptr;
    std::string shown;
    void OnPresetManagerChanged() override { OnCurrentPresetChanged(); }
    void OnCurrentPresetChanged() override
    {
        shown = manager->GetCurrentPreset().mId.mName + manager->GetModifiedMarker();
    }
    void OnPresetSelected(const JuceKorvaneLib::PresetDataId& id, int slot, int part) override
    {
        if (slot == 0 && part == -1)
            shown = id.mName + manager->GetModifiedMarker();
    }
};

class PresetModified : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testhost::StubEngineSuite::Begin("preset-modified-usb", "mode=silence"); }
    static void TearDownTestSuite() { testhost::StubEngineSuite::End(); }

    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        controller = new QuirvelController();
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        ASSERT_TRUE(rig->Start(48000.0, 512));
        ASSERT_EQ(controller->setComponentHandler(&host), Steinberg::kResultOk);
        manager = controller->GetPresetManager();
        ASSERT_NE(manager, nullptr);
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info{};
            controller->getParameterInfo(i, info);
            if (testhost::ToAscii(info.title) == "Next Preset")
                nextPreset = info.id;
        }
        ASSERT_NE(nextPreset, 0u) << "the host sees no Next Preset parameter";
        stubengine::OnMessageThread([&] { view = controller->createView(Steinberg::Vst::ViewType::kEditor); });
        ASSERT_NE(view, nullptr) << "the controller gave no editor";
        stubengine::OnMessageThread([&] {
            widget = controller->RegisterController(-1, nullptr);
            display.manager = manager;
            manager->AddListener(&display);
        });
    }
    void TearDown() override
    {
        if (manager != nullptr)
            stubengine::OnMessageThread([&] { manager->RemoveListener(&display); });
        if (view != nullptr)
            stubengine::OnMessageThread([&] { view->release(); });
        if (controller != nullptr)
            controller->setComponentHandler(nullptr);
        rig.reset();
    }

    uint32_t Id(const std::string& name)
    {
        const auto id = WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(
            controller->GetSlotInstrumentId(0), name);
        EXPECT_TRUE(id.has_value()) << name;
        return id.value_or(0);
    }
    float Value(uint32_t id)
    {
        float v = 0.0f;
        stubengine::OnMessageThread([&] { v = controller->GetFloatParamValue(id); });
        return v;
    }
    // The preset name that the editor's preset toolbar shows: the name it
    // is told, with the manager's modified marker.
    std::string Shown()
    {
        std::string text;
        stubengine::OnMessageThread([&] { text = display.shown; });
        return text;
    }
    bool Modified()
    {
        bool modified = false;
        stubengine::OnMessageThread([&] { modified = manager->IsModified(); });
        return modified;
    }
    // The preset as loaded: no mark, and the toolbar shows it so.
    void ClearMark()
    {
        stubengine::OnMessageThread([&] {
            manager->SetModified(false);
            manager->SendPresetManagerMessage(JuceKorvaneLib::IPresetManager::kMessageCurrentPresetChanged);
        });
    }
    void Write(int32_t source, uint32_t id, float value)
    {
        stubengine::OnMessageThread([&] {
            WrapperLib::ParamValue v(value);
            controller->SetParamValue(source, id, v);
        });
    }
    // A control change as the host hands it over: the MIDI CC helper
    // parameter of the control on channel 1.
    void MoveControl(float value)
    {
        const int32_t first = WrapperLib::InstrumentParamDescArray::Get().GetFirstMIDICCHelperVstIndex(
            controller->GetSlotInstrumentId(0));
        ASSERT_GE(first, 0) << "the instrument has no MIDI CC helper parameters";
        stubengine::OnMessageThread(
            [&] { controller->setParamNormalized(static_cast<Steinberg::Vst::ParamID>(first + kControl), value); });
    }
    // The control assigned to the cutoff, picked up where it meets the value.
    void AssignControl()
    {
        stubengine::OnMessageThread([&] {
            JuceKorvaneLib::MidiAssignmentConfig mine;
            mine.SetName("Mine", false);
            mine.AssignCC(kControl, 0, static_cast<int32_t>(Id(kCutoff)), false, false);
            mine.SetTakeoverMode(kControl, 0, JuceKorvaneLib::kTakeoverHook);
            controller->GetMidiConfigManager().AddOrReplaceConfig({"Mine", false}, mine, false);
            controller->GetMidiConfigManager().SetCurrentMidiConfigName({"Mine", false});
        });
    }
    JuceKorvaneLib::TakeoverState Takeover(int32_t table)
    {
        JuceKorvaneLib::TakeoverState state;
        stubengine::OnMessageThread(
            [&] { state = controller->GetMidiConfigManager().GetTakeoverState(table, kControl, 0); });
        return state;
    }
    // Saves the instance's preset with another cutoff under a new name, as
    // the plug-in saves a user preset, then has the host press "Next Preset"
    // while the browser shows the presets it knows; true once it is loaded.
    bool HostLoadsPresetB(float cutoff)
    {
        JuceKorvaneLib::PresetData preset = controller->GetCurrentPresetData();
        preset.mId.mName = kPresetB;
        preset.mId.mPack = "Tests";
        preset.mParameters[kCutoff] = cutoff;
        JuceKorvaneLib::PresetSaveResult saved;
        stubengine::OnMessageThread(
            [&] { saved = manager->SavePresetFileAndUpdatePresetList(preset, 0, false, 0); });
        EXPECT_TRUE(saved.ok);
        const std::wstring path = std::filesystem::path(saved.path).wstring();
        auto& browser = controller->GetPresetBrowserController();
        const bool listed = WaitFor(
            [&] {
                bool found = false;
                stubengine::OnMessageThread([&] {
                    for (const auto& p : browser.GetPresets(2, controller->GetSlotInstrumentId(0)))
                        found = found || p.mName == kPresetB;
                });
                return found;
            },
            10000ms, 20ms);
        EXPECT_TRUE(listed) << "the browser never lists the saved preset";
        stubengine::OnMessageThread([&] {
            browser.SetResultList(browser.GetPresets(2, controller->GetSlotInstrumentId(0)));
            controller->setParamNormalized(nextPreset, 1.0);
        });
        const bool loaded = WaitFor([&] { return stubengine::IsLoaded(*manager, path); }, 10000ms);
        stubengine::OnMessageThread([&] { controller->setParamNormalized(nextPreset, 0.0); });
        return loaded;
    }

    testhost::HostEdits host;
    QuirvelController* controller = nullptr;
    std::unique_ptr<stubengine::ControllerRig> rig;
    WrapperLib::PresetManager* manager = nullptr;
    Steinberg::IPlugView* view = nullptr;
    Steinberg::Vst::ParamID nextPreset = 0;
    int32_t widget = -1;
    ToolbarDisplay display;
};

TEST_F(PresetModified, AnEditMarksThePresetShownUnlessThePresetStaysAsItIs)
{
    // Starting and opening the editor change nothing of the preset.
    stubengine::OnMessageThread([] {});
    EXPECT_FALSE(Modified()) << "the started instance";
    ASSERT_TRUE(HostLoadsPresetB(0.5f));
    const std::string name = kPresetB;
    const std::string marked = name + JuceKorvaneLib::ModifiedPresetMarker;
    const uint32_t cutoff = Id(kCutoff);
    const uint32_t preference = Id(kTakeoverPreference);
    ASSERT_TRUE(WaitFor([&] { return Shown() == name; }, 10000ms, 10ms))
        << "the toolbar shows \"" << Shown() << "\" for the loaded preset";
    EXPECT_FALSE(Modified());

    struct Case
    {
        const char* what;
        std::function<void()> edit;
        bool marks;
    };
    const Case cases[] = {
        {"a widget moves the cutoff", [&] { Write(widget, cutoff, Value(cutoff) > 0.5f ? 0.2f : 0.8f); }, true},
        {"a widget writes the cutoff it has", [&] { Write(widget, cutoff, Value(cutoff)); }, false},
        // The maker's standalone application hands its automation over as
        // the host's, without the VST3 host's test for an equal value.
        {"the host automation writes the cutoff it has",
         [&] { Write(WrapperLib::kHostAutomation, cutoff, Value(cutoff)); }, true},
        // The host's automation writes from its own thread.
        {"the host moves the cutoff",
         [&] { controller->setParamNormalized(cutoff, Value(cutoff) > 0.5f ? 0.3f : 0.7f); }, true},
        {"the engine moves the cutoff", [&] { Write(WrapperLib::kInternalAudioEngine, cutoff, 0.55f); }, false},
        {"a load writes the cutoff", [&] { Write(WrapperLib::kPresetLoading, cutoff, 0.45f); }, false},
        {"a widget moves a preference", [&] { Write(widget, preference, Value(preference) > 0.5f ? 0.0f : 1.0f); },
         false},
        // The hardware link shows what it is from its own threads (here: a
        // unit chosen, where there was none).
        {"the hardware link shows another state", [&] { controller->SetInstanceState(0, true); }, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ClearMark();
        ASSERT_TRUE(WaitFor([&] { return Shown() == name; }, 5000ms, 10ms)) << Shown();
        c.edit();
        if (c.marks)
        {
            EXPECT_TRUE(WaitFor([&] { return Shown() == marked; }, 5000ms, 10ms)) << "shown: " << Shown();
            EXPECT_TRUE(Modified());
        }
        else
        {
            // What the edit posted has run once a later call has.
            stubengine::OnMessageThread([] {});
            EXPECT_FALSE(Modified());
            EXPECT_EQ(Shown(), name);
        }
    }
}

// An instance started as a host starts it, with an opening preset chosen by
// the user: initialize loads it on the host's thread, where the macros and
// the controls take their destinations from it and the changes they make go
// to the message thread. Once its start-up work is done (the hardware link
// has settled on what it found, and the messages posted by then are handled)
// the preset is the loaded one, not modified; an edit still marks it.
TEST_F(PresetModified, AFreshInstanceShowsItsOpeningPresetUnmodifiedUntilAnEdit)
{
    constexpr const char* kOpening = "Opening Pad";
    JuceKorvaneLib::PresetData opening;
    stubengine::OnMessageThread([&] { opening = controller->GetCurrentPresetData(); });
    opening.mId.mName = kOpening;
    opening.mId.mPack = "Tests";
    // As a factory preset, it names no MIDI controller: the load gives the
    // instance's controller name another value, and the mappings select
    // their slot again.
    ASSERT_EQ(opening.mDataParameters.erase("MidiControllerName"), 1u);
    const stubengine::OpeningPresetFile openingFile(opening);
    ASSERT_TRUE(openingFile.Written()) << openingFile.Path();

    // Hears the link settle on the instance state it found at its start.
    struct Settled : HwVstTools::IStateListener
    {
        std::atomic<bool> heard{false};
        void OnStateChanged(int32_t) override { heard = true; }
    } settled;
    auto* fresh = new QuirvelController();
    fresh->AddStateListener(&settled);
    testhost::HostEdits freshHost;
    Steinberg::IPlugView* freshView = nullptr;
    {
        stubengine::ControllerRig freshRig(fresh);
        struct Detach
        {
            QuirvelController* c;
            Steinberg::IPlugView*& view;
            Settled& listener;
            ~Detach()
            {
                if (view != nullptr)
                    stubengine::OnMessageThread([&] { view->release(); });
                c->RemoveStateListener(&listener);
                c->setComponentHandler(nullptr);
            }
        } detach{fresh, freshView, settled};
        ASSERT_TRUE(freshRig.Start(48000.0, 512));
        ASSERT_EQ(fresh->setComponentHandler(&freshHost), Steinberg::kResultOk);
        stubengine::OnMessageThread([&] { freshView = fresh->createView(Steinberg::Vst::ViewType::kEditor); });
        ASSERT_NE(freshView, nullptr);
        WrapperLib::PresetManager* freshManager = fresh->GetPresetManager();
        ASSERT_NE(freshManager, nullptr);
        ASSERT_TRUE(WaitFor([&] { return settled.heard.load(); }, 10000ms, 10ms))
            << "the hardware link never settled after the start";
        // What was posted before the link settled has run once a later call
        // has, and what that posted in its turn once a second one has.
        stubengine::OnMessageThread([] {});
        stubengine::OnMessageThread([] {});
        std::string shown;
        bool modified = true;
        stubengine::OnMessageThread([&] {
            shown = freshManager->GetCurrentPreset().mId.mName + freshManager->GetModifiedMarker();
            modified = freshManager->IsModified();
        });
        EXPECT_EQ(shown, kOpening) << "the toolbar of the fresh instance";
        EXPECT_FALSE(modified);

        const auto cutoff = WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(
            fresh->GetSlotInstrumentId(0), kCutoff);
        ASSERT_TRUE(cutoff.has_value());
        stubengine::OnMessageThread([&] {
            const int32_t freshWidget = fresh->RegisterController(-1, nullptr);
            WrapperLib::ParamValue v(fresh->GetFloatParamValue(*cutoff) > 0.5f ? 0.2f : 0.8f);
            fresh->SetParamValue(freshWidget, *cutoff, v);
        });
        EXPECT_TRUE(WaitFor(
            [&] {
                bool marked = false;
                stubengine::OnMessageThread([&] { marked = freshManager->IsModified(); });
                return marked;
            },
            5000ms, 10ms))
            << "a widget's edit of the fresh instance does not mark its preset";
    }
}

// A macro given a destination, or losing one in the macro panel, changes the
// preset: the toolbar shows the mark at once.
TEST_F(PresetModified, AMacroDestinationGivenOrRemovedMarksThePresetShown)
{
    ASSERT_TRUE(HostLoadsPresetB(0.5f));
    const std::string name = kPresetB;
    const std::string marked = name + JuceKorvaneLib::ModifiedPresetMarker;
    ASSERT_TRUE(WaitFor([&] { return Shown() == name; }, 10000ms, 10ms)) << Shown();
    auto& mappings = controller->GetParamMappingMgr();
    bool assigned = false;
    stubengine::OnMessageThread([&] { assigned = mappings.AssignTargetByName("__Macro1", kCutoff, 0, 0); });
    ASSERT_TRUE(assigned);
    EXPECT_TRUE(Modified());
    EXPECT_EQ(Shown(), marked) << "after the assignment";

    ClearMark();
    ASSERT_EQ(Shown(), name);
    stubengine::OnMessageThread([&] {
        WrapperLib::MacroContentPanel panel("Macro Panel", mappings, nullptr);
        const auto macro = WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(
            controller->GetSlotInstrumentId(0), "__Macro1");
        ASSERT_TRUE(macro.has_value());
        panel.DeleteMapping(static_cast<int32_t>(*macro), 0);
    });
    EXPECT_TRUE(Modified());
    EXPECT_EQ(Shown(), marked) << "after the deletion";
}

// A slot selection that runs off the message thread (as the one the opening
// preset sets off in initialize, on the host's thread) posts the changes it
// makes there; the message thread applies them once the selection is over,
// still as part of it: the value is set, the preset stays as it is.
TEST_F(PresetModified, AChangeASlotSelectionPostsFromAnotherThreadIsAppliedAsPartOfIt)
{
    const uint32_t cutoff = Id(kCutoff);
    Write(widget, cutoff, 0.5f);
    ClearMark();
    // The message thread is busy until the selection on this thread is over.
    auto over = std::make_shared<std::atomic<bool>>(false);
    juce::MessageManager::callAsync([over] {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (!over->load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
    });
    controller->GetParamMappingMgr().SelectSlot(0, [&] {
        WrapperLib::ParamValue v(0.7f);
        controller->SetParamValue(WrapperLib::kInternal, cutoff, v);
    });
    over->store(true);
    // What was posted meanwhile has run once a later call has.
    stubengine::OnMessageThread([] {});
    EXPECT_NEAR(Value(cutoff), 0.7f, 1e-6);
    EXPECT_FALSE(Modified());
    std::string name;
    stubengine::OnMessageThread([&] { name = manager->GetCurrentPreset().mId.mName; });
    EXPECT_EQ(Shown(), name);
}

TEST_F(PresetModified, AMidiControlMarksThePresetAndALoadStartsItsTakeoverOver)
{
    const uint32_t cutoff = Id(kCutoff);
    AssignControl();
    Write(widget, cutoff, 0.5f);
    ClearMark();
    // Far from the value the control is not picked up: the takeover keeps
    // where it was, and the preset stays as it is.
    MoveControl(0.95f);
    stubengine::OnMessageThread([] {});
    EXPECT_NEAR(Value(cutoff), 0.5f, 1e-6);
    EXPECT_FALSE(Modified());
    // At the value it is picked up and moves it: the preset is modified.
    MoveControl(0.5f);
    MoveControl(0.6f);
    EXPECT_TRUE(WaitFor([&] { return std::abs(Value(cutoff) - 0.6f) < 1e-4f; }, 5000ms, 10ms)) << Value(cutoff);
    EXPECT_TRUE(Modified());
    const JuceKorvaneLib::TakeoverState held = Takeover(0);
    EXPECT_NE(held.hooked, 0);
    EXPECT_NEAR(held.lastHardware, 0.6f, 1e-4);

    ASSERT_TRUE(HostLoadsPresetB(0.2f));
    EXPECT_TRUE(WaitFor([&] { return Shown() == kPresetB; }, 5000ms, 10ms)) << "shown: " << Shown();
    EXPECT_FALSE(Modified());
    EXPECT_NEAR(Value(cutoff), 0.2f, 1e-4);
    bool loadedFlag = false;
    stubengine::OnMessageThread([&] { loadedFlag = controller->IsPresetLoadedFlagSet(); });
    EXPECT_TRUE(loadedFlag);
    for (int32_t table = 0; table < 2; ++table)
    {
        SCOPED_TRACE(table);
        const JuceKorvaneLib::TakeoverState state = Takeover(table);
        EXPECT_EQ(state.lastHardware, -1.0f);
        EXPECT_EQ(state.lastParam, -1.0f);
        EXPECT_EQ(state.hooked, 0);
    }
    // The control where it was leaves the loaded value alone until it meets it.
    MoveControl(0.62f);
    stubengine::OnMessageThread([] {});
    EXPECT_NEAR(Value(cutoff), 0.2f, 1e-4);
    EXPECT_FALSE(Modified());
}

// A control the host hands over on the message thread starts over at each
// start of playback, as the controls of the audio thread do.
TEST_F(PresetModified, PlaybackStartUnhooksTheControlsOfTheMessageThread)
{
    const uint32_t cutoff = Id(kCutoff);
    AssignControl();
    Write(widget, cutoff, 0.5f);
    MoveControl(0.5f);
    MoveControl(0.6f);
    ASSERT_TRUE(WaitFor([&] { return std::abs(Value(cutoff) - 0.6f) < 1e-4f; }, 5000ms, 10ms)) << Value(cutoff);
    ASSERT_NE(Takeover(0).hooked, 0);

    // Stopped blocks change nothing; the first playing one starts over.
    Steinberg::Vst::ProcessContext context{};
    ASSERT_EQ(rig->Process(64, nullptr, nullptr, &context), Steinberg::kResultOk);
    stubengine::OnMessageThread([] {});
    EXPECT_NE(Takeover(0).hooked, 0);
    context.state = Steinberg::Vst::ProcessContext::kPlaying;
    ASSERT_EQ(rig->Process(64, nullptr, nullptr, &context), Steinberg::kResultOk);
    EXPECT_TRUE(WaitFor([&] { return Takeover(0).hooked == 0 && Takeover(0).lastHardware == -1.0f; }, 5000ms, 10ms))
        << "the control is still hooked after playback started";
    // Away from the value the control is not picked up again.
    MoveControl(0.95f);
    stubengine::OnMessageThread([] {});
    EXPECT_NEAR(Value(cutoff), 0.6f, 1e-4);
}

// FL Studio hands its pitch bend and modulation wheel to the plug-in as
// writes of their helper parameters, which it cannot automate, and hears of
// them only through the edits reported back; other hosts, as this program
// is, are not told.
TEST_F(PresetModified, TheWheelHelpersWrittenByTheHostAreReportedBackOnlyToFlStudio)
{
    const bool fl = controller->GetHostKind() == 3;
    for (const std::string name : {"VST3_PitchBend", "VST3_CtrlModWheel"})
    {
        SCOPED_TRACE(name);
        const uint32_t id = Id(name);
        Steinberg::Vst::ParameterInfo info{};
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
            if (controller->getParameterInfo(i, info) == Steinberg::kResultOk && info.id == id)
                break;
        ASSERT_EQ(info.id, id);
        EXPECT_EQ(info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate, 0) << "the host may automate it";
        const float value = Value(id) > 0.5f ? 0.25f : 0.75f;
        Write(WrapperLib::kHostAutomation, id, value);
        EXPECT_NEAR(Value(id), value, 1e-6);
        const std::vector<double> performed = host.Performed(id);
        if (fl)
        {
            ASSERT_EQ(performed.size(), 1u);
            EXPECT_NEAR(performed.front(), value, 1e-6);
        }
        else
        {
            EXPECT_TRUE(performed.empty());
        }
    }
}

// A module asks, from any thread, that every slot's listeners hear of the
// values again: a widget registered for a parameter hears its value once,
// with the source that was asked for, and the preset stays as it is.
TEST_F(PresetModified, ARenotificationOfAllSlotsIsHeardWithItsSourceAndMarksNothing)
{
    struct Heard : WrapperLib::IParamListener
    {
        ~Heard() override { StopListening(); }
        std::vector<std::pair<float, int32_t>> values;
        void ParamChangedNotification(uint32_t, const WrapperLib::ParamValue& value, int32_t source) override
        {
            values.emplace_back(value.IsFloat() ? value.GetFloat() : -1.0f, source);
        }
    } heard;
    const uint32_t cutoff = Id(kCutoff);
    Write(widget, cutoff, 0.35f);
    ClearMark();
    stubengine::OnMessageThread([&] { controller->RegisterController(static_cast<int32_t>(cutoff), &heard); });
    constexpr int32_t kAsked = 12;
    controller->PostControllerMessage(WrapperLib::BaseControllerMessageListener::kRenotifyParams, kAsked, 0.0f);
    // Other notices of the parameter (the editor's own updates) may come
    // too: only those with the asked source count.
    std::vector<float> asked;
    EXPECT_TRUE(WaitFor(
        [&] {
            stubengine::OnMessageThread([&] {
                asked.clear();
                for (const auto& [value, source] : heard.values)
                    if (source == kAsked)
                        asked.push_back(value);
            });
            return !asked.empty();
        },
        5000ms, 10ms));
    stubengine::OnMessageThread([] {});
    stubengine::OnMessageThread([&] { controller->UnregisterController(static_cast<int32_t>(cutoff), &heard); });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NEAR(asked.front(), 0.35f, 1e-6);
    EXPECT_FALSE(Modified());
}

} // namespace
